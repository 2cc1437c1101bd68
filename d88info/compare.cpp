#include "compare.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numeric>

#include "platform.h"
#include "sha256.h"
#include "volume.h"

// A container of the comparison: its survey, a disk at a time, and room for
// a track's records and a record's data.
struct SurveyedSide {
    Surveyor surveyor;
    ContainerSurvey head; // the container's facts; its disks stay empty
    DiskSurvey disk;      // the disk being compared
    // The records of the track being compared, at most kComparedRecords:
    // the survey's list, or one read here into records (with room for one
    // more, to tell whether more follow).
    const SectorRecord* listed = nullptr;
    int32_t record_count = 0;
    std::vector<SectorRecord> records = std::vector<SectorRecord>(kComparedRecords + 1);
    std::vector<uint8_t> bytes = std::vector<uint8_t>(D88Reader::kMaxRawRead);
    // The records of the track sorted by ID, each one's number among the
    // records of its ID, and its partner on the other side (-1: none).
    std::vector<int32_t> order;
    std::vector<int32_t> occurrence;
    std::vector<int32_t> partner;

    D88Reader& reader() { return surveyor.reader(); }

    // The data bytes the container holds of a record: its data size, or
    // fewer where the container ends.
    int32_t held(const SectorRecord& record) const
    {
        const int64_t left = head.length - record.data_position;
        return static_cast<int32_t>(std::clamp<int64_t>(left, 0, record.data_size));
    }

    // Lists the records stored in track, up to where the next track begins:
    // at most kComparedRecords; *more is set when more follow. They are the
    // records the survey lists, as lookups see them, when the last of those
    // ends where the track's bytes end; otherwise they are read again.
    void list_records(int32_t track, bool* more)
    {
        const TrackSurvey& surveyed = disk.tracks[static_cast<size_t>(track)];
        const std::vector<SectorRecord>& seen = surveyed.records;
        *more = false;
        if (!seen.empty() && surveyed.zero_count_at < 0 && !surveyed.more_records &&
            seen.back().data_position + seen.back().data_size == reader().track_end(track)) {
            listed = seen.data();
            record_count = static_cast<int32_t>(seen.size());
            return;
        }
        const RecordScan scan = reader().read_stored_records(track, records.data(), kComparedRecords + 1);
        *more = scan.records > kComparedRecords;
        listed = records.data();
        record_count = std::min(scan.records, kComparedRecords);
    }
};

namespace {

// How many of the count bytes at a and b differ; *first, when given, is set
// to the first that does, or -1. Eight bytes at a time: a byte of their
// exclusive or that is not 0 is a byte that differs.
int32_t count_differing(const uint8_t* a, const uint8_t* b, int32_t count, int32_t* first)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    if (first != nullptr) {
        *first = -1;
    }
    if (count <= 0 || std::memcmp(a, b, static_cast<size_t>(count)) == 0) {
        return 0; // most bytes of most dumps: the library's comparison is the fastest
    }
    int32_t differing = 0;
    int32_t found = -1;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        const uint64_t bytes = x ^ y;
        if (bytes == 0) {
            continue;
        }
        // The high bit of each byte that is not 0.
        const uint64_t high = (((bytes & kLow7) + kLow7) | bytes) & ~kLow7;
        differing += static_cast<int32_t>(std::bitset<64>(high).count());
        if (found < 0) {
            found = i;
            while (a[found] == b[found]) {
                ++found;
            }
        }
    }
    for (; i < count; ++i) {
        if (a[i] != b[i]) {
            found = found < 0 ? i : found;
            ++differing;
        }
    }
    if (first != nullptr) {
        *first = found;
    }
    return differing;
}

uint64_t record_id(const SectorRecord& record)
{
    return static_cast<uint64_t>(record.c) << 24 | static_cast<uint64_t>(record.h) << 16 |
           static_cast<uint64_t>(record.r) << 8 | record.n;
}

