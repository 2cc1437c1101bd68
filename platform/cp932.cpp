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

// The most bytes one input byte gives: \xNN.
constexpr size_t largest_piece = 4;
static_assert(cp932_utf8_per_byte == largest_piece);
static_assert(host::cp932_character_utf8_size <= largest_piece);

// What byte becomes when it starts no character (or is a control byte in the
// escape form).
size_t invalid_piece(uint8_t byte, InvalidByte invalid, char* piece)
{
    if (invalid == InvalidByte::replacement) {
        // U+FFFD in UTF-8.
        piece[0] = '\xEF';
        piece[1] = '\xBF';
        piece[2] = '\xBD';
        return 3;
    }
    const char* const digits = "0123456789ABCDEF";
    piece[0] = '\\';
    piece[1] = 'x';
    piece[2] = digits[byte >> 4];
    piece[3] = digits[byte & 0x0F];
    return 4;
}

} // namespace

int decode_cp932(const uint8_t* bytes, size_t size, InvalidByte invalid, char* out, size_t capacity,
                 size_t* length)
{
    size_t used = 0;
    int result = 0;
    for (size_t at = 0; at < size;) {
        const uint8_t byte = bytes[at];
        char piece[largest_piece];
        size_t piece_size = 0;
        size_t taken = 1;
        if (is_control_byte(byte)) {
            if (invalid == InvalidByte::replacement) {
                piece[0] = static_cast<char>(byte);
                piece_size = 1;
            }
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
                result = known;
                break;
            }
            if (known != 0) {
                piece_size = 0;
                taken = 1;
            }
        }
        if (piece_size == 0) {
            piece_size = invalid_piece(byte, invalid, piece);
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
    return result;
}

} // namespace platform
