// Names as d88info shows them to people: in its text as format_shown_name
// (volume_text.h) writes them, with -u or on a terminal that reads UTF-8
// decoded from Shift-JIS; in its JSON, decoded text (U+FFFD for a byte that
// starts no character) beside the exact bytes.
#ifndef D88INFO_NAMES_H
#define D88INFO_NAMES_H

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "sink.h"
#include "volume.h"

// Room for a shown name of up to kNameBufferSize bytes.
constexpr size_t kShownNameSize = kNameBufferSize * 4 + 1;

// Who reads the names of d88info's text, the one rule of every mode (the
// listing, -l, --diff): with decoded (-u, or the page, which is UTF-8) a
// reader of UTF-8; else what reads standard output (platform::terminal_of):
// a file or a pipe, which gets the bytes but control bytes and backslashes
// of their own, or a terminal, which gets them as it reads them.
platform::Terminal name_reader(bool decoded);

// A name of length bytes as d88info's text shows it to name_reader(decoded)
// (format_shown_name, volume_text.h), padded to width columns.
void print_shown_name(Sink& out, const uint8_t* name, size_t length, bool decoded, int32_t width);

// The columns that a name shown by format_shown_name (volume_text.h) takes on a terminal: one a byte,
// or with utf8 one a character, two for a wide one (outside ASCII and the
// half-width katakana).
int32_t name_columns(const char* shown, bool utf8);

// Writes "\"name\": TEXT, \"name_bytes\": HEX" for the length bytes of a
// name: TEXT the decoded name as a JSON string, HEX its bytes in lower-case
// hex.
void print_json_name(Sink& out, const uint8_t* name, size_t length);

// The length bytes of a name decoded as a JSON string, U+FFFD for a byte
// that starts no character.
void print_json_decoded(Sink& out, const uint8_t* name, size_t length);

// A JSON string of the length bytes of UTF-8 text, ASCII only: '"' and '\'
// escaped, control characters (U+0000 among them) and every character outside
// ASCII as \uXXXX, and a byte that starts no whole UTF-8 character as U+FFFD.
void print_json_text(Sink& out, const char* utf8, size_t length);

#endif
