#pragma once
// A PDF put together in memory object by object, with its cross-reference
// table at the end: the sample generators' output.

#include <string>
#include <string_view>
#include <vector>

class PdfObjectWriter {
public:
    PdfObjectWriter();

    // A number for an object written later.
    int reserve();
    void object(int num, std::string_view body);
    void stream(int num, std::string_view dict, std::string_view data);
    // Ends the file with the table and a trailer naming root.
    void finish(int root);
    const std::string &bytes() const { return bytes_; }

private:
    void begin_object(int num);

    std::string bytes_;
    std::vector<std::size_t> offsets_;
};
