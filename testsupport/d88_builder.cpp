/*
 * Builds D88 disk-image containers byte by byte for the tests, plus the helpers that check their
 * output. Disks and tracks are assembled in memory, either sector by sector or from the fixed
 * layout, and can be damaged with drop_sector or by editing fields before build lays them out.
 * Volume holds a flat image of the whole volume, places files and directory entries in it, and
 * to_disk cuts it back into laid-out tracks for build. The remaining functions read and write
 * files and describe where expected and actual bytes or text first part, keeping a failing output
 * beside its golden file.
 */
#include "d88_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace d88test {

// These asserts tie the header's constants to the layout the tests assume: each track holds full
// sectors and one short last sector. The directory starts at the third sector of its track, and
// its entries of 16 bytes fill that track exactly to its end.
static_assert(kTrackBytes == (kTrackSectors - 1) * kLongSectorBytes + kShortSectorBytes);
static_assert(kVolumeBytes == kVolumeTracks * kTrackBytes);
static_assert(kLayoutDiskBytes == 688 + kVolumeTracks * (kTrackSectors * 16 + kTrackBytes));
static_assert(kDirectoryOffset == kDirectoryTrack * kTrackBytes + 2 * kLongSectorBytes);
static_assert(kDirectoryOffset + kDirectoryEntries * 16 == (kDirectoryTrack + 1) * kTrackBytes);

namespace {

// Each disk in the container starts with a header of this size; kTrackTable is where its table of
// 32-bit track offsets begins inside it.
constexpr int kHeaderSize = 688;
constexpr int kTrackTable = 0x20;

// Little-endian, as every multi-byte field of the container and of a directory entry is stored.
void put16(Bytes& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(Bytes& out, size_t at, uint32_t value)
{
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

} // namespace

// The data is size copies of fill. data_size is not set here, so build records the data's own
// length in the sector header.
Sector sector(uint8_t c, uint8_t h, uint8_t r, uint8_t n, uint16_t count, size_t size, uint8_t fill)
{
    Sector s;
    s.c = c;
    s.h = h;
    s.r = r;
    s.n = n;
    s.count = count;
    s.data.assign(size, fill);
    return s;
}

// Disks are laid out one after another, and each track offset is written relative to its own
// disk's header start. table_overrides are applied after every track is placed, so they replace
// the real offsets; disk.size, when set, replaces the measured length at 0x1C in the same way.
Bytes build(const std::vector<Disk>& disks)
{
    Bytes out;
    for (const Disk& disk : disks) {
        const size_t base = out.size();
        out.resize(base + kHeaderSize, 0);
        for (size_t i = 0; i < disk.name.size() && i < 16; ++i) {
            out[base + i] = static_cast<uint8_t>(disk.name[i]);
        }
        out[base + 0x1A] = disk.write_protect;
        out[base + 0x1B] = disk.media;
        for (const auto& [index, track] : disk.tracks) {
            put32(out, base + kTrackTable + 4 * index, static_cast<uint32_t>(out.size() - base));
            for (const Sector& s : track.sectors) {
                const size_t at = out.size();
                out.resize(at + 16, 0);
                out[at] = s.c;
                out[at + 1] = s.h;
                out[at + 2] = s.r;
                out[at + 3] = s.n;
                put16(out, at + 4, s.count);
                out[at + 6] = s.density;
                out[at + 7] = s.deleted;
                out[at + 8] = s.status;
                // An explicit data_size lets the header claim more bytes than are stored, as a
                // container cut short would.
                put16(out, at + 14, s.data_size.value_or(static_cast<uint16_t>(s.data.size())));
                out.insert(out.end(), s.data.begin(), s.data.end());
            }
        }
        for (const auto& [index, entry] : disk.table_overrides) {
            put32(out, base + kTrackTable + 4 * index, static_cast<uint32_t>(entry));
        }
        put32(out, base + 0x1C,
              static_cast<uint32_t>(disk.size.value_or(static_cast<int32_t>(out.size() - base))));
    }
    return out;
}

uint8_t default_pattern(int track, int r, int i)
{
    // Wraps to 8 bits, so each track, sector and byte position gets a value that the tests can
    // recompute.
    return static_cast<uint8_t>(track * 7 + r * 31 + i);
}

// Cylinder and head come from the track number, e.g. track 37 gives C 18, H 1. Each sector has
// size code 3 and 1024 bytes, except the last, which has code 2 and the short length. Every sector
// carries the full sector count.
Track layout_track(int track, uint8_t (*pattern)(int, int, int))
{
    Track t;
    for (int r = 1; r <= kTrackSectors; ++r) {
        Sector s;
        s.c = static_cast<uint8_t>(track / 2);
        s.h = static_cast<uint8_t>(track % 2);
        s.r = static_cast<uint8_t>(r);
        s.n = static_cast<uint8_t>(r == kTrackSectors ? 2 : 3);
        s.count = kTrackSectors;
        s.data.resize(r == kTrackSectors ? kShortSectorBytes : kLongSectorBytes);
        for (size_t i = 0; i < s.data.size(); ++i) {
            s.data[i] = pattern(track, r, static_cast<int>(i));
        }
        t.sectors.push_back(s);
    }
    return t;
}

Disk layout_disk(const std::string& name, uint8_t (*pattern)(int, int, int))
{
    Disk d;
    d.name = name;
    for (int t = 0; t < kVolumeTracks; ++t) {
        d.tracks[t] = layout_track(t, pattern);
    }
    return d;
}

Disk layout_tracks(const std::string& name, std::initializer_list<int> tracks)
{
    Disk d;
    d.name = name;
    for (const int t : tracks) {
        d.tracks[t] = layout_track(t);
    }
    return d;
}

// The (i >> 8) term shifts each 256-byte block by one. Without it, i * 13 alone would repeat every
// 256 bytes, e.g. bytes 0 and 256 would match.
Bytes pattern_bytes(size_t size, int seed)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) {
        data[i] = static_cast<uint8_t>(i * 13 + static_cast<size_t>(seed) * 29 + (i >> 8) + 1);
    }
    return data;
}

