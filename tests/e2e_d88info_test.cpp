// d88info end to end: the real program on containers built in code (a good
// disk, damaged disks and tracks, several disks), on the example container
// against its golden listing, and on the real sample containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "d88_builder.h"
#include "d88info_support.h"
#include "run_program.h"
#include "strict_json.h"
#include "volume_model.h"

using namespace d88test;

namespace {

// Runs the d88info executable on D88 containers and checks its exit code, standard error, text
// listing and JSON document. The containers are built in memory with the builder and the volume
// model, written to a scratch folder, or read from the source tree. Each entry of info_cases pairs
// a container with the listing lines, disk and track marks, and trailing-byte figures it must
// give. check_json holds the -t -j document to that entry and cross-checks the MARKS column of the
// -t text through marks_column and letters_of. Other tests cover the command line, several
// containers per run, --version, the golden listings, and the strict JSON parser every JSON check
// relies on.
const std::string kD88info = program_under_test("d88info", D88INFO_EXE);
// Working folder for runs on the example container and golden files, whose paths are given
// relative to it.
const std::string kSourceDir = SOURCE_DIR;
// The sample containers may be absent from this folder; the sample test skips itself then.
const std::string kSamplesDir = SAMPLES_DIR;

// Compared whole against standard error, so any change to the program's usage text must be copied
// here exactly, spaces included.
const std::string kUsage = "Usage: d88info CONTAINER... [-t] [-l] [-j] [-u]\n"
                           "       d88info CONTAINER -s [-d] [-f]\n"
                           "       d88info CONTAINER... --html\n"
                           "       d88info CONTAINER... --report DIR [--force]\n"
                           "       d88info A B --diff [-j] [-u] [--html]\n"
                           "       d88info --version | --help\n"
                           "       -t  : list the sector IDs of every present track\n"
                           "       -l  : list the files of every directory and their state\n"
                           "       -j  : write JSON, one document a line for each container\n"
                           "       -u  : show names decoded from Shift-JIS as UTF-8\n"
                           "       -s  : write the SHA-256 manifest of the files dirpull writes,\n"
                           "             for sha256sum -c; -d and -f as dirpull's\n"
                           "   --html  : write one HTML page with a sector map of every disk\n"
                           " --report  : write the folder DIR: index.html of every container and disk,\n"
                           "             a page for each container, index.csv of every disk; --force\n"
                           "             replaces a folder that --report wrote\n"
                           "       -r  : take the containers found in the folders named, walked\n"
                           "             recursively: .d88 .d77 .d68 .d98 .88d .d8u .1dd, any case\n"
                           "   --files0-from=F : take the containers named in F (- standard input),\n"
                           "             each name ended by a NUL byte\n"
                           "   --diff  : compare container A with B, disk by disk: headers, sectors, files;\n"
                           "             with --html as one page; exit code 0 the same, 1 they differ,\n"
                           "             2 trouble\n"
                           "       -h  : show this text\n";

RunResult run_info(const Bytes& container, const std::vector<std::string>& options)
{
    // Every InfoCase run goes through here, with options such as "-t" or "-j" passed as given.
    return run_on_container(kD88info, container, options);
}

// The MARKS column of track t in the -t listing, or "" when it has no line.
std::string marks_column(const std::string& text, int t)
{
    // The prefix is five spaces, the track number right-aligned in five columns and one space: 11
    // characters, for example "        37 " for track 37.
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "     %5d ", t);
    for (const std::string& line : lines_of(text)) {
        // Only a line that starts with that prefix and reaches column 35 counts; the first such
        // line wins, so a track listed twice yields its first line.
        if (line.rfind(prefix, 0) == 0 && line.size() >= 35) {
            // Columns 30 to 34 hold the five mark letters that letters_of builds.
            return line.substr(30, 5);
        }
    }
    return "";
}

std::string letters_of(const std::vector<std::string>& marks)
{
    // The position in this list fixes the column of each letter; a mark not in the list leaves no
    // trace.
    const std::vector<std::string> order = {"missing", "size_code", "data_size", "count", "ends"};
    std::string letters = "-----";
    for (size_t k = 0; k < order.size(); ++k) {
        if (std::find(marks.begin(), marks.end(), order[k]) != marks.end()) {
            // Mark k puts the k-th letter of "MNSCE" at position k. For example {"missing",
            // "count"} gives "M--C-", and {"data_size"} gives "--S--".
            letters[k] = "MNSCE"[k];
        }
    }
    return letters;
}

const Json* find_track(const Json& disk, int t)
{
    // Searches by the "track" member, not by array position, because absent or rejected tracks may
    // leave gaps in the array.
    for (const Json& track : disk.at("tracks")) {
        if (integer(track.at("track")) == t) {
            return &track;
        }
    }
    // Callers ASSERT on this null before using it.
    return nullptr;
}

Disk good_disk(const std::string& name, uint8_t media = 0)
{
    // A disk made from an empty default Volume, the layout the good case reports as 84 present
    // tracks and a complete 3584-byte directory.
    Disk d = Volume().to_disk(name);
    // Media 0 is listed as "0x00 2D"; the three-disk case passes 0x20 and 0x99 to test the other
    // media texts.
    d.media = media;
    return d;
}

