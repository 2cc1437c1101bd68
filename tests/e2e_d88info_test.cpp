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
#include "json_value.h"
#include "run_program.h"
#include "volume_model.h"

using namespace d88test;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);
const std::string kSourceDir = SOURCE_DIR;
const std::string kSamplesDir = SAMPLES_DIR;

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
    return run_on_container(kD88info, container, options);
}

// The MARKS column of track t in the -t listing, or "" when it has no line.
std::string marks_column(const std::string& text, int t)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "     %5d ", t);
    for (const std::string& line : lines_of(text)) {
        if (line.rfind(prefix, 0) == 0 && line.size() >= 35) {
            return line.substr(30, 5);
        }
    }
    return "";
}

std::string letters_of(const std::vector<std::string>& marks)
{
    const std::vector<std::string> order = {"missing", "size_code", "data_size", "count", "ends"};
    std::string letters = "-----";
    for (size_t k = 0; k < order.size(); ++k) {
        if (std::find(marks.begin(), marks.end(), order[k]) != marks.end()) {
            letters[k] = "MNSCE"[k];
        }
    }
    return letters;
}

const JsonValue* find_track(const JsonValue& disk, int t)
{
    for (const JsonValue& track : disk["tracks"].items) {
        if (track["track"].integer() == t) {
            return &track;
        }
    }
    return nullptr;
}

Disk good_disk(const std::string& name, uint8_t media = 0)
{
    Disk d = Volume().to_disk(name);
    d.media = media;
    return d;
}

Bytes plus(Bytes b, const Bytes& tail)
{
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

struct TrackExpect {
    int track;
    std::string state;
    std::vector<std::string> marks;
};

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
    int disks;                        // -1: not checked
    std::vector<DiskExpect> expected; // for the first disks
    long long after;                  // bytes after the last disk; -1: null
    long long unreachable;            // -1: null
    std::vector<std::string> lines;   // whole lines of the default listing
};

