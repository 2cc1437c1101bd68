/*
 * Builds the one-call hash from the piece-by-piece functions, and writes a digest as lower-case
 * hex text.
 */
#include "sha256.h"

namespace platform {

int sha256(const uint8_t* data, size_t size, Sha256Digest* digest)
{
    Sha256 hash;
    sha256_begin(&hash);
    sha256_add(&hash, data, size);
    return sha256_end(&hash, digest);
}

void sha256_hex(const Sha256Digest& digest, char (&hex)[sha256_hex_size])
{
    const char* const digits = "0123456789abcdef";
    for (size_t k = 0; k < sha256_digest_size; ++k) {
        // The high nibble comes first: a byte 0xA5 becomes 'a' then '5'.
        hex[2 * k] = digits[digest.bytes[k] >> 4];
        hex[2 * k + 1] = digits[digest.bytes[k] & 0x0F];
    }
    hex[2 * sha256_digest_size] = '\0';
}

} // namespace platform
