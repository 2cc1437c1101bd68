// The container reader on containers built in code: indexing, disk selection,
// sector lookup, runs and ID lists, on good and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "d88_builder.h"
#include "d88_reader.h"
#include "run_program.h"
#include "track_layout.h"

using namespace d88test;

namespace {

// Holds a container in a scratch file and a reader opened on it.
struct Opened {
    // EXPECT rather than ASSERT lets the test go on after a failed open has been reported.
    explicit Opened(const Bytes& container)
    {
        write_file(dir / "c.d88", container);
        EXPECT_TRUE(reader.open((dir / "c.d88").c_str()));
    }
    // Declared before reader, so the scratch folder is made first and removed only after the
    // reader has been destroyed.
    ScratchDir dir;
    D88Reader reader;
};

// One disk of one track (index 0) holding the given records.
Bytes one_track(std::vector<Sector> sectors, int32_t track = 0)
{
    Disk d;
    // Only this track index gets records, so lookups on any other track find nothing.
    d.tracks[track].sectors = std::move(sectors);
    return build({d});
}

void put_le32(Bytes& b, size_t at, uint32_t v)
{
    // Writes v least significant byte first, and throws std::out_of_range if the four bytes reach
    // past b; 0x4D1 becomes D1 04 00 00.
    for (int i = 0; i < 4; ++i) {
        b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }
}

} // namespace

TEST(LittleEndian, AssemblesBytes)
{
    const uint8_t bytes[] = {0x34, 0x12, 0xFF, 0xFF};
    EXPECT_EQ(le16(bytes), 0x1234);
    // Two 0xFF bytes give 65535, not -1, while le32 of 34 12 FF FF equals 0xFFFF1234 taken as a
    // signed 32-bit value.
    EXPECT_EQ(le16(bytes + 2), 65535);
    EXPECT_EQ(le32(bytes), static_cast<int32_t>(0xFFFF1234));
    const uint8_t size[] = {0xD0, 0x04, 0x00, 0x00};
    EXPECT_EQ(le32(size), 0x4D0);
}

// The smallest worked example: one disk, one track of two 256-byte sectors.
TEST(Reader, ReadsTheWorkedExampleAtItsOffsets)
{
    // Traced sizes: the 688-byte (0x2B0) disk header comes first. Each record then takes a 16-byte
    // header plus 256 data bytes (N 1, 128 << 1), so the total is 688 + 2 × 272 = 1232 = 0x4D0.
    Bytes c = one_track({sector(0, 0, 1, 1, 2, 256, 0xA1), sector(0, 0, 2, 1, 2, 256, 0xB2)});
    ASSERT_EQ(c.size(), 0x4D0U);
    EXPECT_EQ(c[0x20], 0xB0); // track 0 at 0x2B0
    EXPECT_EQ(c[0x21], 0x02);
    EXPECT_EQ(c[0x3C2], 2); // second header at 0x3C0
    Bytes two = c;
    // Doubling the bytes gives a second disk at 0x4D0. Changing its first data byte, at 0x4D0 +
    // 0x2B0 + 16, tells the two disks apart, while its second byte still holds the 0xA1 fill.
    two.insert(two.end(), c.begin(), c.end());
    two[0x4D0 + 0x2C0] = 0x5A; // second disk's first data byte
    Opened o(two);
    ASSERT_EQ(o.reader.disk_count(), 2);
    uint8_t buffer[300] = {};
    ASSERT_TRUE(o.reader.select_disk(0));
    // A length of 300, above the sector's 256 bytes, still returns 256.
    EXPECT_EQ(o.reader.read_sector(0, 0, 0, 2, 1, buffer, 300), 256);
    EXPECT_EQ(buffer[0], 0xB2);
    ASSERT_TRUE(o.reader.select_disk(1));
    EXPECT_EQ(o.reader.read_sector(0, 0, 0, 1, 1, buffer, 300), 256);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[1], 0xA1);
}

struct IndexCase {
    const char* what;
    std::function<Bytes()> container;
    int32_t disks;
    std::vector<int32_t> names_from_disk; // first name byte seen by select_disk(i)
};

