// Bytes packed for the page of --html: compressed in the raw deflate format
// (RFC 1951; a browser's DecompressionStream("deflate-raw") and zlib with
// -15 window bits undo it) and written as base64 text. One stream at a time,
// in static buffers: the bytes are taken in pieces of any size, and matches
// are looked for within each 64 KiB of them, with the fixed Huffman codes.
#ifndef D88INFO_DEFLATE_H
#define D88INFO_DEFLATE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Starts a stream whose base64 text goes to out.
void deflate_begin(FILE* out);

// Adds length bytes to the stream.
void deflate_add(const uint8_t* bytes, size_t length);

// Ends the stream and writes the last of its text.
void deflate_end();

#endif