// Removes the first sector numbered r and throws if there is none. The other sectors keep their
// count, so the track still claims the dropped sector.
void drop_sector(Disk& disk, int t, int r)
{
    auto& sectors = disk.tracks.at(t).sectors;
    const auto at = std::find_if(sectors.begin(), sectors.end(), [r](const Sector& s) { return s.r == r; });
    if (at == sectors.end()) {
        throw std::runtime_error("no sector " + std::to_string(r) + " on track " + std::to_string(t));
    }
    sectors.erase(at);
}

// Returns the first sector numbered r, or nullptr when the track or the sector is absent.
const Sector* find_sector(const Disk& disk, int t, int r)
{
    const auto track = disk.tracks.find(t);
    if (track == disk.tracks.end()) {
        return nullptr;
    }
    for (const Sector& s : track->second.sectors) {
        if (s.r == r) {
            return &s;
        }
    }
    return nullptr;
}

Sector* find_sector(Disk& disk, int t, int r)
{
    // The const_cast only restores the constness that the caller's non-const disk already had.
    return const_cast<Sector*>(find_sector(static_cast<const Disk&>(disk), t, r));
}

Volume::Volume() : bytes(kVolumeBytes, 0)
{
}

// The name and extension are cut to 6 and 3 bytes, and shorter ones are padded with spaces. The
// data goes to the volume offset given by track and unit, as a reader computes it. Bytes falling
// outside the volume are skipped, e.g. unit 0 on track 0 starts 512 bytes before the image. The
// entry takes the next free directory slot.
int Volume::add_file(const std::string& name, const std::string& ext, uint8_t attributes, int start_track,
                     int start_unit, uint16_t load_address, const Bytes& data)
{
    Bytes entry(16, ' ');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 6), entry.begin());
    std::copy_n(ext.begin(), std::min<size_t>(ext.size(), 3), entry.begin() + 6);
    entry[9] = attributes;
    entry[10] = static_cast<uint8_t>(start_track);
    entry[11] = static_cast<uint8_t>(start_unit);
    put16(entry, 12, load_address);
    put16(entry, 14, static_cast<uint32_t>(data.size()));
    const long at =
        static_cast<long>(start_track) * kTrackBytes + (start_unit - 1) * static_cast<long>(kUnitBytes);
    for (size_t i = 0; i < data.size(); ++i) {
        if (at + static_cast<long>(i) >= 0 && at + static_cast<long>(i) < kVolumeBytes) {
            bytes[static_cast<size_t>(at) + i] = data[i];
        }
    }
    const int index = next_entry++;
    set_entry(index, entry);
    return index;
}

void Volume::set_entry(int index, const Bytes& entry)
{
    // Raising next_entry past an index placed by hand keeps a later add_file from overwriting it.
    std::copy(entry.begin(), entry.end(), bytes.begin() + kDirectoryOffset + 16 * index);
    next_entry = std::max(next_entry, index + 1);
}

void Volume::end_directory_at(int index)
{
    // 0xFF as the first name byte is the directory's end mark, after which the walk stops.
    bytes[kDirectoryOffset + 16 * index] = 0xFF;
    next_entry = std::max(next_entry, index + 1);
}

