// What dirpull says of the files it writes with bytes the disk did not give,
// and what d88info -l says of the same files, on one container of several
// damaged disks: dirpull's lines against the facts of the fixture spelled
// out, d88info's against the model of the run (testsupport/volume_model.h).
#include <filesystem>

#include "d88info_support.h"
#include "e2e_support.h"
#include "messages.h"
#include "strict_json.h"
#include "volume_model.h"

using namespace d88test;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);

// Every disk lists A.BIN (3000 bytes from track 1), B.BAS (1500 bytes from
// track 5) and C.BIN (100 bytes from track 9), each disk with bytes of its
// own.
//   disk 0 ONE: no track 9, so C.BIN is zeros; the directory's sector 3,
//               which holds every entry, was dumped with a data CRC error,
//               and its sector 4, which holds none, with deleted data, as
//               was track 5 sector 1, under B.BAS.
//   disk 1 TWO: no sector 2 on track 1: A.BIN keeps disk 0's bytes from there;
//               track 5 sector 1 was dumped with a data CRC error.
//   disk 2 THREE: no sector 1 on track 1: A.BIN has disk 1's sector 1 and
//               disk 0's sectors 2 and 3; track 9 sector 1 holds deleted data;
//               a second B.BAS (50 bytes from unit 3 of track 9).
//   disk 3 BROKEN: directory sector 6 missing, which ends dirpull's run.
//   disk 4 LATER: never reached.
struct Fixture {
    Bytes a[3], b[3], c[3], b2 = pattern_bytes(50, 9);
    Bytes container;
    Fixture()
    {
        std::vector<Disk> disks;
        const char* names[3] = {"ONE", "TWO", "THREE"};
        for (int d = 0; d < 3; ++d) {
            a[d] = pattern_bytes(3000, static_cast<uint8_t>(d * 3 + 1));
            b[d] = pattern_bytes(1500, static_cast<uint8_t>(d * 3 + 2));
            c[d] = pattern_bytes(100, static_cast<uint8_t>(d * 3 + 3));
            Volume v;
            v.add_file("A", "BIN", 0x01, 1, 1, 0xC000, a[d]);
            v.add_file("B", "BAS", 0x00, 5, 1, 0, b[d]);
            v.add_file("C", "BIN", 0x01, 9, 1, 0x8000, c[d]);
            if (d == 2) {
                v.add_file("B", "BAS", 0x00, 9, 3, 0, b2);
            }
            disks.push_back(
                v.to_disk(names[d], d == 0 ? std::vector<int>{1, 5, 37} : std::vector<int>{1, 5, 9, 37}));
        }
        find_sector(disks[0], 37, 3)->status = 0xB0;
        find_sector(disks[0], 37, 4)->deleted = 0x10;
        find_sector(disks[0], 5, 1)->deleted = 0x10;
        drop_sector(disks[1], 1, 2);
        find_sector(disks[1], 5, 1)->status = 0xB0;
        drop_sector(disks[2], 1, 1);
        find_sector(disks[2], 9, 1)->deleted = 0x10;
        Volume broken;
        broken.add_file("X", "BAS", 0x00, 1, 1, 0, pattern_bytes(10, 7));
        disks.push_back(broken.to_disk("BROKEN", {1, 37}));
        disks.back().tracks[37].sectors.pop_back();
        Volume later;
        later.add_file("L", "BAS", 0x00, 1, 1, 0, pattern_bytes(10, 8));
        disks.push_back(later.to_disk("LATER", {1, 37}));
        container = build(disks);
    }
};

const Fixture& fixture()
{
    static const Fixture f;
    return f;
}

} // namespace