TEST(Reader, IndexesDisksByTheirSizeFields)
{
    // Each disk has a one-letter name and one 100-byte sector. An unset size leaves the size field
    // to the builder; a given size overrides it.
    auto named = [](char ch, std::optional<int32_t> size = {}) {
        Disk d;
        d.name = std::string(1, ch);
        d.tracks[0].sectors = {sector(0, 0, 1, 1, 1, 100, 0)};
        d.size = size;
        return d;
    };
    // A file shorter than one 688-byte header holds no disk, and 688 bytes of anything count as
    // one. The size fields chain disk to disk: 65 disks stop at 64, and a size of 0 never
    // advances, so the first disk fills all 64 slots. A negative size or INT32_MAX ends the chain
    // after that disk, and a size past the file's end still counts its disk.
    const std::vector<IndexCase> cases = {
        {"empty file", [] { return Bytes{}; }, 0, {}},
        {"687 bytes", [] { return Bytes(687, 0); }, 0, {}},
        {"exactly one header", [] { return Bytes(688, 0x41); }, 1, {}},
        {"three disks",
         [&] {
             return build({named('a'), named('b'), named('c')});
         },
         3,
         {'a', 'b', 'c'}},
        {"100 bytes after the last disk",
         [&] {
             Bytes b = build({named('a'), named('b')});
             // Trailing bytes too few for another header add no disk.
             b.resize(b.size() + 100, 0x77);
             return b;
         },
         2,
         {'a', 'b'}},
        {"65 disks", [&] { return build(std::vector<Disk>(65, named('x'))); }, 64, {}},
        {"first size 0 indexes the first disk 64 times",
         [&] {
             return build({named('z', 0), named('b')});
         },
         64,
         {'z', 'z', 'z'}},
        {"negative size ends the indexing after that disk",
         [&] {
             return build({named('a'), named('n', INT32_MIN), named('c')});
         },
         2,
         {'a', 'n'}},
        {"size past the end", [&] { return build({named('a', 1 << 30)}); }, 1, {'a'}},
        {"size to 2^31 and beyond",
         [&] {
             return build({named('a', INT32_MAX), named('b')});
         },
         1,
         {'a'}},
    };
    for (const IndexCase& k : cases) {
        SCOPED_TRACE(k.what);
        Opened o(k.container());
        EXPECT_EQ(o.reader.disk_count(), k.disks);
        // Only the first letter is compared, since each name is one character; an empty list
        // checks the count alone.
        for (size_t i = 0; i < k.names_from_disk.size(); ++i) {
            ASSERT_TRUE(o.reader.select_disk(static_cast<int32_t>(i)));
            EXPECT_EQ(o.reader.disk_name()[0], k.names_from_disk[i]);
        }
    }
}

TEST(Reader, OpenFailsOnAMissingFileAndNullCloses)
{
    D88Reader reader;
    // The missing file fails in open itself, leaving ENOENT in errno.
    EXPECT_FALSE(reader.open("/nonexistent/container.d88"));
    EXPECT_EQ(errno, ENOENT);
    ScratchDir dir;
    EXPECT_FALSE(reader.open(dir.path().c_str())); // a folder opens, but cannot be read
    EXPECT_EQ(errno, EISDIR);
    // After the failed opens there is no disk to select.
    EXPECT_FALSE(reader.select_disk(0));
    // A null path succeeds and leaves the reader with no disks and no media type.
    EXPECT_TRUE(reader.open(nullptr));
    EXPECT_EQ(reader.disk_count(), 0);
    EXPECT_EQ(reader.media_type(), -1);
}

