#include "sector_place.h"

namespace {

// Whether a scan into kSearchedRecords records may have stopped short of the
// track's end.
bool scan_full(const RecordScan& scan)
{
    return scan.records == kSearchedRecords && !scan.container_ends;
}

} // namespace

SectorTrouble classify_sector(D88Reader& reader, int32_t track, int32_t sector)
{
    SectorTrouble place;
    place.track = track;
    place.sector = sector;
    switch (reader.track_place(track)) {
    case TrackPlace::Present:
        break;
    case TrackPlace::BeyondReach:
        place.lack = SectorLack::BeyondReach;
        return place;
    case TrackPlace::Absent:
    case TrackPlace::Negative:
    case TrackPlace::PastDisk:
        place.lack = SectorLack::TrackAbsent;
        return place;
    }
    const int32_t c = TrackLayout::cylinder(track);
    const int32_t h = TrackLayout::head(track);
    const int32_t n = TrackLayout::size_code(sector);
    const int32_t bytes = TrackLayout::sector_bytes(sector);
    SectorRecord record;
    SectorRecord records[kSearchedRecords]; // the records that a search looks through
    if (reader.find_sector(track, c, h, sector, n, &record)) {
        // A record of 0 data bytes is found all the same: it is short. A
        // record whose bytes the container holds gives its place whole
        // unread; any other is read to count what it gives.
        const int64_t end = record.data_position + bytes;
        const bool held = end <= reader.container_size() && end <= D88Reader::kMaxPosition;
        uint8_t counted[TrackLayout::kLongSectorBytes]; // data read only to count them
        place.got = record.data_size >= bytes && held
                        ? bytes
                        : reader.read_sector(track, c, h, sector, n, counted, bytes);
        place.lack = place.got < bytes ? SectorLack::Short : SectorLack::None;
        place.recorded = record.data_size;
        place.marks.status = record.status;
        place.marks.deleted = record.deleted;
        return place;
    }
    place.lack = SectorLack::Missing;
    // The walk over a track's records may run on past the disk's end into
    // what follows; only the disk's own records tell why.
    const int64_t disk_end = static_cast<int64_t>(reader.selected_offset()) + reader.disk_size_field();
    const RecordScan scan = reader.read_sector_records(track, records, kSearchedRecords);
    bool disk_ends = false;
    bool zero_count = false; // a header counts 0 sectors: lookups stop there
    for (int32_t i = 0; i < scan.records; ++i) {
        const SectorRecord& listed = records[i];
        if (listed.data_position - D88Reader::kSectorHeaderSize >= disk_end) {
            disk_ends = true;
            break;
        }
        zero_count = zero_count || listed.sector_count == 0;
        if (listed.c != c || listed.h != h || listed.r != sector) {
            continue;
        }
        if (listed.n == n) {
            place.lack = SectorLack::AfterZeroCount; // lookups stop at the count of 0 before it
            return place;
        }
        if (place.lack == SectorLack::Missing) {
            place.lack = SectorLack::SizeCode;
            place.size_code = listed.n;
        }
    }
    // Where a lookup stops at a count of 0, no record after it is the
    // track's: the sector is missing, however far the records run on.
    if (place.lack != SectorLack::Missing || zero_count) {
        return place;
    }
    // The lookups ran into the container's end before the headers' count
    // ended the track: the record would lie past it.
    const bool counted_out = scan.records > 0 && records[scan.records - 1].sector_count == scan.records;
    if (!disk_ends && scan.container_ends && !counted_out) {
        place.lack = SectorLack::PastEnd;
        return place;
    }
    if (!disk_ends && scan_full(scan)) {
        place.lack = SectorLack::NotSearched;
        return place;
    }
    // Stored after the count's end, the record is there but out of reach.
    const int32_t counted = scan.records;
    const RecordScan stored = reader.read_stored_records(track, records, kSearchedRecords);
    for (int32_t i = counted; i < stored.records; ++i) {
        const SectorRecord& listed = records[i];
        if (listed.c == c && listed.h == h && listed.r == sector && listed.n == n) {
            place.lack = SectorLack::PastCount;
            return place;
        }
    }
    if (scan_full(stored)) {
        place.lack = SectorLack::NotSearched;
    }
    return place;
}