// Takes b by value so the caller's bytes stay untouched, then appends tail to the copy.
Bytes plus(Bytes b, const Bytes& tail)
{
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// One track's expected JSON state ("present", "entry_past_disk", ...) and its marks in the order
// the program writes them.
struct TrackExpect {
    int track;
    std::string state;
    std::vector<std::string> marks;
};

// marks is the disk-level list; directory_bytes also decides directory_complete, which check_json
// expects true only at 3584. tracks names just the tracks worth checking, not all of them.
struct DiskExpect {
    std::vector<std::string> marks;
    int tracks_present;
    bool fixed_layout;
    int directory_bytes;
    std::vector<TrackExpect> tracks;
};

struct InfoCase {
    const char* what;
    std::function<Bytes()> container;
    // -1 skips both the disk_count check and the size check of the disks array.
    int disks;                        // -1: not checked
    std::vector<DiskExpect> expected; // for the first disks
    // -1 stands for a JSON null, matched through null_or in check_json.
    long long after;                  // bytes after the last disk; -1: null
    long long unreachable;            // -1: null
    // Each string must match a whole line of stdout somewhere; the order of these lines and any
    // other lines are not checked.
    std::vector<std::string> lines;   // whole lines of the default listing
};

const std::vector<InfoCase>& info_cases()
{
    // A function-local static, so the lambdas and strings are built once, on first use.
    static const std::vector<InfoCase> cases = {
        {"a good disk",
         [] { return build({good_disk("GOOD")}); },
         1,
         {{{}, 84, true, 3584, {{0, "present", {}}, {37, "present", {}}, {83, "present", {}}}}},
         0,
         -1,
         {"DISK     OFFSET        SIZE MEDIA        TRACKS LAYOUT DIRECTORY NAME",
          "   0          0      481840 0x00 2D          84 yes    yes       [GOOD]",
          "1 disk in 481840 bytes, 0 bytes after the last disk"}},
        {"sector 5 of track 37 missing: the directory is incomplete",
         [] {
             // Erasing index 4 removes the fifth sector of the directory track. The directory
             // falls from 3584 to 2560 bytes, so that sector held 1024 of them.
             Disk d = good_disk("NODIR");
             // The two lines just before the erase are the whole change; the erased sector is not
             // replaced, so track 37 keeps only five sectors.
             d.tracks[37].sectors.erase(d.tracks[37].sectors.begin() + 4);
             return build({d});
         },
         1,
         {{{}, 84, false, 2560, {{36, "present", {}}, {37, "present", {"missing"}}}}},
         0,
         -1,
         {"     ! 1 of 84 present tracks departs from the fixed layout; first: track 37 (a sector missing)",
          "     ! no complete directory on track 37: 2560 of 3584 bytes read (a sector missing)"}},
        {"another size code, a short data size, sector counts of 5",
         [] {
             Disk d = good_disk("TRACKS");
             // Index 5 is the track's sixth, short sector; raising its size code gives track 3 the
             // marks "missing" and "size_code".
             d.tracks[3].sectors[5].n = 3;
             // 100 bytes instead of the full sector size marks only data_size; the other sectors
             // of track 4 stay as built.
             d.tracks[4].sectors[1].data.resize(100);
             for (Sector& s : d.tracks[5].sectors) {
                 // Every sector of track 5 now says the track has 5 sectors instead of 6, which
                 // adds "count" to "missing".
                 s.count = 5;
             }
             return build({d});
         },
         1,
         {{{},
           84,
           false,
           3584,
           {{3, "present", {"missing", "size_code"}},
            {4, "present", {"data_size"}},
            {5, "present", {"missing", "count"}},
            {6, "present", {}}}}},
         0,
         -1,
         {"     ! 3 of 84 present tracks depart from the fixed layout; first: track 3 (a sector missing, "
          "another size code)"}},
        {"track table entries past the disk and negative",
         [] {
             Disk d = good_disk("ENTRIES");
             // Track table overrides write raw entries. 999999 lies past the 481840-byte disk, and
             // -5 is negative; both count as absent, so 84 - 2 = 82 tracks are present.
             d.table_overrides[10] = 999999;
             d.table_overrides[11] = -5;
             return build({d});
         },
         1,
         {{{"entry_negative", "entry_past_disk"},
           82,
           true,
           3584,
           {{10, "entry_past_disk", {}}, {11, "entry_negative", {}}, {12, "present", {}}}}},
         0,
         -1,
         {"     ! 1 track table entries negative (first: track 11): taken as absent",
          "     ! 1 track table entries past the disk (first: track 10): taken as absent"}},
        {"disk size 0: the reader indexes the disk 64 times",
         [] {
             Disk d = good_disk("ZERO");
             // With size 0 the next disk header is read at offset 0 again. The expected result is
             // 64 disks, all at offset 0, and the listing still counts the container's 481840
             // bytes.
             d.size = 0;
             return build({d});
         },
         64,
         {{{"size_zero", "entry_past_disk"}, 0, false, 0, {{0, "entry_past_disk", {}}}}},
         -1,
         -1,
         {"  63          0           0 0x00 2D           0 no     no        [ZERO]",
          "     ! disk size 0: the next disk is read at the same offset", "     ! no track present",
          "64 disks in 481840 bytes"}},
        {"negative disk size",
         [] {
             Disk d = good_disk("NEG");
             // The second disk "LOST" is placed after this one but must never show: disk_count
             // stays 1.
             d.size = -100;
             return build({d, good_disk("LOST")});
         },
         1,
         {{{"size_negative", "entry_past_disk"}, 0, false, 0, {}}},
         -1,
         -1,
         {"   0          0        -100 0x00 2D           0 no     no        [NEG]",
          "     ! disk size negative: no disk is read after this one"}},
        {"disk size below the header",
         [] {
             Disk d = good_disk("SMALL");
             // 300 is less than the 688-byte header, so the next header would begin inside this
             // one. disks is -1 because the number of disks read here is not checked.
             d.size = 300;
             return build({d});
         },
         -1,
         {{{"size_below_header", "entry_past_disk"}, 0, false, 0, {}}},
         -1,
         -1,
         {"     ! disk size below the 688-byte header: the next header overlaps this one"}},
        {"container ending inside the data of track 83",
         [] {
             Bytes b = build({good_disk("CUT")});
             // Cutting 1000 bytes ends the container inside the data of track 83. The disk then
             // claims 1000 bytes more than exist, so it gets size_past_end, and track 83 gets
             // "missing" and "ends".
             b.resize(b.size() - 1000);
             return b;
         },
         1,
         {{{"size_past_end"}, 84, false, 3584, {{82, "present", {}}, {83, "present", {"missing", "ends"}}}}},
         -1,
         -1,
         {"     ! the disk runs 1000 bytes past the end of the container",
          "     ! 1 of 84 present tracks departs from the fixed layout; first: track 83 (a sector missing, "
          "the "
          "container ends inside the track)"}},
        {"container ending inside the last sector header of track 83",
         [] {
             Bytes b = build({good_disk("CUT")});
             // Cuts the 512 data bytes of the last sector and 8 bytes of its 16-byte D88 sector
             // header, so the container ends inside that header.
             b.resize(b.size() - 512 - 8);
             return b;
         },
         1,
         {{{"size_past_end"}, 84, false, 3584, {{83, "present", {"missing", "ends"}}}}},
         -1,
         -1,
         {}},
        {"three disks: media types, raw names",
         [] {
             // An empty name and media byte 0x99. Without track 37 this disk keeps 83 tracks, has
             // a directory of 0 bytes, and is 481840 - 5728 = 476112 bytes long.
             Disk c = good_disk("", 0x99);
             // Each track of the layout is 5728 bytes: 688 + 84 * 5728 = 481840, the size of a
             // good disk.
             c.tracks.erase(37);
             // The middle disk's name has a quote and a backslash; the listing must print the
             // backslash as \x5C. The third disk starts at 2 * 481840 = 963680, and the total is
             // 963680 + 476112 = 1439792.
             return build({good_disk("A"), good_disk("\x83\x65\"Q\\", 0x20), c});
         },
         3,
         {{{}, 84, true, 3584, {}}, {{}, 84, true, 3584, {}}, {{}, 83, true, 0, {}}},
         0,
         -1,
         {"   1     481840      481840 0x20 2HD (2D)     84 yes    yes       [\x83\x65\"Q\\x5C]",
          "     ! the media byte 0x20 says 2HD, the tracks look like 2D: 42 cylinders of 2 heads, up to 5632 "
          "data "
          "bytes a track",
          "   2     963680      476112 0x99 unknown (2D)     83 yes    no        []",
          "     ! no complete directory on track 37: 0 of 3584 bytes read, the track is absent",
          "3 disks in 1439792 bytes, 0 bytes after the last disk"}},
        {"65 disks: the 65th cannot be reached",
         [] {
             // A disk of only track 0 is 688 + 5728 = 6416 bytes, which keeps 65 copies small.
             Disk d;
             d.name = "SMALL";
             d.tracks[0] = layout_track(0);
             // Only 64 disks are read. The 65th starts at 64 * 6416 = 410624 and is reported as
             // unreachable, and its 6416 bytes as bytes after the last disk, out of 65 * 6416 =
             // 417040.
             return build(std::vector<Disk>(65, d));
         },
         64,
         {{{}, 1, true, 0, {{0, "present", {}}}}},
         6416,
         64 * 6416,
         {"64 disks in 417040 bytes, 6416 bytes after the last disk, a disk after the 64th at offset 410624 "
          "cannot be reached"}},
        {"100 bytes after the last disk",
         [] { return plus(build({good_disk("TAIL")}), Bytes(100, 0x77)); },
         1,
         {{{}, 84, true, 3584, {}}},
         100,
         -1,
         {"1 disk in 481940 bytes, 100 bytes after the last disk"}},
        {"an empty file",
         [] { return Bytes{}; },
         0,
         {},
         -1,
         -1,
         {"0 disks in 0 bytes, fewer than a 688-byte disk header"}},
    };
    return cases;
}

void check_json(const InfoCase& k, const Json& doc, const std::string& tracks_text)
{
    // Cases with disks == -1 skip both checks of the disk count.
    if (k.disks >= 0) {
        EXPECT_EQ(integer(doc.at("disk_count")), k.disks);
        EXPECT_EQ(doc.at("disks").size(), static_cast<size_t>(k.disks));
    }
    // Maps a JSON null to -1, the same placeholder InfoCase uses, so null and number are compared
    // in one EXPECT.
    auto null_or = [](const Json& v) {
        return v.is_null() ? -1LL : integer(v);
    };
    EXPECT_EQ(null_or(doc.at("bytes_after_last_disk")), k.after);
    EXPECT_EQ(null_or(doc.at("unreachable_disk_offset")), k.unreachable);
    for (size_t d = 0; d < k.expected.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const DiskExpect& e = k.expected[d];
        const Json& disk = doc.at("disks").at(d);
        EXPECT_EQ(integer(disk.at("index")), static_cast<long long>(d));
        EXPECT_EQ(disk.at("marks").get<std::vector<std::string>>(), e.marks);
        EXPECT_EQ(integer(disk.at("tracks_present")), e.tracks_present);
        EXPECT_EQ(disk.at("fixed_layout").get<bool>(), e.fixed_layout);
        EXPECT_EQ(integer(disk.at("directory_bytes")), e.directory_bytes);
        // The directory is complete exactly when all 3584 bytes were read; no case gives another
        // value with the flag set.
        EXPECT_EQ(disk.at("directory_complete").get<bool>(), e.directory_bytes == 3584);
        for (const TrackExpect& t : e.tracks) {
            SCOPED_TRACE("track " + std::to_string(t.track));
            const Json* track = find_track(disk, t.track);
            ASSERT_NE(track, nullptr);
            EXPECT_EQ((*track).at("state").get<std::string>(), t.state);
            EXPECT_EQ((*track).at("marks").get<std::vector<std::string>>(), t.marks);
            // The text column is compared only for the first disk, because marks_column finds the
            // first line of track t, which belongs to disk 0. Absent tracks are skipped because
            // they have no such line.
            if (d == 0 && t.state == "present") {
                EXPECT_EQ(marks_column(tracks_text, t.track), letters_of(t.marks));
            }
        }
    }
}

} // namespace

