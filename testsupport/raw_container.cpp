/*
 * Reads a D88 container directly from its bytes into raw::Disk and raw::Record values. disks walks
 * disk headers back to back, using each disk's size field to find the next one. Within a disk it
 * reads the 164-entry track table, keeps the entries that point inside the disk, and for each of
 * them reads 16-byte sector headers and their data up to the next track's start, the disk end or
 * the container end. le16 and le32 assemble the little-endian fields at both levels.
 */
#include "raw_container.h"

#include <algorithm>

namespace d88test::raw {

namespace {

// The numbers are the test support's own, written apart from the programs'.
constexpr size_t kDiskHeader = 688;   // bytes of a disk header
constexpr size_t kRecordHeader = 16;  // bytes of a sector header
constexpr size_t kMaxDisks = 64;      // disks a container holds at most
constexpr size_t kTableTracks = 164;  // entries of a disk header's track table
constexpr size_t kMaxRecords = 65535; // records a track's count field can give

} // namespace

int le16(const Bytes& b, size_t at)
{
    // The low byte comes first: bytes 0x34 0x12 give 0x1234.
    return b[at] | b[at + 1] << 8;
}

int32_t le32(const Bytes& b, size_t at)
{
    // Both halves are widened to unsigned before the shift, so a high half of 0x8000 or more
    // cannot overflow int. The result is then read as signed, so bytes FF FF FF FF give -1.
    return static_cast<int32_t>(static_cast<uint32_t>(le16(b, at)) | static_cast<uint32_t>(le16(b, at + 2))
                                                                         << 16);
}

std::vector<Disk> disks(const Bytes& bytes)
{
    std::vector<Disk> found;
    size_t base = 0;
    // Stops when fewer than 688 bytes remain or 64 disks have been read, so a trailing fragment
    // shorter than a header is ignored.
    while (base + kDiskHeader <= bytes.size() && found.size() < kMaxDisks) {
        Disk& disk = found.emplace_back();
        disk.base = base;
        disk.header.assign(bytes.begin() + static_cast<long>(base),
                           bytes.begin() + static_cast<long>(base + kDiskHeader));
        // The name ends at the first zero byte or after 16 bytes.
        for (size_t i = 0; i < 16 && bytes[base + i] != 0; ++i) {
            disk.name += static_cast<char>(bytes[base + i]);
        }
        disk.protect = bytes[base + 0x1A];
        disk.media = bytes[base + 0x1B];
        disk.size = le32(bytes, base + 0x1C);
        // Kept in 64 bits so that base plus a large size cannot overflow.
        const int64_t disk_end = static_cast<int64_t>(base) + disk.size;
        std::vector<int64_t> starts;
        for (size_t t = 0; t < kTableTracks; ++t) {
            const int32_t entry = le32(bytes, base + 0x20 + 4 * t);
            // An entry of 0, a negative entry, or one past the disk size marks the track absent
            // (-1). An entry equal to the size counts as present but yields no records.
            starts.push_back(entry > 0 && entry <= disk.size ? static_cast<int64_t>(base) + entry : -1);
        }
        for (size_t t = 0; t < kTableTracks; ++t) {
            const int64_t start = starts[t];
            if (start < 0) {
                continue;
            }
            ++disk.present;
            int64_t end = std::min(disk_end, static_cast<int64_t>(bytes.size()));
            // The track ends at the nearest start after it among all entries, not just the next
            // index, so a table listed out of order still splits correctly.
            for (const int64_t other : starts) {
                end = other > start && other < end ? other : end;
            }
            std::vector<Record> records;
            for (int64_t at = start;
                 at + static_cast<int64_t>(kRecordHeader) <= end && records.size() < kMaxRecords;) {
                const auto h = static_cast<size_t>(at);
                Record& record = records.emplace_back();
                record.at = h;
                record.header.assign(bytes.begin() + static_cast<long>(h),
                                     bytes.begin() + static_cast<long>(h + kRecordHeader));
                record.c = bytes[h];
                record.h = bytes[h + 1];
                record.r = bytes[h + 2];
                record.n = bytes[h + 3];
                record.count = le16(bytes, h + 4);
                record.density = bytes[h + 6];
                record.deleted = bytes[h + 7];
                record.status = bytes[h + 8];
                record.size = le16(bytes, h + 14);
                const size_t from = h + kRecordHeader;
                // Data is clipped only at the container's end, so a size field that runs past the
                // track still takes the bytes beyond it.
                const size_t to = std::min(from + static_cast<size_t>(record.size), bytes.size());
                record.data.assign(bytes.begin() + static_cast<long>(from),
                                   bytes.begin() + static_cast<long>(to));
                at += static_cast<int64_t>(kRecordHeader) + record.size;
            }
            // A track with no complete record is left out of tracks but still counted in present.
            if (!records.empty()) {
                disk.tracks[static_cast<int>(t)] = records;
            }
        }
        // With a size of 0 or less, base could not advance, so the walk stops after this disk
        // instead of rereading it forever.
        if (disk.size <= 0) {
            break;
        }
        base += static_cast<size_t>(disk.size);
    }
    return found;
}

} // namespace d88test::raw