// Sorts the records of a track by ID, records of one ID in stored order, and
// numbers each among the records of its ID: order gets the records' indexes
// so sorted, occurrence (by index) their numbers.
void sort_by_id(const SectorRecord* records, int32_t count, std::vector<int32_t>& order,
                std::vector<int32_t>& occurrence)
{
    order.resize(static_cast<size_t>(count));
    occurrence.assign(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t x, int32_t y) { return record_id(records[x]) < record_id(records[y]); });
    for (size_t k = 1; k < order.size(); ++k) {
        if (record_id(records[order[k]]) == record_id(records[order[k - 1]])) {
            occurrence[static_cast<size_t>(order[k])] = occurrence[static_cast<size_t>(order[k - 1])] + 1;
        }
    }
}

// bit when the fields it stands for differ, else none.
uint32_t bit_if(bool differ, uint32_t bit)
{
    return differ ? bit : 0U;
}

void describe(DiskSide& side, const DiskSurvey* disk)
{
    if (disk == nullptr) {
        return;
    }
    side.present = true;
    side.readable = disk->readable;
    side.name = disk->name;
    side.media = disk->media;
    side.write_protect = disk->write_protect;
    side.size = disk->size;
    side.tracks_present = disk->tracks_present;
}

uint32_t header_fields(const DiskSide& a, const DiskSide& b)
{
    uint32_t fields = 0;
    fields |= bit_if(a.name != b.name, kHeaderName);
    fields |= bit_if(a.media != b.media, kHeaderMedia);
    fields |= bit_if(a.write_protect != b.write_protect, kHeaderWriteProtect);
    fields |= bit_if(a.size != b.size, kHeaderSize);
    fields |= bit_if(a.tracks_present != b.tracks_present, kHeaderTracks);
    return fields;
}

uint32_t record_fields(const SectorRecord& a, const SectorRecord& b)
{
    uint32_t fields = 0;
    fields |= bit_if(a.status != b.status, kRecordStatus);
    fields |= bit_if(a.deleted != b.deleted, kRecordDeleted);
    fields |= bit_if(a.density != b.density, kRecordDensity);
    fields |= bit_if(a.sector_count != b.sector_count, kRecordCount);
    return fields;
}

uint32_t entry_fields(const FileSurvey& a, const FileSurvey& b)
{
    const bool binary = entry_is_binary(a.entry);
    uint32_t fields = 0;
    fields |= bit_if(a.stored_name != b.stored_name, kEntryName);
    fields |= bit_if(binary != entry_is_binary(b.entry), kEntryType);
    fields |= bit_if(binary && entry_is_binary(b.entry) && a.entry.load_address != b.entry.load_address,
                     kEntryLoad);
    fields |= bit_if(a.entry.start_track != b.entry.start_track || a.entry.start_unit != b.entry.start_unit,
                     kEntryStart);
    fields |= bit_if(a.entry.file_size != b.entry.file_size, kEntrySize);
    return fields;
}

// The places of the layout that hold the bytes of a file's data (own, as
// entry places them) that differ from other's: those of the first common
// bytes that differ, and every byte after them.
void find_differing_places(const DirEntry& entry, const uint8_t* own, const uint8_t* other, int32_t common,
                           std::vector<FilePlace>& places)
{
    int32_t at = 0; // offset in the file
    for_each_place(
        entry_data_offset(entry), entry.file_size, [&](int32_t track, int32_t sector, int32_t bytes) {
            const int32_t end = at + bytes;
            int32_t count = 0;
            if (at < common) {
                count += count_differing(own + at, other + at, std::min(end, common) - at, nullptr);
            }
            count += std::max(0, end - std::max(at, common));
            if (count > 0) {
                places.push_back(FilePlace{track, sector, count});
            }
            at = end;
        });
}

// Marks the places of a track whose records both sides hold but at another
// place among those both hold: the k-th such record of A's stored order
// whose partner is not the k-th of B's.
void mark_moved(std::vector<PlaceComparison>& places)
{
    std::vector<int32_t> order_b;
    for (const PlaceComparison& place : places) {
        if (place.a.index >= 0 && place.b.index >= 0) {
            order_b.push_back(place.b.index);
        }
    }
    std::sort(order_b.begin(), order_b.end());
    size_t k = 0;
    for (PlaceComparison& place : places) {
        if (place.a.index >= 0 && place.b.index >= 0) {
            place.moved = order_b[k++] != place.b.index;
        }
    }
}

