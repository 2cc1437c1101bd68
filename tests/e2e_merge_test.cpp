// d88merge end to end: sets of dumps built in code, each merged by the real
// program, the output held place by place against the container the case
// expects (built here from the same fixtures), with the report and the exit
// code; the output read back by dirpull; the real-world containers merged
// with a damaged copy of themselves; and the rules that keep files safe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "d88_builder.h"
#include "raw_container.h"
#include "run_program.h"
#include "strict_json.h"

using namespace d88test;
namespace fs = std::filesystem;

namespace {

// The paths of both programs and of the real-world folder come from build-time macros. The folder
// may hold no containers, and then the real-world test skips.
const std::string kD88merge = program_under_test("d88merge", D88MERGE_EXE);
const std::string kDirpull = program_under_test("dirpull", DIRPULL_EXE);
const std::string kRealWorldDir = REALWORLD_DIR;

// Where two containers' places differ, as the first difference found: the
// disk headers' name, protect and media bytes, each track's records in order,
// their IDs, status, deleted-data and density bytes, sector counts and data.
std::string place_difference(const Bytes& expected, const Bytes& actual)
{
    // Both containers are parsed into disks and held in a fixed order: disk count, header bytes,
    // track count, each expected track, its record count, then each record's header and data. Only
    // the first mismatch is described, and an empty string means none was found.
    const std::vector<raw::Disk> want = raw::disks(expected);
    const std::vector<raw::Disk> got = raw::disks(actual);
    std::ostringstream out;
    if (want.size() != got.size()) {
        out << want.size() << " disks expected, " << got.size() << " found";
        return out.str();
    }
    for (size_t d = 0; d < want.size(); ++d) {
        // Only bytes 0x00 to 0x1B are held. From 0x1C on lie the disk size and the track table,
        // which move whenever a record's length or a track's content changes. Those offsets are
        // left to the byte comparison that callers make beside this one.
        if (!std::equal(want[d].header.begin(), want[d].header.begin() + 0x1C, got[d].header.begin())) {
            out << "disk " << d << ": header bytes 0x00 to 0x1B differ";
            return out.str();
        }
        // Equal track counts, together with every expected track being found below, mean both
        // disks hold the same set of tracks.
        if (want[d].tracks.size() != got[d].tracks.size()) {
            out << "disk " << d << ": " << want[d].tracks.size() << " tracks expected, "
                << got[d].tracks.size();
            return out.str();
        }
        for (const auto& [t, records] : want[d].tracks) {
            const auto found = got[d].tracks.find(t);
            if (found == got[d].tracks.end()) {
                out << "disk " << d << " track " << t << ": missing";
                return out.str();
            }
            const std::vector<raw::Record>& other = found->second;
            if (records.size() != other.size()) {
                out << "disk " << d << " track " << t << ": " << records.size() << " records expected, "
                    << other.size();
                return out.str();
            }
            for (size_t i = 0; i < records.size(); ++i) {
                // The whole record header is compared, sector-count bytes included, so a merge
                // that keeps a record but miscounts its track still shows here.
                if (records[i].header != other[i].header || records[i].data != other[i].data) {
                    out << "disk " << d << " track " << t << " record " << i << " (R "
                        << int(records[i].header[2]) << "): header\n"
                        << hex_dump(records[i].header) << "expected, found\n"
                        << hex_dump(other[i].header) << describe_difference(records[i].data, other[i].data);
                    return out.str();
                }
            }
        }
    }
    // Callers expect exactly this empty string when the places agree.
    return "";
}

// ---- the fixtures ----

const Bytes kLoader = pattern_bytes(1500, 7);

// A volume of the fixed layout with LOADER.BIN in track 1 from sector 3 on
// (unit 5), HELLO.BAS on track 2 and DATA.DAT on track 60.
Disk volume_disk(const std::string& name)
{
    // Every call adds the same three files, so disks built from different names differ only in the
    // name passed to to_disk. GOOD and SECOND therefore match place by place.
    Volume volume;
    volume.add_file("HELLO", "BAS", 0, 2, 1, 0, pattern_bytes(700, 1));
    volume.add_file("LOADER", "BIN", 1, 1, 5, 0x8000, kLoader);
    volume.add_file("DATA", "DAT", 0, 60, 3, 0, pattern_bytes(900, 3));
    return volume.to_disk(name);
}

// A missing sector throws instead of yielding null. A case that spoils a place the fixture does
// not have then fails at once rather than dereferencing nothing.
Sector& at(std::vector<Disk>& disks, int d, int t, int r)
{
    Sector* s = find_sector(disks[static_cast<size_t>(d)], t, r);
    if (s == nullptr) {
        throw std::runtime_error("no such sector in the fixture");
    }
    return *s;
}

// One row of the merge table. dumps builds the input files in order, dump 1 first. expected builds
// the container out.d88 must equal. Each entry of lines must appear as a whole line of the text
// report in any order, and other lines may appear too. The three counts are held against the JSON
// summary.
struct MergeCase {
    std::string name;
    // The dumps, from the one good volume: each case spoils what it needs.
    std::function<std::vector<std::vector<Disk>>(const std::vector<Disk>& good)> dumps;
    // The output the case expects, from the same volume.
    std::function<std::vector<Disk>(const std::vector<Disk>& good)> expected;
    std::vector<std::string> options;
    int exit_code = 0;
    std::vector<std::string> lines; // lines the text report holds
    int64_t not_whole = 0;
    int64_t conflicts = 0;
    int64_t repaired = 0;
};

// Two disks, so every case also checks that disk 1 passes through untouched while disk 0 is
// spoiled.
std::vector<Disk> good_volume()
{
    return {volume_disk("GOOD"), volume_disk("SECOND")};
}

// For the cases whose merge must give back the unspoiled volume.
std::vector<Disk> same(const std::vector<Disk>& good)
{
    return good;
}

// The change works on a copy, so good stays as it was for the other dumps of the same case.
std::vector<Disk> with(const std::vector<Disk>& good, const std::function<void(std::vector<Disk>&)>& change)
{
    std::vector<Disk> disks = good;
    change(disks);
    return disks;
}

// Marks sector r of track t on disk 0 with status 0xB0, which the report names a data CRC error.
// It also XORs one data byte with 0x5A, so the spoiled copy differs in content as well. flip_at
// must lie inside the sector's data. Different offsets let two spoiled copies differ from each
// other, as 100 and 200 do in BothBadAtOnePlace.
void crc(std::vector<Disk>& disks, int t, int r, int flip_at = 100)
{
    Sector& s = at(disks, 0, t, r);
    s.status = 0xB0;
    s.data[static_cast<size_t>(flip_at)] ^= 0x5A;
}

// Each row spoils the good volume in its own way and states the output, report lines, exit code
// and counts the merge must give.
const std::vector<MergeCase> kCases = {
    {"TwoIdentical",
     [](const auto& g) {
         // Two equal dumps: every place comes from dump 1, nothing is repaired and the exit code
         // is 0.
         return std::vector<std::vector<Disk>>{g, g};
     },
     same,
     {},
     0,
     {"disk 0 [GOOD]: 504 places: 504 from dump 1; all whole; 0 conflicts; 3 files: 3 ok in OUT, 0 "
      "recovered"},
     0,
     0,
     0},
    {"CrcErrorInAWholeInB",
     [](const auto& g) {
         // Dump 1's flagged sector holds part of LOADER.BIN. Dump 2 is whole there, so the output
         // equals the good volume, repaired is 1 and the file is said to be recovered.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { crc(d, 1, 3); }), g};
     },
     same,
     {},
     0,
     {"disk 0 track 1 sector 3 (C H R N 00 01 03 03): from dump 2; dump 1 0xB0 data CRC error, dump 2 0x00",
      "disk 0 file LOADER.BIN (entry 1): dump 1 flagged, dump 2 ok; OUT ok: recovered"},
     0,
     0,
     1},
    {"FirstRecordMissingInA",
     [](const auto& g) {
         // A sector absent from dump 1 is taken from dump 2 and counted as repaired, just like a
         // flagged one.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { drop_sector(d[0], 4, 1); }), g};
     },
     same,
     {},
     0,
     {"disk 0 track 4 sector 1 (C H R N 02 00 01 03): from dump 2; dump 1 none, dump 2 0x00"},
     0,
     0,
     1},
    {"MiddleRecordMissingInA",
     [](const auto& g) {
         // The same as the first-record case for a sector between others on its track, so the
         // position of the gap in the track does not matter.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { drop_sector(d[0], 5, 3); }), g};
     },
     same,
     {},
     0,
     {"disk 0 track 5 sector 3 (C H R N 02 01 03 03): from dump 2; dump 1 none, dump 2 0x00"},
     0,
     0,
     1},
    {"TrackOnlyInB",
     [](const auto& g) {
         // With track 10 gone from dump 1, repaired counts 6 for the track's places, and only the
         // line for sector 6 is required.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { d[0].tracks.erase(10); }), g};
     },
     same,
     {},
     0,
     {"disk 0 track 10 sector 6 (C H R N 05 00 06 02): from dump 2; dump 1 none, dump 2 0x00"},
     0,
     0,
     6},
    {"DiskOnlyInB",
     [](const auto& g) {
         // Dump 1 holds disk 0 alone. Disk 1 comes wholly from dump 2 with its own summary line,
         // and repaired stays 0, so a disk found in one dump only is not counted as repaired.
         return std::vector<std::vector<Disk>>{{g[0]}, g};
     },
     same,
     {},
     0,
     {"disk 1 [SECOND]: only in dump 2; 504 places: 504 from dump 2; all whole; 0 conflicts; 3 files: 3 ok "
      "in OUT, 0 recovered"},
     0,
     0,
     0},
    {"BothBadAtOnePlace",
     [](const auto& g) {
         // Both copies are flagged and differ from each other at offsets 100 and 200. The output
         // keeps dump 1's copy, the place counts as not whole, the exit code is 1, and the report
         // asks for cylinder 0 head 1 to be read again, matching C 00 H 01.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { crc(d, 1, 3); }),
                                               with(g, [](auto& d) { crc(d, 1, 3, 200); })};
     },
     [](const auto& g) { return with(g, [](auto& d) { crc(d, 1, 3); }); },
     {},
     1,
     {"disk 0 track 1 sector 3 (C H R N 00 01 03 03): not whole: dump 1 0xB0 data CRC error, dump 2 0xB0 "
      "data CRC "
      "error; spoils LOADER.BIN",
      "disk 0 read again: cylinder 0 head 1",
      "disk 0 file LOADER.BIN (entry 1): dump 1 flagged, dump 2 flagged; OUT flagged"},
     1,
     0,
     0},
    {"ConflictOfTwo",
     [](const auto& g) {
         // Both copies have status 0x00 but differ at data offset 10. Dump 1 wins, the conflict is
         // counted, and the exit code becomes 1 even though every place is whole.
         return std::vector<std::vector<Disk>>{g, with(g, [](auto& d) { at(d, 0, 2, 1).data[10] ^= 1; })};
     },
     same,
     {},
     1,
     {"disk 0 track 2 sector 1 (C H R N 01 00 01 03): conflict: dump 1 taken; dump 2 differs from offset 10 "
      "(0xA)"},
     0,
     1,
     0},
    {"ConflictOfThreeTwoAgree",
     [](const auto& g) {
         // Dump 1 differs while dumps 2 and 3 agree, so the agreeing copy is taken. The place
         // counts once as a conflict and once as repaired, and two lines report it.
         const auto changed = with(g, [](auto& d) { at(d, 0, 2, 1).data[10] ^= 1; });
         return std::vector<std::vector<Disk>>{changed, g, g};
     },
     same,
     {},
     1,
     {"disk 0 track 2 sector 1 (C H R N 01 00 01 03): conflict: dumps 2, 3 agree, taken; dump 1 differs from "
      "offset "
      "10 (0xA)",
      "disk 0 track 2 sector 1 (C H R N 01 00 01 03): from dump 2; dump 1 0x00, dump 2 0x00, dump 3 0x00"},
     0,
     1,
     1},
    {"VoteOfThreeBadCopies",
     [](const auto& g) {
         // Each copy has a different byte flipped: 5, 6 or 7. At offset 5, dumps 2 and 3 hold the
         // good byte against dump 1's flipped one, so the vote restores it, and likewise at 6 and
         // 7. The expected data is therefore the good data, yet the status stays 0xB0 and the
         // place is still not whole.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { crc(d, 3, 2, 5); }),
                                               with(g, [](auto& d) { crc(d, 3, 2, 6); }),
                                               with(g, [](auto& d) { crc(d, 3, 2, 7); })};
     },
     [](const auto& g) { return with(g, [](auto& d) { at(d, 0, 3, 2).status = 0xB0; }); },
     {"--vote"},
     1,
     {"disk 0 track 3 sector 2 (C H R N 01 01 02 03): not whole: dump 1 0xB0 data CRC error, dump 2 0xB0 "
      "data CRC "
      "error, dump 3 0xB0 data CRC error; by vote of 3 copies, not confirmed"},
     1,
     0,
     0},
    {"VoteWithoutMajority",
     [](const auto& g) {
         // At offset 5 the three copies hold three values: good^0x5A in dump 1, good^0x5A^0x01 in
         // dump 2 and good in dump 3. No byte wins, so dump 1's whole copy is taken.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { crc(d, 3, 2, 5); }),
                                               with(g,
                                                    [](auto& d) {
                                                        crc(d, 3, 2, 5);
                                                        at(d, 0, 3, 2).data[5] ^= 0x01;
                                                    }),
                                               with(g, [](auto& d) { crc(d, 3, 2, 6); })};
     },
     [](const auto& g) { return with(g, [](auto& d) { crc(d, 3, 2, 5); }); },
     {"--vote"},
     1,
     {"disk 0 track 3 sector 2 (C H R N 01 01 02 03): not whole: dump 1 0xB0 data CRC error, dump 2 0xB0 "
      "data CRC "
      "error, dump 3 0xB0 data CRC error; no majority of 3 copies at offset 5, dump 1's copy taken"},
     1,
     0,
     0},
    {"NoVoteWithoutTheOption",
     [](const auto& g) {
         // The same dumps as the vote case but without --vote: dump 1's flagged copy is taken as
         // it is. No report line is required.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { crc(d, 3, 2, 5); }),
                                               with(g, [](auto& d) { crc(d, 3, 2, 6); }),
                                               with(g, [](auto& d) { crc(d, 3, 2, 7); })};
     },
     [](const auto& g) { return with(g, [](auto& d) { crc(d, 3, 2, 5); }); },
     {},
     1,
     {},
     1,
     0,
     0},
    {"HeadersDisagree",
     [](const auto& g) {
         // Dump 2 changes the name, media and write-protect bytes. The output keeps dump 1's
         // header, and none of this counts as a conflict or changes the exit code.
         return std::vector<std::vector<Disk>>{g, with(g, [](auto& d) {
                                                   d[0].name = "OTHER";
                                                   d[0].media = 0x10;
                                                   d[0].write_protect = 0x10;
                                               })};
     },
     same,
     {},
     0,
     {"disk 0 name: [GOOD] in dump 1, [OTHER] in dump 2; OUT takes dump 1's",
      "disk 0 media: 0x00 2D in dump 1, 0x10 2DD in dump 2; OUT takes dump 1's",
      "disk 0 write protect: 0x00 in dump 1, 0x10 in dump 2; OUT takes dump 1's"},
     0,
     0,
     0},
    {"DeletedDataInEveryDump",
     [](const auto& g) {
         // A deleted-data mark found in every dump is kept in the output and is not reported as
         // damage.
         const auto marked = with(g, [](auto& d) {
             at(d, 0, 7, 4).deleted = 0x10;
             at(d, 0, 7, 4).status = 0x10;
         });
         return std::vector<std::vector<Disk>>{marked, marked};
     },
     [](const auto& g) {
         return with(g, [](auto& d) {
             at(d, 0, 7, 4).deleted = 0x10;
             at(d, 0, 7, 4).status = 0x10;
         });
     },
     {},
     0,
     {},
     0,
     0,
     0},
    {"DeletedMarkInOneDumpOnly",
     [](const auto& g) {
         // When only one dump marks the sector deleted, dump 2's ordinary copy is preferred and
         // the place counts as repaired.
         return std::vector<std::vector<Disk>>{with(g,
                                                    [](auto& d) {
                                                        at(d, 0, 7, 4).deleted = 0x10;
                                                        at(d, 0, 7, 4).status = 0x10;
                                                    }),
                                               g};
     },
     same,
     {},
     0,
     {"disk 0 track 7 sector 4 (C H R N 03 01 04 03): from dump 2; dump 1 0x10 deleted data, dump 2 0x00"},
     0,
     0,
     1},
    {"ShortDataInA",
     [](const auto& g) {
         // Dump 1's sector data is cut to 100 bytes. The report names it short while its status is
         // still 0x00, and dump 2's full copy is taken.
         return std::vector<std::vector<Disk>>{with(g, [](auto& d) { at(d, 0, 6, 2).data.resize(100); }), g};
     },
     same,
     {},
     0,
     {"disk 0 track 6 sector 2 (C H R N 03 00 02 03): from dump 2; dump 1 0x00 short, dump 2 0x00"},
     0,
     0,
     1},
};

