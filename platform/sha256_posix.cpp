#include "sha256.h"

#include <cerrno>
#include <new>

// OpenSSL's low-level SHA-256 functions: their state is a plain structure that
// lives in our Sha256, so a hash allocates nothing, and they run the same
// processor-specific code (SHA extensions, AVX2, SSSE3, chosen when the
// program starts) as the EVP interface. OpenSSL 3.0 deprecates them in favour
// of EVP, whose contexts are allocated on the heap and whose first digest
// loads the provider machinery (and with it most of libcrypto and its
// configuration file); asking for the 1.1.1 interface keeps them without a
// warning.
#define OPENSSL_API_COMPAT 10101
#include <openssl/sha.h>

namespace platform {

namespace {

static_assert(sizeof(SHA256_CTX) <= sizeof(Sha256::state) && alignof(SHA256_CTX) <= alignof(Sha256),
              "OpenSSL's state must fit into Sha256");
static_assert(SHA256_DIGEST_LENGTH == sha256_digest_size);

SHA256_CTX* context(Sha256* hash)
{
    return std::launder(reinterpret_cast<SHA256_CTX*>(hash->state));
}

} // namespace

void sha256_begin(Sha256* hash)
{
    hash->error = SHA256_Init(new (hash->state) SHA256_CTX) == 1 ? 0 : EIO;
}

void sha256_add(Sha256* hash, const uint8_t* data, size_t size)
{
    if (hash->error == 0 && size > 0 && SHA256_Update(context(hash), data, size) != 1) {
        hash->error = EIO;
    }
}

int sha256_end(Sha256* hash, Sha256Digest* digest)
{
    if (hash->error == 0 && SHA256_Final(digest->bytes, context(hash)) != 1) {
        hash->error = EIO;
    }
    if (hash->error != 0) {
        *digest = Sha256Digest{};
    }
    return hash->error;
}

} // namespace platform
