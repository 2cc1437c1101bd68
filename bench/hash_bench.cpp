// The programs' SHA-256 (platform/sha256.h) in bytes a second, over pieces of
// the sizes they hash: a file of a few KiB, a 64 KiB piece of the container,
// and a whole disk of the fixed layout at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sha256.h"

namespace {

void BM_Sha256(benchmark::State& state)
{
    const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0xA5);
    platform::Sha256Digest digest;
    for (auto _ : state) {
        if (platform::sha256(data.data(), data.size(), &digest) != 0) {
            state.SkipWithError("hash failed");
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(4096)->Arg(65536)->Arg(473088);

} // namespace
