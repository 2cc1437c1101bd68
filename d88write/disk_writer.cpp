/*
 * Builds one D88 disk image in a byte vector. begin_disk copies the header and clears its track
 * table and size, begin_track opens tracks in rising order, and add_record appends each record
 * while setting its data size. end_disk fills in the last sector counts and the disk size. A
 * track's sector count is written only when the next begin_track or end_disk closes it, because
 * the count is known only then.
 */
#include "disk_writer.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int32_t kMaxRecords = 65535;  // what a sector-count field counts
constexpr int32_t kMaxDataSize = 65535; // what a data-size field counts

} // namespace

void put_le16(uint8_t* bytes, int32_t value)
{
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void put_le32(uint8_t* bytes, int64_t value)
{
    for (int k = 0; k < 4; ++k) {
        bytes[k] = static_cast<uint8_t>((value >> (8 * k)) & 0xFF);
    }
}

void DiskWriter::begin_disk(const uint8_t* header)
{
    disk.assign(header, header + D88Reader::kDiskHeaderSize);
    // Zeroed so a track that gets no record keeps table position 0; only add_record fills an
    // entry.
    std::memset(disk.data() + kTrackTable, 0, static_cast<size_t>(D88Reader::kDiskHeaderSize - kTrackTable));
    put_le32(disk.data() + kSizeField, 0);
    track = -1;
    track_records = 0;
    fits = true;
}

bool DiskWriter::begin_track(int32_t index)
{
    // Rejects a repeated or lower index, and any track after end_disk (which sets track to
    // kTrackCount) until begin_disk.
    if (index <= track || index >= D88Reader::kTrackCount) {
        return false;
    }
    count_track();
    track = index;
    track_start = disk.size();
    track_records = 0;
    return true;
}

bool DiskWriter::add_record(const uint8_t* header, const uint8_t* data, int32_t size)
{
    if (track < 0 || track_records >= kMaxRecords || size < 0 || size > kMaxDataSize) {
        return false;
    }
    if (track_records == 0) {
        put_le32(disk.data() + kTrackTable + 4 * static_cast<std::ptrdiff_t>(track),
                 static_cast<int64_t>(track_start));
    }
    const size_t at = disk.size();
    disk.insert(disk.end(), header, header + D88Reader::kSectorHeaderSize);
    // Written over whatever the given header held, so it always matches the bytes appended after
    // it.
    put_le16(disk.data() + at + kDataSizeField, size);
    if (size > 0) {
        disk.insert(disk.end(), data, data + size);
    }
    ++track_records;
    return true;
}

void DiskWriter::count_track()
{
    if (track < 0 || track_records == 0) {
        return;
    }
    // Every header of the track counts the records the track holds: the
    // field a lookup reads to know where the track ends.
    size_t at = track_start;
    for (int32_t k = 0; k < track_records; ++k) {
        put_le16(disk.data() + at + kCountField, track_records);
        // Steps to the next header by the size stored in add_record: a 256-byte sector moves at by
        // 16 + 256 = 272.
        at += D88Reader::kSectorHeaderSize + static_cast<size_t>(le16(disk.data() + at + kDataSizeField));
    }
}

bool DiskWriter::end_disk()
{
    count_track();
    track = D88Reader::kTrackCount;
    // Checked once the disk is whole; this is the only test that clears fits.
    fits = fits && disk.size() <= static_cast<size_t>(D88Reader::kMaxPosition);
    put_le32(disk.data() + kSizeField, static_cast<int64_t>(disk.size()));
    return fits;
}
