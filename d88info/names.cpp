#include "names.h"

#include <cstdio>

#include "cp932.h"

namespace {

// The code point of the UTF-8 character at text, and its bytes in *size.
uint32_t code_point(const unsigned char* text, int32_t* size)
{
    const uint32_t lead = text[0];
    int32_t follow = 0;
    uint32_t code = lead;
    if (lead >= 0xF0) {
        follow = 3;
        code = lead & 0x07U;
    } else if (lead >= 0xE0) {
        follow = 2;
        code = lead & 0x0FU;
    } else if (lead >= 0xC0) {
        follow = 1;
        code = lead & 0x1FU;
    }
    int32_t k = 1;
    for (; k <= follow && (text[k] & 0xC0U) == 0x80U; ++k) {
        code = (code << 6) | (text[k] & 0x3FU);
    }
    *size = k;
    return code;
}

} // namespace

int32_t name_columns(const char* shown, bool utf8)
{
    int32_t columns = 0;
    const auto* text = reinterpret_cast<const unsigned char*>(shown);
    while (*text != '\0') {
        int32_t size = 1;
        const uint32_t code = utf8 ? code_point(text, &size) : *text;
        // Half-width katakana take one column, other characters beyond ASCII two.
        const bool narrow = code < 0x80 || !utf8 || (code >= 0xFF61 && code <= 0xFF9F);
        columns += narrow ? 1 : 2;
        text += size;
    }
    return columns;
}

void print_json_text(const char* utf8, size_t length)
{
    std::putchar('"');
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* const end = text + length;
    while (text < end) {
        int32_t size = 1;
        const uint32_t code = code_point(text, &size);
        text += size;
        if (code == '"' || code == '\\') {
            std::printf("\\%c", static_cast<char>(code));
        } else if (code >= 0x20 && code < 0x7F) {
            std::putchar(static_cast<int>(code));
        } else if (code < 0x10000) {
            std::printf("\\u%04X", static_cast<unsigned>(code));
        } else {
            // A pair of surrogates.
            const uint32_t above = code - 0x10000;
            std::printf("\\u%04X\\u%04X", static_cast<unsigned>(0xD800 + (above >> 10)),
                        static_cast<unsigned>(0xDC00 + (above & 0x3FF)));
        }
    }
    std::putchar('"');
}

void print_json_decoded(const uint8_t* name, size_t length)
{
    char text[kShownNameSize];
    size_t size = 0;
    if (platform::decode_cp932(name, length, platform::InvalidByte::replacement, text, sizeof text, &size) !=
        0) {
        size = 0; // no converter: the bytes alone tell the name
    }
    // A 0x00 of the name is a character of the text like any other.
    print_json_text(text, size);
}

void print_json_name(const uint8_t* name, size_t length)
{
    std::printf("\"name\": ");
    print_json_decoded(name, length);
    std::printf(", \"name_bytes\": \"");
    for (size_t i = 0; i < length; ++i) {
        std::printf("%02x", static_cast<unsigned>(name[i]));
    }
    std::printf("\"");
}