void hash_file(FileSide& side, const uint8_t* data)
{
    if (data == nullptr) {
        return;
    }
    side.hash.bytes = side.file.entry.file_size;
    side.hash.known =
        platform::sha256(data, static_cast<size_t>(side.file.entry.file_size), &side.hash.digest) == 0;
}

} // namespace

int64_t CompareCounts::place_count() const
{
    return std::accumulate(std::begin(places), std::end(places), int64_t{0});
}

int64_t CompareCounts::file_count() const
{
    return std::accumulate(std::begin(files), std::end(files), int64_t{0});
}

bool CompareCounts::differ() const
{
    return place_count() != places[static_cast<size_t>(PlaceOutcome::Same)] ||
           file_count() != files[static_cast<size_t>(FileOutcome::Same)] || tracks_only_a > 0 ||
           tracks_only_b > 0 || tracks_other_order > 0 || disks_only_a > 0 || disks_only_b > 0 ||
           headers_differ > 0;
}

void CompareCounts::add(const CompareCounts& other)
{
    for (size_t k = 0; k < std::size(places); ++k) {
        places[k] += other.places[k];
    }
    for (size_t k = 0; k < std::size(files); ++k) {
        files[k] += other.files[k];
    }
    tracks_only_a += other.tracks_only_a;
    tracks_only_b += other.tracks_only_b;
    tracks_other_order += other.tracks_other_order;
    tracks_own_counts += other.tracks_own_counts;
    tracks_not_all_compared += other.tracks_not_all_compared;
    disks_both += other.disks_both;
    disks_only_a += other.disks_only_a;
    disks_only_b += other.disks_only_b;
    headers_differ += other.headers_differ;
}

Comparer::Comparer() : side_a(std::make_unique<SurveyedSide>()), side_b(std::make_unique<SurveyedSide>())
{
}

Comparer::~Comparer() = default;

bool Comparer::begin(const char* a, const char* b, Comparison& comparison, CompareTrouble& trouble,
                     bool shortcut)
{
    comparison = Comparison{};
    trouble = CompareTrouble{};
    next = 0;
    disks = 0;
    one_survey = false;
    SurveyedSide* const sides[] = {side_a.get(), side_b.get()};
    ContainerSide* const facts[] = {&comparison.a, &comparison.b};
    const char* const paths[] = {a, b};
    for (size_t k = 0; k < std::size(sides); ++k) {
        trouble.side_b = k == 1;
        trouble.error = sides[k]->surveyor.open(paths[k], &facts[k]->length);
        facts[k]->path = paths[k];
        if (trouble.error != 0) {
            return false;
        }
        if (facts[k]->length > D88Reader::kMaxPosition + 1) {
            trouble.beyond_reach = true;
            return false;
        }
    }
    if (!compare_bytes(comparison, trouble)) {
        return false;
    }
    // Byte-identical containers need one survey, and no files: all are the
    // same, and only counted.
    one_survey = shortcut && comparison.same_bytes;
    for (size_t k = 0; k < std::size(sides); ++k) {
        SurveyedSide& side = *sides[k];
        trouble.side_b = k == 1;
        trouble.error = side.surveyor.begin(paths[k], SurveyOptions{!one_survey, false}, side.head);
        if (trouble.error != 0) {
            return false; // the container went since it was read
        }
        ContainerSide& fact = *facts[k];
        fact.path = paths[k];
        fact.length = side.head.length;
        fact.disks = side.reader().disk_count();
        fact.after_last = std::max<int64_t>(side.head.after_last, 0);
        fact.unreachable = side.head.unreachable;
        disks = std::max(disks, fact.disks);
    }
    compare_after_last(comparison);
    return true;
}

