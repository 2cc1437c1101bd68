// The programs on containers written by other tools, and d88info on the
// shapes such tools write: a track whose header counts 0 sectors, a header of
// 672 bytes, a disk cut inside a track, and names in Shift-JIS or with
// control bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "d88_builder.h"
#include "d88info_support.h"
#include "run_program.h"
#include "strict_json.h"

using namespace d88test;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);
const std::string kDirpull = program_under_test("dirpull", DIRPULL_EXE);
const std::string kSectorcut = program_under_test("sectorcut", SECTORCUT_EXE);
const std::string kSourceDir = SOURCE_DIR;
const std::string kRealWorldDir = REALWORLD_DIR;

// ゲームディスク in Shift-JIS, and in UTF-8.
const std::string kGameDiskSjis = "\x83\x51\x81\x5B\x83\x80\x83\x66\x83\x42\x83\x58\x83\x4E";
const std::string kGameDiskUtf8 =
    "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF";

void expect_clean_end(const RunResult& run, const std::string& what)
{
    EXPECT_EQ(run.signal, 0) << what;
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << what << " exit " << run.exit_code;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << what << "\n" << run.err;
}

// The bytes of a string as lower-case hex, as the JSON's name_bytes gives them.
std::string hex_of(const std::string& bytes)
{
    std::string hex;
    char pair[3];
    for (const char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        hex += pair;
    }
    return hex;
}

RunResult run_info(const Bytes& container, const std::vector<std::string>& options)
{
    return run_on_container(kD88info, container, options);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const Json* find_track(const Json& disk, int t)
{
    for (const Json& track : disk.at("tracks")) {
        if (integer(track.at("track")) == t) {
            return &track;
        }
    }
    return nullptr;
}

// A directory of one file whose stored name is name (6 bytes) and extension.
Disk volume_with_name(const std::string& name, const std::string& ext)
{
    Volume v;
    v.add_file(name, ext, 0, 1, 1, 0, Bytes(100, 0x41));
    return v.to_disk("NAMES", {1, 37});
}

} // namespace

// Every program on every container of the real-world folder ends cleanly;
// d88info's JSON parses, and its facts of each disk match the golden file.
TEST(RealWorld, EveryProgramEndsCleanlyAndD88infoTellsTheDisks)
{
    const std::vector<std::string> names = containers_in(kRealWorldDir);
    if (names.empty()) {
        GTEST_SKIP() << "no real-world containers beside the checkout: " << kRealWorldDir;
    }
    std::string facts;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = kRealWorldDir + "/" + name;
        ScratchDir dir;
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, {"-t", "-l"}, {"-l", "-u"}, {"-j", "-t", "-l"}}) {
            std::vector<std::string> argv = {kD88info, path};
            argv.insert(argv.end(), options.begin(), options.end());
            const RunResult run = run_program(argv, dir.path());
            expect_clean_end(run, "d88info " + testing::PrintToString(options));
            EXPECT_FALSE(run.out.empty());
        }
        expect_clean_end(run_program({kDirpull, path}, dir.path()), "dirpull");
        expect_clean_end(run_program({kSectorcut, path, "out.bin", "0", "0", "1"}, dir.path()), "sectorcut");

        const RunResult json = run_program({kD88info, path, "-j", "-t"}, dir.path());
        Json doc;
        try {
            doc = parse_json(json.out);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        facts += name + ": " + std::to_string(integer(doc.at("disk_count"))) + " disk(s)\n";
        for (const Json& disk : doc.at("disks")) {
            facts += "  disk " + std::to_string(integer(disk.at("index"))) + " name_bytes " +
                     disk.at("name_bytes").get<std::string>() + " media 0x";
            char media[8];
            std::snprintf(media, sizeof media, "%02llX", integer(disk.at("media_type")));
            facts += media;
            facts += " tracks " + std::to_string(integer(disk.at("tracks_present"))) + "; records per track:";
            for (const Json& track : disk.at("tracks")) {
                if (track.at("state").get<std::string>() == "present") {
                    facts += " " + std::to_string(integer(track.at("track"))) + "=" +
                             std::to_string(track.at("records").size());
                }
            }
            facts += "\n";
            // The name's hex is its header bytes up to the first 0.
            EXPECT_EQ(disk.at("name_bytes").get<std::string>().size() % 2, 0U);
        }
    }
    const std::string diff = golden_difference(kSourceDir + "/tests/golden/realworld_facts.txt", facts);
    EXPECT_TRUE(diff.empty()) << diff;
}

