/*
 * Escapes bytes into a fixed buffer for one of three places in the page: HTML text, a <pre> block,
 * or JSON inside a script element. Names are first decoded from CP932, falling back to ASCII with
 * other bytes escaped when decoding fails, then escaped inline. html_name_bytes writes raw name
 * bytes as spaced hex.
 */
#include "html_text.h"

#include <cstdio>
#include <cstring>

#include "cp932.h"

size_t escape_html(char* out, size_t size, const char* text, size_t length, HtmlText where)
{
    // With no room even for the NUL, nothing is written, not even the terminator.
    if (size == 0) {
        return 0;
    }
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char piece[8] = {static_cast<char>(byte), '\0'};
        if (where == HtmlText::ScriptJson) {
            if (byte == '<' || byte == '>' || byte == '&') {
                std::snprintf(piece, sizeof piece, "\\u%04X", static_cast<unsigned>(byte));
            }
        } else if (byte == '&') {
            std::strcpy(piece, "&amp;");
        } else if (byte == '<') {
            std::strcpy(piece, "&lt;");
        } else if (byte == '>') {
            std::strcpy(piece, "&gt;");
        } else if (byte == '"') {
            std::strcpy(piece, "&quot;");
        } else if (byte == '\'') {
            std::strcpy(piece, "&#39;");
        } else if (platform::is_control_byte(byte) && !(byte == '\n' && where == HtmlText::Preformatted)) {
            piece[platform::escape_byte(byte, piece)] = '\0';
        }
        // Most bytes stand for themselves: no strlen of a piece of one.
        const size_t piece_length = piece[0] != '\0' && piece[1] == '\0' ? 1 : std::strlen(piece);
        // The >= keeps a byte for the NUL, and a piece is never split: with size 5 and used 0,
        // "&amp;" needs 0+5 >= 5, so the loop stops.
        if (used + piece_length >= size) {
            break;
        }
        std::memcpy(out + used, piece, piece_length);
        used += piece_length;
    }
    out[used] = '\0';
    return used;
}

void html_name(char* out, size_t size, const uint8_t* name, size_t length)
{
    char decoded[kHtmlNameSize];
    size_t decoded_length = 0;
    if (platform::decode_cp932(name, length, platform::InvalidByte::escape, decoded, sizeof decoded,
                               &decoded_length) != 0) {
        // No converter: the bytes alone, those beyond ASCII as \xNN.
        decoded_length = 0;
        // The loop stops while a whole escape still fits, so decoded is never overrun.
        for (size_t i = 0; i < length && decoded_length + platform::kEscapedByteSize < sizeof decoded; ++i) {
            if (name[i] < 0x80) {
                decoded[decoded_length++] = static_cast<char>(name[i]);
            } else {
                decoded_length += platform::escape_byte(name[i], decoded + decoded_length);
            }
        }
    }
    escape_html(out, size, decoded, decoded_length, HtmlText::Inline);
}

void html_name_bytes(char* out, size_t size, const uint8_t* name, size_t length)
{
    if (size == 0) {
        return;
    }
    out[0] = '\0';
    size_t used = 0;
    // Each later byte adds " xx" (3) plus the NUL: with size 10 the writes end at used 2, 5, 8,
    // then stop because 8+4 > 10.
    for (size_t i = 0; i < length && used + 4 <= size; ++i) {
        used += static_cast<size_t>(std::snprintf(out + used, size - used, i == 0 ? "%02x" : " %02x", name[i]));
    }
}
