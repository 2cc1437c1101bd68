#include "survey.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cp932.h"

namespace {

// The IDs of one record more than a track lists, to tell whether more follow.
uint8_t RecordIds[4 * (kSearchedRecords + 1)];

// Container bytes on their way into their hashes.
uint8_t RawPiece[D88Reader::kMaxRawRead];

// The hashes in progress of the disks' stored bytes, one a disk.
platform::Sha256 DiskHashes[D88Reader::kMaxDisks];

// Adds the part of the piece of bytes that begins at position at and
// that lies between start and end (not included) to hash.
void add_part(platform::Sha256* hash, int64_t start, int64_t end, int64_t at, const uint8_t* piece,
              int32_t size)
{
    const int64_t from = start > at ? start : at;
    const int64_t to = end < at + size ? end : at + size;
    if (from < to) {
        platform::sha256_add(hash, piece + (from - at), static_cast<size_t>(to - from));
    }
}

// How the track's records and the layout's places depart from the layout: a
// place whose record a lookup does not find is missing, whatever the reason;
// one whose record is found but short is not.
void mark_layout(D88Reader& reader, int32_t t, TrackFacts& track)
{
    const int32_t c = TrackLayout::cylinder(t);
    const int32_t h = TrackLayout::head(t);
    for (int32_t i = 0; i < track.records; ++i) {
        const SectorRecord& record = track.record[i];
        if (record.sector_count != TrackLayout::kSectors) {
            track.marks |= kMarkCount;
        }
        const int32_t r = record.r;
        if (record.c != c || record.h != h || r < TrackLayout::kFirstSector || r > TrackLayout::kLastSector) {
            continue;
        }
        if (record.n != TrackLayout::size_code(r)) {
            track.marks |= kMarkSizeCode;
        } else if (record.data_size != TrackLayout::sector_bytes(r)) {
            track.marks |= kMarkDataSize;
        }
    }
    for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
        const SectorTrouble place = classify_sector(reader, t, r);
        if (!place.found()) {
            track.marks |= kMarkMissing;
        }
        if (place.lack == SectorLack::SizeCode) {
            track.marks |= kMarkSizeCode;
        }
    }
}

// The largest size code of a real sector: 16384 bytes.
constexpr int32_t kLargestSizeCode = 7;

void survey_track(D88Reader& reader, int32_t t, DiskFacts& disk)
{
    TrackFacts& track = disk.tracks[t];
    track.entry = reader.track_entry(t);
    track.records = 0;
    track.zero_count_at = -1;
    track.more_records = false;
    track.data_bytes = 0;
    track.marks = 0;
    if ((disk.marks & kMarkShortHeader) != 0 && t >= D88Reader::kShortHeaderTracks) {
        track.state = EntryState::FirstTrackBytes;
        return;
    }
    switch (reader.track_place(t)) {
    case TrackPlace::Absent:
        track.state = EntryState::Absent;
        return;
    case TrackPlace::Negative:
        track.state = EntryState::Negative;
        disk.marks |= kMarkEntryNegative;
        return;
    case TrackPlace::PastDisk:
        track.state = EntryState::PastDisk;
        disk.marks |= kMarkEntryPastDisk;
        return;
    case TrackPlace::BeyondReach:
        track.state = EntryState::BeyondReach;
        disk.marks |= kMarkBeyondReach;
        return;
    case TrackPlace::Present:
        break;
    }
    if (track.entry < disk.header_end) {
        track.state = EntryState::InHeader;
        disk.marks |= kMarkEntryInHeader;
        return;
    }
    track.state = EntryState::Present;
    ++disk.tracks_present;
    const RecordScan scan = reader.read_sector_records(t, track.record, kSearchedRecords);
    track.records = scan.records;
    bool ends = scan.container_ends;
    // Lookups stop at a header that counts 0 sectors: the records from there
    // on are not the track's for them.
    for (int32_t i = 0; i < scan.records; ++i) {
        if (track.record[i].sector_count == 0) {
            track.zero_count_at = i;
            track.records = i;
            track.marks |= kMarkZeroCount | kMarkCount;
            const SectorRecord* last = i > 0 ? &track.record[i - 1] : nullptr;
            ends = last != nullptr && last->data_position + last->data_size > reader.container_size();
            break;
        }
    }
    if (ends) {
        track.marks |= kMarkEnds;
    }
    track.more_records =
        track.zero_count_at < 0 && scan.records == kSearchedRecords &&
        reader.read_sector_ids(t, RecordIds, sizeof RecordIds) == static_cast<int32_t>(sizeof RecordIds);
    // A record whose data size is not its size code's, or a track cut short,
    // tells nothing of the medium.
    for (int32_t i = 0; i < track.records && !ends; ++i) {
        const SectorRecord& record = track.record[i];
        if (record.n <= kLargestSizeCode && record.data_size == TrackLayout::code_bytes(record.n)) {
            track.data_bytes += record.data_size;
        }
    }
    mark_layout(reader, t, track);
    if (track.marks != 0) {
        if (disk.departing_tracks == 0) {
            disk.first_departing_track = t;
        }
        ++disk.departing_tracks;
    }
    if ((track.marks & kMarkEnds) != 0 && disk.ends_track < 0) {
        disk.ends_track = t;
    }
}

