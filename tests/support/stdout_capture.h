#pragma once
// Captures what the code under test prints on the console output (stdout).

#include <cstdio>
#include <string>

class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Restores stdout and returns everything printed since construction.
    std::string finish();

private:
    std::FILE *file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};
