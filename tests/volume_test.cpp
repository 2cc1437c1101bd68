// The fixed volume layout: file names, data addressing, the directory and the
// loading of a disk into the volume image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "folder_index.h"
#include "run_program.h"
#include "volume.h"
#include "volume_run.h"
#include "volume_text.h"

using namespace d88test;

namespace {

Bytes entry_bytes(const std::string& name, const std::string& ext, uint8_t track = 0, uint8_t unit = 1,
                  uint16_t size = 0)
{
    Bytes e(16, ' ');
    std::copy(name.begin(), name.end(), e.begin());
    std::copy(ext.begin(), ext.end(), e.begin() + 6);
    e[9] = 0;
    e[10] = track;
    e[11] = unit;
    e[12] = e[13] = 0;
    e[14] = static_cast<uint8_t>(size);
    e[15] = static_cast<uint8_t>(size >> 8);
    return e;
}

std::string name_of(const Bytes& e)
{
    char name[kNameBufferSize];
    build_file_name(dir_entry(e.data()), name);
    return name;
}

} // namespace

TEST(Volume, BuildsFileNames)
{
    using namespace std::string_literals;
    struct Case {
        std::string name, ext, expected;
    };
    const Case cases[] = {
        {"GAME  ", "BIN", "GAME.BIN"},    {"AB CD ", "   ", "AB"},
        {"ABCDEF", " X ", "ABCDEF"},      {"A?B*  ", "   ", "A#B#"},
        {"AB\0\0\0\0"s, "   ", "AB####"}, {"ABC   ", "\0\0\0"s, "ABC.###"},
        {"/\\:<>|", "B:?", "######.B##"}, {"A\xFF\x81\x40  ", "txt", "A\xFF\x81\x40.txt"},
        {"NAME  ", "X Y", "NAME.X"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        EXPECT_EQ(name_of(entry_bytes(k.name, k.ext)), k.expected);
    }
}

// A name in our own lines: one line, and a backslash in it only as the
// start of \xNN, never after a lead byte, where a reader of Shift-JIS would
// take it for the character's second byte (ソ as \x83\x5C); decoded for a
// person, the backslash that is the second byte of ソ stays part of it.
TEST(VolumeText, ShowsNamesOnOneLineWithBackslashesEscaped)
{
    struct Case {
        std::string name, bytes_shown, decoded_shown;
    };
    const Case cases[] = {
        {"HELLO.BAS", "HELLO.BAS", "HELLO.BAS"},
        {"A\\B", "A\\x5CB", "A\\x5CB"},
        {"\x83\\\x83t\x83g", "\\x83\\x5C\x83t\x83g", "ソフト"},
        {"A\nB\x1B\x7F", "A\\x0AB\\x1B\\x7F", "A\\x0AB\\x1B\\x7F"},
        {"\x83#", "\x83#", "\\x83#"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bytes_shown);
        char out[64];
        const auto* bytes = reinterpret_cast<const uint8_t*>(k.name.data());
        format_shown_name(out, sizeof out, bytes, k.name.size(), false);
        EXPECT_EQ(std::string(out), k.bytes_shown);
        format_name(out, sizeof out, k.name.c_str());
        EXPECT_EQ(std::string(out), k.bytes_shown);
        format_shown_name(out, sizeof out, bytes, k.name.size(), true);
        EXPECT_EQ(std::string(out), k.decoded_shown);
    }
}

TEST(Volume, AddressesDataByTrackAndUnit)
{
    struct Case {
        uint8_t track, unit;
        uint16_t size;
        int32_t track_offset, sector, data_offset;
        bool inside;
    };
    const Case cases[] = {
        {0, 1, 100, 0, 1, 0, true},
        {1, 2, 100, 512, 1, 5632 + 512, true},
        {1, 3, 100, 1024, 2, 5632 + 1024, true},
        {0, 10, 100, 4608, 5, 4608, true},
        {4, 11, 600, 5120, 6, 4 * 5632 + 5120, true},
        {3, 0, 100, -512, 1, 3 * 5632 - 512, true},
        {0, 0, 1, -512, 1, -512, false},
        {0, 0, 0, -512, 1, -512, false},
        {2, 12, 10, 5632, 6, 3 * 5632, true},
        {2, 13, 10, 6144, 7, 3 * 5632 + 512, true},
        {83, 11, 512, 5120, 6, 83 * 5632 + 5120, true},
        {83, 11, 513, 5120, 6, 83 * 5632 + 5120, false},
        {84, 1, 0, 0, 1, 84 * 5632, true},
        {84, 1, 1, 0, 1, 84 * 5632, false},
        {255, 255, 65535, 254 * 512, 128, 255 * 5632 + 254 * 512, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "track " << int(k.track) << " unit " << int(k.unit) << " size " << k.size);
        const DirEntry e = dir_entry(entry_bytes("F", "   ", k.track, k.unit, k.size).data());
        EXPECT_EQ(track_offset(e), k.track_offset);
        EXPECT_EQ(entry_sector(e), k.sector);
        EXPECT_EQ(entry_data_offset(e), k.data_offset);
        EXPECT_EQ(entry_data_inside(e), k.inside);
    }
}

TEST(Volume, WalksFilesUpToTheEndMarkOrTheLastEntry)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> first_bytes; // first name byte of entries 0, 1, ...
        std::vector<int> files;           // indexes visited
    };
    std::vector<uint8_t> all_files(224, 'F');
    std::vector<int> all_indexes(224);
    for (int i = 0; i < 224; ++i) {
        all_indexes[static_cast<size_t>(i)] = i;
    }
    const Case cases[] = {
        {"end mark first", {0xFF, 'A', 'B'}, {}},
        {"empty entries skipped", {'A', 0x00, 0x20, 'B', 0xFF, 'C'}, {0, 3}},
        {"no end mark: all 224", all_files, all_indexes},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        uint8_t directory[kDirectoryBytes] = {};
        for (size_t i = 0; i < k.first_bytes.size(); ++i) {
            directory[i * 16] = k.first_bytes[i];
            directory[i * 16 + 10] = static_cast<uint8_t>(i); // start_track tells the entry
        }
        std::vector<int> seen;
        walk_directory(directory, [&](const DirEntry& e, int32_t) { seen.push_back(e.start_track); });
        EXPECT_EQ(seen, k.files);
    }
}

