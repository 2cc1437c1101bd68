// The reader on a disk of the fixed layout: a whole disk read the way dirpull
// loads a volume (two runs a track), and sector by sector the way sectorcut
// gathers one.
#include <benchmark/benchmark.h>

#include "d88_builder.h"
#include "d88_reader.h"
#include "run_program.h"
#include "track_layout.h"

using namespace d88test;

namespace {

// Builds a one-disk container of the fixed layout in a scratch folder, opens it and selects disk
// 0; a failure aborts, since no benchmark can run without the disk.
struct OpenDisk {
    OpenDisk()
    {
        write_file(dir / "disk.d88", build({layout_disk("BENCH")}));
        if (!reader.open((dir / "disk.d88").c_str()) || !reader.select_disk(0)) {
            std::abort();
        }
        // read_sectors steps r through this range and then moves to the next track and head, so
        // the range must match the layout's sector numbers.
        reader.set_sector_range(TrackLayout::kFirstSector, TrackLayout::kLastSector);
    }
    ScratchDir dir;
    D88Reader reader;
};

void BM_ReadSectorsWholeDisk(benchmark::State& state)
{
    OpenDisk disk;
    static uint8_t image[kVolumeBytes];
    for (auto _ : state) {
        int64_t got = 0;
        for (int t = 0; t < kVolumeTracks; ++t) {
            uint8_t* track = image + static_cast<ptrdiff_t>(t) * kTrackBytes;
            // Each track is read as the layout's runs, one read_sectors call per run, into the
            // run's offset within that track's bytes of image.
            for (const TrackLayout::Run& run : TrackLayout::kRuns) {
                got +=
                    disk.reader.read_sectors(t, TrackLayout::cylinder(t), TrackLayout::head(t),
                                             run.first_sector, run.size_code, track + run.offset, run.bytes);
            }
        }
        // got sums only whole pieces, so any missing or short sector makes it fall below
        // kVolumeBytes.
        if (got != kVolumeBytes) {
            state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(state.iterations() * kVolumeBytes);
}
BENCHMARK(BM_ReadSectorsWholeDisk);

void BM_ReadSectorEachSector(benchmark::State& state)
{
    OpenDisk disk;
    static uint8_t image[kVolumeBytes];
    for (auto _ : state) {
        int64_t got = 0;
        // at moves on by each sector's size, so the sectors land back to back in track order.
        uint8_t* at = image;
        for (int t = 0; t < kVolumeTracks; ++t) {
            for (int r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
                const int32_t size = TrackLayout::sector_bytes(r);
                got += disk.reader.read_sector(t, TrackLayout::cylinder(t), TrackLayout::head(t), r,
                                               TrackLayout::size_code(r), at, size);
                at += size;
            }
        }
        if (got != kVolumeBytes) {
            state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(state.iterations() * kVolumeBytes);
}
BENCHMARK(BM_ReadSectorEachSector);

// The sector IDs of every track of the disk, the way d88info lists them.
void BM_ReadSectorIdsWholeDisk(benchmark::State& state)
{
    OpenDisk disk;
    // Room for 256 IDs of 4 bytes each; read_sector_ids writes whole entries only.
    uint8_t ids[256 * 4];
    for (auto _ : state) {
        int64_t got = 0;
        for (int t = 0; t < kVolumeTracks; ++t) {
            got += disk.reader.read_sector_ids(t, ids, static_cast<int32_t>(sizeof ids));
        }
        // Every track of the layout should list kSectors IDs of 4 bytes; fewer means a track was
        // absent or its records came short.
        if (got != kVolumeTracks * TrackLayout::kSectors * 4) {
            state.SkipWithError("short list");
        }
        benchmark::DoNotOptimize(ids);
    }
}
BENCHMARK(BM_ReadSectorIdsWholeDisk);

} // namespace
