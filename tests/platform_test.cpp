// The host services that come from the system: SHA-256, Shift-JIS decoding,
// and our lines on standard error.
#include "cp932.h"
#include "platform.h"
#include "sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const uint8_t* bytes_of(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::string hex(const platform::Sha256Digest& digest)
{
    std::string text;
    for (const uint8_t byte : digest.bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(byte));
        text += pair;
    }
    return text;
}

// The messages of the Secure Hash Standard's examples (FIPS 180-2, appendix B)
// and of its known empty-message value, with their digests.
struct HashCase {
    const char* name;
    std::string message;
    const char* digest;
};

std::vector<HashCase> hash_cases()
{
    return {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

TEST(Sha256, KnownAnswersAtOnce)
{
    for (const HashCase& c : hash_cases()) {
        SCOPED_TRACE(c.name);
        platform::Sha256Digest digest;
        ASSERT_EQ(platform::sha256(bytes_of(c.message), c.message.size(), &digest), 0);
        EXPECT_EQ(hex(digest), c.digest);
    }
}

// Piece by piece, in pieces of every size from 0 up (none a multiple of the
// 64-byte block but by chance), the same digest; a state can be used again.
TEST(Sha256, KnownAnswersPieceByPiece)
{
    platform::Sha256 hash;
    for (const HashCase& c : hash_cases()) {
        SCOPED_TRACE(c.name);
        sha256_begin(&hash);
        size_t at = 0;
        for (size_t piece = 0; at < c.message.size(); ++piece) {
            const size_t size = std::min(piece % 131, c.message.size() - at);
            sha256_add(&hash, bytes_of(c.message) + at, size);
            at += size;
        }
        platform::Sha256Digest digest;
        ASSERT_EQ(sha256_end(&hash, &digest), 0);
        EXPECT_EQ(hex(digest), c.digest);
    }
}

// Shift-JIS bytes with their text in UTF-8, invalid bytes as \xNN and as U+FFFD.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string escaped;
    std::string replaced;
};

const std::string fffd = "\xEF\xBF\xBD";

std::vector<DecodeCase> decode_cases()
{
    return {
        {"ASCII", "HELLO.BAS", "HELLO.BAS", "HELLO.BAS"},
        {"a disk name in katakana",
         "\x83Q\x81[\x83\x80\x83"
         "f\x83"
         "B\x83X\x83N",
         "ゲームディスク", "ゲームディスク"},
        // The second byte of ソ is the backslash's.
        {"so, whose second byte is 0x5C", "\x83\\\x83t\x83g.BAS", "ソフト.BAS", "ソフト.BAS"},
        // A backslash of its own reads \x5C where \ begins every escape.
        {"the backslash and the tilde alone", "A\\B~", "A\\x5CB~", "A\\B~"},
        {"half-width katakana", "\xB1\xDF\xA1", "ｱﾟ｡", "ｱﾟ｡"},
        {"a lone lead byte at the end", "AB\x83", "AB\\x83", "AB" + fffd},
        {"a lead byte before a space", "\x83 X", "\\x83 X", fffd + " X"},
        {"a lead byte before a control byte", std::string("\x81\n", 2), "\\x81\\x0A", fffd + "\n"},
        {"a pair the code page does not know", "\x85@", "\\x85@", fffd + "@"},
        {"two lead bytes that make a character",
         "\x81\x81"
         "A",
         "＝A", "＝A"},
        {"bytes that start no character", "\x80\xA0\xFD\xFE\xFF", "\\x80\\xA0\\xFD\\xFE\\xFF",
         fffd + fffd + fffd + fffd + fffd},
        {"a newline and an escape", "A\nB\x1B[2J", "A\\x0AB\\x1B[2J", "A\nB\x1B[2J"},
        {"NUL, unit separator, DEL", std::string("\x00\x1F\x7F", 3), "\\x00\\x1F\\x7F",
         std::string("\x00\x1F\x7F", 3)},
        {"nothing", "", "", ""},
    };
}

std::string decoded(const std::string& bytes, platform::InvalidByte invalid)
{
    std::vector<char> out(bytes.size() * platform::cp932_utf8_per_byte + 1, 'Z');
    size_t length = 12345;
    const int result =
        platform::decode_cp932(bytes_of(bytes), bytes.size(), invalid, out.data(), out.size(), &length);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out.at(length), '\0');
    return {out.data(), length};
}

