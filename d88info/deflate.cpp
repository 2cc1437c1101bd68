#include "deflate.h"

#include <cstring>

namespace {

constexpr int32_t kChunk = 1 << 16;    // bytes looked through for matches at a time
constexpr int32_t kWindow = 1 << 15;   // the farthest a match may lie back
constexpr int32_t kMinMatch = 3;
constexpr int32_t kMaxMatch = 258;
constexpr int32_t kHashBits = 15;
constexpr int32_t kChainLimit = 24; // earlier places tried for a match at most
constexpr int32_t kNotedInMatch = 16; // places of a match noted for later matches at most

uint8_t Chunk[kChunk];
int32_t ChunkLength = 0;
int32_t Head[1 << kHashBits];
int32_t Previous[kChunk];

// The base64 text, gathered before it is written.
char Text[1 << 16];
size_t TextLength = 0;
FILE* Out = nullptr;

// Bytes waiting for the third of a base64 group.
uint8_t Group[3];
int32_t GroupLength = 0;

// Bits waiting to fill a byte, the first in the lowest bit.
uint64_t Bits = 0;
int32_t BitCount = 0;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void flush_text()
{
    std::fwrite(Text, 1, TextLength, Out);
    TextLength = 0;
}

void put_group()
{
    if (TextLength + 4 > sizeof Text) {
        flush_text();
    }
    const uint32_t value = static_cast<uint32_t>(Group[0]) << 16 |
                           static_cast<uint32_t>(GroupLength > 1 ? Group[1] : 0) << 8 |
                           static_cast<uint32_t>(GroupLength > 2 ? Group[2] : 0);
    for (int32_t k = 0; k < 4; ++k) {
        Text[TextLength++] = k <= GroupLength ? kBase64[(value >> (18 - 6 * k)) & 0x3F] : '=';
    }
    GroupLength = 0;
}

void put_byte(uint8_t byte)
{
    Group[GroupLength++] = byte;
    if (GroupLength == 3) {
        put_group();
    }
}

// Writes the count low bits of value, the lowest first.
void put_bits(uint32_t value, int32_t count)
{
    Bits |= static_cast<uint64_t>(value) << BitCount;
    BitCount += count;
    while (BitCount >= 8) {
        put_byte(static_cast<uint8_t>(Bits & 0xFF));
        Bits >>= 8;
        BitCount -= 8;
    }
}

// Writes a Huffman code of count bits, its highest bit first.
void put_code(uint32_t code, int32_t count)
{
    uint32_t reversed = 0;
    for (int32_t k = 0; k < count; ++k) {
        reversed = reversed << 1 | ((code >> k) & 1U);
    }
    put_bits(reversed, count);
}

// A literal/length symbol in the fixed code.
void put_symbol(int32_t symbol)
{
    if (symbol < 144) {
        put_code(static_cast<uint32_t>(0x30 + symbol), 8);
    } else if (symbol < 256) {
        put_code(static_cast<uint32_t>(0x190 + symbol - 144), 9);
    } else if (symbol < 280) {
        put_code(static_cast<uint32_t>(symbol - 256), 7);
    } else {
        put_code(static_cast<uint32_t>(0xC0 + symbol - 280), 8);
    }
}

constexpr int32_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int32_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int32_t kDistanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                     193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int32_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void put_match(int32_t length, int32_t distance)
{
    int32_t code = 28;
    while (kLengthBase[code] > length) {
        --code;
    }
    put_symbol(257 + code);
    put_bits(static_cast<uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
    int32_t far = 29;
    while (kDistanceBase[far] > distance) {
        --far;
    }
    put_code(static_cast<uint32_t>(far), 5);
    put_bits(static_cast<uint32_t>(distance - kDistanceBase[far]), kDistanceExtra[far]);
}

int32_t hash_at(int32_t at)
{
    const uint32_t value = static_cast<uint32_t>(Chunk[at]) << 16 | static_cast<uint32_t>(Chunk[at + 1]) << 8 |
                           Chunk[at + 2];
    return static_cast<int32_t>((value * 2654435761U) >> (32 - kHashBits));
}

// Codes the bytes of the chunk, each match found among its earlier bytes.
void compress_chunk()
{
    std::memset(Head, 0xFF, sizeof Head);
    int32_t at = 0;
    const auto insert = [](int32_t place) {
        if (place + kMinMatch <= ChunkLength) {
            const int32_t hash = hash_at(place);
            Previous[place] = Head[hash];
            Head[hash] = place;
        }
    };
    while (at < ChunkLength) {
        int32_t best = 0;
        int32_t distance = 0;
        if (at + kMinMatch <= ChunkLength) {
            const int32_t most = ChunkLength - at < kMaxMatch ? ChunkLength - at : kMaxMatch;
            int32_t tries = kChainLimit;
            for (int32_t from = Head[hash_at(at)]; from >= 0 && at - from <= kWindow && tries-- > 0;
                 from = Previous[from]) {
                // A place that can give a longer match than the best agrees
                // with it at the byte after the best's end, too.
                if (best > 0 && Chunk[from + best] != Chunk[at + best]) {
                    continue;
                }
                int32_t length = 0;
                while (length < most && Chunk[from + length] == Chunk[at + length]) {
                    ++length;
                }
                if (length > best) {
                    best = length;
                    distance = at - from;
                    if (length == most) {
                        break;
                    }
                }
            }
        }
        if (best >= kMinMatch) {
            put_match(best, distance);
            // The places inside a long match are seldom the start of a
            // better one: noting the first few keeps the search short.
            const int32_t noted = best < kNotedInMatch ? best : kNotedInMatch;
            for (int32_t k = 0; k < noted; ++k) {
                insert(at + k);
            }
            at += best;
        } else {
            put_symbol(Chunk[at]);
            insert(at);
            ++at;
        }
    }
    ChunkLength = 0;
}

} // namespace

void deflate_begin(FILE* out)
{
    Out = out;
    TextLength = 0;
    GroupLength = 0;
    Bits = 0;
    BitCount = 0;
    ChunkLength = 0;
    // One block, the last, of the fixed codes: BFINAL 1, BTYPE 01.
    put_bits(1, 1);
    put_bits(1, 2);
}

void deflate_add(const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        const size_t room = static_cast<size_t>(kChunk - ChunkLength);
        const size_t piece = length < room ? length : room;
        std::memcpy(Chunk + ChunkLength, bytes, piece);
        ChunkLength += static_cast<int32_t>(piece);
        bytes += piece;
        length -= piece;
        if (ChunkLength == kChunk) {
            compress_chunk();
        }
    }
}

void deflate_end()
{
    compress_chunk();
    put_symbol(256); // the end of the block
    if (BitCount > 0) {
        put_bits(0, 8 - BitCount);
    }
    if (GroupLength > 0) {
        put_group();
    }
    flush_text();
}
