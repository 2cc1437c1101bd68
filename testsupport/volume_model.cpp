#include "volume_model.h"

#include <algorithm>
#include <map>

namespace d88test::model {

namespace {

// The numbers are the test support's own, written apart from the programs'.
constexpr int kDiskHeader = 688;                        // bytes of a disk header
constexpr int kRecordHeader = 16;                       // bytes of a sector header
constexpr int kMaxDisks = 64;                           // disks a reader indexes at most
constexpr int64_t kReach = 0x7FFFFFFF;                  // the last position a reader reads
constexpr int kTableTracks = 164;                       // entries of a disk header's track table
constexpr int kLastSector = 6;                          // sectors 1 to 6 on a track
constexpr int kDirectoryBytes = kDirectoryEntries * 16; // sectors 3 to 6 of the directory track
constexpr int kSearched = 256;                          // records of a track a search looks through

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

std::string three_digits(size_t d)
{
    std::string text = std::to_string(d);
    return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

std::string as_is(const std::string& name)
{
    return name;
}

bool names_a_folder(const std::string& name)
{
    return name == "." || name == "..";
}

} // namespace

NameRule posix_names()
{
    return {as_is, as_is, names_a_folder};
}

void place_paths(Run& run, const Options& options, const NameRule& rule)
{
    run.folders.clear();
    std::map<std::string, size_t> index; // a path's key, and its place in the folder
    for (size_t d = 0; d < run.files.size(); ++d) {
        if (!options.one_folder || d == 0) {
            run.folders.push_back({options.one_folder ? "" : three_digits(d), {}});
            index.clear();
        }
        Folder& folder = run.folders.back();
        const auto taken = [&](const std::string& path) {
            return rule.names_no_file(path) || index.count(rule.same_file(path)) > 0;
        };
        for (File& file : run.files[d]) {
            file.folder = folder.name;
            file.path.clear();
            file.not_written.clear();
            file.replaces_disk = -1;
            file.replaces_entry = -1;
            file.folder_index = -1;
            if (file.state == "outside") {
                file.not_written = "outside";
                continue;
            }
            std::string path = rule.written(file.name);
            if (options.rename_duplicates) {
                while (taken(path) && path.size() < kLongestPath) {
                    path += '$';
                }
                if (taken(path)) {
                    file.not_written = "no_free_name";
                    continue;
                }
            } else if (rule.names_no_file(path)) {
                file.not_written = "folder_name";
                continue;
            }
            const auto [at, added] = index.emplace(rule.same_file(path), folder.files.size());
            if (added) {
                folder.files.push_back({path, static_cast<int>(d), file.entry, file.bytes});
            } else {
                // The earlier file's name stays; its bytes are this file's now.
                Written& earlier = folder.files[at->second];
                file.replaces_disk = earlier.disk;
                file.replaces_entry = earlier.entry;
                earlier.disk = static_cast<int>(d);
                earlier.entry = file.entry;
                earlier.bytes = file.bytes;
            }
            file.path = path;
            file.folder_index = static_cast<int>(at->second);
        }
    }
}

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

Run Container::run(const Options& options) const
{
    Run run;
    run.disks = static_cast<int>(disks.size());
    for (const int64_t at : disks) {
        std::string name;
        for (int k = 0; k < 16 && bytes[static_cast<size_t>(at + k)] != 0; ++k) {
            name += static_cast<char>(bytes[static_cast<size_t>(at + k)]);
        }
        run.disk_names.push_back(name);
    }
    // The image, and the disk that last placed each of its bytes or kZeros
    // (a byte each, so that filling them is a memset); kept from run to run,
    // which spares a fuzz target the fresh pages of every input.
    thread_local Bytes image;
    thread_local std::vector<int8_t> source;
    image.assign(kVolumeBytes, 0);
    source.assign(kVolumeBytes, kZeros);
    for (int d = 0; d < run.disks; ++d) {
        Bytes directory;
        if (!read_directory(d, directory, run)) {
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
    place_paths(run, options);
    return run;
}

// Where track t of the disk begins: its table entry is above 0, within the
// disk's size and within the reach.
int64_t Container::track_start(int disk, int t) const
{
    const int64_t base = disks[static_cast<size_t>(disk)];
    const int32_t entry = le32(bytes, base + 0x20 + 4 * t);
    if (entry <= 0 || entry > le32(bytes, base + 0x1C) || base + entry > kReach) {
        return -1;
    }
    return base + entry;
}

// The first record of track t of the disk with the layout's C, H, R and N,
// walking the records in stored order: the walk ends after the record whose
// sector count equals its place counted from 1, at a header whose count is 0,
// and where the container ends.
std::optional<Container::Found> Container::lookup(int disk, int t, int r) const
{
    int64_t at = track_start(disk, t);
    if (at < 0) {
        return std::nullopt;
    }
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

// The first 256 records of track t as stored, which a search for a record
// that a lookup does not find looks through. Counted, the walk ends after
// the record whose sector count equals its place (a count of 0 does not end
// it); otherwise at the first record whose data begin past where the next
// track of the table or the disk's end lies.
Container::Walk Container::walk(int disk, int t, bool counted) const
{
    Walk walk;
    const int64_t first = track_start(disk, t);
    if (first < 0) {
        return walk;
    }
    const int64_t base = disks[static_cast<size_t>(disk)];
    int64_t end = base + le32(bytes, base + 0x1C);
    for (int other = 0; other < kTableTracks; ++other) {
        const int64_t start = track_start(disk, other);
        if (start > first && start < end) {
            end = start;
        }
    }
    int64_t at = first;
    while (static_cast<int>(walk.records.size()) < kSearched) {
        if (at + kRecordHeader > static_cast<int64_t>(bytes.size())) {
            walk.container_ends = true;
            break;
        }
        const auto byte = [&](int k) {
            return static_cast<int>(bytes[static_cast<size_t>(at + k)]);
        };
        const Record record{
            at, byte(0), byte(1), byte(2), byte(3), le16(bytes, at + 4), le16(bytes, at + 14)};
        if (!counted && at + kRecordHeader > end) {
            break;
        }
        walk.records.push_back(record);
        at += kRecordHeader + record.size;
        if (counted && static_cast<int>(walk.records.size()) == record.count) {
            break;
        }
    }
    return walk;
}

// Why sector r of track t of the disk does not give its place whole, in the
// programs' words.
std::string Container::why_not_whole(int disk, int t, int r) const
{
    const int64_t base = disks[static_cast<size_t>(disk)];
    const int32_t entry = le32(bytes, base + 0x20 + 4 * t);
    const int32_t size = le32(bytes, base + 0x1C);
    if (entry <= 0 || entry > size) {
        return "its track is absent";
    }
    if (base + entry > kReach) {
        return "its track begins past byte 2147483647, beyond the reader's reach";
    }
    if (const std::optional<Found> found = lookup(disk, t, r)) {
        const size_t got = gives(disk, t, r).size();
        const bool cut = static_cast<int64_t>(got) < std::min<int64_t>(found->size, place_of(r));
        return (cut ? "the container ends after " : "recorded with ") + std::to_string(got) + " of its " +
               std::to_string(place_of(r)) + " bytes";
    }
    // Not found: the counted records of the disk tell why.
    const Walk counted = walk(disk, t, true);
    const int64_t disk_end = base + size;
    bool disk_ends = false;
    bool zero_count = false;
    int other_code = -1;
    for (const Record& record : counted.records) {
        if (record.at >= disk_end) {
            disk_ends = true;
            break;
        }
        zero_count = zero_count || record.count == 0;
        if (record.c != t / 2 || record.h != t % 2 || record.r != r) {
            continue;
        }
        if (record.n == code_of(r)) {
            return "stored after a header that counts 0 sectors, where lookups stop";
        }
        other_code = other_code < 0 ? record.n : other_code;
    }
    if (other_code >= 0) {
        return "stored with size code " + std::to_string(other_code) + ", not " + std::to_string(code_of(r));
    }
    const auto full = [](const Walk& w, bool data_past_end) {
        return static_cast<int>(w.records.size()) == kSearched && !w.container_ends && !data_past_end;
    };
    const std::string not_searched =
        "not among the first " + std::to_string(kSearched) + " records of its track, where the search stops";
    // A counted walk whose last record's data run past the container's end
    // has reached its end there.
    const bool data_past_end =
        !counted.records.empty() && counted.records.back().at + kRecordHeader + counted.records.back().size >
                                        static_cast<int64_t>(bytes.size());
    // Lookups stop at a header that counts 0 sectors: no record after it is
    // the track's.
    if (zero_count) {
        return "missing";
    }
    // The walk met the container's end before a count ended it.
    const bool counted_out =
        !counted.records.empty() && counted.records.back().count == static_cast<int>(counted.records.size());
    if (!disk_ends && (counted.container_ends || data_past_end) && !counted_out) {
        return "the container ends before it";
    }
    if (!disk_ends && full(counted, data_past_end)) {
        return not_searched;
    }
    const Walk stored = walk(disk, t, false);
    for (size_t i = counted.records.size(); i < stored.records.size(); ++i) {
        const Record& record = stored.records[i];
        if (record.c == t / 2 && record.h == t % 2 && record.r == r && record.n == code_of(r)) {
            return "not reached: stored after the end that the headers' sector count sets";
        }
    }
    if (full(stored, false)) {
        return not_searched;
    }
    return "missing";
}

// Sectors 3 to 5 of the directory track as one run and sector 6 as another,
// each run counting its sectors given whole up to the first that is not;
// true when all four give their places whole. Otherwise the run's stop: the
// bytes counted, and the first sector not given whole and why.
bool Container::read_directory(int disk, Bytes& directory, Run& run) const
{
    int counted = 0;
    int first_short = 0;
    const std::pair<int, int> runs[] = {{3, 5}, {6, 6}}; // the directory is sectors 3 to 6
    for (const auto& [first, last] : runs) {
        for (int r = first; r <= last; ++r) {
            const Bytes got = gives(disk, kDirectoryTrack, r);
            if (static_cast<int>(got.size()) < place_of(r)) {
                first_short = first_short == 0 ? r : first_short;
                break;
            }
            counted += place_of(r);
            directory.insert(directory.end(), got.begin(), got.end());
        }
    }
    if (first_short == 0) {
        return counted == kDirectoryBytes;
    }
    run.stop_bytes = counted;
    run.stop_sector = first_short;
    run.stop_reason = why_not_whole(disk, kDirectoryTrack, first_short);
    return false;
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
        file.entry = at / 16;
        for (int k = 0; k < 6 && byte(k) != ' '; ++k) {
            file.name += safe(byte(k));
        }
        if (byte(6) != ' ') {
            file.name += '.';
            for (int k = 6; k < 9 && byte(k) != ' '; ++k) {
                file.name += safe(byte(k));
            }
        }
        file.binary = (byte(9) & 1) != 0;
        file.start_track = byte(10);
        file.start_unit = byte(11);
        file.load_address = le16(directory, at + 12);
        file.size = le16(directory, at + 14);
        // The directory is sectors 3, 4 and 5 of 1024 bytes and sector 6 of
        // 512, read whole: the entry's name, start and size are the bytes of
        // the record that holds it.
        const int entry_sector = at < 3 * kLongSectorBytes ? 3 + at / kLongSectorBytes : kLastSector;
        const std::optional<Found> entry_record = lookup(disk, kDirectoryTrack, entry_sector);
        if (entry_record && entry_record->flagged) {
            file.entry_flagged = true;
            file.flags.emplace_back(kDirectoryTrack, entry_sector);
        }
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