TEST(D88info, ReportsGoodAndDamagedContainers)
{
    // Each case runs the program three times: the default listing, the -t listing for the MARKS
    // column, and -t -j for the document.
    for (const InfoCase& k : info_cases()) {
        SCOPED_TRACE(k.what);
        const Bytes container = k.container();
        const RunResult text = run_info(container, {});
        // Damaged containers still exit 0 with empty stderr; damage is reported in stdout only.
        EXPECT_EQ(text.exit_code, 0);
        EXPECT_EQ(text.err, "");
        for (const std::string& line : k.lines) {
            EXPECT_TRUE(has_line(text.out, line)) << "no line\n" << line << "\nin\n" << text.out;
        }
        const RunResult tracks = run_info(container, {"-t"});
        EXPECT_EQ(tracks.exit_code, 0);
        EXPECT_EQ(tracks.err, "");
        const RunResult json = run_info(container, {"-t", "-j"});
        EXPECT_EQ(json.exit_code, 0);
        EXPECT_EQ(json.err, "");
        // parse_json and Json::at throw on malformed output or a missing member. Catching here
        // turns that into a failure for this case, shows the first 4000 characters, and lets the
        // other cases still run.
        try {
            check_json(k, parse_json(json.out), tracks.out);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << json.out.substr(0, 4000);
        }
    }
}

