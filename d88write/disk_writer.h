// Writes the disks of a D88 container, one at a time. A disk is its 688-byte
// header (name, write protect, media type, disk size and the table of 164
// track positions) followed by its tracks, each a run of records of a
// 16-byte header and the sector's data. The writer takes the header's other
// bytes and each record's header bytes as given and computes the rest:
// every record's data size and its track's sector count, the track table
// (tracks stored in table order, back to back after the header) and the
// disk size.
#ifndef D88WRITE_DISK_WRITER_H
#define D88WRITE_DISK_WRITER_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "d88_reader.h"

class DiskWriter {
public:
    // The byte positions of a disk header's fields.
    static constexpr int32_t kNameField = 0x00;
    static constexpr int32_t kWriteProtectField = 0x1A;
    static constexpr int32_t kMediaField = 0x1B;
    static constexpr int32_t kSizeField = 0x1C;
    static constexpr int32_t kTrackTable = 0x20;
    // ... and of a record header's.
    static constexpr int32_t kCountField = 0x04;
    static constexpr int32_t kDeletedField = 0x07;
    static constexpr int32_t kStatusField = 0x08;
    static constexpr int32_t kDataSizeField = 0x0E;

    // Starts a disk whose header takes the kDiskHeaderSize bytes of header
    // (its name, write protect, media type and reserved bytes); the size and
    // the track table are computed.
    void begin_disk(const uint8_t* header);

    // Starts track (0 to 163): tracks come in rising order, each once.
    // False for a track out of order or out of the table.
    bool begin_track(int32_t track);

    // Adds a record to the track begun last: the kSectorHeaderSize bytes of
    // header (C, H, R, N and the bytes that note how the sector read), then
    // size data bytes. False when the track holds 65535 records already, or
    // size is beyond a data-size field.
    bool add_record(const uint8_t* header, const uint8_t* data, int32_t size);

    // Ends the disk: every record's sector count set to the records of its
    // track, the track table and the disk size filled in. False when the
    // disk holds more bytes than a disk-size field counts.
    bool end_disk();

    // The disk's bytes, whole after end_disk.
    const std::vector<uint8_t>& bytes() const { return disk; }

private:
    // Sets the sector count of the records of the track begun last.
    void count_track();

    std::vector<uint8_t> disk;
    int32_t track = -1;        // the track begun last
    size_t track_start = 0;    // where its first record lies in disk
    int32_t track_records = 0; // its records so far
    bool fits = true;          // every part so far fits the fields that count it
};

// Stores value as 2 or 4 bytes, low byte first.
void put_le16(uint8_t* bytes, int32_t value);
void put_le32(uint8_t* bytes, int64_t value);

#endif
