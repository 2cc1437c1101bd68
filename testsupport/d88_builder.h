// Builds D88 containers in memory, so that every test makes the fixture it
// needs: disks, tracks and sector records with every header field settable,
// the fixed track layout, and a volume with a directory and files.
#ifndef TESTSUPPORT_D88_BUILDER_H
#define TESTSUPPORT_D88_BUILDER_H

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>


namespace d88test {

using Bytes = std::vector<uint8_t>;

// One sector record: a 16-byte header and its data.
struct Sector {
    uint8_t c = 0;
    uint8_t h = 0;
    uint8_t r = 1;
    uint8_t n = 1;
    uint16_t count = 1;  // the track's number of sectors, as this header says
    uint8_t density = 0; // header bytes 6 to 8, which the programs only show
    uint8_t deleted = 0;
    uint8_t status = 0;
    Bytes data;
    std::optional<uint16_t> data_size; // header's data-size field; data.size() if unset
};

// A record with the given identity and header count, holding size bytes of
// fill.
Sector sector(uint8_t c, uint8_t h, uint8_t r, uint8_t n, uint16_t count, size_t size, uint8_t fill);

struct Track {
    std::vector<Sector> sectors;
};

struct Disk {
    std::string name; // raw bytes; the first 16 go into the header
    uint8_t media = 0;
    uint8_t write_protect = 0;              // header byte 0x1A
    std::map<int, Track> tracks;            // track index -> records, stored in index order
    std::optional<int32_t> size;            // disk-size field; the real size if unset
    std::map<int, int32_t> table_overrides; // track table entries to force
};

// The container bytes of the disks, back to back.
Bytes build(const std::vector<Disk>& disks);

// A track of the fixed track layout, every header giving its
// sector count. Byte i of sector r holds pattern(track, r, i).
uint8_t default_pattern(int track, int r, int i);
Track layout_track(int track, uint8_t (*pattern)(int, int, int) = default_pattern);

// A disk with the fixed layout on tracks 0 to 83.
Disk layout_disk(const std::string& name, uint8_t (*pattern)(int, int, int) = default_pattern);

// A disk with the fixed layout on the listed tracks only, so that the
// container stays small.
Disk layout_tracks(const std::string& name, std::initializer_list<int> tracks);

// The geometry and the volume layout, written here on their own and not taken
// from the programs: a wrong number there must not move the fixtures with it.
constexpr int kVolumeTracks = 84;        // tracks 0 to 83, track t on cylinder t / 2, head t % 2
constexpr int kTrackSectors = 6;         // sectors 1 to 6 on every track, as each header counts
constexpr int kLongSectorBytes = 1024;   // sectors 1 to 5 (size code 3)
constexpr int kShortSectorBytes = 512;   // sector 6 (size code 2)
constexpr int kTrackBytes = 5632;        // five of 1024 bytes and one of 512
constexpr int kVolumeBytes = 473088;     // 84 tracks of 5632 bytes
constexpr int kLayoutDiskBytes = 481840; // a whole disk: 688-byte header, 84 tracks of 6 records
constexpr int kUnitBytes = 512;          // a file starts at a 512-byte unit of its track, counted from 1
constexpr int kDirectoryTrack = 37;      // the directory's track (cylinder 18, head 1)
constexpr int kDirectoryEntries = 224;   // directory entries of 16 bytes, sectors 3 to 6
constexpr int kDirectoryOffset = 210432; // where the directory begins: 37 * 5632 + 2 * 1024

// Bytes of a repeatable pattern that differs with seed: file contents whose
// every byte tells where it came from.
Bytes pattern_bytes(size_t size, int seed);

// Removes sector r from track t of a disk; the track must hold it.
void drop_sector(Disk& disk, int t, int r);

// Sector r of track t of a disk built in code; nullptr when the track has no
// such sector.
const Sector* find_sector(const Disk& disk, int t, int r);
Sector* find_sector(Disk& disk, int t, int r);

// A volume of the fixed layout: 84 tracks of data, a directory on track 37
// filled with empty entries, and files placed at a track and 512-byte unit.
class Volume {
public:
    Volume();
    // Writes a directory entry (raw 6-byte name and 3-byte extension, padded
    // with spaces) and, when data is given, places the data at the entry's
    // place. Returns the entry's index.
    int add_file(const std::string& name, const std::string& ext, uint8_t attributes, int start_track,
                 int start_unit, uint16_t load_address, const Bytes& data);
    // Writes raw bytes into directory entry index.
    void set_entry(int index, const Bytes& entry);
    // Puts 0xFF, the end mark, at entry index.
    void end_directory_at(int index);
    Bytes& image() { return bytes; }
    // The volume as a disk of the fixed layout; only the listed tracks are
    // stored when tracks is not empty (absent tracks keep containers small).
    Disk to_disk(const std::string& name, const std::vector<int>& tracks = {}) const;

private:
    Bytes bytes;
    int next_entry = 0;
};

// Classic 16-column hex dump, for messages on mismatch.
std::string hex_dump(const Bytes& bytes, size_t limit = 512);

// Where two byte strings first differ, with a dump of both around it; empty
// when equal.
std::string describe_difference(const Bytes& expected, const Bytes& actual);

// Compares a program's output with the golden file at path: empty when equal,
// otherwise the first line that differs. A golden file is never written by a
// test: the output that differs goes beside it, as PATH.actual, for a person
// to compare and, where it is right, to put in its place by hand in a commit
// that says why; a run that matches removes a PATH.actual left over.
std::string golden_difference(const std::string& path, const std::string& actual);

// The first line where two texts differ, as "line N:", the expected line and
// the actual one; empty when they are equal.
std::string line_difference(const std::string& expected, const std::string& actual);

// For a comparison with the golden file at path that found difference (empty
// when none): the message that names the golden file, the difference and
// PATH.actual, into which actual is written; or, with no difference, empty,
// after PATH.actual is removed.
std::string keep_actual(const std::string& golden, const std::string& actual, const std::string& difference);

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

} // namespace d88test

#endif
