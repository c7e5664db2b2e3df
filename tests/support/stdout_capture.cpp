/*
 * Redirects the standard output descriptor into a temporary file until finish, then restores it
 * and returns the captured text; later calls and the destructor return the kept text.
 */
#include "support/stdout_capture.h"

#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    // Flushing first keeps earlier output out of the capture.
    std::fflush(stdout);
    file_ = std::tmpfile();
    if (file_) {
        saved_ = dup(fileno(stdout));
        dup2(fileno(file_), fileno(stdout));
    }
}

StdoutCapture::~StdoutCapture() { finish(); }

std::string StdoutCapture::finish()
{
    if (!file_)
        return text_;
    std::fflush(stdout);
    dup2(saved_, fileno(stdout));
    close(saved_);
    std::rewind(file_);
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
        text_.append(buf, n);
    std::fclose(file_);
    file_ = nullptr;
    return text_;
}