// The JSON document carries what the text shows: names byte for byte, sector
// IDs, counts and data sizes in stored order.
TEST(D88info, JsonCarriesRawNamesAndRecords)
{
    // Shift-JIS 0x83 0x65, a quote, a backslash, control byte 0x01 and a tilde: name_bytes must
    // give them as hex, in the same order.
    Disk d = good_disk("\x83\x65\"Q\\\x01~");
    // Shrinking sector 4 from 1024 to 700 bytes makes the disk 324 bytes shorter than the layout,
    // and gives track 2 its only mark, "data_size".
    d.tracks[2].sectors[3].data.resize(700);
    // Swapping the first and last sectors puts R=6 (size code 2, 512 bytes) first; the records
    // must keep this stored order and not be sorted.
    std::swap(d.tracks[2].sectors[0], d.tracks[2].sectors[5]);
    const RunResult run = run_info(build({d}), {"-j", "-t"});
    ASSERT_EQ(run.exit_code, 0);
    // 0x83 0x65 is a katakana letter (U+30C6); the control byte stays \u0001.
    EXPECT_NE(run.out.find(R"("name":"\u30C6\"Q\\\u0001~","name_bytes":"836522515c017e")"), std::string::npos)
        << run.out.substr(0, 400);
    const Json doc = parse_json(run.out);
    const Json& disk = doc.at("disks").at(0);
    // The document's name is UTF-8, so the two Shift-JIS bytes become the three bytes E3 83 86.
    EXPECT_EQ(disk.at("name").get<std::string>(), "\xE3\x83\x86\"Q\\\x01~");
    EXPECT_EQ(integer(disk.at("media_type")), 0);
    EXPECT_EQ(disk.at("media").get<std::string>(), "2D");
    EXPECT_EQ(integer(disk.at("size")), kLayoutDiskBytes - 324);
    const Json* track = find_track(disk, 2);
    ASSERT_NE(track, nullptr);
    // The entry of track 2 is the 688-byte header plus two 5728-byte tracks: 688 + 11456 = 12144.
    EXPECT_EQ(integer((*track).at("entry")), 688 + 2 * 5728);
    const Json& records = (*track).at("records");
    ASSERT_EQ(records.size(), 6U);
    // Each row is c, h, r, n, count and data_size. Cylinder 1 head 0 is track 2; every sector
    // still says count 6, and the swapped sectors show at the first and last positions.
    const std::vector<std::vector<long long>> expected = {{1, 0, 6, 2, 6, 512},  {1, 0, 2, 3, 6, 1024},
                                                          {1, 0, 3, 3, 6, 1024}, {1, 0, 4, 3, 6, 700},
                                                          {1, 0, 5, 3, 6, 1024}, {1, 0, 1, 3, 6, 1024}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const Json& r = records.at(i);
        EXPECT_EQ(
            (std::vector<long long>{integer(r.at("c")), integer(r.at("h")), integer(r.at("r")),
                                    integer(r.at("n")), integer(r.at("count")), integer(r.at("data_size"))}),
            expected[i])
            << "record " << i;
    }
    EXPECT_EQ((*track).at("marks").get<std::vector<std::string>>(), std::vector<std::string>{"data_size"});
}

struct CommandCase {
    const char* what;
    // prints is true when stdout must be non-empty and false when it must be empty; its content is
    // not checked here.
    std::vector<std::string> args; // after the program; "c.d88" is a good container
    int exit_code;
    std::string err;
    bool prints;
};

// Entries whose data lie outside the image are listed as dirpull skips them,
// and names are shown as dirpull builds them.
TEST(D88info, ListsFilesOutsideTheImageAsSkipped)
{
    Volume v;
    v.add_file("IN", "BIN", 0x01, 1, 1, 0x1234, Bytes(10, 1));
    v.add_file("UNIT0", "BIN", 0x01, 0, 0, 0, Bytes(10, 2));
    v.add_file("PAST", "END", 0x00, 83, 11, 0, Bytes(513, 3));
    v.add_file("A?B", "", 0x00, 1, 2, 0, Bytes(5, 4));
    // The table expects an image of 473088 bytes, so files whose data would lie beyond it are
    // "outside". UNIT0 starts at track 0 unit 0, and PAST starts at track 83 unit 11.
    const RunResult text = run_info(build({v.to_disk("D", {1, 37, 83})}), {"-l"});
    EXPECT_EQ(text.exit_code, 0);
    // Each line must appear whole. A?B is listed as A#B, and the load address shows as "-" for the
    // files typed [BAS].
    for (const char* line : {"         0 IN.BIN     [BIN]     1    1 1234    10 ok",
                             "         1 UNIT0.BIN  [BIN]     0    0 0000    10 outside: the data lie "
                             "outside the 473088-byte image; "
                             "dirpull skips it",
                             "         2 PAST.END   [BAS]    83   11    -   513 outside: the data lie "
                             "outside the 473088-byte image; "
                             "dirpull skips it",
                             "         3 A#B        [BAS]     1    2    -     5 ok",
                             "4 files dirpull extracts: 2 ok, 0 flagged, 0 unread, 2 outside, 0 reserved"}) {
        EXPECT_TRUE(has_line(text.out, line)) << "no line\n" << line << "\nin\n" << text.out;
    }
}

TEST(D88info, CommandLine)
{
    // Every case runs with the scratch folder as working directory, so "c.d88" resolves there and
    // "none.d88" does not exist.
    ScratchDir dir;
    write_file(dir / "c.d88", build({good_disk("GOOD")}));
    const std::vector<CommandCase> cases = {
        {"no argument", {}, 1, kUsage, false},
        {"-h", {"c.d88", "-h"}, 0, "", true},
        {"-?", {"-?"}, 0, "", true},
        {"--help", {"--help", "none.d88"}, 0, "", true},
        {"only an option", {"-t"}, 1, kUsage, false},
        {"unknown option", {"c.d88", "-x"}, 1, "d88info: -x: unknown option\n" + kUsage, false},
        {"two containers", {"c.d88", "c.d88", "-l"}, 0, "", true},
        {"two containers, one that cannot be opened",
         {"c.d88", "none.d88"},
         1,
         "d88info: none.d88: No such file or directory\n",
         true},
        {"-s: two containers",
         {"c.d88", "d.d88", "-s"},
         1,
         "d88info: d.d88: only one container is read\n" + kUsage,
         false},
        {"no such file", {"none.d88"}, 1, "d88info: none.d88: No such file or directory\n", false},
        {"a folder", {"."}, 1, "d88info: .: Is a directory\n", false},
        {"options before the container, joined", {"-tj", "c.d88"}, 0, "", true},
        {"options after the container", {"c.d88", "-j", "-t"}, 0, "", true},
        {"--html: several containers", {"c.d88", "--html", "c.d88"}, 0, "", true},
        {"--html: one that cannot be opened, the page all the same",
         {"--html", "c.d88", "none.d88"},
         1,
         "d88info: none.d88: No such file or directory\n",
         true},
        {"--html not with -s",
         {"c.d88", "--html", "-s"},
         1,
         "d88info: --html: not with -s\n" + kUsage,
         false},
        // -d and -f say where dirpull puts the files the manifest names.
        {"-d without -s", {"c.d88", "-d"}, 1, "d88info: -d: only with -s\n" + kUsage, false},
        {"-f without -s", {"c.d88", "-l", "-f"}, 1, "d88info: -f: only with -s\n" + kUsage, false},
        {"-d with --html", {"c.d88", "--html", "-d"}, 1, "d88info: -d: only with -s\n" + kUsage, false},
        {"-d and -f with -s", {"c.d88", "-df", "-s"}, 0, "", false},
    };
    // The program path is prepended to each case's arguments so it becomes argv[0].
    for (const CommandCase& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> argv = {kD88info};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        const RunResult run = run_program(argv, dir.path());
        EXPECT_EQ(run.exit_code, k.exit_code);
        EXPECT_EQ(run.err, k.err);
        // Only checks whether stdout is empty, as prints says.
        EXPECT_EQ(!run.out.empty(), k.prints);
    }
    // Joined and separate options give the same document.
    EXPECT_EQ(run_program({kD88info, "-tj", "c.d88"}, dir.path()).out,
              run_program({kD88info, "c.d88", "-j", "-t"}, dir.path()).out);
}

// Every mode but -s takes any number of containers: -j writes one compact
// document a line, one per container in the order given, each with its path,
// and {"path", "error"} for one that cannot be opened (named on standard
// error too, exit 1); the text gives each container under a line naming it.
TEST(D88info, ManyContainersEachInTurn)
{
    ScratchDir dir;
    const Bytes one = build({good_disk("ONE")});
    const Bytes two = build({good_disk("TWO"), good_disk("THREE")});
    write_file(dir / "one.d88", one);
    write_file(dir / "two.d88", two);

    // The unopened container sits between two good ones, so its JSON line must come second, where
    // it was given.
    const RunResult json = run_program({kD88info, "one.d88", "none.d88", "two.d88", "-l", "-j"}, dir.path());
    EXPECT_EQ(json.exit_code, 1);
    EXPECT_EQ(json.err, "d88info: none.d88: No such file or directory\n");
    const std::vector<std::string> lines = lines_of(json.out);
    ASSERT_EQ(lines.size(), 3U) << json.out;
    struct Expected {
        const char* path;
        size_t bytes;
        std::vector<std::string> names;
    };
    const Expected expected[] = {{"one.d88", one.size(), {"ONE"}}, {"two.d88", two.size(), {"TWO", "THREE"}}};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(expected[k].path);
        // lines[1] belongs to none.d88, so the second good container is on lines[2].
        const std::string& line = lines[k == 0 ? 0 : 2];
        const Json doc = parse_json(line);
        EXPECT_EQ(doc.at("path").get<std::string>(), expected[k].path);
        EXPECT_EQ(integer(doc.at("bytes")), static_cast<long long>(expected[k].bytes));
        ASSERT_EQ(doc.at("disks").size(), expected[k].names.size());
        for (size_t d = 0; d < expected[k].names.size(); ++d) {
            EXPECT_EQ(doc.at("disks").at(d).at("name").get<std::string>(), expected[k].names[d]);
        }
        // The same document as the container's own run gives, on one line.
        EXPECT_EQ(line + "\n", run_program({kD88info, expected[k].path, "-l", "-j"}, dir.path()).out);
    }
    const Json unopened = parse_json(lines[1]);
    // names_of keeps member order, so the document of an unopened container must hold exactly
    // "path" then "error".
    EXPECT_EQ(names_of(unopened), (std::vector<std::string>{"path", "error"}));
    EXPECT_EQ(unopened.at("path").get<std::string>(), "none.d88");
    EXPECT_EQ(unopened.at("error").get<std::string>(), "No such file or directory");

    const RunResult text = run_program({kD88info, "one.d88", "two.d88", "-l"}, dir.path());
    EXPECT_EQ(text.exit_code, 0);
    const std::string alone_one = run_program({kD88info, "one.d88", "-l"}, dir.path()).out;
    const std::string alone_two = run_program({kD88info, "two.d88", "-l"}, dir.path()).out;
    // With several containers, each listing comes under a "path:" line, separated from the next by
    // one empty line, and is the same as that container's own run.
    EXPECT_EQ(text.out, "one.d88:\n" + alone_one + "\ntwo.d88:\n" + alone_two);
}