// A track whose first header counts 0 sectors: lookups see none of its
// records, and -t lists none and says why.
TEST(WorldShapes, ZeroCountTrackListsWhatLookupsSee)
{
    Disk d;
    d.name = "ZERO";
    d.tracks[0] = layout_track(0);
    for (Sector& s : d.tracks[0].sectors) {
        s.count = 0;
    }
    d.tracks[1] = layout_track(1);
    const RunResult text = run_info(build({d}), {"-t"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    bool found = false;
    for (const std::string& line : lines_of(text.out)) {
        if (line.rfind("         0 ", 0) == 0) {
            found = true;
            EXPECT_TRUE(contains(line, "       0 M--C-Z header 1 counts 0 sectors: lookups stop there"))
                << line;
        }
    }
    EXPECT_TRUE(found) << text.out;
    const Json doc = parse_json(run_info(build({d}), {"-j", "-t"}).out);
    const Json* track = find_track(doc.at("disks").at(0), 0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ((*track).at("records").size(), 0U);
    EXPECT_EQ(integer((*track).at("zero_count_at")), 0);
    EXPECT_EQ((*track).at("marks").get<std::vector<std::string>>(),
              (std::vector<std::string>{"missing", "count", "zero_count"}));
    EXPECT_EQ((*find_track(doc.at("disks").at(0), 1)).at("records").size(), d.tracks[1].sectors.size());
}

// A header of 672 bytes: the first track at 0x2A0, entries 160 to 163 read
// that track's first bytes and are not shown as tracks.
TEST(WorldShapes, HeaderOf672BytesIsNamed)
{
    Disk d;
    d.name = "SHORT";
    d.tracks[0] = layout_track(0);
    d.tracks[1] = layout_track(1);
    Bytes container = build({d});
    // Move the tracks 16 bytes down, into a header of 672 bytes.
    const int32_t shift = 688 - 672;
    container.erase(container.begin() + 672, container.begin() + 688);
    for (int t = 0; t < 160; ++t) {
        const size_t at = 0x20 + 4 * static_cast<size_t>(t);
        int32_t entry =
            container[at] | container[at + 1] << 8 | container[at + 2] << 16 | container[at + 3] << 24;
        if (entry != 0) {
            entry -= shift;
            for (int k = 0; k < 4; ++k) {
                container[at + k] = static_cast<uint8_t>(entry >> (8 * k));
            }
        }
    }
    const int32_t size = static_cast<int32_t>(container.size());
    for (int k = 0; k < 4; ++k) {
        container[0x1C + k] = static_cast<uint8_t>(size >> (8 * k));
    }
    const RunResult text = run_info(container, {"-t"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_TRUE(has_line(text.out,
                         "     ! the first track begins at 0x2A0: a 672-byte header of 160 track entries; "
                         "entries 160 to 163 are that track's first bytes, not tracks"))
        << text.out;
    // Entries 160 to 163, the only rows of -t from 160 on.
    int rows = 0;
    for (const std::string& line : lines_of(text.out)) {
        if (line.rfind("       16", 0) == 0) {
            ++rows;
            EXPECT_TRUE(contains(line, "the first track's bytes, after a 672-byte header: not a track"))
                << line;
        }
    }
    EXPECT_EQ(rows, 4) << text.out;
    const Json doc = parse_json(run_info(container, {"-j", "-t"}).out);
    const Json& disk = doc.at("disks").at(0);
    EXPECT_EQ(integer(disk.at("header_bytes")), 672);
    EXPECT_EQ(integer(disk.at("tracks_present")), 2);
    EXPECT_EQ(disk.at("marks").get<std::vector<std::string>>(), std::vector<std::string>{"short_header"});
    int entries = 0;
    for (const Json& track : disk.at("tracks")) {
        if (integer(track.at("track")) >= 160) {
            ++entries;
            EXPECT_EQ(track.at("state").get<std::string>(), "first_track_bytes");
        }
    }
    EXPECT_EQ(entries, 4);
}

// A disk cut inside a track: the summary names the track, whatever else
// departs.
TEST(WorldShapes, TruncatedTrackIsNamedInTheSummary)
{
    Disk d;
    d.name = "CUT";
    d.tracks[0] = layout_track(0);
    d.tracks[0].sectors[0].r = 9; // track 0 departs first, for another reason
    d.tracks[1] = layout_track(1);
    Bytes container = build({d});
    const size_t cut = 2 * 16 + 1024 + 100; // inside the second record's data of track 1
    const size_t track1 = 688 + 6 * 16 + kTrackBytes;
    container.resize(track1 + cut);
    const RunResult text = run_info(container, {});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_TRUE(has_line(text.out,
                         "     ! the container ends inside track 1: it holds 2 records, its first header "
                         "counts 6"))
        << text.out;
}

// Names with bytes that mean something else: a '\' that is the second byte of
// ソ, a newline, an ESC.
// The JSON's name_reads_as escapes every byte of the decoded name: a 0x00 or
// 0x7F after the pair that the '#' rule split is a character of it, a lone
// lead byte and 0xFF are U+FFFD.
TEST(WorldShapes, JsonNameReadsAsEscapesEveryByte)
{
    struct Case {
        const char* what;
        std::string name;     // 6 bytes, the first two 0x83 0x5C (ソ)
        std::string reads_as; // the JSON string, as written
    };
    const std::vector<Case> cases = {
        {"0x00", std::string("\x83\x5C\x00\x41  ", 6), R"("\u30BD\u0000A.BIN")"},
        {"0x7F", "\x83\x5C\x7F\x41  ", R"("\u30BD\u007FA.BIN")"},
        {"a lone lead byte", "\x83\x5C\x41\x83  ", R"("\u30BDA\uFFFD.BIN")"},
        {"0xFF", "\x83\x5C\xFF\x41  ", R"("\u30BD\uFFFDA.BIN")"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const RunResult json = run_info(build({volume_with_name(k.name, "BIN")}), {"-j", "-l"});
        ASSERT_EQ(json.exit_code, 0);
        EXPECT_TRUE(contains(json.out, "\"name_reads_as\":" + k.reads_as)) << json.out;
        parse_json(json.out); // and the document stays JSON
    }
}

TEST(WorldShapes, NamesAreShownForPeople)
{
    struct Case {
        const char* what;
        std::string name; // 6 bytes
        std::string ext;
        std::string listed;   // -l's NAME column, without -u
        std::string listed_u; // with -u
        std::string note;     // the note of the '#' rule, or ""
    };
    const std::vector<Case> cases = {
        {"0x83 0x5C, ソ", "\x83\x5C\x83t\x83g", "BAS", "\x83#\x83t\x83g.BAS", "\\x83#フト.BAS",
         "; the name rule wrote '#' for the second byte of a Shift-JIS character: the name reads "},
        {"a newline", "A\nB   ", "BIN", "A\\x0AB.BIN", "A\\x0AB.BIN", ""},
        {"an ESC", "\x1b[2J  ", "BAS", "\\x1B[2J.BAS", "\\x1B[2J.BAS", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Bytes container = build({volume_with_name(k.name, k.ext)});
        const RunResult text = run_info(container, {"-l"});
        ASSERT_EQ(text.exit_code, 0) << text.err;
        const RunResult utf8 = run_info(container, {"-l", "-u"});
        ASSERT_EQ(utf8.exit_code, 0);
        // One line a disk, a file: no control byte reaches the text.
        for (const char c : text.out + utf8.out) {
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
        }
        std::string stored = k.name.substr(0, k.name.find(' ')) + "." + k.ext;
        if (programs_write_windows_names() && k.note.empty()) {
            // Windows' names hold no control byte: the name rule writes '#'.
            for (char& c : stored) {
                c = static_cast<unsigned char>(c) < 0x20 ? '#' : c;
            }
            EXPECT_TRUE(contains(text.out, "         0 " + stored)) << text.out;
        } else if (programs_write_windows_names()) {
            // ソ's first byte, alone once its second is '#', is '#' too.
            EXPECT_TRUE(contains(text.out, "         0 ##\x83t\x83g.BAS")) << text.out;
            EXPECT_TRUE(contains(utf8.out, "         0 ##フト.BAS")) << utf8.out;
        } else {
            EXPECT_TRUE(contains(text.out, "         0 " + k.listed)) << text.out;
            EXPECT_TRUE(contains(utf8.out, "         0 " + k.listed_u)) << utf8.out;
        }
        if (!k.note.empty()) {
            // The stored name's backslash, shown as our lines show one: ソ
            // as two escapes, no escape after its lead byte.
            EXPECT_TRUE(contains(text.out, k.note + "\\x83\\x5C\x83t\x83g.BAS")) << text.out;
            EXPECT_TRUE(contains(utf8.out, k.note + "ソフト.BAS")) << utf8.out;
        } else {
            EXPECT_FALSE(contains(text.out, "name rule")) << text.out;
        }
        const Json doc = parse_json(run_info(container, {"-j", "-l"}).out);
        const Json& file = doc.at("disks").at(0).at("files").at(0);
        const std::string split = programs_write_windows_names() ? "##\x83t\x83g.BAS" : "\x83#\x83t\x83g.BAS";
        EXPECT_EQ(file.at("name_bytes").get<std::string>(), hex_of(k.note.empty() ? stored : split));
        if (!k.note.empty() && programs_write_windows_names()) {
            EXPECT_EQ(file.at("name").get<std::string>(), "##フト.BAS");
            EXPECT_EQ(file.at("name_reads_as").get<std::string>(), "ソフト.BAS");
        } else if (!k.note.empty()) {
            EXPECT_EQ(file.at("name").get<std::string>(),
                      "\xEF\xBF\xBD#フト.BAS"); // the lone lead byte as U+FFFD
            EXPECT_EQ(file.at("name_reads_as").get<std::string>(), "ソフト.BAS");
        } else {
            EXPECT_EQ(file.at("name").get<std::string>(), stored);
            EXPECT_TRUE(file.at("name_reads_as").is_null());
        }
    }
}

// dirpull's own lines show a file's name as -l does, on one line: a file
// whose track is absent, named with a newline or an ESC, gets its line with
// each control byte as \xNN. (A POSIX host's names: Windows takes no control
// byte in a name.)
TEST(WorldShapes, UnreadLineShowsTheNameOnOneLine)
{
    const struct {
        std::string name; // 6 bytes
        std::string ext;
        std::string shown;
    } cases[] = {
        {"A\nB   ", "BIN", "A\\x0AB.BIN"},
        {"\x1b[2J  ", "BAS", "\\x1B[2J.BAS"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shown);
        Volume v;
        v.add_file(k.name, k.ext, 0, 1, 1, 0, Bytes(100, 0x41));
        ScratchDir dir;
        write_file(dir / "c.d88", build({v.to_disk("NAMES", {37})}));
        const RunResult pulled = run_program({kDirpull, "c.d88", "-d"}, dir.path());
        EXPECT_EQ(pulled.exit_code, 0);
        EXPECT_EQ(pulled.err, file_unread(k.shown, 100, 100, 1, 1, -1));
    }
}

// A disk name with control bytes and a backslash in dirpull's stop line:
// each as \xNN, so that the line stays one line and no byte of it reaches a
// terminal as a command.
TEST(WorldShapes, StopLineShowsTheDiskNameOnOneLine)
{
    Volume v;
    v.add_file("A", "BIN", 0x01, 1, 1, 0, Bytes(10, 1));
    Disk broken = v.to_disk("\x1b]0;T\x07\\N\n", {1, 37});
    drop_sector(broken, 37, 6);
    ScratchDir dir;
    write_file(dir / "c.d88", build({v.to_disk("FIRST", {1, 37}), broken}));
    const RunResult pulled = run_program({kDirpull, "c.d88"}, dir.path());
    EXPECT_EQ(pulled.exit_code, 0);
    // The last track of the container lacks the record its headers count:
    // the lookup runs into the container's end.
    EXPECT_EQ(pulled.err, directory_stop("c.d88", 1, "\\x1B]0;T\\x07\\x5CN\\x0A", 3072, 2,
                                         "the container ends before it"));
}

// ゲームディスク as a disk name: raw in the text, decoded with -u, both ways in
// the JSON.
TEST(WorldShapes, ShiftJisDiskName)
{
    Disk d = layout_tracks(kGameDiskSjis, {37});
    const Bytes container = build({d});
    const RunResult text = run_info(container, {});
    EXPECT_TRUE(contains(text.out, "[" + kGameDiskSjis + "]")) << text.out;
    const RunResult utf8 = run_info(container, {"-u"});
    EXPECT_TRUE(contains(utf8.out, "[" + kGameDiskUtf8 + "]")) << utf8.out;
    const RunResult json = run_info(container, {"-j"});
    EXPECT_TRUE(contains(json.out, R"("name":"\u30B2\u30FC\u30E0\u30C7\u30A3\u30B9\u30AF")")) << json.out;
    const Json doc = parse_json(json.out);
    EXPECT_EQ(doc.at("disks").at(0).at("name").get<std::string>(), kGameDiskUtf8);
    EXPECT_EQ(doc.at("disks").at(0).at("name_bytes").get<std::string>(), hex_of(kGameDiskSjis));
}

// --help and -h print the usage on standard output and succeed; an unknown
// option stays an error.
TEST(WorldShapes, HelpIsNoError)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        ScratchDir dir;
        const RunResult run = run_program({kD88info, option}, dir.path());
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out.rfind("Usage: d88info CONTAINER", 0), 0U) << run.out;
        EXPECT_TRUE(run.err.empty());
    }
    ScratchDir dir;
    const RunResult bad = run_program({kD88info, "c.d88", "-x"}, dir.path());
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_EQ(bad.err.rfind("d88info: -x: unknown option\nUsage:", 0), 0U) << bad.err;
}
