/*
 * Decodes directory entries, reads the directory and the whole volume image from the selected
 * disk, and works out where each file's data lies. select_volume comes first, since it sets the
 * sector window that read_directory and load_volume step through. load_volume returns, per track,
 * a mask of the sectors it read whole. VolumeSources::note folds those masks, disk after disk,
 * into the last disk that read each place whole. file_coverage then walks a file's data places
 * against that record and counts the bytes another disk, or the zeros, left in place.
 */
#include "volume.h"

namespace {

constexpr uint8_t kEndMark = 0xFF;         // first name byte that ends the directory
constexpr uint8_t kEmptyMark = 0x00;       // first name byte of an empty entry
constexpr uint8_t kSpace = 0x20;           // fills names and extensions; also marks an empty entry
constexpr uint8_t kBinaryAttribute = 0x01; // attribute bit of a BIN file

// Stands for a byte that the host's file names cannot hold.
char safe_name_byte(uint8_t byte)
{
    // Every byte not listed passes through unchanged, including control bytes other than NUL and
    // bytes above 0x7F.
    switch (byte) {
    case 0x00:
    case '?':
    case '*':
    case '/':
    case '\\':
    case ':':
    case '<':
    case '>':
    case '|':
        return '#';
    default:
        return static_cast<char>(byte);
    }
}

} // namespace

uint8_t VolumeDirectory[kDirectoryBytes];
uint8_t VolumeImage[kVolumeBytes];

DirEntry dir_entry(const uint8_t* bytes)
{
    DirEntry entry{};
    for (int i = 0; i < 6; ++i) {
        entry.name[i] = bytes[i];
    }
    for (int i = 0; i < 3; ++i) {
        entry.extension[i] = bytes[6 + i];
    }
    entry.attributes = bytes[9];
    entry.start_track = bytes[10];
    entry.start_unit = bytes[11];
    entry.load_address = static_cast<uint16_t>(le16(bytes + 12));
    entry.file_size = static_cast<uint16_t>(le16(bytes + 14));
    return entry;
}

bool entry_is_binary(const DirEntry& entry)
{
    return (entry.attributes & kBinaryAttribute) != 0;
}

const char* entry_type(const DirEntry& entry)
{
    return entry_is_binary(entry) ? "BIN" : "BAS";
}

EntryKind entry_kind(const DirEntry& entry)
{
    // The end mark is tested first, so 0xFF always ends the walk even though it is neither empty
    // marker.
    if (entry.name[0] == kEndMark) {
        return EntryKind::End;
    }
    // A name starting with NUL or a space is skipped as empty but does not end the directory.
    if (entry.name[0] == kEmptyMark || entry.name[0] == kSpace) {
        return EntryKind::Empty;
    }
    return EntryKind::File;
}

bool select_volume(D88Reader& reader, int32_t index)
{
    const bool selected = reader.select_disk(index);
    // The window is set whether or not the selection succeeded; with no disk selected the reads
    // then find nothing.
    reader.set_sector_range(TrackLayout::kFirstSector, TrackLayout::kLastSector);
    return selected;
}

int32_t read_directory(D88Reader& reader, uint8_t* directory)
{
    // Sectors 3 to 5 in the run of the long size code, then sector 6.
    const int32_t t = kDirectoryTrack;
    const int32_t c = TrackLayout::cylinder(t);
    const int32_t h = TrackLayout::head(t);
    const TrackLayout::Run& last = TrackLayout::kRuns[1];
    // Sectors 1 to 5 hold two 512-byte units each, so they are 1024 bytes and sector 6 is 512.
    // That makes head_bytes 5120 - 2048 = 3072, and 3072 + 512 = 3584 fills the directory.
    const int32_t head_bytes = last.offset - TrackLayout::sector_offset(kDirectoryFirstSector);
    const int32_t a = reader.read_sectors(
        t, c, h, kDirectoryFirstSector, TrackLayout::size_code(kDirectoryFirstSector), directory, head_bytes);
    const int32_t b =
        reader.read_sectors(t, c, h, last.first_sector, last.size_code, directory + head_bytes, last.bytes);
    return a + b;
}