// An empty track list means every track. Each sector is copied from the volume at its track start
// plus (r - 1) full sectors, for the sector's own length, so the short last sector takes only its
// bytes.
Disk Volume::to_disk(const std::string& name, const std::vector<int>& tracks) const
{
    Disk d;
    d.name = name;
    for (int t = 0; t < kVolumeTracks; ++t) {
        if (!tracks.empty() && std::find(tracks.begin(), tracks.end(), t) == tracks.end()) {
            continue;
        }
        Track track = layout_track(t);
        for (Sector& sector : track.sectors) {
            const size_t from = static_cast<size_t>(t) * kTrackBytes +
                                static_cast<size_t>(sector.r - 1) * kLongSectorBytes;
            Bytes& data = sector.data;
            std::copy_n(bytes.begin() + static_cast<long>(from), data.size(), data.begin());
        }
        d.tracks[t] = track;
    }
    return d;
}

std::string hex_dump(const Bytes& bytes, size_t limit)
{
    std::string out;
    char line[96];
    // A row is printed while its start is below limit, so a limit of 20 shows two rows, 32 bytes.
    // Rows past the data pad the hex with spaces and shorten the text column.
    for (size_t row = 0; row < bytes.size() && row < limit; row += 16) {
        int used = std::snprintf(line, sizeof line, "%08zx ", row);
        for (size_t i = row; i < row + 16; ++i) {
            used += i < bytes.size() ? std::snprintf(line + used, sizeof line - used, " %02x", bytes[i])
                                     : std::snprintf(line + used, sizeof line - used, "   ");
        }
        used += std::snprintf(line + used, sizeof line - used, "  |");
        for (size_t i = row; i < row + 16 && i < bytes.size(); ++i) {
            line[used++] = bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
        }
        out.append(line, static_cast<size_t>(used));
        out += "|\n";
    }
    if (bytes.size() > limit) {
        out += "...\n";
    }
    return out;
}

std::string describe_difference(const Bytes& expected, const Bytes& actual)
{
    if (expected == actual) {
        return {};
    }
    // When one side is a prefix of the other, the first difference is at the shorter size. The
    // window starts at the 16-byte row holding it, e.g. difference 37 shows bytes 32 to 95 of each
    // side, clamped to each size.
    const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const size_t at = static_cast<size_t>(e - expected.begin());
    const size_t from = at & ~static_cast<size_t>(15);
    auto window = [from](const Bytes& b) {
        return Bytes(b.begin() + static_cast<long>(std::min(from, b.size())),
                     b.begin() + static_cast<long>(std::min(from + 64, b.size())));
    };
    (void)a;
    return "sizes " + std::to_string(expected.size()) + " (expected) and " + std::to_string(actual.size()) +
           " (actual), first difference at byte " + std::to_string(at) + "\nexpected from " +
           std::to_string(from) + ":\n" + hex_dump(window(expected)) + "actual from " + std::to_string(from) +
           ":\n" + hex_dump(window(actual));
}

std::string line_difference(const std::string& expected, const std::string& actual)
{
    if (expected == actual) {
        return {};
    }
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string expected_line;
    std::string actual_line;
    for (int line = 1;; ++line) {
        const bool more_expected = static_cast<bool>(std::getline(e, expected_line));
        const bool more_actual = static_cast<bool>(std::getline(a, actual_line));
        if (!more_expected || !more_actual || expected_line != actual_line) {
            return "line " + std::to_string(line) +
                   ":\nexpected: " + (more_expected ? expected_line : "(end)") +
                   "\nactual:   " + (more_actual ? actual_line : "(end)");
        }
    }
}

std::string keep_actual(const std::string& golden, const std::string& actual, const std::string& difference)
{
    // On a difference the actual output is written to golden + ".actual"; on a match, a stale copy
    // from an earlier failure is removed.
    const std::string beside = golden + ".actual";
    if (difference.empty()) {
        std::remove(beside.c_str());
        return {};
    }
    write_file(beside, Bytes(actual.begin(), actual.end()));
    return golden + ": " + difference + "\n(the output is in " + beside + ")";
}

std::string golden_difference(const std::string& path, const std::string& actual)
{
    // A missing golden file counts as a difference, so the first run leaves its output beside the
    // path for inspection.
    if (!std::ifstream(path).good()) {
        return keep_actual(path, actual, "no golden file");
    }
    const Bytes golden = read_file(path);
    return keep_actual(path, actual, line_difference(std::string(golden.begin(), golden.end()), actual));
}

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failure to open or to write both throw.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace d88test
