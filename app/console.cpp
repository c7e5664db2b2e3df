/*
 * Writes console text as UTF-8 to stdout and stderr, wraps it in ANSI colour sequences, pads it to
 * widths counted in code points, and reads lines from stdin. Writes to stdout flush each time and
 * keep the errno of the first failure, so finish_output can report it once at the end. read_input
 * installs a SIGINT handler only while it waits, so Ctrl+C ends that read instead of the process.
 */
#include "app/console.h"

#include "base/native_names.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

const char *const CLR_RESET = "\x1b[0m";
const char *const CLR_BOLD = "\x1b[1m";
const char *const CLR_CYAN = "\x1b[1;36m";
const char *const CLR_GREEN = "\x1b[1;32m";
const char *const CLR_YELLOW = "\x1b[1;33m";
const char *const CLR_RED = "\x1b[1;31m";
const char *const CLR_WHITE = "\x1b[1;37m";
const char *const CLR_GRAY = "\x1b[90m";

namespace {

// Set by the handler and cleared by read_input once it has turned the interrupt into a result.
volatile std::sig_atomic_t g_interrupted = 0;
int g_output_error = 0;   // errno of the first failed write to standard output

void flush_output()
{
    // errno is cleared first so a stale value is not recorded. A failure that leaves errno at 0 is
    // recorded as EIO.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && g_output_error == 0)
        g_output_error = errno != 0 ? errno : EIO;
}

void on_interrupt(int) { g_interrupted = 1; }

void write_raw(FILE *stream, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stream); }

void write_bytes(FILE *stream, const QString &text)
{
    // Sized for the longest conversion, then cut to the bytes put_utf8 actually wrote.
    std::string bytes(static_cast<size_t>(text.size() * kUtf8BytesPerUnit), '\0');
    bytes.resize(static_cast<size_t>(put_utf8(bytes.data(), text) - bytes.data()));
    write_raw(stream, bytes);
}

int code_points(QStringView text)
{
    // Low surrogates are skipped, so a surrogate pair counts once: "a" followed by an emoji is
    // three units but two code points.
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text[i].isLowSurrogate())
            ++n;
    return n;
}

}  // namespace

namespace {

// While a read waits, an interrupt ends the read instead of the process.
class InterruptCatcher {
public:
    InterruptCatcher()
    {
        struct sigaction sa {};
        sa.sa_handler = on_interrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;   // no restart: the read returns
        // The previous action is saved so the destructor can restore it once the read ends.
        sigaction(SIGINT, &sa, &previous_);
    }
    ~InterruptCatcher() { sigaction(SIGINT, &previous_, nullptr); }

private:
    struct sigaction previous_ {};
};

}  // namespace

bool attach_win_console()
{
    // No parent console to attach to here: the process's own streams are the console.
    return false;
}

QString paint(const char *colour, const QString &text)
{
    return QString::fromLatin1(colour) + text + QString::fromLatin1(CLR_RESET);
}

void out(const QString &text)
{
    write_bytes(stdout, text);
    flush_output();
}

void out_utf8(std::string_view bytes)
{
    write_raw(stdout, bytes);
    flush_output();
}

void out_line(const QString &text) { out(text + u'\n'); }

void err_line(const QString &text)
{
    write_bytes(stderr, text + u'\n');
    std::fflush(stderr);
}

bool finish_output()
{
    // Flushes once more so a failure in the last buffered bytes is still caught.
    flush_output();
    if (g_output_error == 0)
        return true;
    err_line(QStringLiteral("LỖI: Không ghi được kết quả ra đầu ra chuẩn: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(g_output_error))));
    return false;
}

namespace {

bool is_ascii(QStringView text)
{
    // The OR of all units stays below 0x80 only if every unit does; an empty text counts as ASCII.
    char16_t seen = 0;
    for (QChar c : text)
        seen |= c.unicode();
    return seen < 0x80;
}

// ASCII, the usual text, is copied a unit to a byte; any other as Qt
// converts it, with the stand-ins of raw bytes shown as U+FFFD.
char *put_utf8(char *out, QStringView text, bool ascii)
{
    if (ascii)
        return std::copy(text.utf16(), text.utf16() + text.size(), out);
    const QByteArray bytes = native::has_raw_bytes(text) ? native::shown(text).toUtf8() : text.toUtf8();
    return std::copy(bytes.cbegin(), bytes.cend(), out);
}

}  // namespace

char *put_utf8(char *out, QStringView text) { return put_utf8(out, text, is_ascii(text)); }

char *put_painted(char *out, std::string_view colour, QStringView text, int width)
{
    out = std::copy(colour.begin(), colour.end(), out);
    const bool ascii = is_ascii(text);
    out = put_utf8(out, text, ascii);
    // Padding goes inside the colour, before the reset. Text wider than width is not cut, and
    // width 0 or less means no padding.
    if (width > 0) {
        const int shown = ascii ? static_cast<int>(text.size()) : code_points(text);
        if (shown < width)
            out = std::fill_n(out, width - shown, ' ');
    }
    const std::string_view reset(CLR_RESET);
    return std::copy(reset.begin(), reset.end(), out);
}

QString pad_right(const QString &text, int width)
{
    const int n = code_points(text);
    return n >= width ? text : text + QString(width - n, u' ');
}

QString center(const QString &text, int width)
{
    const int margin = width - code_points(text);
    if (margin <= 0)
        return text;
    // Odd margins put the extra space on the right: width 10 and 7 code points give 1 space on the
    // left and 2 on the right.
    const int left = margin / 2;
    return QString(left, u' ') + text + QString(margin - left, u' ');
}

InputLine read_input(const QString &prompt)
{
    out(prompt);
    InterruptCatcher catcher;
    std::string line;
    for (;;) {
        const int c = std::fgetc(stdin);
        // On an interrupt, any partial line is dropped and stdin's error state is cleared so the
        // next read works. End of input after some bytes returns them as a line; end of input with
        // nothing read reports EndOfInput.
        if (c == EOF) {
            if (g_interrupted) {
                g_interrupted = 0;
                std::clearerr(stdin);
                return {InputEnd::Interrupted, {}};
            }
            if (line.empty())
                return {InputEnd::EndOfInput, {}};
            break;
        }
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    return {InputEnd::Line, QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).trimmed()};
}

QString safe_input(const QString &prompt)
{
    // With stdin closed this returns an empty string without printing the prompt. Callers cannot
    // tell an interrupt from an empty line.
    if (!stdin_available())
        return {};
    return read_input(prompt).text;
}

// F_GETFD fails only when descriptor 0 is not open.
bool stdin_available() { return ::fcntl(STDIN_FILENO, F_GETFD) != -1; }

void clear_screen()
{
    // The clear sequence is sent only to a terminal, so redirected output gets no escape codes
    // from it.
    if (::isatty(STDOUT_FILENO))
        out(QStringLiteral("\x1b[2J\x1b[H"));
}