namespace {

uint8_t first_disk(int track, int r, int i)
{
    return static_cast<uint8_t>(0x10 + track + r + i);
}

uint8_t second_disk(int track, int r, int i)
{
    return static_cast<uint8_t>(0x80 + track * 3 + r + i);
}

} // namespace

// The directory is sectors 3 to 6 of track 37, read whole; the first sector
// not read whole is named with its reason.
TEST(VolumeRun, DirectoryIsCompleteOnlyWithSectorsThreeToSix)
{
    struct Case {
        const char* what;
        void (*damage)(Disk&);
        int32_t bytes;
        int32_t sector;
        SectorLack lack;
        int32_t detail;              // the size code or the bytes got
        const char* words = nullptr; // what format_trouble says of it, where the row holds it to that
    };
    const Case cases[] = {
        {"complete", [](Disk&) {}, 3584, -1, SectorLack::None, 0},
        // A track after it ends the lookups' walk: the sector is missing.
        {"sector 4 missing",
         [](Disk& d) {
             drop_sector(d, 37, 4);
             d.tracks[38] = layout_track(38);
         },
         1536, 4, SectorLack::Missing, 0},
        {"sector 6 missing",
         [](Disk& d) {
             drop_sector(d, 37, 6);
             d.tracks[38] = layout_track(38);
         },
         3072, 6, SectorLack::Missing, 0},
        // The last track of the container: the walk runs into its end.
        {"sector 6 past the container's end", [](Disk& d) { drop_sector(d, 37, 6); }, 3072, 6,
         SectorLack::PastEnd, 0, "the container ends before it"},
        {"track absent", [](Disk& d) { d.tracks.erase(37); }, 0, 3, SectorLack::TrackAbsent, 0},
        {"sector 6 with size code 3", [](Disk& d) { d.tracks[37].sectors[5].n = 3; }, 3072, 6,
         SectorLack::SizeCode, 3},
        {"sector 5 recorded short", [](Disk& d) { d.tracks[37].sectors[4].data.resize(100); }, 2048 + 512, 5,
         SectorLack::Short, 100, "recorded with 100 of its 1024 bytes"},
        // Its header gives 512 bytes; the container ends after 100.
        {"sector 6 cut by the container's end",
         [](Disk& d) {
             Sector& last = d.tracks[37].sectors[5];
             last.data_size = 512;
             last.data.resize(100);
         },
         3072, 6, SectorLack::Short, 100, "the container ends after 100 of its 512 bytes"},
        {"sector 4 recorded with no bytes", [](Disk& d) { d.tracks[37].sectors[3].data.clear(); }, 1024 + 512,
         4, SectorLack::Short, 0},
        {"sector 3 behind 300 records",
         [](Disk& d) {
             auto& sectors = d.tracks[37].sectors;
             sectors.insert(sectors.begin() + 2, 300, sector(18, 1, 9, 3, 0, 16, 0));
             for (Sector& k : sectors) {
                 k.count = static_cast<uint16_t>(sectors.size());
             }
             sectors[302].n = 2;
         },
         512, 3, SectorLack::NotSearched, 0},
        {"sector 3 after a count of 0",
         [](Disk& d) {
             auto& sectors = d.tracks[37].sectors;
             for (Sector& k : sectors) {
                 k.count = 7;
             }
             sectors.insert(sectors.begin(), sector(0, 0, 9, 3, 0, 16, 0)); // counts 0
         },
         0, 3, SectorLack::AfterZeroCount, 0}, // lookups of sector 6 stop there too
        {"sector 6 after the count's end",
         [](Disk& d) {
             for (Sector& k : d.tracks[37].sectors) {
                 k.count = 5;
             }
             d.tracks[38] = layout_track(38); // the next track bounds the stored records
         },
         3072, 6, SectorLack::PastCount, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Disk d;
        d.tracks[37] = layout_track(37);
        k.damage(d);
        ScratchDir dir;
        write_file(dir / "c.d88", build({d}));
        D88Reader reader;
        ASSERT_TRUE(reader.open((dir / "c.d88").c_str()));
        const auto run = std::make_unique<VolumeRun>(reader);
        const DirectoryRead read = run->begin_disk(0);
        EXPECT_EQ(read.bytes, k.bytes);
        if (k.lack != SectorLack::None) {
            EXPECT_EQ(read.trouble.track, 37);
            EXPECT_EQ(read.trouble.sector, k.sector);
            EXPECT_EQ(read.trouble.lack, k.lack);
            EXPECT_EQ(k.lack == SectorLack::SizeCode ? read.trouble.size_code : read.trouble.got, k.detail);
        }
        if (k.words != nullptr) {
            char words[kMessageBufferSize];
            format_trouble(words, sizeof words, read.trouble);
            EXPECT_STREQ(words, k.words);
        }
    }
}

TEST(VolumeRun, LoadKeepsThePreviousDiskBytesWhereSectorsAreMissing)
{
    Disk one = layout_disk("ONE", first_disk);
    Disk two = layout_disk("TWO", second_disk);
    drop_sector(two, 9, 2);                    // sectors 3 to 5 of track 9 are not read either
    two.tracks[9].sectors[0].data.resize(300); // sector 1 of track 9 gives 300 bytes
    two.tracks.erase(20);                      // a missing track costs only that track
    ScratchDir dir;
    write_file(dir / "c.d88", build({one, two}));
    D88Reader reader;
    ASSERT_TRUE(reader.open((dir / "c.d88").c_str()));
    const auto volume = std::make_unique<VolumeRun>(reader);
    VolumeRun& run = *volume;
    EXPECT_EQ(run.source(0), kZerosSource);
    for (int d = 0; d < 2; ++d) {
        ASSERT_TRUE(run.begin_disk(d).complete());
        run.load();
    }
    // Which disk placed each byte, and what a file over track 9 lacks.
    const int32_t track9 = 9 * 5632;
    EXPECT_EQ(run.source(track9 + 299), 1);
    EXPECT_EQ(run.source(track9 + 300), 0);
    EXPECT_EQ(run.source(track9 + 1024), 0);
    EXPECT_EQ(run.source(track9 + 5119), 0);
    EXPECT_EQ(run.source(track9 + 5120), 1);
    EXPECT_EQ(run.source(20 * 5632 + 5631), 0);
    DirEntry file = dir_entry(entry_bytes("F", "BIN", 9, 1, 6000).data());
    const FileCoverage coverage = run.coverage(file);
    EXPECT_EQ(coverage.unread_bytes, 5120 - 300); // the rest of sector 1, and sectors 2 to 5
    EXPECT_EQ(coverage.first_track, 9);
    EXPECT_EQ(coverage.first_sector, 1);
    EXPECT_EQ(coverage.source_count, 1);
    EXPECT_EQ(coverage.only_source(), 0);
    file = dir_entry(entry_bytes("G", "BIN", 30, 1, 100).data());
    EXPECT_EQ(run.coverage(file).unread_bytes, 0);
    auto at = [&](int t, int r, int i) {
        return run.data(dir_entry(entry_bytes("A", "BIN", 0, 1, 0).data()))[t * 5632 + (r - 1) * 1024 + i];
    };
    EXPECT_EQ(at(9, 1, 299), second_disk(9, 1, 299));
    EXPECT_EQ(at(9, 1, 300), first_disk(9, 1, 300));
    for (int r = 2; r <= 5; ++r) {
        EXPECT_EQ(at(9, r, 7), first_disk(9, r, 7)) << "sector " << r;
    }
    EXPECT_EQ(at(9, 6, 7), second_disk(9, 6, 7));
    EXPECT_EQ(at(20, 1, 0), first_disk(20, 1, 0));
    EXPECT_EQ(at(21, 1, 0), second_disk(21, 1, 0));
    EXPECT_EQ(at(83, 6, 511), second_disk(83, 6, 511));
}

// The record that holds a directory entry: 64 entries of 16 bytes to each of
// sectors 3 to 5, the last 32 in sector 6.
TEST(Volume, RecordOfADirectoryEntry)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 3},   {63, 3},  {64, 4},  {127, 4},
                                                 {128, 5}, {191, 5}, {192, 6}, {223, 6}};
    for (const auto& [entry, sector] : cases) {
        EXPECT_EQ(entry_record_sector(entry), sector) << "entry " << entry;
    }
}