// Parameterised over kCases; each instance is named after its case.
class MergeTable : public ::testing::TestWithParam<MergeCase> {};

// Splits on '\n' only. A trailing newline gives no empty last line, and a '\r' would stay at the
// end of its line.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Runs the merge twice per case: first for the text report and the output bytes, then with -j -f
// for the JSON counts and a rewrite of the same output.
TEST_P(MergeTable, OutputReportAndExitCode)
{
    const MergeCase& c = GetParam();
    const std::vector<Disk> good = good_volume();
    const std::vector<std::vector<Disk>> dumps = c.dumps(good);
    ScratchDir dir;
    // The dumps are named dump1.d88 and on in argument order, so "dump k" in the report names the
    // k-th argument.
    std::vector<std::string> argv = {kD88merge};
    for (size_t k = 0; k < dumps.size(); ++k) {
        const std::string name = "dump" + std::to_string(k + 1) + ".d88";
        write_file(dir / name, build(dumps[k]));
        argv.push_back(name);
    }
    // The case's options go after -o, so each one is read the same wherever the dumps end.
    argv.insert(argv.end(), {"-o", "out.d88"});
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    // The run's working folder is the scratch folder, so every path on the command line is
    // relative to it.
    const RunResult text = run_program(argv, dir.path());
    EXPECT_EQ(text.exit_code, c.exit_code) << text.out << text.err;
    // Even with exit code 1, nothing goes to standard error: places that are not whole and
    // conflicts are reported on standard output only.
    EXPECT_EQ(text.err, "");
    const Bytes expected = build(c.expected(good));
    const Bytes out = read_file(dir / "out.d88");
    // place_difference gives a readable account. describe_difference then holds the raw bytes, so
    // offsets, sizes and the track table must match too.
    EXPECT_EQ(place_difference(expected, out), "");
    EXPECT_TRUE(describe_difference(expected, out).empty()) << describe_difference(expected, out);
    const std::vector<std::string> lines = lines_of(text.out);
    // Each required line must be a whole line of the report; a line that only contains it does not
    // count.
    for (const std::string& line : c.lines) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line << "\n"
                                                                            << text.out;
    }

    // The JSON tells the same, and the run writes over the output with -f.
    argv.insert(argv.end(), {"-j", "-f"});
    // out.d88 already exists from the first run, so -f is needed here. The JSON run must give the
    // same exit code.
    const RunResult json = run_program(argv, dir.path());
    EXPECT_EQ(json.exit_code, c.exit_code) << json.err;
    const Json report = parse_json(json.out);
    EXPECT_EQ(integer(report.at("exit_code")), c.exit_code);
    EXPECT_EQ(integer(report.at("summary").at("not_whole")), c.not_whole);
    EXPECT_EQ(integer(report.at("summary").at("conflicts")), c.conflicts);
    EXPECT_EQ(integer(report.at("summary").at("repaired")), c.repaired);
    // The disk count is taken from the expected container, so DiskOnlyInB expects 2 even though
    // dump 1 holds one disk.
    EXPECT_EQ(integer(report.at("summary").at("disks")), static_cast<long long>(raw::disks(expected).size()));
    // The rewrite with -f must give the same bytes as the first run.
    EXPECT_EQ(read_file(dir / "out.d88"), out);
    // Nothing is left beside the output.
    std::vector<std::string> names = {"out.d88"};
    for (size_t k = 0; k < dumps.size(); ++k) {
        names.push_back("dump" + std::to_string(k + 1) + ".d88");
    }
    std::sort(names.begin(), names.end());
    // The expected names are sorted to compare with the listing. Any temporary file left by either
    // run would show up here.
    EXPECT_EQ(list_dir(dir.path()), names);
}

