/*
 * Prints names in two forms: as padded text for a terminal, and as JSON strings. code_point
 * decodes one UTF-8 character at a time and gives U+FFFD for any byte that starts no valid
 * character. name_columns uses it to count terminal columns, so print_shown_name can pad a name to
 * a width. print_json_text uses it to escape text into ASCII-only JSON, on which
 * print_json_decoded and print_json_name build, the latter adding the raw bytes in hex.
 */
#include "names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cp932.h"
#include "volume_text.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The code point of the UTF-8 character at text, which ends before end, and
// its bytes in *size; U+FFFD, of one byte, for a byte that starts no whole
// character.
uint32_t code_point(const unsigned char* text, const unsigned char* end, int32_t* size)
{
    const uint32_t lead = text[0];
    *size = 1;
    int32_t follow = 0;
    uint32_t code = 0;
    uint32_t least = 0; // the smallest code point of that many bytes
    if (lead < 0x80) {
        return lead;
    }
    // Leads 0xC0 and 0xC1 fall to the else branch: they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
        code = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        code = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        code = lead & 0x07U;
        least = 0x10000;
    } else {
        return kReplacement;
    }
    // The lead needs follow more bytes before end; E3 81 with end right after the 81 has end -
    // text = 2, not above 2, so it yields U+FFFD.
    if (end - text <= follow) {
        return kReplacement;
    }
    for (int32_t k = 1; k <= follow; ++k) {
        if ((text[k] & 0xC0U) != 0x80U) {
            return kReplacement;
        }
        code = (code << 6) | (text[k] & 0x3FU);
    }
    // Rejects overlong forms (E0 80 80 builds 0, below 0x800), values past U+10FFFF and
    // surrogates.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return kReplacement;
    }
    *size = follow + 1;
    return code;
}

} // namespace

int32_t name_columns(const char* shown, bool utf8)
{
    int32_t columns = 0;
    const auto* text = reinterpret_cast<const unsigned char*>(shown);
    // end bounds code_point so a truncated character at the terminator is never read past the
    // string.
    const unsigned char* const end = text + std::strlen(shown);
    while (*text != '\0') {
        int32_t size = 1;
        // Without utf8 every byte is one column, as a byte-reading terminal shows it.
        const uint32_t code = utf8 ? code_point(text, end, &size) : *text;
        // Half-width katakana take one column, other characters beyond ASCII two.
        const bool narrow = code < 0x80 || !utf8 || (code >= 0xFF61 && code <= 0xFF9F);
        // For example "Aｱあ" (ｱ is U+FF71) takes 1 + 1 + 2 = 4 columns.
        columns += narrow ? 1 : 2;
        text += size;
    }
    return columns;
}

platform::Terminal name_reader(bool decoded)
{
    // decoded text is UTF-8 by construction, whatever reads standard output.
    return decoded ? platform::Terminal::utf8 : platform::terminal_of(platform::Stream::output);
}

void print_shown_name(Sink& out, const uint8_t* name, size_t length, bool decoded, int32_t width)
{
    char shown[kShownNameSize];
    const platform::Terminal reader = name_reader(decoded);
    format_shown_name(shown, sizeof shown, name, length, reader);
    // Pads with width minus the shown columns, clamped at 0: width 8 and "AB" give 6 spaces, and a
    // name wider than 8 gets none.
    out.format("%s%*s", shown, std::max(0, width - name_columns(shown, reader == platform::Terminal::utf8)),
               "");
}

void print_json_text(Sink& out, const char* utf8, size_t length)
{
    out.put('"');
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* const end = text + length;
    while (text < end) {
        int32_t size = 1;
        const uint32_t code = code_point(text, end, &size);
        text += size;
        if (code == '"' || code == '\\') {
            out.format("\\%c", static_cast<char>(code));
        } else if (code >= 0x20 && code < 0x7F) {
            out.put(static_cast<char>(code));
        } else if (code < 0x10000) {
            // Control characters and every other BMP character, U+FFFD included, go out as four
            // hex digits.
            out.format("\\u%04X", static_cast<unsigned>(code));
        } else {
            // A pair of surrogates.
            const uint32_t above = code - 0x10000;
            out.format("\\u%04X\\u%04X", static_cast<unsigned>(0xD800 + (above >> 10)),
                       static_cast<unsigned>(0xDC00 + (above & 0x3FF)));
        }
    }
    out.put('"');
}

void print_json_decoded(Sink& out, const uint8_t* name, size_t length)
{
    char text[kShownNameSize];
    size_t size = 0;
    if (platform::decode_cp932(name, length, platform::InvalidByte::replacement, text, sizeof text, &size) !=
        0) {
        size = 0; // no converter: the bytes alone tell the name
    }
    // A 0x00 of the name is a character of the text like any other.
    print_json_text(out, text, size);
}

void print_json_name(Sink& out, const uint8_t* name, size_t length)
{
    out.text("\"name\":");
    print_json_decoded(out, name, length);
    out.text(",\"name_bytes\":\"");
    // Each byte becomes two lower-case digits, high nibble first: 0x8A gives "8a".
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
        out.put(kDigits[name[i] >> 4]);
        out.put(kDigits[name[i] & 0x0F]);
    }
    out.put('"');
}
