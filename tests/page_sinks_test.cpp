// The page's packed JSON and bytes: what its packing sink writes must come
// back whole through base64 and zlib's own raw inflate, for bytes of every
// kind, and an element of bytes must name its spans as they are packed; and
// what the page holds until its index is written must come out whole, from
// memory or from the file it spills into.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "page_sinks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The text the packing sink writes for bytes, given in pieces of piece bytes.
std::string packed(const Bytes& bytes, size_t piece)
{
    StringSink page;
    PackingSink packing(page);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        packing.write(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(packing.finish(), 0);
    return page.bytes();
}

Bytes from_base64(const std::string& text)
{
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes bytes;
    uint32_t value = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        value = value << 6 | static_cast<uint32_t>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(value >> bits));
        }
    }
    return bytes;
}

// zlib's raw inflate of packed; empty with ok false when it fails.
Bytes inflated(const Bytes& packed, bool* ok)
{
    z_stream stream{};
    *ok = inflateInit2(&stream, -15) == Z_OK;
    Bytes out(1 << 22);
    stream.next_in = const_cast<Bytes::value_type*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    *ok = *ok && inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_in == 0;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

struct DeflateCase {
    const char* what;
    Bytes bytes;
    size_t piece;
};

Bytes text_of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string json_like(int records)
{
    std::string text;
    for (int i = 0; i < records; ++i) {
        text += "          {\"c\": " + std::to_string(i / 12) + ", \"h\": " + std::to_string(i % 2) + ", \"r\": " +
                std::to_string(i % 6 + 1) + ", \"n\": 3, \"count\": 6, \"data_size\": 1024},\n";
    }
    return text;
}

TEST(PackingSink, ComesBackWholeThroughZlib)
{
    const std::vector<DeflateCase> cases = {
        {"nothing", {}, 1},
        {"one byte", {0x41}, 1},
        {"two bytes: a base64 group of two", {0x00, 0xFF}, 1},
        {"every byte value", [] {
             Bytes b;
             for (int i = 0; i < 256; ++i) {
                 b.push_back(static_cast<uint8_t>(i));
             }
             return b;
         }(), 7},
        {"one byte repeated: matches of the longest length", Bytes(100000, 0x20), 4096},
        {"JSON over several chunks, in small pieces", text_of(json_like(4000)), 333},
        {"patterned bytes, over a chunk's end", d88test::pattern_bytes(150000, 5), 65536},
    };
    for (const DeflateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = packed(c.bytes, c.piece);
        EXPECT_EQ(text.size() % 4, 0U);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        bool ok = false;
        const Bytes back = inflated(from_base64(text), &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(back == c.bytes) << back.size() << " bytes back of " << c.bytes.size();
    }
}

// An element of bytes: its spans in the order packed, every span's bytes
// one after another.
TEST(BytesElement, NamesItsSpansAndPacksTheirBytes)
{
    const Bytes first = d88test::pattern_bytes(1024, 1);
    const Bytes second = d88test::pattern_bytes(100, 2);
    StringSink page;
    EXPECT_EQ(write_bytes_element(page, "data-container=3",
                                  {BytesView{6432, first.data(), first.size()},
                                   BytesView{2147483000, second.data(), second.size()}}),
              0);
    const std::string& text = page.bytes();
    const std::string head = "<script type=\"application/octet-stream\" class=\"d88info-bytes\" "
                             "data-spans=\"6432+1024 2147483000+100\" data-encoding=\"deflate-raw base64\" "
                             "data-container=3>\"";
    const std::string tail = "\"</script>\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text.substr(0, head.size());
    ASSERT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0);
    bool ok = false;
    const Bytes back =
        inflated(from_base64(text.substr(head.size(), text.size() - head.size() - tail.size())), &ok);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back == both);
}

// What a holding sink takes, passed on whole: a little, held in memory, and
// more than memory holds, which goes on in a temporary file.
TEST(HoldingSink, PassesOnAllItTook)
{
    for (const size_t total : {size_t{1000}, HoldingSink::kInMemory + 70000}) {
        SCOPED_TRACE(total);
        const Bytes bytes = d88test::pattern_bytes(total, 7);
        HoldingSink held;
        for (size_t at = 0; at < total; at += 4093) {
            held.write(bytes.data() + at, std::min<size_t>(4093, total - at));
        }
        StringSink out;
        EXPECT_EQ(held.pass_to(out), 0);
        EXPECT_TRUE(out.bytes() == std::string(bytes.begin(), bytes.end())) << out.bytes().size();
    }
}

} // namespace
