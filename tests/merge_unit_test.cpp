// The pieces of d88merge on their own: the pairing of places over several
// sides, and the writer, whose disks are held against the container builder's
// bytes and read back by the reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "d88_reader.h"
#include "disk_writer.h"
#include "place_pairing.h"
#include "run_program.h"

using namespace d88test;

namespace {

SectorRecord record(uint8_t c, uint8_t h, uint8_t r, uint8_t n)
{
    SectorRecord record;
    record.c = c;
    record.h = h;
    record.r = r;
    record.n = n;
    return record;
}

TEST(PlacePairing, PairsByIdAndNumberAmongTheId)
{
    // Records of one ID pair in stored order; a record no earlier side
    // holds makes a new place, numbered in its side's stored order.
    const std::vector<SectorRecord> a = {record(0, 0, 1, 3), record(0, 0, 2, 3), record(0, 0, 2, 3),
                                         record(0, 0, 3, 3)};
    const std::vector<SectorRecord> b = {record(0, 0, 2, 3), record(0, 0, 9, 3), record(0, 0, 2, 3),
                                         record(0, 0, 2, 3), record(0, 0, 1, 2)};
    const std::vector<SectorRecord> c = {record(0, 0, 2, 3), record(0, 0, 1, 2), record(0, 0, 1, 3)};
    PlacePairing pairing;
    std::vector<int32_t> places;
    pairing.add_side(a.data(), 4, places);
    EXPECT_EQ(places, (std::vector<int32_t>{0, 1, 2, 3}));
    pairing.add_side(b.data(), 5, places);
    EXPECT_EQ(places, (std::vector<int32_t>{1, 4, 2, 5, 6}));
    pairing.add_side(c.data(), 3, places);
    EXPECT_EQ(places, (std::vector<int32_t>{1, 6, 0}));
    ASSERT_EQ(pairing.place_count(), 7);
    EXPECT_EQ(pairing.key(2).occurrence, 1);
    EXPECT_EQ(pairing.key(5).occurrence, 2);
    EXPECT_EQ(pairing.key(5).r(), 2);
    EXPECT_EQ(pairing.key(6).n(), 2);
    pairing.clear();
    pairing.add_side(c.data(), 3, places);
    EXPECT_EQ(places, (std::vector<int32_t>{0, 1, 2}));
}

// The bytes the writer lays out for a disk built in code: the header's
// bytes before the size as given, each record's header but its count.
Bytes written(const Disk& disk)
{
    const Bytes built = build({disk});
    DiskWriter writer;
    writer.begin_disk(built.data());
    size_t at = 688;
    for (const auto& [t, track] : disk.tracks) {
        EXPECT_TRUE(writer.begin_track(t));
        for (const Sector& sector : track.sectors) {
            Bytes header(built.begin() + static_cast<long>(at), built.begin() + static_cast<long>(at + 16));
            header[4] = 0x55; // the writer counts the records itself
            EXPECT_TRUE(writer.add_record(header.data(), sector.data.data(),
                                          static_cast<int32_t>(sector.data.size())));
            at += 16 + sector.data.size();
        }
    }
    EXPECT_TRUE(writer.end_disk());
    return writer.bytes();
}

TEST(DiskWriter, LaysOutTheDiskAsTheFormatHasIt)
{
    Disk disk = layout_tracks("WRITTEN", {0, 1, 37, 83});
    disk.media = 0x20;
    disk.write_protect = 0x10;
    EXPECT_EQ(written(disk), build({disk}));

    // Tracks of other records: their counts are the records stored.
    Disk other;
    other.name = "OTHER";
    other.tracks[5].sectors = {sector(2, 1, 1, 1, 9, 256, 0xAA), sector(2, 1, 7, 0, 9, 128, 0xBB)};
    other.tracks[163].sectors = {sector(81, 1, 1, 6, 1, 8192, 0xCC)};
    Disk expected = other;
    for (auto& [t, track] : expected.tracks) {
        for (Sector& s : track.sectors) {
            s.count = static_cast<uint16_t>(track.sectors.size());
        }
    }
    const Bytes bytes = written(other);
    EXPECT_EQ(bytes, build({expected}));

    ScratchDir dir;
    write_file(dir / "w.d88", bytes);
    D88Reader reader;
    ASSERT_TRUE(reader.open((dir / "w.d88").c_str()));
    ASSERT_EQ(reader.disk_count(), 1);
    ASSERT_TRUE(reader.select_disk(0));
    EXPECT_STREQ(reader.disk_name(), "OTHER");
    uint8_t data[8192] = {};
    EXPECT_EQ(reader.read_sector(5, 2, 1, 7, 0, data, 128), 128);
    EXPECT_EQ(data[0], 0xBB);
    EXPECT_EQ(reader.read_sector(163, 81, 1, 1, 6, data, 8192), 8192);
    EXPECT_EQ(data[8191], 0xCC);
}

TEST(DiskWriter, RefusesWhatTheFieldsCannotCount)
{
    uint8_t header[688] = {};
    DiskWriter writer;
    writer.begin_disk(header);
    EXPECT_FALSE(writer.add_record(header, nullptr, 0)); // no track begun
    EXPECT_TRUE(writer.begin_track(3));
    EXPECT_FALSE(writer.begin_track(3));
    EXPECT_FALSE(writer.begin_track(164));
    EXPECT_FALSE(writer.add_record(header, header, 65536));
    EXPECT_TRUE(writer.end_disk());
    EXPECT_EQ(writer.bytes().size(), 688U); // a track without records stays absent
}

} // namespace
