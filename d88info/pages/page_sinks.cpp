/*
 * Takes the page's text through two sinks. EscapingSink runs what it takes through escape_html in
 * slices of 1024 bytes. PackingSink gathers small writes into a 64 KiB buffer and hands them to
 * zlib's raw deflate. It turns each buffer of zlib's output into base64 on the page, and keeps up
 * to two bytes between calls so that every group of three stays whole. finish sends what is
 * gathered with Z_FINISH, pads the last group and ends the stream. write_bytes_element wraps the
 * packed bytes of its spans, with their offsets and sizes, in one script element.
 */
#include "page_sinks.h"

#include <zlib.h>

#include <cerrno>
#include <cinttypes>
#include <vector>

void EscapingSink::take(const char* data, size_t size)
{
    // Every byte escapes to 8 bytes at most.
    constexpr size_t kPiece = 1024;
    char escaped[kPiece * 8 + 1];
    for (size_t at = 0; at < size; at += kPiece) {
        // The last slice takes what remains: 2500 bytes go as 1024, 1024 and 452.
        const size_t length = size - at < kPiece ? size - at : kPiece;
        // Each slice is escaped for the same where, and only the length escape_html reports goes
        // to the page.
        page.write(escaped, escape_html(escaped, sizeof escaped, data + at, length, where));
    }
}

// Keeps zlib's state out of page_sinks.h, which declares Stream without including zlib.h.
struct PackingSink::Stream {
    z_stream z{};
    // What the sink takes gathers here and goes to zlib a piece at a time:
    // the renderers write a few bytes at a time.
    std::vector<char> pending;
    // zlib writes its output here, kPiece bytes at most per call, before it is encoded.
    std::vector<uint8_t> out = std::vector<uint8_t>(kPiece);
    // False until deflateInit2 succeeds, and false again once finish has ended the stream; take
    // and finish do nothing while it is false.
    bool open = false;

    static constexpr size_t kPiece = 1 << 16;
};

PackingSink::PackingSink(Sink& page) : page(page), stream(std::make_unique<Stream>())
{
    // Raw deflate (negative window bits), the fastest level, zlib's default
    // memory.
    constexpr int kRawWindowBits = -15;
    constexpr int kMemoryLevel = 8;
    // Level 1 is zlib's fastest.
    stream->open =
        deflateInit2(&stream->z, 1, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    stream->pending.reserve(Stream::kPiece);
    // A failed start counts as ENOMEM: every later take is dropped, and finish and error() report
    // it.
    failure = stream->open ? 0 : ENOMEM;
}

PackingSink::~PackingSink()
{
    // Frees zlib's state only when finish has not already ended it.
    if (stream->open) {
        deflateEnd(&stream->z);
    }
}

void PackingSink::take(const char* data, size_t size)
{
    if (!stream->open) {
        return;
    }
    std::vector<char>& pending = stream->pending;
    // The gathered bytes go to zlib before they would pass kPiece, so the output keeps the order
    // of the input. With 60000 bytes pending, a take of 10000 deflates the 60000 first and leaves
    // the 10000 pending.
    if (pending.size() + size > Stream::kPiece) {
        deflate_pending(Z_NO_FLUSH);
    }
    // A piece of kPiece or more skips the buffer and goes to zlib whole.
    if (size >= Stream::kPiece) {
        deflate_bytes(data, size, Z_NO_FLUSH);
        return;
    }
    pending.insert(pending.end(), data, data + size);
}

void PackingSink::deflate_pending(int flush)
{
    deflate_bytes(stream->pending.data(), stream->pending.size(), flush);
    // Cleared only after zlib has taken the bytes, so none of them is deflated twice.
    stream->pending.clear();
}

void PackingSink::deflate_bytes(const char* data, size_t size, int flush)
{
    z_stream& z = stream->z;
    // zlib counts in unsigned int: a larger piece goes in parts.
    constexpr size_t kLargest = 1U << 30;
    size_t at = 0;
    // A do-loop, so empty input still calls deflate once; finish with nothing pending still writes
    // the stream's end.
    do {
        const size_t part = size - at < kLargest ? size - at : kLargest;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + at));
        z.avail_in = static_cast<uInt>(part);
        at += part;
        // Only the last part carries flush, so a Z_FINISH comes after all of the input.
        deflate_into_page(at == size ? flush : Z_NO_FLUSH);
    } while (at < size);
}