VolumeLoad load_volume(D88Reader& reader, uint8_t* image)
{
    VolumeLoad load;
    for (int32_t t = TrackLayout::kFirstTrack; t <= TrackLayout::kLastTrack; ++t) {
        uint8_t* track = image + static_cast<ptrdiff_t>(t) * TrackLayout::kTrackBytes;
        for (const TrackLayout::Run& run : TrackLayout::kRuns) {
            const int32_t got =
                reader.read_sectors(t, TrackLayout::cylinder(t), TrackLayout::head(t), run.first_sector,
                                    run.size_code, track + run.offset, run.bytes);
            // A run's sectors share one size, and only whole pieces count.
            const int32_t whole = got / TrackLayout::code_bytes(run.size_code);
            for (int32_t k = 0; k < whole; ++k) {
                load.whole[t] |=
                    static_cast<uint8_t>(1U << (run.first_sector + k - TrackLayout::kFirstSector));
            }
        }
    }
    return load;
}

void VolumeSources::note(int32_t disk, const VolumeLoad& load)
{
    for (int32_t t = 0; t < TrackLayout::kTracks; ++t) {
        for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
            // Later calls overwrite earlier ones, so each place keeps the last disk that read it
            // whole.
            if (load.read_whole(t, r)) {
                // Storing disk + 1 keeps 0 for no disk, which is why indices run only to 254 in a
                // byte.
                disk_after[t][r - TrackLayout::kFirstSector] = static_cast<uint8_t>(disk + 1);
            }
        }
    }
}

int32_t VolumeSources::source(int32_t track, int32_t sector) const
{
    // An untouched place gives 0 - 1, which is kZeros.
    return disk_after[track][sector - TrackLayout::kFirstSector] - 1;
}

FileCoverage file_coverage(const DirEntry& entry, int32_t disk, const VolumeSources& sources)
{
    FileCoverage coverage;
    for_each_place(entry_data_offset(entry), entry.file_size,
                   [&](int32_t track, int32_t sector, int32_t bytes) {
                       const int32_t source = sources.source(track, sector);
                       if (source == disk) {
                           return;
                       }
                       // Every visited place adds at least one byte, so the count is still zero
                       // only at the first unread place.
                       if (coverage.unread_bytes == 0) {
                           coverage.first_track = track;
                           coverage.first_sector = sector;
                           coverage.stands_in = source;
                       }
                       coverage.unread_bytes += bytes;
                   });
    return coverage;
}

// For example, 2500 bytes read gives 3 + 2 = sector 5, and 3072 gives sector 6.
int32_t first_unread_directory_sector(int32_t bytes_read)
{
    // Sectors 3 to 5 come whole or stop the first run; sector 6 adds half a
    // long sector.
    return kDirectoryFirstSector + bytes_read / TrackLayout::kLongSectorBytes;
}

void build_file_name(const DirEntry& entry, char* name)
{
    size_t length = 0;
    // The first space ends the name, so any bytes after an inner space are dropped.
    for (int i = 0; i < 6 && entry.name[i] != kSpace; ++i) {
        name[length++] = safe_name_byte(entry.name[i]);
    }
    if (entry.extension[0] != kSpace) {
        name[length++] = '.';
        for (int i = 0; i < 3 && entry.extension[i] != kSpace; ++i) {
            name[length++] = safe_name_byte(entry.extension[i]);
        }
    }
    name[length] = '\0';
}

int32_t track_offset(const DirEntry& entry)
{
    // Unit 1 is offset 0. Unit 4 gives 3 × 512 = 1536.
    return (entry.start_unit - 1) * kUnitBytes;
}

int32_t entry_sector(const DirEntry& entry)
{
    // Units 1 and 2 fall in sector 1. Unit 4 gives 1536 / 1024 + 1 = sector 2.
    return track_offset(entry) / TrackLayout::kLongSectorBytes + 1;
}

int32_t entry_data_offset(const DirEntry& entry)
{
    return entry.start_track * TrackLayout::kTrackBytes + track_offset(entry);
}

bool entry_data_inside(const DirEntry& entry)
{
    const int32_t offset = entry_data_offset(entry);
    // The offset >= 0 test catches start_unit 0 on track 0, which gives -512.
    return offset >= 0 && offset + entry.file_size <= kVolumeBytes;
}