TEST(FileStates, DirpullNamesEveryPatchedFileAndTheStop)
{
    const Fixture& f = fixture();
    ScratchDir dir;
    write_file(dir / "c.d88", f.container);
    const RunResult r = run_program({kDirpull, "c.d88"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    std::string listing;
    for (int d = 0; d < 3; ++d) {
        listing += "\n[" +
                   std::string(d == 0   ? "ONE"
                               : d == 1 ? "TWO"
                                        : "THREE") +
                   "] -> 00" + std::to_string(d) +
                   "\n"
                   "A.BIN      : [BIN] trk=01 sec=01 trkofs=0000 adr=C000 size=0BB8\n"
                   "B.BAS      : [BAS] trk=05 sec=01 trkofs=0000          size=05DC\n"
                   "C.BIN      : [BIN] trk=09 sec=01 trkofs=0000 adr=8000 size=0064\n";
    }
    listing += "B.BAS      : [BAS] trk=09 sec=02 trkofs=0400          size=0032\n";
    EXPECT_EQ(r.out, listing);
    EXPECT_EQ(r.err, file_unread("C.BIN", 100, 100, 9, 1, -1) + file_unread("A.BIN", 1976, 3000, 1, 2, 0) +
                         file_unread("A.BIN", 3000, 3000, 1, 1, {{1, 1024}, {0, 1976}}) +
                         directory_stop("c.d88", 3, "BROKEN", 3072, 5, "missing"));
    // The bytes are what the run of loads left: nothing of the mends changes them.
    expect_file(dir / "000/C.BIN", Bytes(100, 0));
    expect_file(dir / "001/A.BIN", cat({slice(f.a[1], 0, 1024), slice(f.a[0], 1024, 1976)}));
    expect_file(dir / "001/B.BAS", f.b[1]);
    expect_file(dir / "002/A.BIN", cat({slice(f.a[1], 0, 1024), slice(f.a[0], 1024, 1976)}));
    expect_file(dir / "002/B.BAS", f.b2);
    EXPECT_FALSE(std::filesystem::exists(dir / "003"));
}

// What d88info -l -j says of every file, held against the model of the run
// made from the container's bytes alone (as dirpull's lines are held against
// the facts spelled out above), not against what dirpull says.
TEST(FileStates, D88infoTellsTheRunAsTheModelHasIt)
{
    const Fixture& f = fixture();
    const model::Run truth = model::Container(f.container).run();
    ScratchDir dir;
    write_file(dir / "c.d88", f.container);
    const RunResult info = run_program({kD88info, "c.d88", "-l", "-j"}, dir.path());
    ASSERT_EQ(info.exit_code, 0);
    const Json doc = parse_json(info.out);

    // The fixture's states, as the model finds them too: on disk 0 every
    // file is flagged for its entry, C.BIN being unread all the same.
    const std::vector<std::vector<std::string>> states = {{"flagged", "flagged", "unread"},
                                                          {"unread", "flagged", "ok"},
                                                          {"unread", "ok", "flagged", "ok"},
                                                          {},
                                                          {"ok"}};
    ASSERT_EQ(truth.files.size(), 3U);
    ASSERT_EQ(truth.stop, 3);
    ASSERT_EQ(doc.at("disks").size(), states.size());
    for (size_t d = 0; d < states.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const Json& disk = doc.at("disks").at(d);
        EXPECT_EQ(disk.at("reached_by_dirpull").get<bool>(), d <= 3);
        EXPECT_EQ(disk.at("ends_dirpull_run").get<bool>(), d == 3);
        ASSERT_EQ(disk.at("files").size(), states[d].size());
        for (size_t k = 0; k < states[d].size(); ++k) {
            const Json& file = disk.at("files").at(k);
            SCOPED_TRACE(file.at("name").get<std::string>());
            EXPECT_EQ(file.at("state").get<std::string>(), states[d][k]);
            if (d >= truth.files.size()) {
                continue;
            }
            const model::File& want = truth.files[d][k];
            EXPECT_EQ(want.state, states[d][k]);
            EXPECT_EQ(file.at("name").get<std::string>(), want.name);
            EXPECT_EQ(integer(file.at("unread_bytes")), want.unread);
            EXPECT_EQ(as_pairs(stands_in_of(file)), as_pairs(want.stands));
            if (want.unread > 0) {
                EXPECT_EQ(integer(file.at("first_unread").at("track")), want.first_track);
                EXPECT_EQ(integer(file.at("first_unread").at("sector")), want.first_sector);
            }
            EXPECT_EQ(flagged_places(file), want.flags);
            EXPECT_EQ(want.entry_flagged, d == 0);
            for (size_t p = 0; p < file.at("flags").size(); ++p) {
                EXPECT_EQ(file.at("flags").at(p).at("directory_entry").get<bool>(),
                          want.entry_flagged && p == 0)
                    << "flag " << p;
            }
            EXPECT_EQ(file.at("replaces_entry").is_null() ? -1 : integer(file.at("replaces_entry")),
                      want.replaces_entry);
        }
    }
    EXPECT_EQ(integer(doc.at("disks").at(3).at("directory_bytes")), truth.stop_bytes);

    // Disk 0's files name the directory's sector 3 as their entry's, not
    // sector 4, which holds no entry of theirs; B.BAS its data's place
    // after it.
    for (size_t k = 0; k < 3; ++k) {
        const Json& entry_flags = doc.at("disks").at(0).at("files").at(k).at("flags");
        ASSERT_EQ(entry_flags.size(), k == 1 ? 2U : 1U);
        EXPECT_EQ(integer(entry_flags.at(0).at("track")), 37);
        EXPECT_EQ(integer(entry_flags.at(0).at("sector")), 3);
        EXPECT_EQ(entry_flags.at(0).at("status_meaning").get<std::string>(), "data CRC error");
    }
    const Json& flags = doc.at("disks").at(1).at("files").at(1).at("flags");
    ASSERT_EQ(flags.size(), 1U);
    EXPECT_EQ(integer(flags.at(0).at("track")), 5);
    EXPECT_EQ(integer(flags.at(0).at("status")), 0xB0);
    EXPECT_EQ(flags.at(0).at("status_meaning").get<std::string>(), "data CRC error");
    const Json& deleted = doc.at("disks").at(2).at("files").at(2).at("flags").at(0);
    EXPECT_TRUE(deleted.at("deleted_data").get<bool>());
    EXPECT_TRUE(deleted.at("status_meaning").is_null());
    // The second B.BAS of disk 2 replaces the first.
    EXPECT_EQ(truth.files[2][3].replaces_entry, 1);

    const Json& run = doc.at("dirpull");
    EXPECT_EQ(integer(run.at("files")), 10);
    EXPECT_EQ(integer(run.at("ok")), 3);
    EXPECT_EQ(integer(run.at("flagged")), 4);
    EXPECT_EQ(integer(run.at("unread")), 3);
    EXPECT_EQ(integer(run.at("outside")), 0);
    EXPECT_EQ(integer(run.at("run_ends_at_disk")), 3);
    EXPECT_EQ(integer(run.at("disks_not_reached")), 1);
    EXPECT_EQ(integer(run.at("files_not_reached")), 1);

    // The same facts as text, and with -t every record's marks.
    const RunResult text = run_program({kD88info, "c.d88", "-l", "-t"}, dir.path());
    EXPECT_EQ(text.exit_code, 0);
    EXPECT_EQ(golden_difference(kSourceDir + "/tests/golden/d88info/file_states.txt", text.out), "");
    const std::string crc = "track 37 sector 3 data CRC error (status 0xB0)";
    EXPECT_TRUE(has_line(text.out, "     ! the directory is read from records that carry marks: " + crc +
                                       ", track 37 sector 4 deleted data (0x10)"))
        << text.out;
    EXPECT_TRUE(has_line(text.out, "         0 A.BIN      [BIN]     1    1 C000  3000 flagged: its directory "
                                   "entry: " +
                                       crc))
        << text.out;
    EXPECT_TRUE(has_line(text.out, "         1 B.BAS      [BAS]     5    1    -  1500 flagged: its directory "
                                   "entry: " +
                                       crc + "; its data: track 5 sector 1 deleted data (0x10)"))
        << text.out;

    // The page's rows name the record of each entry, where its cell names
    // the files whose entries it holds, and tell the state as -l does.
    const RunResult page = run_program({kD88info, "c.d88", "--html"}, dir.path());
    EXPECT_EQ(page.exit_code, 0);
    EXPECT_NE(page.out.find("<tr data-entry=1 data-entry-t=37 data-entry-r=3 data-state=flagged>"),
              std::string::npos);
    EXPECT_NE(page.out.find("<td class=state>flagged: its directory entry: " + crc + "</td>"),
              std::string::npos);
}
