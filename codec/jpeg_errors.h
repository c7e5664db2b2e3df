#pragma once
// libjpeg's error manager for this program: a failure jumps back to the
// setjmp of the plain C frame that runs the codec, with the message kept;
// the first warning's text is kept (num_warnings counts them all).

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg::detail {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
};

inline void on_error(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg shows only the first warning (more with a trace level).
inline void on_message(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (err->warning[0] == '\0')
        (*cinfo->err->format_message)(cinfo, err->warning);
}

// Sets up err for cinfo (before its jpeg_create_*).
inline jpeg_error_mgr *install(ErrorManager &err)
{
    jpeg_error_mgr *base = jpeg_std_error(&err.base);
    err.base.error_exit = on_error;
    err.base.output_message = on_message;
    err.message[0] = '\0';
    err.warning[0] = '\0';
    return base;
}

}  // namespace jpeg::detail
