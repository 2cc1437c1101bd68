#include "volume_model.h"

#include <algorithm>

namespace d88test::model {

namespace {

// The numbers are the test support's own, written apart from the programs'.
constexpr int kDiskHeader = 688;                        // bytes of a disk header
constexpr int kRecordHeader = 16;                       // bytes of a sector header
constexpr int kMaxDisks = 64;                           // disks a reader indexes at most
constexpr int64_t kReach = 0x7FFFFFFF;                  // the last position a reader reads
constexpr int kLastSector = 6;                          // sectors 1 to 6 on a track
constexpr int kDirectoryBytes = kDirectoryEntries * 16; // sectors 3 to 6 of the directory track

int le16(const Bytes& b, int64_t at)
{
    return b[static_cast<size_t>(at)] | b[static_cast<size_t>(at) + 1] << 8;
}

int32_t le32(const Bytes& b, int64_t at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(le16(b, at)) | static_cast<uint32_t>(le16(b, at + 2))
                                                                         << 16);
}

// Sector 6 has size code 2 (512 bytes), the others 3 (1024 bytes).
int code_of(int r)
{
    return r == kLastSector ? 2 : 3;
}

int place_of(int r)
{
    return r == kLastSector ? kShortSectorBytes : kLongSectorBytes;
}

// Where sector r's place begins in the image.
int place_start(int t, int r)
{
    return t * kTrackBytes + (r - 1) * kLongSectorBytes;
}

char safe(uint8_t byte)
{
    return byte == 0 || std::string("?*/\\:<>|").find(static_cast<char>(byte)) != std::string::npos
               ? '#'
               : static_cast<char>(byte);
}

} // namespace

Container::Container(const Bytes& b) : bytes(b)
{
    // Each disk's size leads to the next header; a size of 0 gives the same
    // disk again. The chain ends where a whole header is not there, before 0
    // or past the reach.
    for (int64_t at = 0; static_cast<int>(disks.size()) < kMaxDisks && at >= 0 && at <= kReach &&
                         at + kDiskHeader <= static_cast<int64_t>(b.size());) {
        disks.push_back(at);
        at += le32(b, at + 0x1C);
    }
}

Run Container::run() const
{
    Run run;
    run.disks = static_cast<int>(disks.size());
    // The image, and the disk that last placed each of its bytes or kZeros
    // (a byte each, so that filling them is a memset); kept from run to run,
    // which spares a fuzz target the fresh pages of every input.
    thread_local Bytes image;
    thread_local std::vector<int8_t> source;
    image.assign(kVolumeBytes, 0);
    source.assign(kVolumeBytes, kZeros);
    for (int d = 0; d < run.disks; ++d) {
        Bytes directory;
        if (!read_directory(d, directory)) {
            run.stop = d;
            break;
        }
        // Two runs a track; a run stops at its first sector that does not
        // give its whole place, that sector's bytes being placed.
        const std::pair<int, int> runs[] = {{1, 5}, {6, 6}};
        for (int t = 0; t < kVolumeTracks; ++t) {
            for (const auto& [first, last] : runs) {
                for (int r = first; r <= last; ++r) {
                    const Bytes got = gives(d, t, r);
                    const int at = place_start(t, r);
                    std::copy(got.begin(), got.end(), image.begin() + at);
                    std::fill_n(source.begin() + at, got.size(), static_cast<int8_t>(d));
                    if (static_cast<int>(got.size()) < place_of(r)) {
                        break;
                    }
                }
            }
        }
        run.files.push_back(files_of(d, directory, image, source));
    }
    return run;
}

// The first record of track t of the disk with the layout's C, H, R and N,
// walking the records in stored order: the walk ends after the record whose
// sector count equals its place counted from 1, at a header whose count is 0,
// and where the container ends. A track is there when its table entry is
// above 0, within the disk's size and within the reach.
std::optional<Container::Found> Container::lookup(int disk, int t, int r) const
{
    const int64_t base = disks[static_cast<size_t>(disk)];
    const int32_t entry = le32(bytes, base + 0x20 + 4 * t);
    if (entry <= 0 || entry > le32(bytes, base + 0x1C) || base + entry > kReach) {
        return std::nullopt;
    }
    int64_t at = base + entry;
    for (int place = 1; at + kRecordHeader <= static_cast<int64_t>(bytes.size()); ++place) {
        const auto byte = [&](int k) {
            return bytes[static_cast<size_t>(at + k)];
        };
        const int count = le16(bytes, at + 4);
        const int size = le16(bytes, at + 14);
        if (count == 0) {
            return std::nullopt;
        }
        if (byte(0) == t / 2 && byte(1) == t % 2 && byte(2) == r && byte(3) == code_of(r)) {
            return Found{at + kRecordHeader, size, byte(7) != 0 || byte(8) != 0};
        }
        at += kRecordHeader + size;
        if (count == place) {
            break;
        }
    }
    return std::nullopt;
}

