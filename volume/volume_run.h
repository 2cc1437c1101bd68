// The run of the volume over the disks of a container: each disk in turn is
// selected and its directory read, and its 84 tracks are loaded into the one
// volume image, over whatever the disks before it left there. Which disks
// dirpull loads, and where its run ends, is the plan's (run_plan.h). The run keeps account of which disk last
// placed each byte of the image, so that it can tell of every file which of its bytes are its own disk's and
// what stands in for the others.
//
// A load places a run of whole sectors and then, of the sector that ends the
// run, the bytes its record holds: in each sector's place, a disk's bytes are
// a prefix of the place. So a place's sources are layers: the newest disk's
// prefix on top, and under it each older disk's longer prefix, whose bytes
// past the newer ones' still stand; past the longest, the image's zeros.
#ifndef VOLUME_VOLUME_RUN_H
#define VOLUME_VOLUME_RUN_H

#include <cstdint>

#include "d88_reader.h"
#include "sector_place.h"
#include "track_layout.h"
#include "volume.h"

// What a disk's directory read gave.
struct DirectoryRead {
    int32_t bytes = 0;     // bytes of whole sectors read, kDirectoryBytes when complete
    SectorTrouble trouble; // the first sector not read whole, when incomplete
    bool complete() const { return bytes == kDirectoryBytes; }
};

// The source of a byte that no disk placed: the image's first zeros.
constexpr int32_t kZerosSource = -1;

// Where the bytes of a file come from, after its disk's load.
struct FileCoverage {
    static constexpr int32_t kSources = D88Reader::kMaxDisks + 1; // the image's zeros, then each disk

    int32_t unread_bytes = 0;  // bytes that this disk's load did not place
    int32_t first_track = -1;  // the place of the first of them; -1 when there is none
    int32_t first_sector = -1;
    int32_t source_count = 0;  // sources among them
    // Bytes of each source among them: [0] the image's zeros, [k + 1] disk k.
    int32_t source_bytes[kSources] = {};

    // Calls visit(source, bytes) for each source among the unread bytes, in
    // the order the programs name them: the disks, latest first, then
    // kZerosSource.
    template <typename Visit> void for_each_source(Visit&& visit) const
    {
        for (int32_t k = kSources - 1; k > 0; --k) {
            if (source_bytes[k] > 0) {
                visit(k - 1, source_bytes[k]);
            }
        }
        if (source_bytes[0] > 0) {
            visit(kZerosSource, source_bytes[0]);
        }
    }

    // The first source that for_each_source names: with source_count 1, the
    // one source of all unread bytes.
    int32_t only_source() const;
};

class VolumeRun {
public:
    // A run over the container that reader has open, which starts with zeros
    // in every buffer and no disk noted. Its buffers are sized for the fixed
    // layout: too large for a stack, it lives in static storage or on the
    // heap.
    explicit VolumeRun(D88Reader& reader) : reader(reader) {}
    VolumeRun(const VolumeRun&) = delete;
    VolumeRun& operator=(const VolumeRun&) = delete;

    // Makes disk the current disk, with the layout's sector window, and reads
    // its directory. A disk that cannot be selected reads nothing.
    DirectoryRead begin_disk(int32_t disk);
    int32_t current_disk() const { return disk; }

    // Loads the current disk's tracks into the image, two runs a track;
    // places that cannot be read keep their bytes. A run stops at its first
    // sector not read whole; the bytes that sector's record holds are placed.
    void load();

    // Calls visit(entry, index) for each file of the current directory, in
    // order, index being its place from 0, until the end mark.
    template <typename Visit> void for_each_file(Visit&& visit) const
    {
        walk_directory(VolumeDirectory, visit);
    }

    // The file's data in the image; the entry's data must lie inside it.
    const uint8_t* data(const DirEntry& entry) const { return VolumeImage + entry_data_offset(entry); }

    // Where the file's bytes come from; the entry's data must lie inside the
    // image.
    FileCoverage coverage(const DirEntry& entry) const;

    // The disk that last placed byte offset of the image, or kZerosSource.
    int32_t source(int32_t offset) const;

private:
    D88Reader& reader;
    int32_t disk = -1;

    static constexpr int32_t kPlaces = TrackLayout::kTracks * TrackLayout::kSectors;

    // The prefix of a sector's place that a disk placed last.
    struct Layer {
        uint16_t length; // bytes from the start of the place, 1 to its size
        uint8_t disk;
    };
    // The layers of a place, oldest first: each newer one shorter than those
    // under it, so a disk adds at most one to a place.
    struct PlaceLayers {
        uint8_t count;
        Layer layer[D88Reader::kMaxDisks];
    };

    // Notes that the current disk placed the first bytes of the place.
    void note_placed(int32_t place, int32_t bytes);

    uint8_t VolumeDirectory[kDirectoryBytes] = {};
    uint8_t VolumeImage[kVolumeBytes] = {};
    PlaceLayers Layers[kPlaces] = {};
};

#endif