bool Comparer::compare_bytes(Comparison& comparison, CompareTrouble& trouble)
{
    // Both are read whole, so that one that cannot be is trouble, not a
    // difference: in pieces of 64 KiB, each straight into a buffer of its
    // own, where the comparison finds them in the processor's cache.
    constexpr int64_t kPiece = int64_t{1} << 16;
    const int64_t lengths[] = {comparison.a.length, comparison.b.length};
    const char* const paths[] = {comparison.a.path.c_str(), comparison.b.path.c_str()};
    std::FILE* streams[] = {nullptr, nullptr};
    std::vector<uint8_t> pieces[] = {std::vector<uint8_t>(kPiece), std::vector<uint8_t>(kPiece)};
    bool read = true;
    for (size_t k = 0; k < std::size(streams) && read; ++k) {
        errno = 0;
        streams[k] = platform::open_file(paths[k], platform::PathFrom::command_line, "rb");
        trouble.side_b = k == 1;
        trouble.error = streams[k] == nullptr ? (errno != 0 ? errno : EIO) : 0;
        read = streams[k] != nullptr;
    }
    const int64_t length = std::max(lengths[0], lengths[1]);
    for (int64_t at = 0; at < length && read; at += kPiece) {
        size_t got[2] = {};
        for (size_t k = 0; k < std::size(streams) && read; ++k) {
            const auto wanted = static_cast<size_t>(std::clamp<int64_t>(lengths[k] - at, 0, kPiece));
            got[k] = wanted > 0 ? std::fread(pieces[k].data(), 1, wanted, streams[k]) : 0;
            trouble.side_b = k == 1;
            trouble.read = at + static_cast<int64_t>(got[k]);
            read = got[k] == wanted;
        }
        int32_t first = -1;
        if (read && comparison.first_different_byte < 0 &&
            count_differing(pieces[0].data(), pieces[1].data(),
                            static_cast<int32_t>(std::min(got[0], got[1])), &first) > 0) {
            comparison.first_different_byte = at + first;
        }
    }
    for (std::FILE* stream : streams) {
        if (stream != nullptr) {
            std::fclose(stream);
        }
    }
    if (!read) {
        return false;
    }
    if (comparison.first_different_byte < 0 && comparison.a.length != comparison.b.length) {
        comparison.first_different_byte = std::min(comparison.a.length, comparison.b.length);
    }
    comparison.same_bytes = comparison.first_different_byte < 0;
    return true;
}

void Comparer::compare_after_last(Comparison& comparison)
{
    const int64_t count = comparison.a.after_last;
    comparison.after_last_differ = count != comparison.b.after_last;
    for (int64_t done = 0; done < count && !comparison.after_last_differ; done += D88Reader::kMaxRawRead) {
        const auto piece = static_cast<int32_t>(std::min<int64_t>(count - done, D88Reader::kMaxRawRead));
        const int32_t got_a =
            side_a->reader().read_raw(comparison.a.length - count + done, side_a->bytes.data(), piece);
        const int32_t got_b =
            side_b->reader().read_raw(comparison.b.length - count + done, side_b->bytes.data(), piece);
        comparison.after_last_differ =
            got_a != got_b || count_differing(side_a->bytes.data(), side_b->bytes.data(), got_a, nullptr) > 0;
    }
}

bool Comparer::next_disk(Comparison& comparison, DiskComparison& disk)
{
    if (next >= disks) {
        return false;
    }
    disk = DiskComparison{};
    disk.index = next;
    SurveyedSide& a = *side_a;
    SurveyedSide& b = one_survey ? a : *side_b;
    const bool on_a = next < comparison.a.disks;
    const bool on_b = next < comparison.b.disks;
    if (on_a) {
        a.surveyor.next_disk(a.disk);
    }
    if (on_b && !one_survey) {
        b.surveyor.next_disk(b.disk);
    }
    describe(disk.a, on_a ? &a.disk : nullptr);
    describe(disk.b, on_b ? &b.disk : nullptr);
    CompareCounts& counts = disk.counts;
    if (on_a && on_b) {
        counts.disks_both = 1;
        disk.header_fields = header_fields(disk.a, disk.b);
        counts.headers_differ = disk.header_fields != 0 ? 1 : 0;
        compare_tracks(disk, true, true);
        if (one_survey) {
            counts.files[static_cast<size_t>(FileOutcome::Same)] = a.surveyor.file_count();
        } else {
            compare_files(disk);
        }
    } else {
        // A disk only one side has: its places and files are counted, not
        // listed.
        counts.disks_only_a = on_a ? 1 : 0;
        counts.disks_only_b = on_b ? 1 : 0;
        compare_tracks(disk, on_a, on_b);
        const FileOutcome only = on_a ? FileOutcome::OnlyA : FileOutcome::OnlyB;
        counts.files[static_cast<size_t>(only)] = (on_a ? a : b).surveyor.file_count();
    }
    comparison.total.add(counts);
    ++next;
    return true;
}

