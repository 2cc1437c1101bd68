// The fixed volume layout that dirpull extracts and d88info shows, on top of
// the fixed track layout: a directory of 224 entries of 16 bytes in sectors 3
// to 6 of track 37, and files stored as runs of bytes that begin at a track
// and a 512-byte unit and run on through the volume in track order.
#ifndef VOLUME_VOLUME_H
#define VOLUME_VOLUME_H

#include <cstddef>
#include <cstdint>
#include <cstring>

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
constexpr size_t kNameBufferSize = 260;              // a file name: at most 259 bytes and a NUL
constexpr size_t kLongestName = kNameBufferSize - 1; // -f lets a name grow to 259 bytes

static_assert(kDirectoryBytes == TrackLayout::kTrackBytes - TrackLayout::sector_offset(kDirectoryFirstSector),
              "the directory fills its track from its first sector on");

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

// The file systems that names are written into. A POSIX one keeps a name's
// bytes as they are, and tells upper from lower case. Windows stores a name as
// UTF-16, a disk's bytes decoded as code page 932; it cannot hold the bytes
// 0x01 to 0x1F and '"' either, reserves the names of its devices, drops dots
// and spaces at a name's end, and takes two names that differ in case only
// (by its own table, full-width, Greek and Cyrillic letters too) for one.
enum class NameHost : uint8_t { Posix, Windows };

#if defined(_WIN32)
inline constexpr NameHost kBuildHost = NameHost::Windows;
#else
inline constexpr NameHost kBuildHost = NameHost::Posix;
#endif

// The key that tells whether a file system takes two paths for one name: the
// units of the key of each are the same exactly when it does.
struct NameKey {
    uint16_t units[kNameBufferSize];
    size_t length;
};

// The name rule of one file system: its kind, and how it keys a path.
struct NameRule {
    NameHost host = NameHost::Posix;
    // The key of a path, into at most capacity units, and how many (0 when
    // it could not be made); null: the path's bytes are its key.
    size_t (*key)(const char* path, uint16_t* units, size_t capacity) = nullptr;
};

// The rule of the system the programs are built for: on Windows its own
// decoding and case (platform::windows_name_key), elsewhere the bytes.
NameRule host_name_rule();

// The key of path under rule.
void name_key(const NameRule& rule, const char* path, NameKey* key);

// The output name of a file entry: the name up to its first space, then '.'
// and the extension up to its first space unless the extension begins with a
// space; NUL and ?*/\:<>| become '#', on Windows also 0x01 to 0x1F, '"' and
// then each first byte of a Shift-JIS character that makes no character with
// the byte after it or ends the name (GAME\x81.BAS is GAME#.BAS there), so
// that Windows keeps every byte after it. 1 to 10 bytes and a NUL, written
// into a buffer of kNameBufferSize.
void build_file_name(const DirEntry& entry, char* name, NameHost host = kBuildHost);

// Whether the name rule writes '#' for the byte of a stored name.
bool name_rule_replaces(uint8_t byte, NameHost host = kBuildHost);

// The name's bytes as the entry stores them, joined as build_file_name joins
// them but with no byte changed (a 0x00 among them): 1 to 10 bytes into a
// buffer of kNameBufferSize, not NUL-terminated; returns how many.
size_t stored_file_name(const DirEntry& entry, uint8_t* name);

// The path written for a built name with dollars '$' after it (-f), into a
// buffer of kNameBufferSize; false, with nothing written, when it would be
// longer than kLongestName bytes. On Windows a path whose part before its
// first '.' is a device's name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to
// LPT9, CONIN$, CONOUT$, in any case) gets '#' after that part (NUL#.BAS,
// CONIN$#), and each dot or space at the end of a path but "." and ".."
// becomes '#' (AB. is AB#), so that the file gets the name it is listed by.
bool spell_path(const char* name, int32_t dollars, char* path, NameHost host = kBuildHost);

// dirpull -f: the fewest '$' after name that make a path that taken(path)
// says is free, that path spelled into path (kNameBufferSize bytes); -1 when
// every path up to kLongestName bytes is taken.
template <typename Taken>
int32_t make_name_free(const char* name, char* path, Taken&& taken, NameHost host = kBuildHost)
{
    for (int32_t dollars = 0; spell_path(name, dollars, path, host); ++dollars) {
        if (!taken(static_cast<const char*>(path))) {
            return dollars;
        }
    }
    return -1;
}

// Whether a built name is "." or "..", which name folders: no file can be
// written by that name.
bool names_folder(const char* name);

// The sector of the directory's track whose record holds entry index (0 to
// 223): 64 entries to each of sectors 3 to 5, the last 32 in sector 6.
int32_t entry_record_sector(int32_t index);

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
