#include "sha256.h"

namespace platform {

int sha256(const uint8_t* data, size_t size, Sha256Digest* digest)
{
    Sha256 hash;
    sha256_begin(&hash);
    sha256_add(&hash, data, size);
    return sha256_end(&hash, digest);
}

} // namespace platform