TEST(Cp932, Decodes)
{
    for (const DecodeCase& c : decode_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded(c.bytes, platform::InvalidByte::escape), c.escaped);
        EXPECT_EQ(decoded(c.bytes, platform::InvalidByte::replacement), c.replaced);
    }
}

// Every byte that starts no character, at the end of the bytes, alone: the
// bound of cp932_utf8_per_byte holds for the worst input.
TEST(Cp932, WorstCaseFitsTheBound)
{
    std::string bytes;
    for (int byte = 0; byte < 0x20; ++byte) {
        bytes += static_cast<char>(byte);
    }
    bytes += "\x7F\x80\xA0\xFD\xFE\xFF\x81";
    std::vector<char> out(bytes.size() * platform::cp932_utf8_per_byte + 1);
    size_t length = 0;
    ASSERT_EQ(platform::decode_cp932(bytes_of(bytes), bytes.size(), platform::InvalidByte::escape, out.data(),
                                     out.size(), &length),
              0);
    EXPECT_EQ(length, bytes.size() * 4);
}

// When the text does not fit, whole characters only, and E2BIG.
TEST(Cp932, StopsAtTheLastWholeCharacterThatFits)
{
    const std::string name = "\x83Q\x81[\x83\x80"; // ゲーム, 3 bytes each in UTF-8
    struct Case {
        size_t capacity;
        std::string text;
    };
    for (const Case& c :
         {Case{0, ""}, Case{1, ""}, Case{3, ""}, Case{4, "ゲ"}, Case{9, "ゲー"}, Case{10, "ゲーム"}}) {
        SCOPED_TRACE(c.capacity);
        char out[16];
        size_t length = 99;
        const int result = platform::decode_cp932(bytes_of(name), name.size(), platform::InvalidByte::escape,
                                                  out, c.capacity, &length);
        EXPECT_EQ(result, c.text == "ゲーム" ? 0 : E2BIG);
        EXPECT_EQ(length, c.text.size());
        if (c.capacity > 0) {
            EXPECT_EQ(std::string(out, length + 1), c.text + '\0');
        }
    }
}

// The programs' text for a person's terminal: line ends and backslashes
// kept, bytes that start no character as \xNN, and a lead byte at the end of
// a piece held for the piece after it, which completes the character.
TEST(Cp932, DecodesTextInPiecesThatSplitACharacter)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool more_follows;
        std::string text;
        size_t taken;
    };
    const Case cases[] = {
        {"a message and its line end", "\x83t\x83@\x83" "C\x83\x8b\r\n", false, "ファイル\r\n", 10},
        {"a path with backslashes", "C:\\A\\B.d88", false, "C:\\A\\B.d88", 10},
        {"an invalid byte and a tab", "\x80\tA", false, "\\x80\tA", 3},
        {"a lead byte at the end of a piece", "AB\x83", true, "AB", 2},
        {"the same at the end of the text", "AB\x83", false, "AB\\x83", 3},
        {"the piece after it", "\x83\x51X", true, "ゲX", 3},
        {"a lead byte before an invalid second byte", "\x83 ", true, "\\x83 ", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        char out[64];
        size_t length = 0;
        size_t taken = 0;
        ASSERT_EQ(platform::decode_cp932_text(bytes_of(k.bytes), k.bytes.size(), k.more_follows, out, sizeof out,
                                              &length, &taken),
                  0);
        EXPECT_EQ(std::string(out, length), k.text);
        EXPECT_EQ(taken, k.taken);
    }
}

