// Shift-JIS text (code page 932) to UTF-8, decoded by the system: iconv's
// "CP932" converter on POSIX systems, MultiByteToWideChar(932) on Windows.
// Both give the same text for the same bytes.
//
// The bytes are read one character at a time. A character is
//   - a byte 0x20 to 0x7E (ASCII; 0x5C is the backslash, 0x7E the tilde, as
//     code page 932 has them),
//   - a byte 0xA1 to 0xDF (a half-width katakana),
//   - a lead byte 0x81 to 0x9F or 0xE0 to 0xFC and the byte after it, when the
//     system's converter knows the pair.
// A byte that starts no character (a lone lead byte, a lead byte whose next
// byte makes no known pair, 0x80, 0xA0, 0xFD to 0xFF) is invalid: it is
// replaced on its own, and decoding goes on at the very next byte. So 0x83
// 0x5C is ソ, while 0x83 0x20 is an invalid byte and a space.
//
// Control bytes (0x00 to 0x1F and 0x7F) are no characters of a name: in the
// escape form they are written as \xNN like invalid bytes, so that the text
// stays on one line and a terminal acts on none of them, and so is a
// backslash that is a character of its own (0x5C, not the second byte of a
// pair), so that a \ in the text always begins \xNN; in the replacement
// form they are kept as they are (U+0000 to U+001F, U+007F), for a writer
// that escapes them itself (JSON's \u00NN).
#ifndef D88_PLATFORM_CP932_H
#define D88_PLATFORM_CP932_H

#include <cstddef>
#include <cstdint>

namespace platform {

// A control byte: 0x00 to 0x1F, or 0x7F. Wherever a name is shown, it is no
// character of it.
inline bool is_control_byte(uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// The bytes of \xNN: a backslash, an x and two upper-case hex digits.
constexpr size_t kEscapedByteSize = 4;

// Writes byte as \xNN into piece (kEscapedByteSize bytes, no NUL); returns
// kEscapedByteSize. Every program shows a byte it must not write as it is so.
size_t escape_byte(uint8_t byte, char* piece);

// Whether the size bytes (1 or 2) are exactly one character that the system's
// converter knows: a lead byte is one with the byte after it, or no character.
bool is_cp932_character(const uint8_t* bytes, size_t size);

// The name that Windows stores for name (a name of a disk) in the case in
// which it compares names: the bytes decoded as code page 932 into UTF-16, as
// the file API gets them, each unit upper-cased by the system's own table.
// Two names of one folder are one file on Windows exactly when these are the
// same. At most capacity units into key; how many, 0 when it cannot be made.
// On Windows the system's conversion (MultiByteToWideChar) and its invariant
// upper case (LCMapStringEx), the table its file systems fold names with;
// elsewhere, for tests of the Windows rule, the C library's code page 932 and
// towupper in a UTF-8 locale, with what Windows makes of the bytes that are
// no character (scripts/windows_check.sh holds the two against each other).
size_t windows_name_key(const char* name, uint16_t* key, size_t capacity);

// What an invalid byte becomes.
enum class InvalidByte {
    escape,      // "\xNN": a backslash, an x and two upper-case hex digits
    replacement, // U+FFFD, the replacement character (EF BF BD in UTF-8)
};

// The most UTF-8 bytes one input byte can give: a control byte as \xNN (4),
// or a pair that decodes to a character of 3 UTF-8 bytes (1.5 per byte).
constexpr size_t cp932_utf8_per_byte = 4;

// Decodes size bytes into out, which holds capacity bytes, as UTF-8 followed
// by a NUL byte; *length (when not null) receives the number of bytes before
// the NUL. 0 when all of the text fits; E2BIG when it does not: out then holds
// the text of as many whole characters as fit. When the system's converter
// cannot be had, its error number, and out holds the empty text. A capacity of
// size * cp932_utf8_per_byte + 1 always fits.
int decode_cp932(const uint8_t* bytes, size_t size, InvalidByte invalid, char* out, size_t capacity,
                 size_t* length);

// Which bytes of 0x80 to 0x9F escape_cp932 writes as \xNN: to a terminal
// that does not read them as parts of characters they are C1 controls.
enum class C1Bytes : uint8_t {
    kept,    // none of them: a file or a pipe, a program gets the bytes
    lone,    // those that begin no whole character (0x80, a lead byte that
             // no second byte follows): a terminal that reads Shift-JIS
    escaped, // all of them: a terminal of another character set
};

// Whether a name's bytes or the programs' own text go to escape_cp932.
enum class Escaping : uint8_t {
    name, // control bytes and a backslash of its own as \xNN too
    text, // control bytes and backslashes of its own kept (line ends)
};

// Writes size bytes of Shift-JIS into out (capacity bytes, then a NUL) for a
// reader that takes the bytes as they are: a file, a pipe, or a terminal that
// does not read UTF-8. The bytes that escaping and c1 say are written as \xNN,
// the rest as they are. An escape never follows a byte that a reader of
// Shift-JIS holds as a lead byte waiting for its second byte (0x81 to 0x9F
// or 0xE0 to 0xFC, and a second byte is 0x40 to 0x7E or 0x80 to 0xFC, whether
// or not a character is assigned to the pair): that byte is escaped too. So
// a character whose second byte is escaped goes as two escapes (0x83 0x5C,
// ソ, as \x83\x5C), a lead byte of its own before an escape is escaped, and
// the reader never takes the backslash of an escape for a character's second
// byte: a backslash it reads always begins \xNN. *length (when not null)
// receives the bytes before the NUL. 0 when all of it fits; E2BIG when it
// does not: out then holds as many whole characters as fit. A capacity of
// size * cp932_utf8_per_byte + 1 always fits. Needs no converter.
int escape_cp932(const uint8_t* bytes, size_t size, Escaping escaping, C1Bytes c1, char* out, size_t capacity,
                 size_t* length);

// Decodes the programs' own text (messages with their line ends, names in
// them already shown as they should be) for a person's terminal: control
// bytes and backslashes are kept, invalid bytes written as \xNN. With
// more_follows, a lead byte at the very end is left for the next call, with
// the byte that follows it; *taken receives the number of bytes decoded.
// Results as decode_cp932's.
int decode_cp932_text(const uint8_t* bytes, size_t size, bool more_follows, char* out, size_t capacity,
                      size_t* length, size_t* taken);

} // namespace platform

#endif
