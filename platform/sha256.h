// SHA-256 of bytes: from OpenSSL's libcrypto on POSIX systems, which uses the
// processor's SHA and vector instructions where it has them (linked
// statically, so the programs need no library beyond the C library); from the
// Windows cryptography API (bcrypt) on Windows.
//
// At once:        sha256(data, size, &digest)
// Piece by piece: Sha256 hash; sha256_begin(&hash); sha256_add(&hash, ...)
//                 as often as needed; sha256_end(&hash, &digest)
//
// The running state is a plain value of fixed size: no allocation.
#ifndef D88_PLATFORM_SHA256_H
#define D88_PLATFORM_SHA256_H

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr size_t sha256_digest_size = 32;

struct Sha256Digest {
    uint8_t bytes[sha256_digest_size] = {};
};

// The state of one hash in progress. Its bytes belong to the system's
// implementation; use it only through the functions below.
struct Sha256 {
    alignas(16) unsigned char state[768];
    int error; // the first failure of the system's calls, or 0
};

// Starts a hash. Every hash begun must be finished with sha256_end, which
// gives back what the system holds for it (on Windows, a handle).
void sha256_begin(Sha256* hash);

// Adds size bytes of data (any size, 0 included) to the hash.
void sha256_add(Sha256* hash, const uint8_t* data, size_t size);

// Finishes the hash: 0 and the digest, or the error number of the first call
// of the library that failed since sha256_begin (then the digest is zeros).
// The state must be begun again before further use.
int sha256_end(Sha256* hash, Sha256Digest* digest);

// The hash of size bytes of data: 0 and the digest, or the error number.
int sha256(const uint8_t* data, size_t size, Sha256Digest* digest);

// Room for a digest as text: 64 lower-case hex digits and a NUL.
constexpr size_t sha256_hex_size = 2 * sha256_digest_size + 1;

// The digest as sha256sum writes it: 64 lower-case hex digits, NUL-terminated.
void sha256_hex(const Sha256Digest& digest, char (&hex)[sha256_hex_size]);

} // namespace platform

#endif
