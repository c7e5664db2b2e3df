#pragma once
// Console streams: UTF-8 output with colour pieces, line input.

#include <QString>

#include <optional>
#include <string_view>

extern const char *const CLR_RESET;
extern const char *const CLR_BOLD;
extern const char *const CLR_CYAN;
extern const char *const CLR_GREEN;
extern const char *const CLR_YELLOW;
extern const char *const CLR_RED;
extern const char *const CLR_WHITE;
extern const char *const CLR_GRAY;

// Sets the console up (UTF-8 streams); returns whether a parent console was attached.
bool attach_win_console();

// A coloured piece: sequence, text, reset.
QString paint(const char *colour, const QString &text);
void out(const QString &text);
// Writes bytes already in UTF-8 as they are.
void out_utf8(std::string_view bytes);
void out_line(const QString &text = {});
void err_line(const QString &text);
// Flushes standard output; where that fails (a full disk, a closed pipe) says so
// on standard error and returns false.
bool finish_output();

// The most bytes of UTF-8 that put_utf8 writes for one unit of text.
inline constexpr qsizetype kUtf8BytesPerUnit = 3;
// Writes at out the UTF-8 that out() writes for text; returns its end.
char *put_utf8(char *out, QStringView text);
// Writes at out the UTF-8 of paint(colour, pad_right(text, width)); returns its end.
char *put_painted(char *out, std::string_view colour, QStringView text, int width = 0);
// Text padded with blanks to width code points (never cut).
QString pad_right(const QString &text, int width);
// Text centred in width code points; an odd blank goes to the right.
QString center(const QString &text, int width);

enum class InputEnd { Line, EndOfInput, Interrupted };
struct InputLine {
    InputEnd end = InputEnd::Line;
    QString text;   // trimmed
};
// Writes the prompt (no line end), reads one line.
InputLine read_input(const QString &prompt);
// The trimmed answer, or "" when input ended or was interrupted.
QString safe_input(const QString &prompt);
// Whether standard input is there to read from.
bool stdin_available();
// Clears a terminal screen (nothing when the output is not a terminal).
void clear_screen();