const std::vector<InfoCase>& info_cases()
{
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
             Disk d = good_disk("NODIR");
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
             d.tracks[3].sectors[5].n = 3;
             d.tracks[4].sectors[1].data.resize(100);
             for (Sector& s : d.tracks[5].sectors) {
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
             Disk c = good_disk("", 0x99);
             c.tracks.erase(37);
             return build({good_disk("A"), good_disk("\x83\x65\"Q\\", 0x20), c});
         },
         3,
         {{{}, 84, true, 3584, {}}, {{}, 84, true, 3584, {}}, {{}, 83, true, 0, {}}},
         0,
         -1,
         {"   1     481840      481840 0x20 2HD (2D)     84 yes    yes       [\x83\x65\"Q\\x5C]",
          "     ! the media byte 0x20 says 2HD, the tracks look like 2D: 42 cylinders of 2 heads, up to 5632 data "
          "bytes a track",
          "   2     963680      476112 0x99 unknown (2D)     83 yes    no        []",
          "     ! no complete directory on track 37: 0 of 3584 bytes read, the track is absent",
          "3 disks in 1439792 bytes, 0 bytes after the last disk"}},
        {"65 disks: the 65th cannot be reached",
         [] {
             Disk d;
             d.name = "SMALL";
             d.tracks[0] = layout_track(0);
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

void check_json(const InfoCase& k, const JsonValue& doc, const std::string& tracks_text)
{
    if (k.disks >= 0) {
        EXPECT_EQ(doc["disk_count"].integer(), k.disks);
        EXPECT_EQ(doc["disks"].size(), static_cast<size_t>(k.disks));
    }
    auto null_or = [](const JsonValue& v) {
        return v.is_null() ? -1LL : v.integer();
    };
    EXPECT_EQ(null_or(doc["bytes_after_last_disk"]), k.after);
    EXPECT_EQ(null_or(doc["unreachable_disk_offset"]), k.unreachable);
    for (size_t d = 0; d < k.expected.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const DiskExpect& e = k.expected[d];
        const JsonValue& disk = doc["disks"][d];
        EXPECT_EQ(disk["index"].integer(), static_cast<long long>(d));
        EXPECT_EQ(disk["marks"].strings(), e.marks);
        EXPECT_EQ(disk["tracks_present"].integer(), e.tracks_present);
        EXPECT_EQ(disk["fixed_layout"].boolean, e.fixed_layout);
        EXPECT_EQ(disk["directory_bytes"].integer(), e.directory_bytes);
        EXPECT_EQ(disk["directory_complete"].boolean, e.directory_bytes == 3584);
        for (const TrackExpect& t : e.tracks) {
            SCOPED_TRACE("track " + std::to_string(t.track));
            const JsonValue* track = find_track(disk, t.track);
            ASSERT_NE(track, nullptr);
            EXPECT_EQ((*track)["state"].text, t.state);
            EXPECT_EQ((*track)["marks"].strings(), t.marks);
            if (d == 0 && t.state == "present") {
                EXPECT_EQ(marks_column(tracks_text, t.track), letters_of(t.marks));
            }
        }
    }
}

} // namespace

TEST(D88info, ReportsGoodAndDamagedContainers)
{
    for (const InfoCase& k : info_cases()) {
        SCOPED_TRACE(k.what);
        const Bytes container = k.container();
        const RunResult text = run_info(container, {});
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
    Disk d = good_disk("\x83\x65\"Q\\\x01~");
    d.tracks[2].sectors[3].data.resize(700);
    std::swap(d.tracks[2].sectors[0], d.tracks[2].sectors[5]);
    const RunResult run = run_info(build({d}), {"-j", "-t"});
    ASSERT_EQ(run.exit_code, 0);
    // 0x83 0x65 is a katakana letter (U+30C6); the control byte stays \u0001.
    EXPECT_NE(run.out.find(R"("name":"\u30C6\"Q\\\u0001~","name_bytes":"836522515c017e")"), std::string::npos)
        << run.out.substr(0, 400);
    const JsonValue doc = parse_json(run.out);
    const JsonValue& disk = doc["disks"][0];
    EXPECT_EQ(disk["name"].text, "\xE3\x83\x86\"Q\\\x01~");
    EXPECT_EQ(disk["media_type"].integer(), 0);
    EXPECT_EQ(disk["media"].text, "2D");
    EXPECT_EQ(disk["size"].integer(), kLayoutDiskBytes - 324);
    const JsonValue* track = find_track(disk, 2);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ((*track)["entry"].integer(), 688 + 2 * 5728);
    const JsonValue& records = (*track)["records"];
    ASSERT_EQ(records.size(), 6U);
    const std::vector<std::vector<long long>> expected = {{1, 0, 6, 2, 6, 512},  {1, 0, 2, 3, 6, 1024},
                                                          {1, 0, 3, 3, 6, 1024}, {1, 0, 4, 3, 6, 700},
                                                          {1, 0, 5, 3, 6, 1024}, {1, 0, 1, 3, 6, 1024}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const JsonValue& r = records[i];
        EXPECT_EQ((std::vector<long long>{r["c"].integer(), r["h"].integer(), r["r"].integer(),
                                          r["n"].integer(), r["count"].integer(), r["data_size"].integer()}),
                  expected[i])
            << "record " << i;
    }
    EXPECT_EQ((*track)["marks"].strings(), std::vector<std::string>{"data_size"});
}

struct CommandCase {
    const char* what;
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
    const RunResult text = run_info(build({v.to_disk("D", {1, 37, 83})}), {"-l"});
    EXPECT_EQ(text.exit_code, 0);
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
        {"two containers, one that cannot be opened", {"c.d88", "none.d88"}, 1,
         "d88info: none.d88: No such file or directory\n", true},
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
        {"--html not with -s", {"c.d88", "--html", "-s"}, 1, "d88info: --html: not with -s\n" + kUsage, false},
        // -d and -f say where dirpull puts the files the manifest names.
        {"-d without -s", {"c.d88", "-d"}, 1, "d88info: -d: only with -s\n" + kUsage, false},
        {"-f without -s", {"c.d88", "-l", "-f"}, 1, "d88info: -f: only with -s\n" + kUsage, false},
        {"-d with --html", {"c.d88", "--html", "-d"}, 1, "d88info: -d: only with -s\n" + kUsage, false},
        {"-d and -f with -s", {"c.d88", "-df", "-s"}, 0, "", false},
    };
    for (const CommandCase& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> argv = {kD88info};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        const RunResult run = run_program(argv, dir.path());
        EXPECT_EQ(run.exit_code, k.exit_code);
        EXPECT_EQ(run.err, k.err);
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
        const std::string& line = lines[k == 0 ? 0 : 2];
        const JsonValue doc = parse_json(line);
        EXPECT_EQ(doc["path"].text, expected[k].path);
        EXPECT_EQ(doc["bytes"].integer(), static_cast<long long>(expected[k].bytes));
        ASSERT_EQ(doc["disks"].size(), expected[k].names.size());
        for (size_t d = 0; d < expected[k].names.size(); ++d) {
            EXPECT_EQ(doc["disks"][d]["name"].text, expected[k].names[d]);
        }
        // The same document as the container's own run gives, on one line.
        EXPECT_EQ(line + "\n", run_program({kD88info, expected[k].path, "-l", "-j"}, dir.path()).out);
    }
    const JsonValue unopened = parse_json(lines[1]);
    EXPECT_EQ(unopened.names, (std::vector<std::string>{"path", "error"}));
    EXPECT_EQ(unopened["path"].text, "none.d88");
    EXPECT_EQ(unopened["error"].text, "No such file or directory");

    const RunResult text = run_program({kD88info, "one.d88", "two.d88", "-l"}, dir.path());
    EXPECT_EQ(text.exit_code, 0);
    const std::string alone_one = run_program({kD88info, "one.d88", "-l"}, dir.path()).out;
    const std::string alone_two = run_program({kD88info, "two.d88", "-l"}, dir.path()).out;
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
        EXPECT_EQ(run.out, "d88info " D88TOOLS_VERSION "\n");
        EXPECT_EQ(run.err, "");
    }
}

// Runs d88info on path with -t and -l and compares its listing with the golden
// file.
void expect_golden_listing(const std::string& path, const std::string& golden)
{
    const RunResult run = run_program({kD88info, path, "-t", "-l"}, kSourceDir);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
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
    const model::Run truth = model::Container(example).run();
    const std::map<std::string, std::string> sums = sha256sums("tests/golden/example");
    const RunResult json = run_program({kD88info, "examples/example.d88", "-t", "-l", "-j"}, kSourceDir);
    EXPECT_EQ(json.exit_code, 0);
    EXPECT_EQ(json.err, "");
    const JsonValue doc = parse_json(json.out);
    EXPECT_EQ(doc["bytes"].integer(), static_cast<long long>(example.size()));
    EXPECT_EQ(doc["bytes_after_last_disk"].integer(), 0);
    ASSERT_EQ(doc["disk_count"].integer(), 2);
    ASSERT_EQ(truth.files.size(), 2U);
    EXPECT_EQ(truth.stop, -1);
    for (size_t d = 0; d < 2; ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const JsonValue& disk = doc["disks"][d];
        EXPECT_EQ(disk["name"].text, truth.disk_names[d]);
        EXPECT_EQ(disk["offset"].integer(), static_cast<long long>(d * kLayoutDiskBytes));
        EXPECT_EQ(disk["size"].integer(), kLayoutDiskBytes);
        EXPECT_EQ(disk["marks"].strings(), std::vector<std::string>{});
        EXPECT_TRUE(disk["fixed_layout"].boolean);
        EXPECT_TRUE(disk["directory_complete"].boolean);
        EXPECT_TRUE(disk["reached_by_dirpull"].boolean);
        const JsonValue& tracks = disk["tracks"];
        ASSERT_EQ(tracks.size(), static_cast<size_t>(kVolumeTracks));
        for (int t = 0; t < kVolumeTracks; ++t) {
            const JsonValue& track = tracks[static_cast<size_t>(t)];
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_EQ(track["track"].integer(), t);
            EXPECT_EQ(track["state"].text, "present");
            EXPECT_EQ(track["marks"].strings(), std::vector<std::string>{});
            ASSERT_EQ(track["records"].size(), static_cast<size_t>(kTrackSectors));
            for (int r = 1; r <= kTrackSectors; ++r) {
                const JsonValue& record = track["records"][static_cast<size_t>(r - 1)];
                EXPECT_EQ(std::vector<long long>({record["c"].integer(), record["h"].integer(),
                                                  record["r"].integer(), record["n"].integer(),
                                                  record["count"].integer(), record["data_size"].integer()}),
                          std::vector<long long>({t / 2, t % 2, r, r == 6 ? 2 : 3, kTrackSectors,
                                                  r == 6 ? kShortSectorBytes : kLongSectorBytes}));
            }
        }
        const JsonValue& files = disk["files"];
        ASSERT_EQ(files.size(), truth.files[d].size());
        for (size_t k = 0; k < files.size(); ++k) {
            const model::File& want = truth.files[d][k];
            const JsonValue& file = files[k];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(file["entry"].integer(), want.entry);
            EXPECT_EQ(file["name"].text, want.name);
            EXPECT_EQ(file["type"].text, want.binary ? "BIN" : "BAS");
            EXPECT_EQ(file["start_track"].integer(), want.start_track);
            EXPECT_EQ(file["start_unit"].integer(), want.start_unit);
            EXPECT_EQ(file["load_address"].is_null(), !want.binary);
            if (want.binary) {
                EXPECT_EQ(file["load_address"].integer(), want.load_address);
            }
            EXPECT_EQ(file["size"].integer(), want.size);
            EXPECT_EQ(want.state, "ok");
            EXPECT_EQ(file["state"].text, "ok");
            EXPECT_EQ(file["unread_bytes"].integer(), 0);
            EXPECT_TRUE(file["replaces_entry"].is_null());
            EXPECT_EQ(file["sha256"].text, sums.at(want.folder + "/" + want.path));
        }
    }
    const JsonValue& run = doc["dirpull"];
    EXPECT_EQ(run["files"].integer(), 7);
    EXPECT_EQ(run["ok"].integer(), 7);
    EXPECT_TRUE(run["run_ends_at_disk"].is_null());
}

// Real containers written by other tools: 80 tracks of sixteen 256-byte
// sectors, a 2D disk without the fixed layout.
TEST(D88info, SampleContainersShowAs2DWithoutTheFixedLayout)
{
    for (const char* name : {"cpm-2d.d88", "hubasic-2d.d88"}) {
        SCOPED_TRACE(name);
        const std::string path = kSamplesDir + "/" + name;
        if (!std::ifstream(path).good()) {
            GTEST_SKIP() << "no sample containers in " << kSamplesDir;
        }
        const RunResult text = run_program({kD88info, path}, kSamplesDir);
        EXPECT_EQ(text.exit_code, 0);
        const std::vector<std::string> lines = lines_of(text.out);
        ASSERT_GE(lines.size(), 3U);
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
        const JsonValue doc = parse_json(json.out);
        EXPECT_EQ(doc["bytes"].integer(), static_cast<long long>(read_file(path).size()));
        EXPECT_EQ(doc["bytes_after_last_disk"].integer(), 0);
        ASSERT_EQ(doc["disk_count"].integer(), 1);
        const JsonValue& disk = doc["disks"][0];
        EXPECT_EQ(disk["size"].integer(), doc["bytes"].integer());
        EXPECT_EQ(disk["sha256"].text, doc["sha256"].text); // the disk is the whole container
        EXPECT_EQ(disk["media"].text, "2D");
        EXPECT_EQ(disk["media_by_tracks"].text, "2D");
        EXPECT_FALSE(disk["fixed_layout"].boolean);
        EXPECT_EQ(disk["directory_bytes"].integer(), 0);
        EXPECT_TRUE(disk["ends_dirpull_run"].boolean);
        EXPECT_EQ(disk["files"].size(), 0U);
        ASSERT_EQ(disk["tracks"].size(), 80U);
        for (size_t t = 0; t < 80; ++t) {
            const JsonValue& track = disk["tracks"][t];
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_EQ(track["track"].integer(), static_cast<long long>(t));
            EXPECT_EQ(track["marks"].strings(), (std::vector<std::string>{"missing", "size_code", "count"}));
            std::vector<long long> sectors;
            for (const JsonValue& r : track["records"].items) {
                sectors.push_back(r["r"].integer());
                EXPECT_EQ(std::vector<long long>({r["c"].integer(), r["h"].integer(), r["n"].integer(),
                                                  r["data_size"].integer(), r["count"].integer(),
                                                  r["density"].integer(), r["deleted"].integer(),
                                                  r["status"].integer()}),
                          std::vector<long long>({static_cast<long long>(t / 2),
                                                  static_cast<long long>(t % 2), 1, 256, 16, 0, 0, 0}));
            }
            std::sort(sectors.begin(), sectors.end());
            EXPECT_EQ(sectors,
                      (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        }
        EXPECT_EQ(doc["dirpull"]["run_ends_at_disk"].integer(), 0);
    }
}

// The checker itself: it must refuse what is not JSON, and raw non-ASCII bytes.
TEST(JsonChecker, RefusesWhatIsNotJson)
{
    for (const char* bad : {"", "{", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "01", "\"\x82\"", "\"\x01\"",
                            "\"\\x\"", "tru", "[] []", "1.", "\"\\u01\""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_json(bad), std::runtime_error);
    }
    const JsonValue v =
        parse_json(R"( {"a": [1, -2.5e1, true, false, null], "b": "\u0083\"\\", "c": "\u30B2\uD83D\uDE00"} )");
    EXPECT_EQ(v["a"][1].number, -25);
    EXPECT_TRUE(v["a"][2].boolean);
    EXPECT_TRUE(v["a"][4].is_null());
    EXPECT_EQ(v["b"].text, "\xC2\x83\"\\"); // U+0083 in UTF-8
    EXPECT_EQ(v["c"].text, "\xE3\x82\xB2\xF0\x9F\x98\x80"); // a katakana letter and a pair of surrogates
    EXPECT_THROW(parse_json("\"\\uD83D\""), std::runtime_error);
}