void Comparer::place_bytes(const PlaceSide& side, bool of_b, std::vector<uint8_t>& bytes)
{
    bytes.resize(static_cast<size_t>(std::max(side.held, 0)));
    if (side.index < 0 || bytes.empty()) {
        bytes.clear();
        return;
    }
    SurveyedSide& surveyed = of_b && !one_survey ? *side_b : *side_a;
    const int32_t got = surveyed.reader().read_record_data(side.record, bytes.data(), side.held);
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
}

void Comparer::compare_tracks(DiskComparison& disk, bool on_a, bool on_b)
{
    SurveyedSide& a = *side_a;
    SurveyedSide& b = one_survey ? a : *side_b;
    CompareCounts& counts = disk.counts;
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        // Only what the reader reads as a track holds records.
        const bool track_a = on_a && a.disk.tracks[static_cast<size_t>(t)].state == EntryState::Present;
        const bool track_b = on_b && b.disk.tracks[static_cast<size_t>(t)].state == EntryState::Present;
        TrackComparison track;
        track.track = t;
        bool more_a = false;
        bool more_b = false;
        if (track_a) {
            a.list_records(t, &more_a);
            track.records_a = a.record_count;
        }
        if (track_b && one_survey) {
            more_b = more_a;
            track.records_b = track.records_a;
        } else if (track_b) {
            b.list_records(t, &more_b);
            track.records_b = b.record_count;
        }
        track.more_records = more_a || more_b;
        counts.tracks_not_all_compared += track.more_records ? 1 : 0;
        if (track.records_a == 0 && track.records_b == 0) {
            continue;
        }
        if (track.only_a() || track.only_b()) {
            const bool only_a = track.only_a();
            counts.places[static_cast<size_t>(only_a ? PlaceOutcome::OnlyA : PlaceOutcome::OnlyB)] +=
                only_a ? track.records_a : track.records_b;
            if (on_a && on_b) {
                // Its records, each a place of its own, for the page's map.
                counts.tracks_only_a += only_a ? 1 : 0;
                counts.tracks_only_b += only_a ? 0 : 1;
                pair_records(track);
                disk.tracks.push_back(std::move(track));
            }
            continue;
        }
        pair_records(track);
        for (const PlaceComparison& place : track.places) {
            ++counts.places[static_cast<size_t>(place.outcome)];
        }
        counts.tracks_other_order += track.other_order ? 1 : 0;
        counts.tracks_own_counts += track.own_counts ? 1 : 0;
        disk.tracks.push_back(std::move(track));
    }
}