// The bytes a sector gives into its place: its record's data, cut to the
// place and to what the container holds.
Bytes Container::gives(int disk, int t, int r) const
{
    const std::optional<Found> found = lookup(disk, t, r);
    if (!found) {
        return {};
    }
    const int64_t held = static_cast<int64_t>(bytes.size()) - found->data;
    const int64_t n = std::min<int64_t>({found->size, place_of(r), held});
    if (n <= 0) {
        return {};
    }
    return Bytes(bytes.begin() + found->data, bytes.begin() + found->data + n);
}

// Sectors 3 to 5 of the directory track as one run, sector 6 as another;
// true when all four give their places whole.
bool Container::read_directory(int disk, Bytes& directory) const
{
    for (int r = 3; r <= kLastSector; ++r) { // the directory is sectors 3 to 6
        const Bytes got = gives(disk, kDirectoryTrack, r);
        if (static_cast<int>(got.size()) < place_of(r)) {
            return false;
        }
        directory.insert(directory.end(), got.begin(), got.end());
    }
    return static_cast<int>(directory.size()) == kDirectoryBytes;
}

std::vector<File> Container::files_of(int disk, const Bytes& directory, const Bytes& image,
                                      const std::vector<int8_t>& source) const
{
    std::vector<File> files;
    for (int at = 0; at < kDirectoryBytes && directory[static_cast<size_t>(at)] != 0xFF; at += 16) {
        const auto byte = [&](int k) {
            return directory[static_cast<size_t>(at + k)];
        };
        if (byte(0) == 0x00 || byte(0) == ' ') {
            continue; // an empty entry
        }
        File file;
        for (int k = 0; k < 6 && byte(k) != ' '; ++k) {
            file.name += safe(byte(k));
        }
        if (byte(6) != ' ') {
            file.name += '.';
            for (int k = 6; k < 9 && byte(k) != ' '; ++k) {
                file.name += safe(byte(k));
            }
        }
        file.size = le16(directory, at + 14);
        const int start = byte(10) * kTrackBytes + (byte(11) - 1) * kUnitBytes;
        if (start < 0 || start + file.size > kVolumeBytes) {
            file.state = "outside";
            files.push_back(file);
            continue;
        }
        file.bytes.assign(image.begin() + start, image.begin() + start + file.size);
        std::vector<int> sources(kMaxDisks + 1, 0); // [0] the zeros, [k + 1] disk k
        for (int i = start; i < start + file.size; ++i) {
            const bool own = source[static_cast<size_t>(i)] == disk;
            const int t = i / kTrackBytes;
            const int r = i % kTrackBytes / kLongSectorBytes + 1;
            if (!own && file.unread++ == 0) {
                file.first_track = t;
                file.first_sector = r;
            }
            sources[static_cast<size_t>(source[static_cast<size_t>(i)] + 1)] += own ? 0 : 1;
            // The first byte of the file in a sector's place: when this
            // disk placed it, that place's record gave it.
            if (own && (i == start || i == place_start(t, r))) {
                const std::optional<Found> found = lookup(disk, t, r);
                if (found && found->flagged) {
                    file.flags.emplace_back(t, r);
                }
            }
        }
        for (int k = kMaxDisks; k >= 0; --k) {
            if (sources[static_cast<size_t>(k)] > 0) {
                file.stands.push_back({k - 1, sources[static_cast<size_t>(k)]});
            }
        }
        file.state = file.name == "." || file.name == ".." ? "reserved"
                     : file.unread > 0                     ? "unread"
                     : !file.flags.empty()                 ? "flagged"
                                                           : "ok";
        files.push_back(file);
    }
    return files;
}

} // namespace d88test::model
