// The fixed volume layout that dirpull extracts and d88info shows, on top of
// the fixed track layout: a directory of 224 entries of 16 bytes in sectors 3
// to 6 of track 37, and files stored as runs of bytes that begin at a track
// and a 512-byte unit and run on through the volume in track order.
#ifndef DIRPULL_VOLUME_H
#define DIRPULL_VOLUME_H

#include <cstddef>
#include <cstdint>

#include "d88_reader.h"
#include "track_layout.h"

constexpr int32_t kVolumeBytes = TrackLayout::kTracks * TrackLayout::kTrackBytes; // 473,088
constexpr int32_t kDirectoryTrack = 37;      // holds the directory (cylinder 18, head 1)
constexpr int32_t kDirectoryFirstSector = 3; // the directory is sectors 3 to 6 of its track
constexpr int32_t kEntryBytes = 16;          // bytes of one directory entry
constexpr int32_t kDirectoryEntries = 224;   // entries of the directory
constexpr int32_t kDirectoryBytes = kDirectoryEntries * kEntryBytes; // 3584
// The unit in which a file's start is given: as long as sector 6, two of them
// to each of sectors 1 to 5.
constexpr int32_t kUnitBytes = TrackLayout::kShortSectorBytes;
constexpr size_t kNameBufferSize = 260; // a file name: at most 259 bytes and a NUL

static_assert(kDirectoryBytes == TrackLayout::kTrackBytes - TrackLayout::sector_offset(kDirectoryFirstSector),
              "the directory fills its track from its first sector on");

// Static buffers reused for every disk and never cleared: a disk whose sectors
// are missing keeps the previous disk's bytes in their places.
extern uint8_t VolumeDirectory[kDirectoryBytes];
extern uint8_t VolumeImage[kVolumeBytes];

// One directory entry, taken from its 16 bytes.
struct DirEntry {
    uint8_t name[6];       // filled out with spaces; the first byte marks the state
    uint8_t extension[3];  // filled out with spaces
    uint8_t attributes;    // bit 0: BIN file, else BAS file
    uint8_t start_track;   // track in which the data begins
    uint8_t start_unit;    // unit of that track (kUnitBytes), counted from 1
    uint16_t load_address; // where a BIN file is loaded
    uint16_t file_size;    // bytes of data
};

DirEntry dir_entry(const uint8_t* bytes);

// Whether the entry is a BIN file (bit 0 of the attributes) with a load
// address, else a BAS file; and that type as "BIN" or "BAS".
bool entry_is_binary(const DirEntry& entry);
const char* entry_type(const DirEntry& entry);

enum class EntryKind { End, Empty, File };
EntryKind entry_kind(const DirEntry& entry);

// Makes disk index the reader's selected disk, with the sector window of the
// track layout that the reads below step through. False when the disk cannot
// be selected; every read then finds nothing.
bool select_volume(D88Reader& reader, int32_t index);

// Reads sectors 3 to 5, then sector 6, of the directory's track into
// directory (kDirectoryBytes). The reader needs a disk selected and the sector
// window 1 to 6. Returns the bytes read: kDirectoryBytes when the directory is
// complete.
int32_t read_directory(D88Reader& reader, uint8_t* directory);

// The sectors of each track that one load read whole: bit r - 1 for sector r.
struct VolumeLoad {
    uint8_t whole[TrackLayout::kTracks] = {};
    bool read_whole(int32_t track, int32_t sector) const
    {
        return (whole[track] >> (sector - TrackLayout::kFirstSector) & 1U) != 0;
    }
};

// Reads every track of the layout into image (kVolumeBytes), in the two runs
// of each; places that cannot be read keep their bytes. Tells which sectors
// were read whole: a run stops at its first missing or short sector, and the
// short sector's own bytes are placed, the rest of its place kept.
VolumeLoad load_volume(D88Reader& reader, uint8_t* image);

// For a run of loads into one image, disk after disk: which disk last read
// each sector's place whole. Zero-initialised, every place holds no disk: the
// image's zeros.
class VolumeSources {
public:
    static constexpr int32_t kZeros = -1; // no disk of the run read the place whole

    // Disk index (0 to 254) read the places that load read whole; the others
    // keep their source.
    void note(int32_t disk, const VolumeLoad& load);
    // The disk whose bytes stand in the place of sector (1 to 6) of track, or
    // kZeros.
    int32_t source(int32_t track, int32_t sector) const;

private:
    uint8_t disk_after[TrackLayout::kTracks][TrackLayout::kSectors] = {}; // disk index + 1; 0: none
};

// Calls visit(track, sector, bytes) for each sector's place of the image that
// the length bytes from offset on cover, in order, bytes being how many of
// them fall in that place. offset and length must lie inside the image.
template <typename Visit> void for_each_place(int32_t offset, int32_t length, Visit&& visit)
{
    int32_t at = offset;
    const int32_t end = offset + length;
    while (at < end) {
        const int32_t track = at / TrackLayout::kTrackBytes;
        const int32_t sector =
            at % TrackLayout::kTrackBytes / TrackLayout::kLongSectorBytes + TrackLayout::kFirstSector;
        const int32_t place_end = track * TrackLayout::kTrackBytes + TrackLayout::sector_offset(sector) +
                                  TrackLayout::sector_bytes(sector);
        const int32_t stop = place_end < end ? place_end : end;
        visit(track, sector, stop - at);
        at = stop;
    }
}

// How much of a file's data disk's own load left in place: bytes in sector
// places that disk did not read whole, after its load was noted in sources.
struct FileCoverage {
    int32_t unread_bytes = 0;
    int32_t first_track = -1; // the first such place; -1 when there is none
    int32_t first_sector = -1;
    int32_t stands_in = VolumeSources::kZeros; // whose bytes stand in that place
};

// The coverage of entry's data, which must lie inside the image.
FileCoverage file_coverage(const DirEntry& entry, int32_t disk, const VolumeSources& sources);

// The first directory sector that read_directory did not read whole, when it
// read bytes_read (less than kDirectoryBytes).
int32_t first_unread_directory_sector(int32_t bytes_read);

// Calls visit(entry, index) for each entry of directory that is a file, in
// order, index being its place from 0, until the end mark or the last entry.
template <typename Visit> void walk_directory(const uint8_t* directory, Visit&& visit)
{
    for (int32_t i = 0; i < kDirectoryEntries; ++i) {
        const DirEntry entry = dir_entry(directory + static_cast<ptrdiff_t>(i) * kEntryBytes);
        const EntryKind kind = entry_kind(entry);
        if (kind == EntryKind::End) {
            return;
        }
        if (kind == EntryKind::File) {
            visit(entry, i);
        }
    }
}

// The output name of a file entry: the name up to its first space, then '.'
// and the extension up to its first space unless the extension begins with a
// space; NUL and ?*/\:<>| become '#'. 1 to 10 bytes and a NUL, written into a
// buffer of kNameBufferSize.
void build_file_name(const DirEntry& entry, char* name);

// Byte offset in the track at which the data begins: (start_unit - 1) units.
int32_t track_offset(const DirEntry& entry);

// Sector in which the data begins: track_offset divided by the size of
// sectors 1 to 5, plus one.
int32_t entry_sector(const DirEntry& entry);

// Where the data begins in the volume image.
int32_t entry_data_offset(const DirEntry& entry);

// Whether all file_size bytes of the data lie inside the volume image.
bool entry_data_inside(const DirEntry& entry);

#endif
