// The key of a name as Windows stores and compares it, made on a POSIX system
// for the tests of the Windows name rule; the programs here never ask for it.
#include "cp932.h"

#include "cp932_character.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform {

namespace {

bool is_lead(uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The code point of the size bytes of UTF-8 at text (one character).
uint32_t code_point(const char* text, size_t size)
{
    const auto lead = static_cast<uint8_t>(text[0]);
    uint32_t code = size == 1 ? lead : size == 2 ? lead & 0x1FU : lead & 0x0FU;
    for (size_t i = 1; i < size; ++i) {
        code = (code << 6) | (static_cast<uint8_t>(text[i]) & 0x3FU);
    }
    return code;
}

// What Windows' code page 932 makes of a byte that the C library's converter
// takes for no character: 0x80 and 0xA0, 0xFD to 0xFF; 0 for any other.
uint32_t windows_only_byte(uint8_t byte)
{
    if (byte == 0x80) {
        return 0x0080;
    }
    if (byte == 0xA0) {
        return 0xF8F0;
    }
    return byte >= 0xFD ? 0xF8F1 + (byte - 0xFDU) : 0;
}

// Windows' stand-in for a lead byte that makes no character with the byte
// after it (which it takes too) or that ends the name: KATAKANA MIDDLE DOT.
constexpr uint32_t kNoCharacter = 0x30FB;

} // namespace

size_t windows_name_key(const char* name, uint16_t* key, size_t capacity)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr)) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(name);
    size_t count = 0;
    for (size_t at = 0; bytes[at] != 0;) {
        const uint8_t byte = bytes[at];
        const size_t size = is_lead(byte) && bytes[at + 1] != 0 ? 2 : 1;
        char text[host::cp932_character_utf8_size];
        size_t text_size = 0;
        uint32_t code = windows_only_byte(byte);
        if (code == 0 && host::cp932_character(bytes + at, size, text, &text_size) == 0) {
            code = code_point(text, text_size);
        } else if (code == 0 && is_lead(byte)) {
            code = kNoCharacter;
        } else if (code == 0) {
            return 0; // the converter cannot be had
        }
        if (count == capacity) {
            return 0;
        }
        key[count++] = static_cast<uint16_t>(towupper_l(static_cast<wint_t>(code), utf8));
        at += size;
    }
    return count;
}

} // namespace platform
