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
// No byte of a disk that a terminal would act on reaches one raw: a name's
// control bytes are shown as \xNN (terminal_acts_on says which).
// On Windows the command line is taken as typed (UTF-16); a path from it
// reaches the file system as it was typed, a name of a disk as its code page
// 932 decoding, as a Japanese Windows decodes it.
#ifndef D88_PLATFORM_CONSOLE_H
#define D88_PLATFORM_CONSOLE_H

#include <cstddef>
#include <cstdint>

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

// Whether a terminal of the kind, given byte raw, may act on it rather than
// show it: C0 (0x00 to 0x1F) and DEL on every one, and C1 (0x80 to 0x9F) on
// one that does not read Shift-JIS, where such a byte leads no character. A
// name's bytes for which this holds are shown as \xNN. Without a terminal,
// the rule of the programs' own lines: C0 and DEL.
inline bool terminal_acts_on(Terminal terminal, uint8_t byte)
{
    const bool c1 = byte >= 0x80 && byte <= 0x9F;
    return byte < 0x20 || byte == 0x7F || (c1 && terminal != Terminal::shift_jis && terminal != Terminal::none);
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