// Where the header ends: a first track at 672 bytes (the smallest entry of
// the first 160, from 1 to the disk size) makes a header of 160 entries.
void find_header_end(D88Reader& reader, DiskFacts& disk)
{
    int32_t first = 0;
    for (int32_t t = 0; t < D88Reader::kShortHeaderTracks; ++t) {
        const int32_t entry = reader.track_entry(t);
        if (entry > 0 && entry <= disk.size && (first == 0 || entry < first)) {
            first = entry;
        }
    }
    disk.header_end = D88Reader::kDiskHeaderSize;
    if (first == D88Reader::kShortHeaderSize) {
        disk.header_end = D88Reader::kShortHeaderSize;
        disk.marks |= kMarkShortHeader;
    }
}

// Data bytes of a track above which it is of high density: a double-density
// track turning at 300 rpm holds 6250 bytes in all.
constexpr int32_t kDoubleDensityTrackBytes = 6250;
// Cylinders above which the drive is of 80 tracks, not 40 (some formats use
// a few cylinders more than 40).
constexpr int32_t kFortyTrackCylinders = 44;

// The media-type bytes of the usual kinds, as media_meaning names them.
constexpr int32_t kMedia2D = 0x00;
constexpr int32_t kMedia2DD = 0x10;
constexpr int32_t kMedia2HD = 0x20;
constexpr int32_t kMedia1D = 0x30;
constexpr int32_t kMedia1DD = 0x40;

// What the present tracks look like: high density by the data of the fullest
// track, 80-track drive by the last cylinder; two heads when an odd track is
// present, one when only even tracks are (a single-sided disk stores
// cylinder c at entry 2c). A single track leaves the heads open: the stored
// byte's head count stands when it fits the rest.
void judge_media(DiskFacts& disk)
{
    int32_t last = -1;
    bool odd = false;
    disk.largest_track_bytes = 0;
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackFacts& track = disk.tracks[t];
        if (track.state == EntryState::Present) {
            last = t;
            odd = odd || t % 2 == 1;
            disk.largest_track_bytes = std::max(disk.largest_track_bytes, track.data_bytes);
        }
    }
    disk.media_by_tracks = -1;
    disk.cylinders = last / 2 + 1;
    disk.heads = odd ? 2 : disk.tracks_present > 1 ? 1 : 0;
    if (last < 0 || disk.largest_track_bytes == 0) {
        disk.cylinders = 0;
        return;
    }
    if (disk.largest_track_bytes > kDoubleDensityTrackBytes) {
        disk.media_by_tracks = kMedia2HD;
        return;
    }
    const bool eighty = disk.cylinders > kFortyTrackCylinders;
    const int32_t two_heads = eighty ? kMedia2DD : kMedia2D;
    const int32_t one_head = eighty ? kMedia1DD : kMedia1D;
    if (disk.heads == 0) {
        disk.media_by_tracks = disk.media == one_head ? one_head : two_heads;
    } else {
        disk.media_by_tracks = disk.heads == 2 ? two_heads : one_head;
    }
}