// Each case's name becomes the test's name, so it must be a valid test identifier.
INSTANTIATE_TEST_SUITE_P(Sets, MergeTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

// The output as dirpull reads it: the file a later dump repaired comes out
// whole, with its bytes.
TEST(MergeReadBack, DirpullExtractsTheRepairedFile)
{
    // Each dump lacks what the other has: dump a has a CRC error at track 1 sector 3, and dump b
    // is missing track 1 sector 4. Exit code 0 then means every place came out whole.
    const std::vector<Disk> good = good_volume();
    ScratchDir dir;
    write_file(dir / "a.d88", build(with(good, [](auto& d) { crc(d, 1, 3); })));
    write_file(dir / "b.d88", build(with(good, [](auto& d) { drop_sector(d[0], 1, 4); })));
    const RunResult merged = run_program({kD88merge, "a.d88", "b.d88", "-o", "out.d88"}, dir.path());
    ASSERT_EQ(merged.exit_code, 0) << merged.out << merged.err;
    fs::create_directory(dir / "pulled");
    // dirpull runs inside pulled and reads the output through the parent folder, and it extracts
    // disk 0's files under 000.
    const RunResult pulled = run_program({kDirpull, "../out.d88"}, dir / "pulled");
    EXPECT_EQ(pulled.exit_code, 0) << pulled.err;
    // The extracted file must equal kLoader byte for byte, so both repaired places land in the
    // right spots of LOADER.BIN.
    EXPECT_EQ(read_file(dir / "pulled/000/LOADER.BIN"), kLoader);
}

// A disk whose first track begins at 0x2A0, after a header of 672 bytes
// (160 track entries), as some tools write it: the disk's bytes with
// entries 160 to 163 taken out, every entry and the size 16 less.
Bytes short_header(const Bytes& disk)
{
    // Bytes 672 to 687 are table entries 160 to 163, since 0x20 + 4 × 160 = 672. Erasing them
    // moves every track 16 bytes earlier. The first track at 688 (0x2B0) therefore begins at 672
    // (0x2A0).
    Bytes bytes = disk;
    bytes.erase(bytes.begin() + 672, bytes.begin() + 688);
    // Reads a little-endian 32-bit value and writes it back 16 less. Zero stays zero, because a
    // zero table entry means the track is absent.
    const auto lessen = [&](size_t at) {
        const auto value = static_cast<uint32_t>(raw::le32(bytes, at));
        const uint32_t less = value == 0 ? 0 : value - 16;
        for (size_t b = 0; b < 4; ++b) {
            bytes[at + b] = static_cast<uint8_t>(less >> (8 * b));
        }
    };
    // 0x1C holds the disk size, which shrinks by the same 16 bytes.
    lessen(0x1C);
    // Only the 160 entries left are lowered.
    for (size_t t = 0; t < 160; ++t) {
        lessen(0x20 + 4 * t);
    }
    return bytes;
}

TEST(MergeHeaders, AFirstTrackAt0x2A0IsSaidToMoveTo0x2B0)
{
    // The short copy is dump 1 and the plain copy is dump 2. The output must equal the plain
    // bytes, so the merge writes the 688-byte header whichever dump it reads.
    const Bytes disk = build({volume_disk("SHORT")});
    ScratchDir dir;
    write_file(dir / "short.d88", short_header(disk));
    write_file(dir / "plain.d88", disk);
    const RunResult run = run_program({kD88merge, "short.d88", "plain.d88", "-o", "out.d88"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(read_file(dir / "out.d88"), disk);
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "disk 0: the first track began at 0x2A0 after a 672-byte header in dump 1; in OUT it "
                        "begins at 0x2B0 after a 688-byte header"),
              lines.end())
        << run.out;
}

// ---- the example, as a new user tries it ----

const std::string kExample = SOURCE_DIR "/examples/example.d88";

// The example's bytes with a CRC error on sector r of track t of disk 0.
void spoil(Bytes& bytes, int t, int r)
{
    // Every record of disk 0's track t whose R byte (header byte 2) equals r is spoiled: status
    // byte 8 is set to 0xB0 and data byte 9 is XORed with 0xFF. tracks.at throws if track t is
    // absent.
    const std::vector<raw::Disk> disks = raw::disks(bytes);
    for (const raw::Record& record : disks[0].tracks.at(t)) {
        if (record.header[2] == r) {
            bytes[record.at + 8] = 0xB0;
            bytes[record.at + 16 + 9] ^= 0xFF;
        }
    }
}

// The example's bytes without the first record of track t of disk 0, as a
// dump that did not find it stores the track: the others count one fewer.
void drop_first(Bytes& bytes, int t)
{
    // A copy of disk 0 is kept rather than a reference, because bytes is changed while its offsets
    // are still needed.
    const raw::Disk disk = raw::disks(bytes)[0];
    const std::vector<raw::Record>& records = disk.tracks.at(t);
    // The record's length is its 16-byte header plus its data.
    const size_t at = records.front().at;
    const size_t length = 16 + records.front().data.size();
    // Byte 4 of each record header is the track's sector count. Every record, the removed one
    // included, gets one fewer. Only the low byte is written.
    for (const raw::Record& record : records) {
        bytes[record.at + 4] = static_cast<uint8_t>(records.size() - 1);
    }
    bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
    // All 164 table entries are checked. Only tracks beginning after the removed record move back
    // by its length. The entry of track t itself points at the removed record's old start, where
    // the second record now begins, so it stays. Zero entries never exceed and stay zero. Example:
    // with 256 data bytes the length is 272, so an entry at 0x1000 becomes 0xEF0.
    for (size_t k = 0; k < 164; ++k) {
        const int64_t entry = raw::le32(bytes, disk.base + 0x20 + 4 * k);
        if (entry > static_cast<int64_t>(at - disk.base)) {
            const auto moved = static_cast<uint32_t>(entry - static_cast<int64_t>(length));
            for (size_t b = 0; b < 4; ++b) {
                bytes[disk.base + 0x20 + 4 * k + b] = static_cast<uint8_t>(moved >> (8 * b));
            }
        }
    }
    // The disk size at 0x1C shrinks by the same length.
    const auto size = static_cast<uint32_t>(disk.size - static_cast<int64_t>(length));
    for (size_t b = 0; b < 4; ++b) {
        bytes[disk.base + 0x1C + b] = static_cast<uint8_t>(size >> (8 * b));
    }
}

// Three damaged copies that together hold every place whole. Track 1 sector 3 is whole only in
// dump 2. Track 4's first record is missing from dumps 2 and 3 and whole in dump 1. Track 60
// sector 2 is spoiled only in dump 3.
TEST(MergeExample, ThreeDamagedCopiesGiveTheExampleBack)
{
    const Bytes example = read_file(kExample);
    Bytes first = example;
    spoil(first, 1, 3);
    Bytes second = example;
    drop_first(second, 4);
    Bytes third = second;
    spoil(third, 1, 3);
    spoil(third, 60, 2);
    ScratchDir dir;
    write_file(dir / "first.d88", first);
    write_file(dir / "second.d88", second);
    write_file(dir / "third.d88", third);
    const RunResult run =
        run_program({kD88merge, "first.d88", "second.d88", "third.d88", "-o", "out.d88"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // With every place whole somewhere, the output must equal the example byte for byte, including
    // its track table and sizes.
    EXPECT_TRUE(describe_difference(example, read_file(dir / "out.d88")).empty());
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "disk 0 track 1 sector 3 (C H R N 00 01 03 03): from dump 2; dump 1 0xB0 data CRC error, "
                  "dump 2 0x00, dump 3 0xB0 data CRC error"),
        lines.end())
        << run.out;

    // With a fourth copy of the same error, the place is still not whole.
    Bytes fourth = example;
    spoil(fourth, 1, 3);
    write_file(dir / "fourth.d88", fourth);
    const RunResult bad = run_program({kD88merge, "first.d88", "fourth.d88", "-o", "bad.d88"}, dir.path());
    EXPECT_EQ(bad.exit_code, 1) << bad.err;
    const std::vector<std::string> bad_lines = lines_of(bad.out);
    for (const std::string line : {"disk 0 track 1 sector 3 (C H R N 00 01 03 03): not whole: dump 1 0xB0 "
                                   "data CRC error, dump 2 0xB0 data "
                                   "CRC error; spoils LOADER.BIN",
                                   "disk 0 read again: cylinder 0 head 1"}) {
        EXPECT_NE(std::find(bad_lines.begin(), bad_lines.end(), line), bad_lines.end()) << line << "\n"
                                                                                        << bad.out;
    }
}

// ---- the real-world containers ----

// Whether the merge writes a container back byte for byte: every disk's
// tracks lie in table order back to back from the end of a 688-byte header,
// each track's headers count its records, and nothing follows the last disk.
bool standard_layout(const Bytes& bytes)
{
    // Walks each disk's 164 table entries in order. An absent track must have entry 0. Each
    // present track must start where the previous one ended, the first at base + 688. Its records
    // must lie back to back, each header counting the track's records (le16 at 4) and giving its
    // data length (le16 at 14). The disk size must end where the last track ends, and the
    // container must end with the last disk. A track table in any other order fails.
    const std::vector<raw::Disk> disks = raw::disks(bytes);
    size_t end = 0;
    for (const raw::Disk& disk : disks) {
        size_t next = disk.base + 688;
        for (int t = 0; t < 164; ++t) {
            const int64_t entry = raw::le32(disk.header, 0x20 + 4 * static_cast<size_t>(t));
            const auto found = disk.tracks.find(t);
            if (found == disk.tracks.end()) {
                if (entry != 0) {
                    return false;
                }
                continue;
            }
            if (disk.base + static_cast<size_t>(entry) != next) {
                return false;
            }
            for (const raw::Record& record : found->second) {
                if (record.at != next ||
                    raw::le16(record.header, 4) != static_cast<int>(found->second.size()) ||
                    record.data.size() != static_cast<size_t>(raw::le16(record.header, 14))) {
                    return false;
                }
                next += 16 + record.data.size();
            }
        }
        if (disk.base + static_cast<size_t>(disk.size) != next) {
            return false;
        }
        end = next;
    }
    return end == bytes.size();
}

TEST(MergeRealWorld, MergedWithADamagedCopyGiveThemselvesBack)
{
    // GTEST_SKIP returns from the test, so an empty folder runs nothing below.
    const std::vector<std::string> names = containers_in(kRealWorldDir);
    if (names.empty()) {
        GTEST_SKIP() << "no real-world containers beside the checkout: " << kRealWorldDir;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes original = read_file(kRealWorldDir + "/" + name);
        // The damaged copy: the first record of every disk's first track
        // with a CRC error and a byte changed.
        Bytes damaged = original;
        bool any = false;
        for (const raw::Disk& disk : raw::disks(original)) {
            if (disk.tracks.empty()) {
                continue;
            }
            // The first record of each disk's lowest-numbered track is taken. Its status is set to
            // 0xB0, and its first data byte is flipped when it has data, so a record with no data
            // differs only in its flag.
            const raw::Record& record = disk.tracks.begin()->second.front();
            damaged[record.at + 8] = 0xB0;
            if (!record.data.empty()) {
                damaged[record.at + 16] ^= 0xFF;
            }
            any = true;
        }
        ScratchDir dir;
        write_file(dir / "original.d88", original);
        write_file(dir / "damaged.d88", damaged);
        // The damaged copy is dump 1, so the original's whole copy must win over dump 1's where
        // they differ.
        const RunResult run =
            run_program({kD88merge, "damaged.d88", "original.d88", "-o", "out.d88"}, dir.path());
        // Exit code 1 is allowed because a real container may hold places flagged in every copy.
        EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.err;
        EXPECT_EQ(run.err, "");
        const Bytes out = read_file(dir / "out.d88");
        // A byte-for-byte match is required only when standard_layout says the merge writes such a
        // container back exactly.
        if (standard_layout(original)) {
            EXPECT_TRUE(describe_difference(original, out).empty()) << describe_difference(original, out);
        }
        // Every record of the original is in the output, in its order and
        // with its bytes; only the sector counts may differ.
        std::vector<raw::Disk> want = raw::disks(original);
        std::vector<raw::Disk> got = raw::disks(out);
        // ASSERT stops the whole test, including later containers, at the first container whose
        // disk count differs.
        ASSERT_EQ(want.size(), got.size());
        for (size_t d = 0; d < want.size(); ++d) {
            for (auto& [t, records] : want[d].tracks) {
                ASSERT_TRUE(got[d].tracks.count(t) != 0) << "disk " << d << " track " << t;
                std::vector<raw::Record>& other = got[d].tracks[t];
                ASSERT_EQ(records.size(), other.size()) << "disk " << d << " track " << t;
                for (size_t i = 0; i < records.size(); ++i) {
                    // Header bytes 4 and 5, the sector count, are zeroed on both sides before
                    // comparing, since the merge may rewrite the counts.
                    records[i].header[4] = records[i].header[5] = 0;
                    other[i].header[4] = other[i].header[5] = 0;
                    EXPECT_EQ(records[i].header, other[i].header)
                        << "disk " << d << " track " << t << " record " << i;
                    EXPECT_EQ(records[i].data, other[i].data)
                        << "disk " << d << " track " << t << " record " << i;
                }
            }
        }
        (void)any;
    }
}

// ---- safe writing ----

struct Fixture {
    // a has a CRC error at disk 0 track 1 sector 3 and b is the good volume, so a merge of the two
    // gives b's bytes.
    ScratchDir dir;
    Bytes a;
    Bytes b;
    Fixture()
    {
        const std::vector<Disk> good = good_volume();
        a = build(with(good, [](auto& d) { crc(d, 1, 3); }));
        b = build(good);
        write_file(dir / "a.d88", a);
        write_file(dir / "b.d88", b);
    }
};

// With a single dump the run stops with exit code 2, writes nothing to standard output and creates
// no file.
TEST(MergeSafety, OneDumpAloneIsAUsageError)
{
    Fixture f;
    const RunResult run = run_program({kD88merge, "a.d88", "-o", "out.d88"}, f.dir.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("d88merge: two or more dumps are merged, 1 given\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(list_dir(f.dir.path()), (std::vector<std::string>{"a.d88", "b.d88"}));
}

TEST(MergeSafety, AnOutputThatIsADumpIsRefusedByPathAndByHardLink)
{
    Fixture f;
    // link.d88 is a second name for b.d88. The three outputs reach a dump by its own path, by a
    // path spelled differently, and by the hard link. Each is refused even with -f.
    ASSERT_EQ(link((f.dir / "b.d88").c_str(), (f.dir / "link.d88").c_str()), 0);
    for (const std::string out : {"a.d88", "./a.d88", "link.d88"}) {
        SCOPED_TRACE(out);
        const RunResult run = run_program({kD88merge, "a.d88", "b.d88", "-o", out, "-f"}, f.dir.path());
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("a dump is never written over"), std::string::npos) << run.err;
        EXPECT_EQ(read_file(f.dir / "a.d88"), f.a);
        EXPECT_EQ(read_file(f.dir / "b.d88"), f.b);
        // The listing is unchanged, so no temporary file was left either.
        EXPECT_EQ(list_dir(f.dir.path()), (std::vector<std::string>{"a.d88", "b.d88", "link.d88"}));
    }
}

// Without -f an existing output is kept and the run exits 2. With -f it is replaced by the merge,
// which equals b.
TEST(MergeSafety, AnExistingOutputIsWrittenOverOnlyWithF)
{
    Fixture f;
    const Bytes before = {'k', 'e', 'e', 'p'};
    write_file(f.dir / "out.d88", before);
    const RunResult refused = run_program({kD88merge, "a.d88", "b.d88", "-o", "out.d88"}, f.dir.path());
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.err, "d88merge: out.d88: already exists; -f writes over it\n");
    EXPECT_EQ(read_file(f.dir / "out.d88"), before);
    const RunResult forced = run_program({kD88merge, "a.d88", "b.d88", "-o", "out.d88", "-f"}, f.dir.path());
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(read_file(f.dir / "out.d88"), f.b);
    EXPECT_EQ(list_dir(f.dir.path()), (std::vector<std::string>{"a.d88", "b.d88", "out.d88"}));
}

TEST(MergeSafety, AFolderThatCannotBeWrittenKeepsNothing)
{
    Fixture f;
    // The modes let any user enter the folder and read the dumps. locked gets 0555, so no file can
    // be created inside it.
    fs::permissions(f.dir.path(), fs::perms(0755));
    fs::permissions(f.dir / "a.d88", fs::perms(0644));
    fs::permissions(f.dir / "b.d88", fs::perms(0644));
    fs::create_directory(f.dir / "locked");
    fs::permissions(f.dir / "locked", fs::perms(0555));
    RunOptions options;
    std::string program = kD88merge;
    ScratchDir copy;
    // Under the superuser, the program runs as the user nobody, from a copy in a folder any user
    // can enter.
    if (geteuid() == 0) {
        // The superuser writes anywhere: the run is an ordinary user's.
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        options.uid = static_cast<int>(nobody->pw_uid);
        options.gid = static_cast<int>(nobody->pw_gid);
        fs::permissions(copy.path(), fs::perms(0755));
        fs::copy_file(kD88merge, copy / "d88merge");
        program = copy / "d88merge";
    }
    const RunResult run =
        run_program({program, "a.d88", "b.d88", "-o", "locked/out.d88"}, f.dir.path(), options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "d88merge: locked/out.d88: cannot be written: Permission denied\n");
    // locked stays empty, so no temporary file was left behind.
    EXPECT_TRUE(list_dir(f.dir / "locked").empty());
}

TEST(MergeSafety, AWriteThatFailsMidwayLeavesTheOldOutputAndNothingElse)
{
    Fixture f;
    const Bytes before = {'o', 'l', 'd'};
    write_file(f.dir / "out.d88", before);
    RunOptions options;
    // The limit is lower than the output the merge writes, so the write fails partway with "File
    // too large".
    options.file_size_limit = 100000; // the first disk does not fit
    const RunResult run =
        run_program({kD88merge, "a.d88", "b.d88", "-o", "out.d88", "-f"}, f.dir.path(), options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "d88merge: out.d88: cannot be written: File too large\n");
    // The old output is untouched and only the three expected names remain, so the partial file
    // was removed.
    EXPECT_EQ(read_file(f.dir / "out.d88"), before);
    EXPECT_EQ(list_dir(f.dir.path()), (std::vector<std::string>{"a.d88", "b.d88", "out.d88"}));
}

// Stops a merge of many disks with signal_number once its temporary file is
// there: true when it was stopped so, false when it ended first.
bool stop_while_writing(const ScratchDir& dir, const std::string& program, int signal_number)
{
    // The child's output goes to /dev/null. The signal's disposition is reset to the default
    // before exec, because an ignored signal would stay ignored in the new program. 127 marks a
    // child that could not change folder or start the program.
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) {
            _exit(127);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        signal(signal_number, SIG_DFL);
        execl(program.c_str(), "d88merge", "a.d88", "b.d88", "-o", "out.d88", "-f",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Polls the folder every 200 microseconds for a name containing ".part", then sends the
    // signal. If the child ends before such a file shows up, it is reaped and false is returned.
    bool stopped = false;
    int status = 0;
    for (;;) {
        const std::vector<std::string> names = list_dir(dir.path());
        if (std::any_of(names.begin(), names.end(),
                        [](const std::string& name) { return name.find(".part") != std::string::npos; })) {
            kill(pid, signal_number);
            stopped = true;
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        usleep(200);
    }
    waitpid(pid, &status, 0);
    // True only if the child died by that very signal, as a program that re-raises it after its
    // own handling would, and not by an exit.
    return stopped && WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

TEST(MergeSafety, AnInterruptedRunLeavesTheOldOutputAndNothingElse)
{
    // Enough disks that the writing lasts a while.
    std::vector<Disk> many;
    // 48 copies of the two-disk volume give 96 disks, so the writing lasts long enough to be
    // interrupted.
    for (int k = 0; k < 48; ++k) {
        for (const Disk& disk : good_volume()) {
            many.push_back(disk);
        }
    }
    ScratchDir dir;
    // crc touches disk 0 only, so the merge output equals b's bytes.
    write_file(dir / "a.d88", build(with(many, [](auto& d) { crc(d, 1, 3); })));
    const Bytes whole = build(many); // the merge's output
    write_file(dir / "b.d88", whole);
    const Bytes before = {'o', 'l', 'd'};
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        bool stopped = false;
        // Up to five tries per signal, with the old output put back each time. A try counts only
        // if out.d88 is not yet the finished merge, which shows the output had not been put in
        // place before the signal.
        for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
            write_file(dir / "out.d88", before);
            // A run that had put its output in place when the signal came
            // (the test held up past the end of the writing) is tried again.
            stopped =
                stop_while_writing(dir, kD88merge, signal_number) && read_file(dir / "out.d88") != whole;
        }
        if (!stopped) {
            // A skip ends the whole test, so the remaining signals are not tried either.
            GTEST_SKIP() << "the merge ended before it could be stopped";
        }
        EXPECT_EQ(read_file(dir / "out.d88"), before);
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"a.d88", "b.d88", "out.d88"}));
    }
}

