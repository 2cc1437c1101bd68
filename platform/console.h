// The programs' start, and their text as people read it.
//
// The programs work on byte strings: the Japanese messages and the names of
// a disk are Shift-JIS (code page 932) bytes, and so they go to a file or a
// pipe, byte for byte. Paths from the command line are the system's: bytes
// on POSIX, UTF-8 on Windows. A person reads the Shift-JIS pieces decoded to
// UTF-8 (shown_text, and the names through format_shown_name), bytes that do
// not decode as \xNN, where text goes to
//   - POSIX: a terminal whose locale reads UTF-8 (by the locale's name when
//     the system does not have it);
//   - Windows: a console, which gets the text through a pipe and a thread
//     that writes it as UTF-16 (WriteConsoleW), whatever the code page.
// No byte that a terminal would act on reaches one raw: a name's control
// bytes are shown as \xNN, and on a terminal that does not read UTF-8 the
// bytes of 0x80 to 0x9F that it may take for controls, of a name and of the
// programs' own text alike (escaped_c1 says which).
// On Windows the command line is taken as typed (UTF-16); a path from it
// reaches the file system as it was typed, a name of a disk as its code page
// 932 decoding, as a Japanese Windows decodes it.
#ifndef D88_PLATFORM_CONSOLE_H
#define D88_PLATFORM_CONSOLE_H

#include <cstddef>
#include <cstdint>

#include "cp932.h"

namespace platform {

enum class Stream { output, error };

// What reads the text written on a stream.
enum class Terminal : uint8_t {
    none,      // a file or a pipe: a program, which gets the bytes
    utf8,      // a terminal whose locale reads UTF-8, or a Windows console
    shift_jis, // a terminal whose locale reads Shift-JIS, where 0x80 to 0x9F lead characters
    other,     // a terminal of another character set (LANG=C): it may take 0x80 to 0x9F as controls
};

// What reads stream, as start_program found it.
Terminal terminal_of(Stream stream);

// The bytes of 0x80 to 0x9F (C1 controls, to a terminal that does not read
// them as parts of characters) that a terminal of the kind gets as \xNN:
// none for a file or a pipe; on a terminal that reads Shift-JIS, where 0x9B
// 0x40 is a character, those that begin no whole character; all of them on a
// terminal of another character set, and on one that reads UTF-8, which
// gets names decoded, where they cannot be. C0 (0x00 to 0x1F) and DEL are a
// name's \xNN on every one.
inline C1Bytes escaped_c1(Terminal terminal)
{
    switch (terminal) {
    case Terminal::none:
        return C1Bytes::kept;
    case Terminal::shift_jis:
        return C1Bytes::lone;
    case Terminal::utf8:
    case Terminal::other:
        break;
    }
    return C1Bytes::escaped;
}

// The first thing main does. On Windows it replaces argc and argv by the
// command line as typed, in UTF-8, and sets up the consoles; on POSIX it
// looks at standard output and standard error and the locale's character
// set (and leaves the C library in the "C" locale, as it finds it).
void start_program(int* argc, char*** argv);

// Whether the Shift-JIS text written on stream is to be decoded to UTF-8: a
// terminal in a UTF-8 locale on POSIX, a console on Windows.
inline bool decodes_text(Stream stream)
{
    return terminal_of(stream) == Terminal::utf8;
}

// The Shift-JIS text sjis as stream shows it: decoded into buffer (size
// bytes) when decodes_text(stream); on a terminal of another character set
// (neither UTF-8 nor Shift-JIS) written into buffer with its bytes of 0x80 to
// 0x9F as \xNN (escape_cp932, cut to the buffer's whole characters); else,
// to a file, a pipe or a terminal that reads Shift-JIS, sjis itself. Also
// sjis when it is to be decoded and the system's converter cannot be had or
// the buffer is too small.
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
