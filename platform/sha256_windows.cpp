#include "sha256.h"

#include <cerrno>
#include <new>
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace platform {

namespace {

// What a Sha256 holds on Windows: the hash's handle, and the memory of its
// object when that fits (otherwise bcrypt keeps it itself).
struct State {
    BCRYPT_HASH_HANDLE handle = nullptr;
    alignas(16) unsigned char object[640];
};
static_assert(sizeof(State) <= sizeof(Sha256::state) && alignof(State) <= alignof(Sha256),
              "the hash's state must fit into Sha256");

// The SHA-256 provider, opened on first use and kept for the program's run,
// and the size of the memory one hash object takes (0 when not known).
BCRYPT_ALG_HANDLE provider = nullptr;
ULONG object_size = 0;

State* state_of(Sha256* hash)
{
    return std::launder(reinterpret_cast<State*>(hash->state));
}

bool open_provider()
{
    if (provider != nullptr) {
        return true;
    }
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        provider = nullptr;
        return false;
    }
    ULONG size = 0;
    ULONG returned = 0;
    if (BCRYPT_SUCCESS(BCryptGetProperty(provider, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&size),
                                         sizeof size, &returned, 0)) &&
        returned == sizeof size) {
        object_size = size;
    }
    return true;
}

} // namespace

void sha256_begin(Sha256* hash)
{
    hash->error = 0;
    State* state = new (hash->state) State;
    if (!open_provider()) {
        hash->error = EIO;
        return;
    }
    const bool fits = object_size != 0 && object_size <= sizeof state->object;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &state->handle, fits ? state->object : nullptr,
                                         fits ? object_size : 0, nullptr, 0, 0))) {
        state->handle = nullptr;
        hash->error = EIO;
    }
}

void sha256_add(Sha256* hash, const uint8_t* data, size_t size)
{
    State* state = state_of(hash);
    // BCryptHashData takes at most 4 GiB - 1 bytes in one call.
    const size_t most = 0xFFFFFFFF;
    while (hash->error == 0 && size > 0) {
        const size_t part = size < most ? size : most;
        // The input is declared modifiable; bcrypt only reads it.
        if (!BCRYPT_SUCCESS(BCryptHashData(state->handle, const_cast<PUCHAR>(data), static_cast<ULONG>(part), 0))) {
            hash->error = EIO;
        }
        data += part;
        size -= part;
    }
}

int sha256_end(Sha256* hash, Sha256Digest* digest)
{
    State* state = state_of(hash);
    if (hash->error == 0 &&
        !BCRYPT_SUCCESS(BCryptFinishHash(state->handle, digest->bytes, sha256_digest_size, 0))) {
        hash->error = EIO;
    }
    if (state->handle != nullptr) {
        BCryptDestroyHash(state->handle);
        state->handle = nullptr;
    }
    if (hash->error != 0) {
        *digest = Sha256Digest{};
    }
    return hash->error;
}

} // namespace platform