// --version prints the project's version and nothing else, wherever it stands;
// the container is not opened then.
TEST(D88info, VersionIsTheProjects)
{
    ScratchDir dir;
    write_file(dir / "c.d88", build({good_disk("GOOD")}));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"c.d88", "--version"}, {"none.d88", "-t", "--version"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<std::string> argv = {kD88info};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult run = run_program(argv, dir.path());
        EXPECT_EQ(run.exit_code, 0);
        // D88TOOLS_VERSION is a string literal macro, joined at compile time with the literals
        // around it.
        EXPECT_EQ(run.out, "d88info " D88TOOLS_VERSION "\n");
        EXPECT_EQ(run.err, "");
    }
}

// Runs d88info on path with -t and -l and compares its listing with the golden
// file.
void expect_golden_listing(const std::string& path, const std::string& golden)
{
    // Runs from the source folder, so a relative path such as examples/example.d88 works; the
    // sample test passes an absolute path.
    const RunResult run = run_program({kD88info, path, "-t", "-l"}, kSourceDir);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // golden_difference returns an empty string when the output matches the golden text, and
    // otherwise a description of the difference, shown when the EXPECT fails.
    EXPECT_EQ(golden_difference(golden, run.out), "");
}

// The SHA-256 of every file below folder (relative to the project), by its
// path there, as sha256sum gives them.
std::map<std::string, std::string> sha256sums(const std::string& folder)
{
    const RunResult run = run_program({"/bin/sh", "-c", "cd \"$0\" && sha256sum */*", folder}, kSourceDir);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::map<std::string, std::string> sums;
    for (const std::string& line : lines_of(run.out)) {
        // A sha256sum line is 64 hex digits, a space, a mode character and the path; the path
        // therefore starts at column 66 and is the map key.
        sums[line.substr(66)] = line.substr(0, 64);
    }
    return sums;
}