TEST(MergeSafety, ADumpThatCannotBeReadWritesNothing)
{
    Fixture f;
    // folder.d88 is a folder given as a dump and missing.d88 does not exist. Each makes the run
    // exit 2 with an error that starts with the dump's name, and the listing shows folder.d88/
    // with nothing added.
    fs::create_directory(f.dir / "folder.d88");
    for (const std::string dump : {"missing.d88", "folder.d88"}) {
        SCOPED_TRACE(dump);
        const RunResult run = run_program({kD88merge, "a.d88", dump, "-o", "out.d88"}, f.dir.path());
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("d88merge: " + dump + ": ", 0), 0U) << run.err;
        EXPECT_EQ(list_dir(f.dir.path()), (std::vector<std::string>{"a.d88", "b.d88", "folder.d88/"}));
    }
}

// Bytes after a dump's last disk belong to no disk: the output, made of
// disks, leaves them out, and the report says how many each dump held.
TEST(MergeReport, BytesAfterTheLastDiskAreSaidAndNotCarried)
{
    Fixture f;
    // Three bytes follow b's last disk. The first two report lines count each dump's disks and
    // trailing bytes. The output equals b without them, and the JSON gives 0 and 3 for the two
    // dumps.
    Bytes tailed = f.b;
    tailed.insert(tailed.end(), {0x41, 0x42, 0x43});
    write_file(f.dir / "b.d88", tailed);
    const RunResult run = run_program({kD88merge, "a.d88", "b.d88", "-o", "out.d88"}, f.dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[0], "dump 1 a.d88: 2 disks");
    EXPECT_EQ(lines[1], "dump 2 b.d88: 2 disks; 3 bytes after the last disk, not carried into OUT");
    EXPECT_TRUE(read_file(f.dir / "out.d88") == f.b);
    const RunResult json =
        run_program({kD88merge, "a.d88", "b.d88", "-o", "out.d88", "-f", "-j"}, f.dir.path());
    EXPECT_NE(json.out.find("\"disks\":2,\"bytes_after_last_disk\":0}"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"disks\":2,\"bytes_after_last_disk\":3}"), std::string::npos) << json.out;
}