// Escapes for a reader of the bytes themselves: a character of two bytes
// whose second byte is escaped goes as two escapes, a lead byte of its own
// before an escape is escaped too, and the bytes of 0x80 to 0x9F as the
// reader needs them.
TEST(Cp932, EscapesNeverFollowALeadByte)
{
    using platform::C1Bytes;
    using platform::Escaping;
    struct Case {
        const char* what;
        std::string bytes;
        Escaping escaping;
        C1Bytes c1;
        std::string shown;
    };
    const Case cases[] = {
        {"ソフト, whose ソ ends in 0x5C", "\x83\x5C\x83t\x83g", Escaping::name, C1Bytes::kept,
         "\\x83\\x5C\x83t\x83g"},
        {"a lone lead byte before DEL", "R\x81\x7F", Escaping::name, C1Bytes::kept, "R\\x81\\x7F"},
        {"a lone lead byte before ESC", "\xE0\x1B[", Escaping::name, C1Bytes::kept, "\\xE0\\x1B["},
        {"a lone lead byte before a character", "\x81 \x83\x41", Escaping::name, C1Bytes::kept,
         "\x81 \x83\x41"},
        {"a lone lead byte at the end", "A\x83", Escaping::name, C1Bytes::kept, "A\x83"},
        {"a backslash after a whole character", "\x83\x83\x5C", Escaping::name, C1Bytes::kept,
         "\x83\x83\\x5C"},
        {"a backslash of its own", "A\\B", Escaping::name, C1Bytes::kept, "A\\x5CB"},
        {"0x5C after a lead byte beyond C1", "\xE0\x5C", Escaping::name, C1Bytes::kept, "\\xE0\\x5C"},
        {"a message's ソ and its line end", "\x83\x5C\n", Escaping::text, C1Bytes::kept, "\x83\x5C\n"},
        {"C1 on LANG=C: a lead byte", "\x83\x41", Escaping::text, C1Bytes::escaped, "\\x83A"},
        {"C1 on LANG=C: a second byte", "\xE0\x9B", Escaping::text, C1Bytes::escaped, "\\xE0\\x9B"},
        {"C1 on LANG=C: both", "\x83\x8B", Escaping::text, C1Bytes::escaped, "\\x83\\x8B"},
        {"C1 on LANG=C: ソ in a message", "\x83\x5C", Escaping::text, C1Bytes::escaped, "\\x83\\x5C"},
        {"C1 on LANG=C: a line end kept", "\x9B\r\n", Escaping::text, C1Bytes::escaped, "\\x9B\r\n"},
        {"Shift-JIS: 0x9B 0x40 is a character", "\x9B\x40", Escaping::name, C1Bytes::lone, "\x9B\x40"},
        {"Shift-JIS: 0x9B before a space", "\x9B ", Escaping::name, C1Bytes::lone, "\\x9B "},
        {"Shift-JIS: 0x9B at the end", "A\x9B", Escaping::name, C1Bytes::lone, "A\\x9B"},
        {"Shift-JIS: 0x80 leads nothing", "\x80\x41", Escaping::name, C1Bytes::lone, "\\x80A"},
        {"Shift-JIS: 0x9D as a second byte", "\xE0\x9D", Escaping::name, C1Bytes::lone, "\xE0\x9D"},
        {"a pipe: C1 kept", "\x9B\x9D", Escaping::name, C1Bytes::kept, "\x9B\x9D"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        char out[64];
        size_t length = 0;
        ASSERT_EQ(platform::escape_cp932(bytes_of(k.bytes), k.bytes.size(), k.escaping, k.c1, out, sizeof out,
                                         &length),
                  0);
        EXPECT_EQ(std::string(out, length), k.shown);
    }
}

// What a reader of Shift-JIS takes from escaped text: characters of two
// bytes (a lead byte and a byte 0x40 to 0x7E or 0x80 to 0xFC) and single
// bytes, each \xNN read back as its byte.
struct ShiftJisReading {
    std::string bytes;             // what the text stands for
    bool sound = true;             // every backslash read begins \xNN (upper-case digits)
    bool backslash_second = false; // a character's second byte is a backslash
    bool raw_control = false;      // a control byte as it is
    bool raw_c1 = false;           // a byte of 0x80 to 0x9F as it is
    bool raw_c1_alone = false;     // the same, beginning no character of two bytes
};

ShiftJisReading read_shift_jis(const std::string& text)
{
    const auto at = [&](size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[i]));
    };
    const auto lead = [](unsigned b) {
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    };
    const auto second = [](unsigned b) {
        return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    };
    const auto c1 = [](unsigned b) {
        return b >= 0x80 && b <= 0x9F;
    };
    const auto upper_hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    };
    ShiftJisReading reading;
    for (size_t i = 0; i < text.size();) {
        const unsigned b = at(i);
        if (lead(b) && i + 1 < text.size() && second(at(i + 1))) {
            reading.backslash_second = reading.backslash_second || at(i + 1) == '\\';
            reading.raw_c1 = reading.raw_c1 || c1(b) || c1(at(i + 1));
            reading.bytes += text.substr(i, 2);
            i += 2;
        } else if (b == '\\') {
            if (i + 3 < text.size() && text[i + 1] == 'x' && upper_hex(text[i + 2]) &&
                upper_hex(text[i + 3])) {
                reading.bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            } else {
                reading.sound = false;
                reading.bytes += '\\';
            }
            i += 4;
        } else {
            reading.raw_control = reading.raw_control || b < 0x20 || b == 0x7F;
            reading.raw_c1 = reading.raw_c1 || c1(b);
            reading.raw_c1_alone = reading.raw_c1_alone || c1(b);
            reading.bytes += static_cast<char>(b);
            ++i;
        }
    }
    return reading;
}

