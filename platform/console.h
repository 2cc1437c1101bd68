// The programs' start, and their text as people read it.
//
// The programs work on byte strings: the Japanese messages and the names of
// a disk are Shift-JIS (code page 932) bytes, and so they go to a file or a
// pipe, byte for byte. Paths from the command line are the system's: bytes
// on POSIX, UTF-8 on Windows. A person reads the Shift-JIS pieces decoded to
// UTF-8 (shown_text, and the names through format_shown_name), bytes that do
// not decode as \xNN, where text goes to
//   - POSIX: a terminal whose locale reads UTF-8;
//   - Windows: a console, which gets the text through a pipe and a thread
//     that writes it as UTF-16 (WriteConsoleW), whatever the code page.
// On Windows the command line is taken as typed (UTF-16); a path from it
// reaches the file system as it was typed, a name of a disk as its code page
// 932 decoding, as a Japanese Windows decodes it.
#ifndef D88_PLATFORM_CONSOLE_H
#define D88_PLATFORM_CONSOLE_H

#include <cstddef>

namespace platform {

enum class Stream { output, error };

// The first thing main does. On Windows it replaces argc and argv by the
// command line as typed, in UTF-8, and sets up the consoles; on POSIX it
// looks at standard output and standard error and the locale's character
// set (and leaves the C library in the "C" locale, as it finds it).
void start_program(int* argc, char*** argv);

// Whether the Shift-JIS text written on stream is to be decoded to UTF-8: a
// terminal in a UTF-8 locale on POSIX, a console on Windows.
bool decodes_text(Stream stream);

// The Shift-JIS text sjis as stream shows it: decoded into buffer (size
// bytes) when decodes_text(stream), else sjis itself; also sjis when the
// system's converter cannot be had.
const char* shown_text(Stream stream, const char* sjis, char* buffer, size_t size);

// shown_text with its buffer, for one message:
// ShownText(Stream::error, kCannotOpen).text.
struct ShownText {
    char buffer[2048];
    const char* text;
    ShownText(Stream stream, const char* sjis)
        : buffer(), text(shown_text(stream, sjis, buffer, sizeof buffer))
    {
    }
    ShownText(const ShownText&) = delete;
    ShownText& operator=(const ShownText&) = delete;
};

} // namespace platform

#endif