int PackingSink::finish()
{
    if (stream->open) {
        deflate_pending(Z_FINISH);
        // With last set, encode writes the one or two carried bytes as a group padded with '='.
        encode(nullptr, 0, true);
        deflateEnd(&stream->z);
        stream->open = false;
    }
    // A second call finds the stream closed and returns the same number.
    return failure;
}

void PackingSink::deflate_into_page(int flush)
{
    z_stream& z = stream->z;
    for (;;) {
        z.next_out = stream->out.data();
        z.avail_out = static_cast<uInt>(stream->out.size());
        const int result = deflate(&z, flush);
        // Z_BUF_ERROR means only that zlib could make no progress with the room and input it had,
        // so it is not counted as a failure.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            // The first failure is kept.
            failure = failure != 0 ? failure : EIO;
            return;
        }
        // Each buffer of output is encoded at once, so the buffer can be filled again.
        encode(stream->out.data(), stream->out.size() - z.avail_out, false);
        // Done when zlib left room: it has taken all it was given (and, to
        // finish, written the stream's end).
        if (z.avail_out != 0 || result == Z_STREAM_END) {
            return;
        }
    }
}

void PackingSink::encode(const uint8_t* bytes, size_t size, bool last)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char text[4096];
    size_t used = 0;
    // Turns 24 bits into four digits; with count 1 or 2 the missing digits become '=', so one byte
    // ends as two digits and "==".
    auto group = [&](uint32_t value, int count) {
        text[used++] = kDigits[value >> 18 & 63];
        text[used++] = kDigits[value >> 12 & 63];
        text[used++] = count > 1 ? kDigits[value >> 6 & 63] : '=';
        text[used++] = count > 2 ? kDigits[value & 63] : '=';
        // 4096 is a multiple of four, so the buffer goes to the page only at a group's end.
        if (used == sizeof text) {
            page.write(text, used);
            used = 0;
        }
    };
    size_t at = 0;
    // The bytes carried from before complete a group first.
    if (carried > 0) {
        // With two bytes carried and 7 given, one byte completes the group, the loop below takes
        // the other six as two groups, and none is carried.
        while (carried < 3 && at < size) {
            carry[carried++] = bytes[at++];
        }
        if (carried == 3) {
            group(static_cast<uint32_t>(carry[0]) << 16 | static_cast<uint32_t>(carry[1]) << 8 | carry[2], 3);
            carried = 0;
        }
    }
    for (; at + 3 <= size; at += 3) {
        group(static_cast<uint32_t>(bytes[at]) << 16 | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                  bytes[at + 2],
              3);
    }
    // At most two bytes are left here, because the loop above took every whole three.
    for (; at < size; ++at) {
        carry[carried++] = bytes[at];
    }
    if (last && carried > 0) {
        group(static_cast<uint32_t>(carry[0]) << 16 |
                  (carried > 1 ? static_cast<uint32_t>(carry[1]) << 8 : 0U),
              static_cast<int>(carried));
        carried = 0;
    }
    page.write(text, used);
}

int write_bytes_element(Sink& page, const char* attributes, const std::vector<BytesView>& spans)
{
    page.text("<script type=\"application/octet-stream\" class=\"d88info-bytes\" data-spans=\"");
    // The spans are written as offset+size, separated by spaces, as in "0+256 4096+512".
    const char* separator = "";
    for (const BytesView& span : spans) {
        page.format("%s%" PRId64 "+%" PRId64, separator, span.offset, static_cast<int64_t>(span.size));
        separator = " ";
    }
    // The quote after '>' opens a JSON string; base64 digits need no escaping inside it.
    page.format("\" data-encoding=\"deflate-raw base64\" %s>\"", attributes);
    // The spans are packed one after another into a single stream.
    PackingSink packed(page);
    for (const BytesView& span : spans) {
        packed.write(span.data, span.size);
    }
    // Finished before the closing quote, so the last base64 text stays inside the string; the
    // result is zlib's failure only, and the page's own write errors stay in page.error().
    const int error = packed.finish();
    page.text("\"</script>\n");
    return error;
}
