// Prints what the platform layer of this build gives: the SHA-256 of the
// Secure Hash Standard's examples (held against their digests: exit 1 on a
// difference), and the decoding of every byte and of every pair that starts
// with a lead byte, and the key under which Windows stores and compares a
// name of each (Windows' own on Windows, the tests' emulation elsewhere). scripts/windows_check.sh runs it from the native and the
// Windows build and requires the same table.
#include "cp932.h"
#include "platform.h"
#include "sha256.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

uint8_t million_a[1000000];

bool known_answer(const char* name, const uint8_t* data, size_t size, const char* expected)
{
    platform::Sha256Digest digest;
    const int result = platform::sha256(data, size, &digest);
    char text[2 * platform::sha256_digest_size + 1] = "";
    for (size_t i = 0; i < platform::sha256_digest_size; ++i) {
        std::snprintf(text + 2 * i, 3, "%02x", static_cast<unsigned>(digest.bytes[i]));
    }
    const bool right = result == 0 && std::strcmp(text, expected) == 0;
    std::printf("sha256 %s %s %s\n", name, text, right ? "ok" : "WRONG");
    return right;
}

void decode_line(const char* label, const uint8_t* bytes, size_t size)
{
    char escaped[2 * platform::cp932_utf8_per_byte + 1];
    char replaced[2 * platform::cp932_utf8_per_byte + 1];
    const int a = platform::decode_cp932(bytes, size, platform::InvalidByte::escape, escaped, sizeof escaped, nullptr);
    size_t length = 0;
    const int b =
        platform::decode_cp932(bytes, size, platform::InvalidByte::replacement, replaced, sizeof replaced, &length);
    // The replacement form's control bytes as \xNN too, so the table stays one line each.
    char shown[sizeof replaced * 4] = "";
    size_t at = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(replaced[i]);
        at += static_cast<size_t>(byte < 0x20 || byte == 0x7F
                                      ? std::snprintf(shown + at, sizeof shown - at, "<%02X>", byte)
                                      : std::snprintf(shown + at, sizeof shown - at, "%c", replaced[i]));
    }
    std::printf("%s %d %s | %d %s\n", label, a, escaped, b, shown);
}

// The Windows key of the name of size bytes, and of it with a '$' after it.
void key_line(const char* label, const uint8_t* bytes, size_t size)
{
    char name[4] = {};
    std::memcpy(name, bytes, size);
    for (const char* suffix : {"", "$"}) {
        std::strcat(name, suffix);
        uint16_t key[8];
        const size_t units = platform::windows_name_key(name, key, 8);
        std::printf("key %s%s", label, suffix);
        for (size_t i = 0; i < units; ++i) {
            std::printf(" %04X", static_cast<unsigned>(key[i]));
        }
        std::printf("\n");
    }
}

} // namespace

int main()
{
    std::memset(million_a, 'a', sizeof million_a);
    const char* const two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    bool right = known_answer("empty", nullptr, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    right &= known_answer("abc", reinterpret_cast<const uint8_t*>("abc"), 3,
                          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    right &= known_answer("two-blocks", reinterpret_cast<const uint8_t*>(two_blocks), std::strlen(two_blocks),
                          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    right &= known_answer("million-a", million_a, sizeof million_a,
                          "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    for (unsigned first = 0; first < 0x100; ++first) {
        char label[16];
        const uint8_t one[1] = {static_cast<uint8_t>(first)};
        std::snprintf(label, sizeof label, "%02X", first);
        decode_line(label, one, 1);
        if (first != 0) {
            key_line(label, one, 1);
        }
        if ((first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC)) {
            for (unsigned second = 0; second < 0x100; ++second) {
                const uint8_t two[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
                std::snprintf(label, sizeof label, "%02X%02X", first, second);
                decode_line(label, two, 2);
                key_line(label, two, second != 0 ? 2 : 1);
            }
        }
    }
    return right ? 0 : 1;
}