void Comparer::pair_records(TrackComparison& track)
{
    SurveyedSide& a = *side_a;
    SurveyedSide& b = one_survey ? a : *side_b;
    const SectorRecord* records_a = a.listed;
    const SectorRecord* records_b = b.listed;
    const int32_t count_a = track.records_a;
    const int32_t count_b = track.records_b;
    if (one_survey) {
        // The same records on both sides: each is its own partner.
        sort_by_id(records_a, count_a, a.order, a.occurrence);
        a.partner.resize(static_cast<size_t>(count_a));
        for (int32_t i = 0; i < count_a; ++i) {
            a.partner[static_cast<size_t>(i)] = i;
        }
    } else {
        sort_by_id(records_a, count_a, a.order, a.occurrence);
        sort_by_id(records_b, count_b, b.order, b.occurrence);
        a.partner.assign(static_cast<size_t>(count_a), -1);
        b.partner.assign(static_cast<size_t>(count_b), -1);
        // Both in order of ID and number among their ID: a merge pairs them.
        size_t i = 0;
        size_t j = 0;
        while (i < a.order.size() && j < b.order.size()) {
            const int32_t x = a.order[i];
            const int32_t y = b.order[j];
            const uint64_t id_a = record_id(records_a[x]);
            const uint64_t id_b = record_id(records_b[y]);
            const int32_t number_a = a.occurrence[static_cast<size_t>(x)];
            const int32_t number_b = b.occurrence[static_cast<size_t>(y)];
            if (id_a == id_b && number_a == number_b) {
                a.partner[static_cast<size_t>(x)] = y;
                b.partner[static_cast<size_t>(y)] = x;
                ++i;
                ++j;
            } else if (id_a < id_b || (id_a == id_b && number_a < number_b)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    // A record removed or added on one side, its track's headers recounted
    // on that side: the sector counts differ on every record both hold, and
    // say only that the track holds another number of records.
    const auto count_own = [](const SectorRecord* records, int32_t count) {
        return std::all_of(records, records + count,
                           [count](const SectorRecord& record) { return record.sector_count == count; });
    };
    track.own_counts = !track.more_records && count_a > 0 && count_b > 0 && count_a != count_b &&
                       count_own(records_a, count_a) && count_own(records_b, count_b);
    const uint32_t ignored = track.own_counts ? static_cast<uint32_t>(kRecordCount) : 0U;
    int32_t last = -1; // B's place of the last record paired, in A's order
    for (int32_t i = 0; i < count_a; ++i) {
        PlaceComparison& place = track.places.emplace_back();
        place.track = track.track;
        place.occurrence = a.occurrence[static_cast<size_t>(i)];
        place.a.index = i;
        place.a.record = records_a[i];
        place.a.held = a.held(records_a[i]);
        const int32_t j = a.partner[static_cast<size_t>(i)];
        if (j >= 0) {
            track.other_order = track.other_order || j < last;
            last = j;
            place.b.index = j;
            place.b.record = records_b[j];
            place.b.held = b.held(records_b[j]);
        }
        compare_place(place, ignored);
    }
    if (track.other_order) {
        mark_moved(track.places);
    }
    for (int32_t j = 0; j < count_b && !one_survey; ++j) {
        if (b.partner[static_cast<size_t>(j)] >= 0) {
            continue;
        }
        PlaceComparison& place = track.places.emplace_back();
        place.track = track.track;
        place.occurrence = b.occurrence[static_cast<size_t>(j)];
        place.b.index = j;
        place.b.record = records_b[j];
        place.b.held = b.held(records_b[j]);
        compare_place(place, ignored);
    }
}

void Comparer::compare_place(PlaceComparison& place, uint32_t ignored)
{
    const SectorRecord& id = place.a.index >= 0 ? place.a.record : place.b.record;
    place.c = id.c;
    place.h = id.h;
    place.r = id.r;
    place.n = id.n;
    if (place.b.index < 0 || place.a.index < 0) {
        place.outcome = place.b.index < 0 ? PlaceOutcome::OnlyA : PlaceOutcome::OnlyB;
        return;
    }
    const SectorRecord& a = place.a.record;
    const SectorRecord& b = place.b.record;
    place.fields = record_fields(a, b) & ~ignored;
    const bool size = a.data_size != b.data_size || place.a.held != place.b.held;
    if (!one_survey) {
        // The bytes both hold; a read that comes short (the container
        // changed since it was read whole) holds fewer.
        int32_t got_a = 0;
        int32_t got_b = 0;
        const int32_t common = std::min(place.a.held, place.b.held);
        if (common > 0) {
            got_a = side_a->reader().read_record_data(a, side_a->bytes.data(), common);
            got_b = side_b->reader().read_record_data(b, side_b->bytes.data(), common);
        }
        place.differing = count_differing(side_a->bytes.data(), side_b->bytes.data(), std::min(got_a, got_b),
                                          &place.first_difference);
    }
    place.outcome = size                  ? PlaceOutcome::Size
                    : place.differing > 0 ? PlaceOutcome::Data
                    : place.fields != 0   ? PlaceOutcome::Marks
                                          : PlaceOutcome::Same;
}

void Comparer::compare_files(DiskComparison& disk)
{
    SurveyedSide& a = *side_a;
    SurveyedSide& b = one_survey ? a : *side_b;
    const std::vector<FileSurvey>& files_a = a.disk.files;
    const std::vector<FileSurvey>& files_b = b.disk.files;
    size_t i = 0;
    size_t j = 0;
    // Both in directory order: a merge pairs them by entry.
    while (i < files_a.size() || j < files_b.size()) {
        const int32_t entry_a = i < files_a.size() ? files_a[i].entry_index : kDirectoryEntries;
        const int32_t entry_b = j < files_b.size() ? files_b[j].entry_index : kDirectoryEntries;
        FileComparison& file = disk.files.emplace_back();
        file.entry = std::min(entry_a, entry_b);
        if (entry_a == file.entry) {
            file.a.present = true;
            file.a.reached = a.disk.plan.reached;
            file.a.file = files_a[i++];
        }
        if (entry_b == file.entry) {
            file.b.present = true;
            file.b.reached = b.disk.plan.reached;
            file.b.file = files_b[j++];
        }
        compare_file(file);
        if (file.outcome != FileOutcome::Same) {
            find_changes(disk, file);
        }
        ++disk.counts.files[static_cast<size_t>(file.outcome)];
    }
}

void Comparer::compare_file(FileComparison& file)
{
    FileSide& a = file.a;
    FileSide& b = file.b;
    const uint8_t* data_a = a.present ? side_a->surveyor.file_data(a.file) : nullptr;
    const uint8_t* data_b = b.present ? (one_survey ? side_a : side_b)->surveyor.file_data(b.file) : nullptr;
    a.has_data = data_a != nullptr;
    b.has_data = data_b != nullptr;
    if (!a.present || !b.present) {
        file.outcome = a.present ? FileOutcome::OnlyA : FileOutcome::OnlyB;
        hash_file(a, data_a);
        hash_file(b, data_b);
        return;
    }
    file.fields = entry_fields(a.file, b.file);
    file.state_changed = a.file.state != b.file.state || a.reached != b.reached;
    if (a.has_data && b.has_data && !one_survey) {
        const int32_t size_a = a.file.entry.file_size;
        const int32_t size_b = b.file.entry.file_size;
        const int32_t common = std::min(size_a, size_b);
        file.differing =
            count_differing(data_a, data_b, common, &file.first_difference) + std::abs(size_a - size_b);
        if (file.first_difference < 0 && size_a != size_b) {
            file.first_difference = common;
        }
        if (file.differing > 0) {
            find_differing_places(a.file.entry, data_a, data_b, common, a.places);
            if (entry_data_offset(a.file.entry) == entry_data_offset(b.file.entry) && size_a == size_b) {
                b.places = a.places; // the same bytes in the same places
            } else {
                find_differing_places(b.file.entry, data_b, data_a, common, b.places);
            }
        }
    }
    file.outcome = file.differing > 0   ? FileOutcome::Bytes
                   : file.state_changed ? FileOutcome::State
                   : file.fields != 0   ? FileOutcome::Entry
                                        : FileOutcome::Same;
    if (file.outcome != FileOutcome::Same) {
        hash_file(a, data_a);
        hash_file(b, data_b);
    }
}

void Comparer::find_changes(const DiskComparison& disk, FileComparison& file)
{
    // The places of both sides' data, each once, by track and sector.
    std::vector<FileChange> filled;
    for (const FileSide* side : {&file.a, &file.b}) {
        if (side->present && entry_data_inside(side->file.entry)) {
            for_each_place(entry_data_offset(side->file.entry), side->file.entry.file_size,
                           [&](int32_t track, int32_t sector, int32_t) {
                               filled.push_back(FileChange{track, sector, PlaceOutcome::Same});
                           });
        }
    }
    const auto by_place = [](const FileChange& x, const FileChange& y) {
        return x.track != y.track ? x.track < y.track : x.sector < y.sector;
    };
    std::sort(filled.begin(), filled.end(), by_place);
    filled.erase(std::unique(filled.begin(), filled.end(),
                             [](const FileChange& x, const FileChange& y) {
                                 return x.track == y.track && x.sector == y.sector;
                             }),
                 filled.end());
    auto track = disk.tracks.begin();
    for (const FileChange& place : filled) {
        track = std::lower_bound(track, disk.tracks.end(), place.track,
                                 [](const TrackComparison& t, int32_t number) { return t.track < number; });
        if (track == disk.tracks.end() || track->track != place.track) {
            continue;
        }
        for (const PlaceComparison& held : track->places) {
            if (held.r == place.sector && held.outcome != PlaceOutcome::Same) {
                file.changes.push_back(FileChange{place.track, place.sector, held.outcome});
            }
        }
    }
}