// Every name of three bytes of a set that holds each kind of byte, and every
// name of two bytes, read back by a reader of Shift-JIS: the bytes come back
// whole, a backslash it reads always begins \xNN, and none of the bytes that
// the reader is to get escaped reaches it as it is.
TEST(Cp932, EscapedNamesReadBackWhole)
{
    using platform::C1Bytes;
    const std::vector<unsigned> kinds = {0x00, 0x0A, 0x1B, 0x20, 0x2E, 0x3F, 0x40, 0x41,
                                         0x5C, 0x7E, 0x7F, 0x80, 0x81, 0x83, 0x9B, 0x9D,
                                         0x9F, 0xA0, 0xA1, 0xDF, 0xE0, 0xFC, 0xFD, 0xFF};
    std::vector<std::string> names;
    for (const unsigned a : kinds) {
        for (const unsigned b : kinds) {
            for (const unsigned c : kinds) {
                names.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
            }
        }
    }
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            names.push_back({static_cast<char>(a), static_cast<char>(b)});
        }
    }
    for (const C1Bytes c1 : {C1Bytes::kept, C1Bytes::lone, C1Bytes::escaped}) {
        SCOPED_TRACE(static_cast<int>(c1));
        for (const std::string& name : names) {
            char out[16];
            size_t length = 0;
            ASSERT_EQ(platform::escape_cp932(bytes_of(name), name.size(), platform::Escaping::name, c1, out,
                                             sizeof out, &length),
                      0);
            const std::string shown(out, length);
            const ShiftJisReading reading = read_shift_jis(shown);
            ASSERT_TRUE(reading.sound && !reading.backslash_second && !reading.raw_control)
                << testing::PrintToString(name) << " shown as " << testing::PrintToString(shown);
            ASSERT_EQ(reading.bytes, name) << testing::PrintToString(shown);
            if (c1 == C1Bytes::escaped) {
                ASSERT_FALSE(reading.raw_c1) << testing::PrintToString(shown);
            }
            if (c1 == C1Bytes::lone) {
                ASSERT_FALSE(reading.raw_c1_alone) << testing::PrintToString(shown);
            }
        }
    }
}

} // namespace

// Our lines reach standard error whole: a short one, and one longer than the
// buffer it is formatted in.
TEST(ErrorLine, WritesTheWholeLine)
{
    for (const size_t length : {size_t{5}, size_t{6000}}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'x');
        testing::internal::CaptureStderr();
        platform::error_line("prog: %s: %d of %zu\n", name.c_str(), 7, length);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "prog: " + name + ": 7 of " + std::to_string(length) + "\n");
    }
}