// Whether the name rule turned a byte of the stored name into '#' where that
// byte is the second byte of a Shift-JIS character (a backslash or a vertical
// bar can be): the name up to that byte, decoded, then ends in another
// character than that byte.
bool name_rule_splits_character(const uint8_t* stored, int32_t length)
{
    for (int32_t i = 1; i < length; ++i) {
        if (!name_rule_replaces(stored[i])) {
            continue;
        }
        char text[kNameBufferSize * platform::cp932_utf8_per_byte + 1];
        size_t size = 0;
        if (platform::decode_cp932(stored, static_cast<size_t>(i) + 1, platform::InvalidByte::replacement, text,
                                   sizeof text, &size) != 0) {
            return false;
        }
        if (size == 0 || text[size - 1] != static_cast<char>(stored[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

void survey_disk(D88Reader& reader, RunPlan& plan, int64_t length, int32_t index, DiskFacts& facts)
{
    facts.index = index;
    facts.offset = reader.disk_offset(index);
    facts.plan = plan.begin_disk(index);
    facts.readable = reader.media_type() >= 0; // the header was read
    facts.media = reader.media_type();
    facts.size = reader.disk_size_field();
    std::memcpy(facts.name, reader.disk_name(), sizeof facts.name);
    facts.marks = 0;
    facts.tracks_present = 0;
    facts.departing_tracks = 0;
    facts.first_departing_track = -1;
    facts.ends_track = -1;
    if (!facts.readable) {
        facts.marks |= kMarkUnreadable;
    } else if (facts.size == 0) {
        facts.marks |= kMarkSizeZero;
    } else if (facts.size < 0) {
        facts.marks |= kMarkSizeNegative;
    } else if (facts.size < D88Reader::kDiskHeaderSize) {
        facts.marks |= kMarkSizeBelowHeader;
    }
    if (facts.readable && static_cast<int64_t>(facts.offset) + facts.size > length) {
        facts.marks |= kMarkSizePastEnd;
    }
    find_header_end(reader, facts);
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        survey_track(reader, t, facts);
    }
    judge_media(facts);
}

void survey_files(RunPlan& plan, bool hashes, DiskFacts& facts)
{
    facts.file_count = 0;
    plan.for_each_file([&](const PlannedFile& planned) {
        FileFacts& file = facts.files[facts.file_count++];
        file.planned = planned;
        file.stored_length = static_cast<int32_t>(stored_file_name(planned.entry, file.stored_name));
        file.name_split = name_rule_splits_character(file.stored_name, file.stored_length);
        file.data_hash = ByteHash{};
        if (!hashes || planned.state == FileState::Outside) {
            return;
        }
        file.data_hash.bytes = planned.entry.file_size;
        file.data_hash.known =
            platform::sha256(plan.data(planned), static_cast<size_t>(planned.entry.file_size),
                             &file.data_hash.digest) == 0;
    });
}

void hash_container(D88Reader& reader, ContainerFacts& facts)
{
    // Where each disk's stored bytes begin and end; a disk whose header
    // cannot be read gets no hash (end -1).
    int64_t start[D88Reader::kMaxDisks] = {};
    int64_t end[D88Reader::kMaxDisks] = {};
    for (int32_t d = 0; d < facts.disks; ++d) {
        end[d] = -1;
        if (reader.select_disk(d)) {
            start[d] = reader.disk_offset(d);
            const int32_t size = reader.disk_size_field();
            const int64_t stated_end = start[d] + (size > 0 ? size : 0);
            end[d] = stated_end < facts.length ? stated_end : facts.length;
            platform::sha256_begin(&DiskHashes[d]);
        }
    }
    // One pass over the container's bytes, each piece going into the
    // container's hash and into the hash of every disk whose bytes it holds.
    platform::Sha256 every_byte;
    platform::sha256_begin(&every_byte);
    int64_t at = 0;
    bool read_whole = true;
    while (at < facts.length && read_whole) {
        const int64_t left = facts.length - at;
        const int32_t count =
            left < D88Reader::kMaxRawRead ? static_cast<int32_t>(left) : D88Reader::kMaxRawRead;
        const int32_t got = reader.read_raw(at, RawPiece, count);
        platform::sha256_add(&every_byte, RawPiece, static_cast<size_t>(got));
        for (int32_t d = 0; d < facts.disks; ++d) {
            add_part(&DiskHashes[d], start[d], end[d], at, RawPiece, got);
        }
        read_whole = got == count;
        at += got;
    }
    facts.hash.bytes = at;
    facts.hash.known = platform::sha256_end(&every_byte, &facts.hash.digest) == 0 && read_whole;
    for (int32_t d = 0; d < facts.disks; ++d) {
        ByteHash& hash = facts.disk_hash[d];
        hash = ByteHash{};
        if (end[d] < 0) {
            continue;
        }
        // Known when the pass read all of the disk's bytes.
        const int64_t reached = at < end[d] ? at : end[d];
        hash.bytes = reached > start[d] ? reached - start[d] : 0;
        const bool read = at >= end[d] || end[d] <= start[d];
        hash.known = platform::sha256_end(&DiskHashes[d], &hash.digest) == 0 && read;
    }
}

void hash_disk(const ContainerFacts& container, DiskFacts& facts)
{
    facts.stored_hash =
        facts.index >= 0 && facts.index < container.disks ? container.disk_hash[facts.index] : ByteHash{};
}

void account(RunFacts& run, const DiskFacts& disk)
{
    if (!disk.plan.reached) {
        ++run.disks_not_reached;
        run.files_not_reached += disk.file_count;
    } else if (disk.plan.ends_run()) {
        run.end_disk = disk.index;
    } else {
        run.files += disk.file_count;
        for (int32_t k = 0; k < disk.file_count; ++k) {
            ++run.by_state[static_cast<std::size_t>(disk.files[k].planned.state)];
        }
    }
}

int32_t first_track_in(const DiskFacts& disk, EntryState state, int32_t* count)
{
    int32_t first = -1;
    *count = 0;
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        if (disk.tracks[t].state == state) {
            first = first < 0 ? t : first;
            ++*count;
        }
    }
    return first;
}

ContainerFacts survey_container(D88Reader& reader, int64_t length)
{
    ContainerFacts facts;
    facts.length = length;
    facts.disks = reader.disk_count();
    const int32_t last = facts.disks - 1;
    if (last < 0 || !reader.select_disk(last) || reader.disk_size_field() <= 0) {
        return facts;
    }
    const int64_t end = static_cast<int64_t>(reader.disk_offset(last)) + reader.disk_size_field();
    if (end > length) {
        return facts;
    }
    facts.after_last = length - end;
    facts.unreachable = reader.unindexed_offset();
    facts.beyond_reach = reader.index_limit() == IndexLimit::Reach;
    return facts;
}

const char* media_meaning(int32_t media)
{
    switch (media) {
    case kMedia2D:
        return "2D";
    case kMedia2DD:
        return "2DD";
    case kMedia2HD:
        return "2HD";
    case kMedia1D:
        return "1D";
    case kMedia1DD:
        return "1DD";
    default:
        return "unknown";
    }
}
