// Writes a collection of containers of mixed sizes, some of them damaged, as
// a person's archive holds them, for d88info over many containers at once.
//
//   make_collection COUNT FOLDER
//
// FOLDER/cNNNNN.d88 for NNNNN from 0 to COUNT - 1; the same number always
// gives the same container. Of each ten: one whole disk of the fixed layout
// with files, one of two such disks (every other time; else a whole disk),
// six small disks that store only tracks 0 to 3 and the directory's, one
// whole disk cut short, and one damaged: a whole disk whose sectors carry
// status bytes and lack one, or (every other time) bytes that are no
// container at all.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "d88_builder.h"

using namespace d88test;

namespace {

// A volume with count files of 100 to largest bytes from track 0 on, past
// the directory's place, within the first last_track + 1 tracks.
Volume volume_of(std::mt19937& random, int count, int largest, int last_track)
{
    std::uniform_int_distribution<int> size_of(100, largest);
    constexpr int kDirectoryEnd = kDirectoryOffset + kDirectoryEntries * 16;
    Volume volume;
    int at = 0;
    const int end = (last_track + 1) * kTrackBytes;
    for (int f = 0; f < count; ++f) {
        const int size = size_of(random);
        if (at < kDirectoryEnd && at + size > kDirectoryOffset) {
            at = kDirectoryEnd;
        }
        if (at + size > end) {
            break;
        }
        char name[8];
        std::snprintf(name, sizeof name, "F%03d", f);
        volume.add_file(name, f % 2 == 1 ? "BIN" : "BAS", f % 2 == 1 ? 1 : 0, at / kTrackBytes,
                        at % kTrackBytes / kUnitBytes + 1, static_cast<uint16_t>(0x8000 + f),
                        pattern_bytes(static_cast<size_t>(size), f + static_cast<int>(random() % 1000)));
        at += (size + kUnitBytes - 1) / kUnitBytes * kUnitBytes;
    }
    return volume;
}

Bytes container_of(int number)
{
    std::mt19937 random(static_cast<unsigned>(number) * 7919U + 17U);
    const std::string name = "COLLECTION " + std::to_string(number);
    const int kind = number % 10;
    if (kind == 0 || (kind == 1 && number % 20 != 1)) {
        return build({volume_of(random, 40, 8000, 83).to_disk(name)});
    }
    if (kind == 1) {
        return build(
            {volume_of(random, 40, 8000, 83).to_disk(name), volume_of(random, 40, 8000, 83).to_disk(name)});
    }
    if (kind < 8) {
        return build({volume_of(random, 5, 4000, 3).to_disk(name, {0, 1, 2, 3, kDirectoryTrack})});
    }
    if (kind == 8) {
        Bytes whole = build({volume_of(random, 40, 8000, 83).to_disk(name)});
        whole.resize(std::uniform_int_distribution<size_t>(1000, whole.size() - 1)(random));
        return whole;
    }
    if (number % 20 == 9) {
        return pattern_bytes(std::uniform_int_distribution<size_t>(0, 50000)(random), number);
    }
    Disk disk = volume_of(random, 40, 8000, 83).to_disk(name);
    for (int k = 0; k < 8; ++k) {
        Sector* sector =
            find_sector(disk, static_cast<int>(random() % 84), 1 + static_cast<int>(random() % 6));
        if (sector != nullptr) {
            sector->status = 0xB0;
        }
    }
    drop_sector(disk, static_cast<int>(random() % 84), 1 + static_cast<int>(random() % 6));
    return build({disk});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: make_collection COUNT FOLDER\n");
        return 1;
    }
    const int count = std::atoi(argv[1]);
    const std::string folder = argv[2];
    for (int number = 0; number < count; ++number) {
        char file[32];
        std::snprintf(file, sizeof file, "/c%05d.d88", number);
        write_file(folder + file, container_of(number));
    }
    return 0;
}