// The example's listing is its golden file's. Its document is held against
// the container's own bytes: two disks of the fixed layout, every track
// present with the layout's six records, the files of each directory as the
// model of the volume run reads them, whole, and the hash of each the
// SHA-256 of the example's extracted files (which the dirpull tests hold
// dirpull to).
TEST(D88info, ExampleContainerMatchesGoldenListing)
{
    expect_golden_listing("examples/example.d88", kSourceDir + "/tests/golden/d88info_example.txt");

    const Bytes example = read_file(kSourceDir + "/examples/example.d88");
    // The volume model reads the example's bytes by itself, so the document is checked against a
    // second reading and not against the program's own output.
    const model::Run truth = model::Container(example).run();
    const std::map<std::string, std::string> sums = sha256sums("tests/golden/example");
    const RunResult json = run_program({kD88info, "examples/example.d88", "-t", "-l", "-j"}, kSourceDir);
    EXPECT_EQ(json.exit_code, 0);
    EXPECT_EQ(json.err, "");
    const Json doc = parse_json(json.out);
    EXPECT_EQ(integer(doc.at("bytes")), static_cast<long long>(example.size()));
    EXPECT_EQ(integer(doc.at("bytes_after_last_disk")), 0);
    ASSERT_EQ(integer(doc.at("disk_count")), 2);
    ASSERT_EQ(truth.files.size(), 2U);
    // A stop of -1 in the model's run: truth's run is expected to pass both disks, and this agrees
    // with the null run_ends_at_disk checked at the end.
    EXPECT_EQ(truth.stop, -1);
    for (size_t d = 0; d < 2; ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const Json& disk = doc.at("disks").at(d);
        EXPECT_EQ(disk.at("name").get<std::string>(), truth.disk_names[d]);
        // Both disks are full layout disks, so disk d starts at d times the layout disk size.
        EXPECT_EQ(integer(disk.at("offset")), static_cast<long long>(d * kLayoutDiskBytes));
        EXPECT_EQ(integer(disk.at("size")), kLayoutDiskBytes);
        EXPECT_EQ(disk.at("marks").get<std::vector<std::string>>(), std::vector<std::string>{});
        EXPECT_TRUE(disk.at("fixed_layout").get<bool>());
        EXPECT_TRUE(disk.at("directory_complete").get<bool>());
        EXPECT_TRUE(disk.at("reached_by_dirpull").get<bool>());
        const Json& tracks = disk.at("tracks");
        ASSERT_EQ(tracks.size(), static_cast<size_t>(kVolumeTracks));
        for (int t = 0; t < kVolumeTracks; ++t) {
            const Json& track = tracks.at(static_cast<size_t>(t));
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_EQ(integer(track.at("track")), t);
            EXPECT_EQ(track.at("state").get<std::string>(), "present");
            EXPECT_EQ(track.at("marks").get<std::vector<std::string>>(), std::vector<std::string>{});
            ASSERT_EQ(track.at("records").size(), static_cast<size_t>(kTrackSectors));
            for (int r = 1; r <= kTrackSectors; ++r) {
                const Json& record = track.at("records").at(static_cast<size_t>(r - 1));
                EXPECT_EQ(
                    std::vector<long long>({integer(record.at("c")), integer(record.at("h")),
                                            integer(record.at("r")), integer(record.at("n")),
                                            integer(record.at("count")), integer(record.at("data_size"))}),
                    std::vector<long long>({t / 2, t % 2, r, r == 6 ? 2 : 3, kTrackSectors,
                                            r == 6 ? kShortSectorBytes : kLongSectorBytes}));
            }
        }
        const Json& files = disk.at("files");
        ASSERT_EQ(files.size(), truth.files[d].size());
        for (size_t k = 0; k < files.size(); ++k) {
            const model::File& want = truth.files[d][k];
            const Json& file = files.at(k);
            SCOPED_TRACE(want.name);
            EXPECT_EQ(integer(file.at("entry")), want.entry);
            EXPECT_EQ(file.at("name").get<std::string>(), want.name);
            EXPECT_EQ(file.at("type").get<std::string>(), want.binary ? "BIN" : "BAS");
            EXPECT_EQ(integer(file.at("start_track")), want.start_track);
            EXPECT_EQ(integer(file.at("start_unit")), want.start_unit);
            // Only binary files carry a load address; for BASIC files it must be null.
            EXPECT_EQ(file.at("load_address").is_null(), !want.binary);
            if (want.binary) {
                EXPECT_EQ(integer(file.at("load_address")), want.load_address);
            }
            EXPECT_EQ(integer(file.at("size")), want.size);
            EXPECT_EQ(want.state, "ok");
            EXPECT_EQ(file.at("state").get<std::string>(), "ok");
            EXPECT_EQ(integer(file.at("unread_bytes")), 0);
            EXPECT_TRUE(file.at("replaces_entry").is_null());
            // The key is the file's folder and path under tests/golden/example, as sha256sums
            // built it, so the hash matches the file extracted there; at() fails the test if no
            // such file was hashed.
            EXPECT_EQ(file.at("sha256").get<std::string>(), sums.at(want.folder + "/" + want.path));
        }
    }
    const Json& run = doc.at("dirpull");
    // Seven files over the two disks, all ok.
    EXPECT_EQ(integer(run.at("files")), 7);
    EXPECT_EQ(integer(run.at("ok")), 7);
    EXPECT_TRUE(run.at("run_ends_at_disk").is_null());
}

