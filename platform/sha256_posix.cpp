#include "sha256.h"

#include <new>
#include <sha2.h>

namespace platform {

namespace {

static_assert(sizeof(SHA2_CTX) <= sizeof(Sha256::state) && alignof(SHA2_CTX) <= alignof(Sha256),
              "libmd's state must fit into Sha256");
static_assert(SHA256_DIGEST_LENGTH == sha256_digest_size);

SHA2_CTX* context(Sha256* hash)
{
    return std::launder(reinterpret_cast<SHA2_CTX*>(hash->state));
}

} // namespace

void sha256_begin(Sha256* hash)
{
    hash->error = 0;
    SHA256Init(new (hash->state) SHA2_CTX);
}

void sha256_add(Sha256* hash, const uint8_t* data, size_t size)
{
    if (size > 0) {
        SHA256Update(context(hash), data, size);
    }
}

int sha256_end(Sha256* hash, Sha256Digest* digest)
{
    SHA256Final(digest->bytes, context(hash));
    return hash->error;
}

} // namespace platform
