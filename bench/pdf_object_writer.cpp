/*
 * Builds a PDF as one string. reserve hands out object numbers from 1, object and stream append
 * bodies and record each one's byte offset, and finish appends the cross-reference table and the
 * trailer.
 */
#include "bench/pdf_object_writer.h"

#include <cstdio>

PdfObjectWriter::PdfObjectWriter() : bytes_("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") {}

int PdfObjectWriter::reserve()
{
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfObjectWriter::begin_object(int num)
{
    // num is 1-based, hence slot num-1, and it must come from reserve. A reserved object that is
    // never written keeps offset 0.
    offsets_[static_cast<std::size_t>(num - 1)] = bytes_.size();
    bytes_ += std::to_string(num) + " 0 obj\n";
}

void PdfObjectWriter::object(int num, std::string_view body)
{
    begin_object(num);
    bytes_ += body;
    bytes_ += "\nendobj\n";
}

void PdfObjectWriter::stream(int num, std::string_view dict, std::string_view data)
{
    begin_object(num);
    bytes_ += "<< ";
    bytes_ += dict;
    bytes_ += " /Length " + std::to_string(data.size()) + " >>\nstream\n";
    bytes_ += data;
    bytes_ += "\nendstream\nendobj\n";
}

void PdfObjectWriter::finish(int root)
{
    const std::size_t xref = bytes_.size();
    // Entry 0 is the free list's head, and Size counts it: three objects give a table starting at
    // 0 with 4 entries and a /Size of 4.
    bytes_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets_) {
        char line[32];
        // Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, n, a space and
        // a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        bytes_ += line;
    }
    bytes_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(root) +
              " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}