// The sectors' places that a run of bytes covers, at the edges of sector 6
// and of the track.
TEST(Volume, PlacesOfARunOfBytes)
{
    struct Case {
        int32_t offset, length;
        std::vector<std::array<int32_t, 3>> places; // track, sector, bytes
    };
    const Case cases[] = {
        {0, 0, {}},
        {0, 1024, {{0, 1, 1024}}},
        {1000, 100, {{0, 1, 24}, {0, 2, 76}}},
        {5120, 1000, {{0, 6, 512}, {1, 1, 488}}},
        {5631, 2, {{0, 6, 1}, {1, 1, 1}}},
        {::kVolumeBytes - 1, 1, {{83, 6, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.offset) + "+" + std::to_string(k.length));
        std::vector<std::array<int32_t, 3>> seen;
        for_each_place(k.offset, k.length, [&](int32_t t, int32_t r, int32_t bytes) {
            seen.push_back({t, r, bytes});
        });
        EXPECT_EQ(seen, k.places);
    }
}

// The folder index against a plain map of the same paths: folders of paths
// that repeat, some sharing the index's slots, emptied between folders. An
// index that forgot a path, or kept one past its folder, answers otherwise.
TEST(FolderIndex, HoldsEveryPathOfItsFolderAndNoOther)
{
    // Names of which some pairs fall into one slot of the index, with -f's
    // '$' counts after them.
    const std::vector<std::string> names = {"AABOL.BIN", "AAEIA.BIN", "ASP.BIN", "B1A.BIN",
                                            "A",         "B",         "GAME.BAS"};
    const auto index = std::make_unique<FolderIndex>();
    index->clear();
    std::map<std::string, int32_t> model; // path -> place
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245U + 12345U;
        return (seed >> 16) % bound;
    };
    char path[kNameBufferSize];
    for (int step = 0; step < 20000; ++step) {
        if (next(500) == 0) {
            index->clear();
            model.clear();
        }
        const std::string& name = names[next(static_cast<uint32_t>(names.size()))];
        const auto dollars = static_cast<int32_t>(next(4));
        const std::string spelled = name + std::string(static_cast<size_t>(dollars), '$');
        const auto held = model.find(spelled);
        ASSERT_EQ(index->find(spelled.c_str()), held == model.end() ? -1 : held->second) << spelled;
        if (held == model.end() && index->size() < FolderIndex::kMaxPaths) {
            const int32_t place = index->add(name.c_str(), dollars, 0, step);
            ASSERT_EQ(place, static_cast<int32_t>(model.size()));
            model[spelled] = place;
        }
    }
    ASSERT_EQ(index->size(), static_cast<int32_t>(model.size()));
    for (const auto& [spelled, place] : model) {
        index->path(place, path);
        EXPECT_EQ(path, spelled);
    }
}