TEST(MergeNames, ControlBytesInPathsAreShownEscapedOnEveryLine)
{
    // Control bytes are shown as \xNN, with newline as \x0A. The OUT line is the report's last.
    Fixture f;
    fs::rename(f.dir / "a.d88", f.dir / "a\x01\nb.d88");
    const RunResult run =
        run_program({kD88merge, "a\x01\nb.d88", "b.d88", "-o", "out\x02.d88"}, f.dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "dump 1 a\\x01\\x0Ab.d88: 2 disks");
    EXPECT_EQ(lines.back().rfind("OUT out\\x02.d88: 2 disks; ", 0), 0U) << run.out;
    // The output exists and there is no -f, so the run is refused on the output even though the
    // second dump is missing. The output is checked before the dumps are read.
    const RunResult again =
        run_program({kD88merge, "a\x01\nb.d88", "missing\x03.d88", "-o", "out\x02.d88"}, f.dir.path());
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_EQ(again.err, "d88merge: out\\x02.d88: already exists; -f writes over it\n");
    // With a new output name, the missing dump is the error, its name escaped too.
    const RunResult missing =
        run_program({kD88merge, "a\x01\nb.d88", "missing\x03.d88", "-o", "new.d88"}, f.dir.path());
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(missing.err.rfind("d88merge: missing\\x03.d88: ", 0), 0U) << missing.err;
}