TEST(Reader, SelectDiskLoadsNameAndMediaAndAFailedSelectClearsIt)
{
    Disk d;
    d.name = "ABCDEFGHIJKLMNOP"; // 16 bytes, no NUL
    d.media = 0x20;
    d.write_protect = 0x10;
    d.tracks[0].sectors = {sector(0, 0, 1, 1, 1, 16, 7)};
    Disk e;
    // The name read stops at the first NUL, so this disk's name is AB.
    e.name = std::string("AB\0CD", 5);
    Bytes c = build({d, e});
    c[0x10] = 'Q'; // the byte after a full name field is not part of the name
    Opened o(c);
    ASSERT_TRUE(o.reader.select_disk(0));
    EXPECT_STREQ(o.reader.disk_name(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(o.reader.media_type(), 0x20);
    EXPECT_EQ(o.reader.write_protect(), 0x10);
    uint8_t buffer[16];
    // The sector's stored data are 16 bytes although N is 1, and read_sector returns those 16.
    EXPECT_EQ(o.reader.read_sector(0, 0, 0, 1, 1, buffer, 16), 16);
    ASSERT_TRUE(o.reader.select_disk(1));
    EXPECT_STREQ(o.reader.disk_name(), "AB");
    // Each bad index (2 equals the disk count) follows a good selection of disk 0. The checks
    // therefore see a failed select clear state that had been loaded, not state that was never
    // set.
    for (int32_t bad : {2, -1, INT32_MAX}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(o.reader.select_disk(0));
        EXPECT_FALSE(o.reader.select_disk(bad));
        EXPECT_EQ(o.reader.media_type(), -1);
        EXPECT_EQ(o.reader.write_protect(), -1);
        EXPECT_STREQ(o.reader.disk_name(), "");
        EXPECT_EQ(o.reader.read_sector(0, 0, 0, 1, 1, buffer, 16), 0);
        uint8_t ids[8];
        EXPECT_EQ(o.reader.read_sector_ids(0, ids, 8), 0);
    }
}

// The lookup table's container is one track of two 256-byte sectors, R 1
// and R 2; a row names only what it changes, in the records before the build
// or in the built bytes after it.
struct LookupCase {
    const char* what;
    int32_t track, c, h, r, n, length;
    int32_t expected;
    // Optional hooks: records edits the two sectors before the build, bytes patches the built
    // container; nullptr leaves either untouched.
    std::function<void(std::vector<Sector>&)> records = nullptr;
    std::function<void(Bytes&)> bytes = nullptr;
};

TEST(Reader, ReadSectorFindsBySectorIdWithinTheTrack)
{
    // Offsets in the patches: the track 0 table entry is at 0x20 and the disk size at 0x1C, the
    // second header starts at 0x3C0 and its data at 0x3D0. 0x4D1 is one past the disk's 0x4D0
    // bytes, and 0xFFFFFFF0 read as signed is -16. Shrinking the disk to 0x3C0 makes the entry
    // equal to the size, and the track there is still read, finding R 2.
    const std::vector<LookupCase> cases = {
        {"found", 0, 0, 0, 2, 1, 256, 256},
        {"length smaller than the data", 0, 0, 0, 2, 1, 100, 100},
        {"length larger than the data", 0, 0, 0, 1, 1, 4096, 256},
        {"length 0", 0, 0, 0, 1, 1, 0, 0},
        {"negative length", 0, 0, 0, 1, 1, -5, 0},
        {"N differs", 0, 0, 0, 1, 2, 256, 0},
        {"H differs", 0, 0, 1, 1, 1, 256, 0},
        {"track 164", 164, 0, 0, 1, 1, 256, 0},
        {"track -1", -1, 0, 0, 1, 1, 256, 0},
        {"entry 0: absent track", 1, 0, 0, 1, 1, 256, 0},
        {"entry past the disk size", 0, 0, 0, 1, 1, 256, 0, nullptr,
         [](Bytes& b) { put_le32(b, 0x20, 0x4D1); }},
        {"negative entry lies outside the disk", 0, 0, 0, 1, 1, 256, 0, nullptr,
         [](Bytes& b) { put_le32(b, 0x20, 0xFFFFFFF0); }},
        {"entry equal to the disk size is read", 0, 0, 0, 2, 1, 256, 256, nullptr,
         [](Bytes& b) {
             put_le32(b, 0x1C, 0x3C0); // the disk ends at the second header
             put_le32(b, 0x20, 0x3C0);
         }},
        {"first header's count 0 is never matched", 0, 0, 0, 1, 1, 256, 0,
         [](std::vector<Sector>& s) { s[0].count = 0; }},
        {"a record after the count is never found", 0, 0, 0, 2, 1, 256, 0,
         [](std::vector<Sector>& s) { s[0].count = 1; }},
        {"data size 0 is not found", 0, 0, 0, 2, 1, 256, 0, [](std::vector<Sector>& s) { s[1].data.clear(); }},
        {"ignored header bytes change nothing", 0, 0, 0, 2, 1, 256, 256,
         [](std::vector<Sector>& s) {
             s[0].density = 0x40;
             s[0].deleted = 0x10;
             s[0].status = 0xB0;
         }},
        {"container ends inside a sector header", 0, 0, 0, 2, 1, 256, 0, nullptr,
         [](Bytes& b) { b.resize(0x3C0 + 10); }},
        {"container ends inside the sector's data: the bytes there", 0, 0, 0, 2, 1, 256, 40, nullptr,
         [](Bytes& b) { b.resize(0x3D0 + 40); }},
        {"counts of 65535 end at the end of the container", 0, 0, 0, 9, 1, 256, 0,
         [](std::vector<Sector>& s) {
             // Three copies of R 1, each claiming 65535 sectors. The search for R 9 walks all
             // three and stops at the container's end.
             s[0].count = 65535;
             s = {s[0], s[0], s[0]};
         }},
    };
    for (const LookupCase& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Sector> records = {sector(0, 0, 1, 1, 2, 256, 0xA1), sector(0, 0, 2, 1, 2, 256, 0xB2)};
        if (k.records) {
            k.records(records);
        }
        Bytes container = one_track(records);
        if (k.bytes) {
            k.bytes(container);
        }
        Opened o(container);
        ASSERT_TRUE(o.reader.select_disk(0));
        uint8_t buffer[4096 + 1];
        // 0xEE marks every byte not written. The buffer is one byte past the largest length, so an
        // overrun of a single byte still shows.
        std::memset(buffer, 0xEE, sizeof buffer);
        const int32_t got = o.reader.read_sector(k.track, k.c, k.h, k.r, k.n, buffer, k.length);
        EXPECT_EQ(got, k.expected);
        // Nothing lands past the bytes reported (and so past length).
        const auto untouched = std::count(buffer + got, buffer + sizeof buffer, 0xEE);
        EXPECT_EQ(untouched, static_cast<long>(sizeof buffer) - got);
    }
}

TEST(Reader, ASixthRecordBehindFiveCountedSectorsIsNeverFound)
{
    std::vector<Sector> records;
    for (uint8_t r = 1; r <= 6; ++r) {
        // Each header claims five sectors, so the sixth record, though stored, lies past the
        // counted end.
        records.push_back(sector(0, 0, r, 1, 5, 256, r));
    }
    Opened o(one_track(records));
    ASSERT_TRUE(o.reader.select_disk(0));
    uint8_t buffer[256];
    EXPECT_EQ(o.reader.read_sector(0, 0, 0, 5, 1, buffer, 256), 256);
    EXPECT_EQ(o.reader.read_sector(0, 0, 0, 6, 1, buffer, 256), 0);
}

// A disk with the fixed layout on tracks 0 to 3, and tracks 4 to 6 of six
// 512-byte sectors of size code 2, for runs across tracks.
Bytes layout_container()
{
    Disk d;
    for (int t = 0; t < 4; ++t) {
        d.tracks[t] = layout_track(t);
    }
    for (int t = 4; t < 7; ++t) {
        for (uint8_t r = 1; r <= 6; ++r) {
            // C and H follow from the track number (track 5 is C 2, H 1). Each sector is filled
            // with t × 16 + r, so its first byte names its track and sector.
            d.tracks[t].sectors.push_back(sector(static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2), r,
                                                 2, 6, 512, static_cast<uint8_t>(t * 16 + r)));
        }
    }
    return build({d});
}

TEST(Reader, ReadSectorsStepsThroughTheWindowAndStopsAtAnotherSizeCode)
{
    Opened o(layout_container());
    ASSERT_TRUE(o.reader.select_disk(0));
    // The window of sectors 1 to 6 decides where a run wraps: after sector 6 it goes on at sector
    // 1 of the next track.
    o.reader.set_sector_range(1, 6);
    static uint8_t buffer[4 * 5632];
    struct Case {
        const char* what;
        int32_t track, c, h, r, n, length, expected;
        uint8_t second_piece; // first byte of the second 512-byte piece, 0 if not checked
    };
    // Five N 3 pieces give 5 × 1024 = 5120 bytes. The sixth would need sector 6 with N 3, which is
    // not there, so a length of 6144 still yields 5120. A length short of one piece returns that
    // length.
    const Case cases[] = {
        {"sectors 1 to 5", 0, 0, 0, 1, 3, 5120, 5120, 0},
        {"a sixth piece asks for sector 6 with N 3", 0, 0, 0, 1, 3, 6144, 5120, 0},
        {"one short piece", 0, 0, 0, 1, 3, 1000, 1000, 0},
        {"length 0", 0, 0, 0, 1, 3, 0, 0, 0},
        {"negative length", 0, 0, 0, 1, 3, -1, 0, 0},
        {"size code beyond any piece", 0, 0, 0, 1, 200, 100, 0, 0},
        {"negative size code", 0, 0, 0, 1, -1, 100, 0, 0},
        {"sector 6 of track 4 leads to track 5, c 2, h 1, r 1", 4, 2, 0, 6, 2, 1024, 1024, 5 * 16 + 1},
        {"sector 6 of track 5 leads to track 6, c 3, h 0, r 1", 5, 2, 1, 6, 2, 1024, 1024, 6 * 16 + 1},
        {"a run that starts above the window never wraps", 4, 2, 0, 7, 2, 512, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(o.reader.read_sectors(k.track, k.c, k.h, k.r, k.n, buffer, k.length), k.expected);
        // For runs that cross a track, byte 512 is the first byte of the next track's sector 1,
        // filled with that track × 16 + 1.
        if (k.second_piece != 0) {
            EXPECT_EQ(buffer[512], k.second_piece);
        }
    }
    // Bytes of the pieces land where they belong.
    ASSERT_EQ(o.reader.read_sectors(1, 0, 1, 1, 3, buffer, 3 * 1024), 3 * 1024);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(buffer[(r - 1) * 1024 + 5], default_pattern(1, r, 5));
    }
}

TEST(Reader, ReadSectorIdsListsWholeEntriesInStoredOrder)
{
    std::vector<Sector> records;
    for (uint8_t r : {3, 1, 2, 6, 4, 5}) {
        // Stored out of order on track 19 (C 9, H 1), so the list can be seen to keep stored order
        // rather than sort by R.
        records.push_back(sector(9, 1, r, 2, 6, 64, r));
    }
    Opened o(one_track(records, 19));
    ASSERT_TRUE(o.reader.select_disk(0));
    uint8_t ids[64] = {};
    // Only whole 4-byte C H R N entries are written: capacity 8 holds two, 10 still two, and 64
    // all six, which is 24 bytes.
    EXPECT_EQ(o.reader.read_sector_ids(19, ids, 8), 8);
    EXPECT_EQ(o.reader.read_sector_ids(19, ids, 10), 8);
    EXPECT_EQ(o.reader.read_sector_ids(19, ids, 64), 24);
    const uint8_t expected[] = {9, 1, 3, 2, 9, 1, 1, 2, 9, 1, 2, 2, 9, 1, 6, 2, 9, 1, 4, 2, 9, 1, 5, 2};
    EXPECT_EQ(std::memcmp(ids, expected, sizeof expected), 0);
    // Track 20 holds no records and lists nothing.
    EXPECT_EQ(o.reader.read_sector_ids(20, ids, 64), 0);
}

TEST(Reader, ReadSectorIdsGoesOnPastACountOfZeroToTheEnd)
{
    Sector z = sector(0, 0, 1, 1, 0, 32, 0);
    Opened o(one_track({z, z, z}));
    ASSERT_TRUE(o.reader.select_disk(0));
    uint8_t ids[64];
    // Unlike read_sector, which stops at a count of 0, the ID list goes on to the container's end:
    // three records, 12 bytes.
    EXPECT_EQ(o.reader.read_sector_ids(0, ids, 64), 12);
}

// Real containers written by other tools: one 2D disk of 80 tracks of sixteen
// 256-byte sectors each.
TEST(Reader, IndexesAndReadsContainersFromOtherTools)
{
    for (const char* name : {"cpm-2d.d88", "hubasic-2d.d88"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(SAMPLES_DIR) + "/" + name;
        // The test is skipped, not failed, when the sample files are absent.
        if (!std::ifstream(path).good()) {
            GTEST_SKIP() << "no sample containers in " << SAMPLES_DIR;
        }
        D88Reader reader;
        ASSERT_TRUE(reader.open(path.c_str()));
        EXPECT_EQ(reader.disk_count(), 1);
        ASSERT_TRUE(reader.select_disk(0));
        EXPECT_EQ(reader.media_type(), 0x00);
        int32_t sectors = 0;
        uint8_t buffer[256];
        for (int32_t t = 0; t < 164; ++t) {
            // Room for 32 entries, twice the 16 each track should hold, so an overlong list would
            // show in the count.
            uint8_t ids[4 * 32];
            const int32_t listed = reader.read_sector_ids(t, ids, sizeof ids);
            // Sixteen 4-byte IDs make 64 bytes on tracks 0 to 79; tracks 80 to 163 must list
            // nothing.
            EXPECT_EQ(listed, t < 80 ? 64 : 0) << "track " << t;
            for (int32_t i = 0; i < listed; i += 4) {
                EXPECT_EQ(ids[i], t / 2);
                EXPECT_EQ(ids[i + 1], t % 2);
                // The comparison adds 1 for each sector read in full.
                sectors +=
                    reader.read_sector(t, ids[i], ids[i + 1], ids[i + 2], ids[i + 3], buffer, 256) == 256;
            }
        }
        EXPECT_EQ(sectors, 80 * 16);
    }
}

// The read-only accessors for programs that show a container's structure.
TEST(ReaderFacts, GiveIndexedOffsetsAndStoredFields)
{
    Disk a;
    a.tracks[0] = layout_track(0);
    // b copies a's one track, then rewrites two table entries: one negative, one far past its
    // disk's end.
    Disk b = a;
    b.table_overrides[5] = -7;
    b.table_overrides[163] = 123456;
    Opened o(build({a, b}));
    D88Reader& reader = o.reader;
    EXPECT_EQ(reader.disk_offset(0), 0);
    // Disk a is 688 header bytes plus six 16-byte headers and 5632 data bytes: 688 + 96 + 5632 =
    // 6416, where disk b begins. Offsets outside the two disks give -1.
    EXPECT_EQ(reader.disk_offset(1), 688 + 5728);
    EXPECT_EQ(reader.disk_offset(2), -1);
    EXPECT_EQ(reader.disk_offset(-1), -1);
    // Before any selection, the size field and every table entry read 0.
    EXPECT_EQ(reader.disk_size_field(), 0);
    EXPECT_EQ(reader.track_entry(0), 0);

    ASSERT_TRUE(reader.select_disk(1));
    EXPECT_EQ(reader.disk_size_field(), 688 + 5728);
    EXPECT_EQ(reader.track_entry(0), 688);
    EXPECT_EQ(reader.track_entry(1), 0);
    // Entries are given as stored, even when negative or past the disk.
    EXPECT_EQ(reader.track_entry(5), -7);
    EXPECT_EQ(reader.track_entry(163), 123456);
    // Indexes outside 0 to 163 read 0.
    EXPECT_EQ(reader.track_entry(164), 0);
    EXPECT_EQ(reader.track_entry(-1), 0);

    EXPECT_FALSE(reader.select_disk(2)); // a failed selection clears them
    EXPECT_EQ(reader.disk_size_field(), 0);
    EXPECT_EQ(reader.track_entry(0), 0);
}

// The geometry every program takes its numbers from.
TEST(TrackLayout, IsTheFixedGeometry)
{
    EXPECT_EQ(TrackLayout::kTracks, 84);
    // 0x1600 is 5632 bytes: five 1024-byte sectors (code 3, 128 << 3) and one 512-byte sector
    // (code 2).
    EXPECT_EQ(TrackLayout::kTrackBytes, 0x1600);
    const int32_t codes[] = {3, 3, 3, 3, 3, 2};
    for (int32_t r = 1; r <= 6; ++r) {
        EXPECT_EQ(TrackLayout::size_code(r), codes[r - 1]) << "sector " << r;
        EXPECT_EQ(TrackLayout::sector_bytes(r), 128 << codes[r - 1]) << "sector " << r;
        EXPECT_EQ(TrackLayout::sector_offset(r), (r - 1) * 1024) << "sector " << r;
    }
    EXPECT_EQ(TrackLayout::size_code(0), 3); // a run may start below sector 1
    // 37 = 2 × 18 + 1, so cylinder 18, head 1.
    EXPECT_EQ(TrackLayout::cylinder(37), 18);
    EXPECT_EQ(TrackLayout::head(37), 1);
    // The two runs together cover the track, the second starting after five 1024-byte sectors, at
    // 5120.
    EXPECT_EQ(TrackLayout::kRuns[0].bytes + TrackLayout::kRuns[1].bytes, TrackLayout::kTrackBytes);
    EXPECT_EQ(TrackLayout::kRuns[1].offset, 5120);
}

// The record scan parses every field of each header, in stored order, and
// tells where each record's data lie.
TEST(ReaderRecords, ParseEveryHeaderField)
{
    Sector a = sector(4, 1, 7, 2, 3, 100, 0x11);
    a.density = 0x40;
    a.deleted = 0x10;
    a.status = 0xB0;
    Sector b = sector(5, 0, 1, 3, 3, 0, 0);
    b.data_size = 0; // no data
    Sector c = sector(0xFF, 0xFE, 0xFD, 0xFC, 3, 300, 0x33);
    c.status = 0xA0;
    Opened o(one_track({a, b, c}, 9));
    ASSERT_TRUE(o.reader.select_disk(0));
    SectorRecord records[8];
    const RecordScan scan = o.reader.read_sector_records(9, records, 8);
    ASSERT_EQ(scan.records, 3);
    EXPECT_FALSE(scan.container_ends);
    struct Expected {
        int c, h, r, n, count, density, deleted, status, data_size;
        int64_t data_position;
    };
    // Data positions traced from 0x2B0: a's data follow its 16-byte header. b has no data, yet its
    // position lies after a's 100 bytes and its own header. c's data follow three headers and a's
    // 100 bytes.
    const Expected expected[] = {{4, 1, 7, 2, 3, 0x40, 0x10, 0xB0, 100, 0x2B0 + 16},
                                 {5, 0, 1, 3, 3, 0, 0, 0, 0, 0x2B0 + 16 + 100 + 16},
                                 {0xFF, 0xFE, 0xFD, 0xFC, 3, 0, 0, 0xA0, 300, 0x2B0 + 3 * 16 + 100}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const SectorRecord& got = records[i];
        const Expected& e = expected[i];
        EXPECT_EQ((std::vector<int64_t>{got.c, got.h, got.r, got.n, got.sector_count, got.density,
                                        got.deleted, got.status, got.data_size, got.data_position}),
                  (std::vector<int64_t>{e.c, e.h, e.r, e.n, e.count, e.density, e.deleted, e.status,
                                        e.data_size, e.data_position}));
    }
}

// find_sector gives the record that read_sector reads: the first that
// matches, and none behind a header whose sector count is 0.
TEST(ReaderRecords, FindTheRecordThatReadSectorReads)
{
    Sector first = sector(0, 0, 1, 3, 4, 1024, 0x11);
    Sector again = sector(0, 0, 1, 3, 4, 1024, 0x22); // the same ID a second time
    again.status = 0xB0;
    Sector stop = sector(0, 0, 2, 3, 0, 1024, 0x33); // count 0: the search ends here
    Sector behind = sector(0, 0, 3, 3, 4, 1024, 0x44);
    Opened o(one_track({first, again, stop, behind}));
    ASSERT_TRUE(o.reader.select_disk(0));
    SectorRecord record;
    ASSERT_TRUE(o.reader.find_sector(0, 0, 0, 1, 3, &record));
    // Status 0 and the first data position show that the first of the two matching records was
    // returned, not the 0xB0 copy.
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(record.data_position, 0x2B0 + 16);
    uint8_t data[1024];
    EXPECT_EQ(o.reader.read_sector(0, 0, 0, 1, 3, data, 1024), 1024);
    EXPECT_EQ(data[0], 0x11);
    for (const int r : {2, 3}) {
        // R 2 is the count-0 record itself and R 3 lies behind it; neither call finds either one.
        EXPECT_FALSE(o.reader.find_sector(0, 0, 0, r, 3, &record)) << "sector " << r;
        EXPECT_EQ(o.reader.read_sector(0, 0, 0, r, 3, data, 1024), 0) << "sector " << r;
    }
    EXPECT_FALSE(o.reader.find_sector(1, 0, 0, 1, 3, &record)); // no such track
    EXPECT_EQ(sector_status_meaning(0xB0), std::string("data CRC error"));
    // Codes without a meaning, 0 and 0x47 here, give a null pointer.
    EXPECT_EQ(sector_status_meaning(0), nullptr);
    EXPECT_EQ(sector_status_meaning(0x47), nullptr);
}

// The scan lists exactly the records that read_sector_ids lists, and tells
// when the container ends inside the track.
TEST(ReaderRecords, EndWhereTheIdListEndsAndTellTheEndOfTheContainer)
{
    const std::vector<Sector> six = layout_track(0).sectors;
    std::vector<Sector> zero_counts = six;
    for (Sector& s : zero_counts) {
        s.count = 0;
    }
    std::vector<Sector> first_says_two = six;
    // The first header's count, 1, limits the list, not the second header's 2.
    first_says_two[0].count = 1;
    first_says_two[1].count = 2;
    struct Case {
        const char* what;
        std::vector<Sector> records;
        int32_t capacity;
        size_t cut; // bytes cut off the container's end
        int32_t listed;
        bool ends;
    };
    // The last record is the 512-byte sector 6. Cutting 10 bytes leaves its header whole, so all
    // six are listed and the end is reported. Cutting 520 removes its data and 8 header bytes, so
    // only five are listed. With capacity 5 the scan stops before the cut and reports no end.
    const std::vector<Case> cases = {
        {"six counted records", six, 16, 0, 6, false},
        {"the capacity cuts the list", six, 4, 0, 4, false},
        {"no room", six, 0, 0, 0, false},
        {"the first header counts one", first_says_two, 16, 0, 1, false},
        {"counts of 0 go on to the end of the container", zero_counts, 16, 0, 6, true},
        {"the container ends inside the last data", six, 16, 10, 6, true},
        {"the container ends inside the last header", six, 16, 512 + 8, 5, true},
        {"the list stops before the cut data", six, 5, 10, 5, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes container = one_track(k.records);
        container.resize(container.size() - k.cut);
        Opened o(container);
        ASSERT_TRUE(o.reader.select_disk(0));
        SectorRecord records[16];
        const RecordScan scan = o.reader.read_sector_records(0, records, k.capacity);
        EXPECT_EQ(scan.records, k.listed);
        EXPECT_EQ(scan.container_ends, k.ends);
        uint8_t ids[16 * 4];
        // Capacity in bytes is four per record. The ID list must hold exactly the records scanned,
        // with the same C H R N in each.
        ASSERT_EQ(o.reader.read_sector_ids(0, ids, k.capacity * 4), scan.records * 4);
        for (int32_t i = 0; i < scan.records; ++i) {
            const SectorRecord& r = records[i];
            EXPECT_EQ((Bytes{r.c, r.h, r.r, r.n}), Bytes(ids + 4 * i, ids + 4 * i + 4)) << "record " << i;
        }
    }
    // A track the reader cannot read has no records.
    Opened o(one_track(six));
    ASSERT_TRUE(o.reader.select_disk(0));
    SectorRecord records[16];
    // Track 1 is absent, and -1 and 164 lie outside the table; none of them reports the
    // container's end.
    for (const int32_t track : {1, -1, 164}) {
        const RecordScan scan = o.reader.read_sector_records(track, records, 16);
        EXPECT_EQ(scan.records, 0) << "track " << track;
        EXPECT_FALSE(scan.container_ends) << "track " << track;
    }
}

// A track's bytes end where the nearest track after it in the container
// begins, whatever their order in the table, or at the disk's end; the
// stored records run there past the counted end, and each record's data
// are read as stored, as far as the container holds them.
TEST(ReaderRecords, StoredRecordsEndWhereTheNextTrackBeginsAndGiveTheirData)
{
    Disk d;
    d.tracks[0] = layout_track(0);
    for (Sector& s : d.tracks[0].sectors) {
        s.count = 5; // the sixth record is stored past the counted end
    }
    d.tracks[1] = layout_track(1);
    // Track 0's records at 688 (6 headers and 5632 data bytes), track 1's
    // after them; the table says it the other way round.
    constexpr int32_t kFirst = 688;
    // kSecond = 688 + 96 + 5632 = 6416, and kEnd = 6416 + 5728 = 12144.
    constexpr int32_t kSecond = kFirst + 6 * 16 + kTrackBytes;
    constexpr int32_t kEnd = kSecond + 6 * 16 + kTrackBytes;
    // With the entries swapped, table track 0 starts at the later bytes and track 1 at the earlier
    // ones. Track 1's end must therefore come from the nearest start above it, kSecond, not from
    // the next table entry.
    d.table_overrides = {{0, kSecond}, {1, kFirst}};
    const Bytes container = build({d});
    ASSERT_EQ(container.size(), static_cast<size_t>(kEnd));
    struct Case {
        const char* what;
        size_t cut; // bytes cut off the container's end
        int32_t track;
        int64_t end;
        int32_t stored;
        int32_t counted;
    };
    const std::vector<Case> cases = {
        {"the second stored ends at the disk's end", 0, 0, kEnd, 6, 6},
        {"the first stored ends where the second begins", 0, 1, kSecond, 6, 5},
        {"the container ends inside the last data", 100, 0, kEnd, 6, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes bytes = container;
        bytes.resize(bytes.size() - k.cut);
        Opened o(bytes);
        ASSERT_TRUE(o.reader.select_disk(0));
        EXPECT_EQ(o.reader.track_end(k.track), k.end);
        SectorRecord records[16];
        // Table track 1 holds built track 0: its counts of 5 give five counted records, but six
        // are stored up to kSecond.
        EXPECT_EQ(o.reader.read_sector_records(k.track, records, 16).records, k.counted);
        const RecordScan scan = o.reader.read_stored_records(k.track, records, 16);
        ASSERT_EQ(scan.records, k.stored);
        const Track& built = d.tracks[k.track == 0 ? 1 : 0]; // the table's track 1 is built track 0
        for (int32_t i = 0; i < scan.records; ++i) {
            SCOPED_TRACE(i);
            const Bytes& data = built.sectors[static_cast<size_t>(i)].data;
            // The bytes the container still holds for this record: with 100 bytes cut, the last
            // 512-byte record keeps 412.
            const int64_t held =
                std::min<int64_t>(static_cast<int64_t>(data.size()),
                                  static_cast<int64_t>(bytes.size()) - records[i].data_position);
            // One extra 0xEE byte past the data shows any write beyond the returned count.
            Bytes got(data.size() + 1, 0xEE);
            ASSERT_EQ(o.reader.read_record_data(records[i], got.data(), static_cast<int32_t>(got.size())),
                      held);
            EXPECT_EQ(Bytes(got.begin(), got.begin() + held), Bytes(data.begin(), data.begin() + held));
            EXPECT_EQ(got[static_cast<size_t>(held)], 0xEE);
            EXPECT_EQ(o.reader.read_record_data(records[i], got.data(), 3), std::min<int64_t>(3, held));
        }
    }
    Opened o(container);
    ASSERT_TRUE(o.reader.select_disk(0));
    EXPECT_EQ(o.reader.track_end(2), -1); // absent
}
