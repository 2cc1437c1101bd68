// The programs' start, and their text as people read it.
//
// The programs work on byte strings: the Japanese messages and the names of
// a disk are Shift-JIS (code page 932) bytes, and so they go to a file or a
// pipe, byte for byte. A person at a terminal reads them decoded:
//   - POSIX: when standard output or standard error is a terminal and the
//     locale of the environment reads UTF-8, the Shift-JIS pieces of the text
//     written there are decoded to UTF-8 (shown_text); paths typed on the
//     command line are written as they are, in the terminal's own encoding.
//   - Windows: the command line is taken as typed (UTF-16) and held as code
//     page 932 bytes, like the names of a disk, whatever the system's code
//     page; a path reaches the file system as the UTF-16 text it was typed as,
//     and a name of a disk as its code page 932 decoding. When standard output
//     or standard error is a console, everything written there is decoded
//     from code page 932 on its way and written as UTF-16 (WriteConsoleW).
// Bytes that do not decode show as \xNN.
#ifndef D88_PLATFORM_CONSOLE_H
#define D88_PLATFORM_CONSOLE_H

#include <cstddef>

namespace platform {

enum class Stream { output, error };

// The first thing main does. On Windows it replaces argc and argv by the
// command line as typed, and sets up the consoles; on POSIX it looks at
// standard output and standard error and the locale's character set (and
// leaves the C library in the "C" locale, as it finds it).
void start_program(int* argc, char*** argv);

// Whether the Shift-JIS text written on stream is to be decoded to UTF-8 by
// the program: on POSIX, a terminal in a UTF-8 locale. Never on Windows,
// where the console decodes it all.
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