TEST(MergeCommandLine, HelpAndVersionGoToStandardOutput)
{
    ScratchDir dir;
    // The help text starts with the usage line, and --version prints the name and the version
    // macro.
    const RunResult help = run_program({kD88merge, "--help"}, dir.path());
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: d88merge DUMP1 DUMP2 [DUMP...] -o OUT [-f] [-j] [-u] [--vote]\n", 0),
              0U);
    EXPECT_EQ(help.err, "");
    const RunResult version = run_program({kD88merge, "--version"}, dir.path());
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "d88merge " D88TOOLS_VERSION "\n");
    // An unknown option gives exit code 2, its own message, then the usage text, all on standard
    // error.
    const RunResult unknown = run_program({kD88merge, "a", "b", "-o", "c", "-x"}, dir.path());
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.err.rfind("d88merge: -x: unknown option\nUsage: d88merge", 0), 0U) << unknown.err;
    // Without -o the run exits 2 and creates nothing.
    const RunResult no_out = run_program({kD88merge, "a", "b"}, dir.path());
    EXPECT_EQ(no_out.exit_code, 2);
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(MergeCommandLine, HelpAndVersionThatCannotBeWrittenAreSaid)
{
    ScratchDir dir;
    RunOptions full;
    // Standard output goes to a full device, so writing the help or version fails with "No space
    // left on device". That failure is reported on standard error with exit code 2.
    full.output = RunOptions::Output::full_device;
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const RunResult refused = run_program({kD88merge, option}, dir.path(), full);
        EXPECT_EQ(refused.exit_code, 2);
        EXPECT_EQ(refused.err, "d88merge: standard output: No space left on device\n");
    }
}

} // namespace
