#include "cp932.h"

#include "cp932_character.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The bytes that are a character by themselves: ASCII and the half-width katakana.
bool is_single(uint8_t byte)
{
    return byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF);
}

// The bytes that start a character of two bytes.
bool is_lead(uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The bytes that may follow a lead byte as the second byte of its character.
bool is_second(uint8_t byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The bytes of C1, 0x80 to 0x9F.
bool is_c1(uint8_t byte)
{
    return byte >= 0x80 && byte <= 0x9F;
}

// Whether escape_cp932 writes a byte that begins no character of two bytes as \xNN.
bool escaped_alone(uint8_t byte, Escaping escaping, C1Bytes c1)
{
    if (escaping == Escaping::name && (is_control_byte(byte) || byte == '\\')) {
        return true;
    }
    return is_c1(byte) && c1 != C1Bytes::kept;
}

// The most bytes one input byte gives: \xNN.
constexpr size_t largest_piece = kEscapedByteSize;
static_assert(cp932_utf8_per_byte == largest_piece);
static_assert(host::cp932_character_utf8_size <= largest_piece);

// What the three forms do with the bytes that are no character of a name.
enum class Form {
    name_escaped,  // control bytes, a backslash and invalid bytes as \xNN
    name_replaced, // control bytes kept, invalid bytes as U+FFFD
    text,          // control bytes and backslashes kept, invalid bytes as \xNN
};

// What byte becomes when it starts no character.
size_t invalid_piece(uint8_t byte, Form form, char* piece)
{
    if (form == Form::name_replaced) {
        // U+FFFD in UTF-8.
        piece[0] = '\xEF';
        piece[1] = '\xBF';
        piece[2] = '\xBD';
        return 3;
    }
    return escape_byte(byte, piece);
}

// Decodes as the forms say; *taken (when not null) receives the number of
// input bytes decoded. With more_follows, a lead byte at the very end is left
// undecoded: the byte after it is still to come.
int decode(const uint8_t* bytes, size_t size, Form form, bool more_follows, char* out, size_t capacity,
           size_t* length, size_t* taken_bytes)
{
    size_t used = 0;
    int result = 0;
    size_t at = 0;
    while (at < size) {
        const uint8_t byte = bytes[at];
        if (more_follows && at + 1 == size && is_lead(byte)) {
            break;
        }
        char piece[largest_piece];
        size_t piece_size = 0;
        size_t taken = 1;
        if (is_control_byte(byte) || (byte == '\\' && form != Form::text)) {
            if (form != Form::name_escaped) {
                piece[0] = static_cast<char>(byte);
                piece_size = 1;
            } else {
                piece_size = escape_byte(byte, piece);
            }
        } else if (byte < 0x80) {
            // ASCII is itself in code page 932, and needs no converter.
            piece[0] = static_cast<char>(byte);
            piece_size = 1;
        } else {
            int known = EILSEQ;
            if (is_single(byte)) {
                known = host::cp932_character(bytes + at, 1, piece, &piece_size);
            } else if (is_lead(byte) && size - at >= 2) {
                known = host::cp932_character(bytes + at, 2, piece, &piece_size);
                taken = 2;
            }
            if (known != 0 && known != EILSEQ) {
                used = 0;
                at = 0;
                result = known;
                break;
            }
            if (known != 0) {
                piece_size = invalid_piece(byte, form, piece);
                taken = 1;
            }
        }
        // Room for the piece and the NUL after it.
        if (capacity == 0 || piece_size > capacity - 1 - used) {
            result = E2BIG;
            break;
        }
        std::memcpy(out + used, piece, piece_size);
        used += piece_size;
        at += taken;
    }
    if (capacity > 0) {
        out[used] = '\0';
    } else if (result == 0) {
        result = E2BIG;
    }
    if (length != nullptr) {
        *length = used;
    }
    if (taken_bytes != nullptr) {
        *taken_bytes = at;
    }
    return result;
}

} // namespace

bool is_cp932_character(const uint8_t* bytes, size_t size)
{
    char text[host::cp932_character_utf8_size];
    size_t text_size = 0;
    return host::cp932_character(bytes, size, text, &text_size) == 0;
}

size_t escape_byte(uint8_t byte, char* piece)
{
    const char* const digits = "0123456789ABCDEF";
    piece[0] = '\\';
    piece[1] = 'x';
    piece[2] = digits[byte >> 4];
    piece[3] = digits[byte & 0x0F];
    return kEscapedByteSize;
}

int escape_cp932(const uint8_t* bytes, size_t size, Escaping escaping, C1Bytes c1, char* out, size_t capacity,
                 size_t* length)
{
    size_t used = 0;
    int result = 0;
    size_t at = 0;
    // Whether out ends in a byte that a reader of Shift-JIS holds as a lead
    // byte, waiting for its second byte.
    bool waiting = false;
    while (at < size) {
        const uint8_t byte = bytes[at];
        // The bytes of one character, and which of them go as \xNN.
        uint8_t unit[2] = {byte, 0};
        bool escaped[2] = {false, false};
        size_t taken = 1;
        if (is_lead(byte) && size - at >= 2 && is_second(bytes[at + 1])) {
            unit[1] = bytes[at + 1];
            taken = 2;
            escaped[0] = is_c1(byte) && c1 == C1Bytes::escaped;
            escaped[1] = (is_c1(unit[1]) && c1 == C1Bytes::escaped) ||
                         (unit[1] == '\\' && (escaping == Escaping::name || escaped[0]));
        } else {
            escaped[0] = escaped_alone(byte, escaping, c1);
        }
        // The piece that out gets, and whether the byte that out ends in
        // goes as \xNN: an escape follows no lead byte that waits.
        char piece[2 * kEscapedByteSize];
        size_t piece_size = 0;
        bool escape_last = false;
        bool waits = waiting;
        for (size_t k = 0; k < taken; ++k) {
            if (!escaped[k]) {
                piece[piece_size++] = static_cast<char>(unit[k]);
                waits = !waits && is_lead(unit[k]);
                continue;
            }
            if (waits && piece_size == 0) {
                escape_last = true;
            } else if (waits) {
                // The character's lead byte, written just before.
                --piece_size;
                piece_size += escape_byte(unit[k - 1], piece + piece_size);
            }
            waits = false;
            piece_size += escape_byte(unit[k], piece + piece_size);
        }
        const size_t grows = escape_last ? kEscapedByteSize - 1 : 0;
        // Room for the piece and the NUL after it.
        if (capacity == 0 || piece_size + grows > capacity - 1 - used) {
            result = E2BIG;
            break;
        }
        if (escape_last) {
            const auto lead = static_cast<uint8_t>(out[used - 1]);
            --used;
            used += escape_byte(lead, out + used);
        }
        std::memcpy(out + used, piece, piece_size);
        used += piece_size;
        waiting = waits;
        at += taken;
    }
    if (capacity > 0) {
        out[used] = '\0';
    } else {
        result = E2BIG;
    }
    if (length != nullptr) {
        *length = used;
    }
    return result;
}

int decode_cp932(const uint8_t* bytes, size_t size, InvalidByte invalid, char* out, size_t capacity,
                 size_t* length)
{
    const Form form = invalid == InvalidByte::escape ? Form::name_escaped : Form::name_replaced;
    return decode(bytes, size, form, false, out, capacity, length, nullptr);
}

int decode_cp932_text(const uint8_t* bytes, size_t size, bool more_follows, char* out, size_t capacity,
                      size_t* length, size_t* taken)
{
    return decode(bytes, size, Form::text, more_follows, out, capacity, length, taken);
}

} // namespace platform