// Real containers written by other tools: 80 tracks of sixteen 256-byte
// sectors, a 2D disk without the fixed layout.
TEST(D88info, SampleContainersShowAs2DWithoutTheFixedLayout)
{
    for (const char* name : {"cpm-2d.d88", "hubasic-2d.d88"}) {
        SCOPED_TRACE(name);
        const std::string path = kSamplesDir + "/" + name;
        // Skips the whole test when the first sample cannot be opened; that does not prove the
        // second one exists.
        if (!std::ifstream(path).good()) {
            GTEST_SKIP() << "no sample containers in " << kSamplesDir;
        }
        const RunResult text = run_program({kD88info, path}, kSamplesDir);
        EXPECT_EQ(text.exit_code, 0);
        const std::vector<std::string> lines = lines_of(text.out);
        ASSERT_GE(lines.size(), 3U);
        // lines[1] is the first disk row: offset 0, 348848 bytes, media 0x00 2D, 80 tracks, and
        // "no" under LAYOUT. The first 51 characters end before the DIRECTORY column.
        EXPECT_EQ(lines[1].substr(0, 51), "   0          0      348848 0x00 2D          80 no ");
        EXPECT_TRUE(has_line(text.out, "     ! 80 of 80 present tracks depart from the fixed layout; first: "
                                       "track 0 (a sector missing, another size code, a sector count other "
                                       "than 6)"));

        expect_golden_listing(path, kSourceDir + "/tests/golden/d88info/" +
                                        std::string(name, std::strlen(name) - 4) + ".txt");

        // The document, against the container's size and the layout that
        // such a tool writes: 80 tracks in order, each of sectors 1 to 16 (in
        // the order the tool stored them) of 256 bytes on its cylinder and
        // head, with no mark.
        const RunResult json = run_program({kD88info, path, "-j", "-t", "-l"}, kSamplesDir);
        EXPECT_EQ(json.exit_code, 0);
        const Json doc = parse_json(json.out);
        EXPECT_EQ(integer(doc.at("bytes")), static_cast<long long>(read_file(path).size()));
        EXPECT_EQ(integer(doc.at("bytes_after_last_disk")), 0);
        ASSERT_EQ(integer(doc.at("disk_count")), 1);
        const Json& disk = doc.at("disks").at(0);
        EXPECT_EQ(integer(disk.at("size")), integer(doc.at("bytes")));
        EXPECT_EQ(disk.at("sha256").get<std::string>(),
                  doc.at("sha256").get<std::string>()); // the disk is the whole container
        EXPECT_EQ(disk.at("media").get<std::string>(), "2D");
        EXPECT_EQ(disk.at("media_by_tracks").get<std::string>(), "2D");
        EXPECT_FALSE(disk.at("fixed_layout").get<bool>());
        // No directory bytes are read, no files are listed, and this disk is where the dirpull run
        // ends, so run_ends_at_disk is 0.
        EXPECT_EQ(integer(disk.at("directory_bytes")), 0);
        EXPECT_TRUE(disk.at("ends_dirpull_run").get<bool>());
        EXPECT_EQ(disk.at("files").size(), 0U);
        ASSERT_EQ(disk.at("tracks").size(), 80U);
        for (size_t t = 0; t < 80; ++t) {
            const Json& track = disk.at("tracks").at(t);
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_EQ(integer(track.at("track")), static_cast<long long>(t));
            EXPECT_EQ(track.at("marks").get<std::vector<std::string>>(),
                      (std::vector<std::string>{"missing", "size_code", "count"}));
            std::vector<long long> sectors;
            for (const Json& r : track.at("records")) {
                // Sector numbers are gathered in stored order and sorted afterwards, so any
                // interleave the writing tool used still passes.
                sectors.push_back(integer(r.at("r")));
                // Each record must be on its track's cylinder and head, with size code 1, 256 data
                // bytes, and a count of 16; density, deleted and status are all 0.
                EXPECT_EQ(std::vector<long long>({integer(r.at("c")), integer(r.at("h")), integer(r.at("n")),
                                                  integer(r.at("data_size")), integer(r.at("count")),
                                                  integer(r.at("density")), integer(r.at("deleted")),
                                                  integer(r.at("status"))}),
                          std::vector<long long>({static_cast<long long>(t / 2),
                                                  static_cast<long long>(t % 2), 1, 256, 16, 0, 0, 0}));
            }
            std::sort(sectors.begin(), sectors.end());
            EXPECT_EQ(sectors,
                      (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        }
        EXPECT_EQ(integer(doc.at("dirpull").at("run_ends_at_disk")), 0);
    }
}

// The checker itself: it must refuse what is not JSON, raw non-ASCII bytes
// (in a string, and a byte-order mark before the document) and a member named
// twice in one object.
TEST(JsonChecker, RefusesWhatIsNotJson)
{
    for (const char* bad : {"", "{", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "01", "\"\x82\"", "\"\x01\"",
                            "\"\\x\"", "tru", "[] []", "1.", "\"\\u01\"", "\xEF\xBB\xBF{}",
                            "{\"a\": 1, \"a\": 2}", "[{\"b\": {\"a\": 1}, \"b\": 2}]", "/* a */ 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_json(bad), std::runtime_error);
    }
    const Json v = parse_json(
        R"( {"a": [1, -2.5e1, true, false, null], "b": "\u0083\"\\", "c": "\u30B2\uD83D\uDE00"} )");
    // -2.5e1 is -25 exactly in binary floating point, so the comparison with == is exact.
    EXPECT_EQ(v.at("a").at(1).get<double>(), -25);
    EXPECT_TRUE(v.at("a").at(2).get<bool>());
    EXPECT_TRUE(v.at("a").at(4).is_null());
    EXPECT_EQ(v.at("b").get<std::string>(), "\xC2\x83\"\\"); // U+0083 in UTF-8
    EXPECT_EQ(v.at("c").get<std::string>(),
              "\xE3\x82\xB2\xF0\x9F\x98\x80"); // a katakana letter and a pair of surrogates
    // A high surrogate without its low partner has no code point, so it is refused.
    EXPECT_THROW(parse_json("\"\\uD83D\""), std::runtime_error);
    // A name may come again in another object, and members keep their order.
    const Json nested = parse_json(R"({"b": {"a": 1, "b": 2}, "a": [{"a": 3}, {"a": 4}]})");
    EXPECT_EQ(names_of(nested), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(names_of(nested.at("b")), (std::vector<std::string>{"a", "b"}));
    // A whole number is one written as such.
    EXPECT_EQ(integer(v.at("a").at(0)), 1);
    // LLONG_MIN is accepted: the check of the most negative whole number must not overflow.
    EXPECT_EQ(integer(parse_json("-9223372036854775808")), LLONG_MIN);
    // integer accepts only a JSON number written without fraction or exponent and within long
    // long. 1.0 and 1e2 are refused although their values are whole, and 9223372036854775808 is
    // refused as one past LLONG_MAX.
    for (const char* not_whole : {"-2.5e1", "1.0", "1e2", "9223372036854775808", "\"1\"", "true", "null"}) {
        SCOPED_TRACE(not_whole);
        EXPECT_THROW(integer(parse_json(not_whole)), std::runtime_error);
    }
}
