#include "survey.h"

#include <cstddef>
#include <cstring>

namespace {

// Sector data land here and are not looked at: only their count matters.
uint8_t SectorData[TrackLayout::kLongSectorBytes];

// Container bytes on their way into a hash.
uint8_t RawPiece[D88Reader::kMaxRawRead];

// The hash of the container's bytes from start to end (not included), read
// piece by piece.
ByteHash hash_container_bytes(D88Reader& reader, int64_t start, int64_t end)
{
    ByteHash hash;
    platform::Sha256 state;
    platform::sha256_begin(&state);
    bool whole = true;
    for (int64_t at = start; at < end && whole;) {
        const int32_t count = end - at < D88Reader::kMaxRawRead ? static_cast<int32_t>(end - at)
                                                               : D88Reader::kMaxRawRead;
        const int32_t got = reader.read_raw(at, RawPiece, count);
        platform::sha256_add(&state, RawPiece, static_cast<size_t>(got));
        whole = got == count;
        at += got;
        hash.bytes = at - start;
    }
    hash.known = platform::sha256_end(&state, &hash.digest) == 0 && whole;
    return hash;
}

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
        if (reader.read_sector(t, c, h, r, TrackLayout::size_code(r), SectorData,
                               TrackLayout::sector_bytes(r)) == 0) {
            track.marks |= kMarkMissing;
        }
    }
}

void survey_track(D88Reader& reader, int32_t t, DiskFacts& disk)
{
    TrackFacts& track = disk.tracks[t];
    track.entry = reader.track_entry(t);
    track.records = 0;
    track.marks = 0;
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
    track.state = EntryState::Present;
    ++disk.tracks_present;
    const RecordScan scan = reader.read_sector_records(t, track.record, kMaxRecords);
    track.records = scan.records;
    if (scan.container_ends) {
        track.marks |= kMarkEnds;
    }
    mark_layout(reader, t, track);
    if (track.marks != 0) {
        if (disk.departing_tracks == 0) {
            disk.first_departing_track = t;
        }
        ++disk.departing_tracks;
    }
}

} // namespace

void survey_disk(D88Reader& reader, VolumeRun& run, int64_t length, int32_t index, DiskFacts& facts)
{
    facts.index = index;
    facts.offset = reader.disk_offset(index);
    facts.directory = run.begin_disk(index);
    facts.readable = reader.media_type() >= 0; // the header was read
    facts.media = reader.media_type();
    facts.size = reader.disk_size_field();
    std::memcpy(facts.name, reader.disk_name(), sizeof facts.name);
    facts.marks = 0;
    facts.tracks_present = 0;
    facts.departing_tracks = 0;
    facts.first_departing_track = -1;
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
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        survey_track(reader, t, facts);
    }
}

void survey_files(VolumeRun& run, DiskFacts& facts)
{
    facts.file_count = 0;
    if (!facts.directory_complete()) {
        return;
    }
    run.load();
    for (int32_t t = TrackLayout::kFirstTrack; t <= TrackLayout::kLastTrack; ++t) {
        for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
            facts.places[t][r - TrackLayout::kFirstSector] = run.record_marks(t, r);
        }
    }
    run.for_each_file([&](const DirEntry& entry, int32_t index) {
        FileFacts& file = facts.files[facts.file_count++];
        file = FileFacts{};
        file.entry_index = index;
        file.entry = entry;
        build_file_name(entry, file.name);
        if (!entry_data_inside(entry)) {
            file.state = FileState::Outside;
            return;
        }
        file.coverage = run.coverage(entry);
        file.data_hash.bytes = entry.file_size;
        file.data_hash.known =
            platform::sha256(run.data(entry), static_cast<size_t>(entry.file_size), &file.data_hash.digest) == 0;
        // A place's record marks count where this disk placed a byte of the
        // file: those bytes are its record's.
        for_each_place(entry_data_offset(entry), entry.file_size, [&](int32_t t, int32_t r, int32_t) {
            const int32_t start = t * TrackLayout::kTrackBytes + TrackLayout::sector_offset(r);
            const int32_t first = start > entry_data_offset(entry) ? start : entry_data_offset(entry);
            if (facts.places[t][r - TrackLayout::kFirstSector].flagged() && run.source(first) == facts.index) {
                ++file.flagged_sectors;
            }
        });
        file.state = names_folder(file.name)             ? FileState::Reserved
                     : file.coverage.unread_bytes > 0    ? FileState::Unread
                     : file.flagged_sectors > 0          ? FileState::Flagged
                                                         : FileState::Ok;
        // dirpull writes the entries in order, so the latest written entry of
        // the same name is the one this one overwrites.
        for (int32_t k = facts.file_count - 2; k >= 0; --k) {
            const FileFacts& earlier = facts.files[k];
            if (earlier.state != FileState::Outside && earlier.state != FileState::Reserved &&
                std::strcmp(earlier.name, file.name) == 0) {
                file.replaces = earlier.entry_index;
                break;
            }
        }
    });
}

void hash_disk(D88Reader& reader, int64_t length, DiskFacts& facts)
{
    facts.stored_hash = ByteHash{};
    if (!facts.readable) {
        return;
    }
    const int64_t start = facts.offset;
    const int64_t stated_end = start + (facts.size > 0 ? facts.size : 0);
    facts.stored_hash = hash_container_bytes(reader, start, stated_end < length ? stated_end : length);
}

void hash_container(D88Reader& reader, ContainerFacts& facts)
{
    facts.hash = hash_container_bytes(reader, 0, facts.length);
}

void account(RunFacts& run, const DiskFacts& disk)
{
    if (!run.reached(disk.index)) {
        ++run.disks_not_reached;
        run.files_not_reached += disk.file_count;
    } else if (!disk.directory_complete()) {
        run.end_disk = disk.index;
    } else {
        run.files += disk.file_count;
        for (int32_t k = 0; k < disk.file_count; ++k) {
            ++run.by_state[static_cast<std::size_t>(disk.files[k].state)];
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
    case 0x00:
        return "2D";
    case 0x10:
        return "2DD";
    case 0x20:
        return "2HD";
    case 0x30:
        return "1D";
    case 0x40:
        return "1DD";
    default:
        return "unknown";
    }
}
