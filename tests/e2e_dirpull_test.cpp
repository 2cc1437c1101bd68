// dirpull end to end: the real program on containers built in code.
#include <filesystem>
#include <fstream>

#include "e2e_support.h"
#include "messages.h"

using namespace d88test;

namespace {

// Runs dirpull in the scratch folder with the container name first and the options after it. The
// program reads options only from the second argument on, so this order matters.
RunResult dirpull(const ScratchDir& dir, std::vector<std::string> options = {},
                  const std::string& container = "c.d88")
{
    // argv starts with the program path, then the container name relative to the scratch folder,
    // which is also the working directory.
    std::vector<std::string> argv = {kDirpull, container};
    argv.insert(argv.end(), options.begin(), options.end());
    return run_program(argv, dir.path());
}

// A disk whose directory lists one BAS file NAME of the given bytes.
Disk one_file_disk(const std::string& disk_name, const std::string& name, const std::string& ext,
                   const Bytes& data)
{
    // The single file sits at track 1, unit 1, with attribute 0x00. The listings below show
    // attribute 0x00 as [BAS].
    Volume v;
    v.add_file(name, ext, 0x00, 1, 1, 0, data);
    // Ends the directory after this one entry, so the disk lists exactly one file.
    v.end_directory_at(1);
    return v.to_disk(disk_name);
}

// The expected usage text is compared byte for byte with stderr. The literal is split after some
// escapes because a \x escape takes in every following hex digit: without the split, a following
// f, B, C or d would become part of the escaped byte.
const std::string kUsage = "Usage: dirpull.exe [d88file] [-d][-f]\n"
                           "       -d  : \x83T\x83u\x83"
                           "f\x83"
                           "B\x83\x8c\x83N\x83g\x83\x8a\x82\xf0\x8d\xec\x90\xac\x82\xb5\x82\xc8\x82\xa2\n"
                           "       -f  : \x8f"
                           "d\x95\xa1\x83t\x83@\x83"
                           "C\x83\x8b\x96\xbc\x82\xc9 $ \x82\xf0\x95t\x89\xc1\x82\xb5\x82\xc4\x8fo\x97\xcd\n";

} // namespace

// Two disks: every kind of listing line, names that need '#', a file that runs
// on into the next track, one that starts in the track before (unit 0), an
// empty file, and a full 16-byte disk name.
TEST(Dirpull, ExtractsEveryFileOfEveryDisk)
{
    // The expected listing shows how a start unit maps to a sector and offset: sector is unit/2+1
    // and trkofs is (unit-1)*512. For example, unit 11 gives sec=06 and trkofs=0x1400, while unit
    // 0 gives sec=01 and trkofs=FFFFFE00, which is -512 printed as 32 bits.
    Volume one;
    const Bytes game = pattern_bytes(3000, 1), readme = pattern_bytes(600, 2), odd = pattern_bytes(10, 3),
                back = pattern_bytes(700, 4);
    // Attributes 0x01 and 0x81 are listed as [BIN] with an adr column, and 0x00 as [BAS] with that
    // column left blank. Sizes print in hex, so 3000 shows as 0BB8.
    one.add_file("GAME", "BIN", 0x01, 1, 1, 0x1234, game);
    one.add_file("READ", "ME", 0x00, 2, 11, 0, readme);
    // An entry of sixteen spaces yields no listing line and no file, so the listing still has five
    // lines for the five files before the end mark.
    one.set_entry(2, Bytes(16, 0x20));
    // In both the listing and the written name, '?' and '*' become '#'.
    one.add_file("A?B*", "", 0x00, 4, 3, 0, odd);
    one.add_file("ZERO", "DAT", 0x00, 5, 1, 0, {});
    one.add_file("BACK", "BIN", 0x81, 6, 0, 0xFFFF, back);
    one.end_directory_at(6);
    // Because this entry comes after end_directory_at(6), it must appear neither in the listing
    // nor in the tree.
    one.add_file("AFTER", "END", 0x00, 7, 1, 0, pattern_bytes(5, 5)); // behind the end mark
    Volume two;
    const Bytes game2 = pattern_bytes(65535, 6);
    // Starting at unit 5 gives sec=03 and trkofs=0800. A size of 65535 tests the widest value the
    // four hex digits can hold.
    two.add_file("GAME", "BIN", 0x01, 10, 5, 0xC000, game2);
    const Bytes c = build({one.to_disk("DISK-A"), two.to_disk("0123456789ABCDEF")});

    ScratchDir dir;
    write_file(dir / "c.d88", c);
    const RunResult r = dirpull(dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "\n[DISK-A] -> 000\n"
                     "GAME.BIN   : [BIN] trk=01 sec=01 trkofs=0000 adr=1234 size=0BB8\n"
                     "READ.ME    : [BAS] trk=02 sec=06 trkofs=1400          size=0258\n"
                     "A#B#       : [BAS] trk=04 sec=02 trkofs=0400          size=000A\n"
                     "ZERO.DAT   : [BAS] trk=05 sec=01 trkofs=0000          size=0000\n"
                     "BACK.BIN   : [BIN] trk=06 sec=01 trkofs=FFFFFE00 adr=FFFF size=02BC\n"
                     "\n[0123456789ABCDEF] -> 001\n"
                     "GAME.BIN   : [BIN] trk=10 sec=03 trkofs=0800 adr=C000 size=FFFF\n");
    // Each disk gets a folder named by its three-digit index, 000, 001 and so on. The container
    // itself must stay in place unchanged.
    EXPECT_EQ(list_tree(dir.path()),
              (std::vector<std::string>{"000/", "000/A#B#", "000/BACK.BIN", "000/GAME.BIN", "000/READ.ME",
                                        "000/ZERO.DAT", "001/", "001/GAME.BIN", "c.d88"}));
    expect_file(dir / "000/GAME.BIN", game);
    expect_file(dir / "000/READ.ME", readme);
    expect_file(dir / "000/A#B#", odd);
    expect_file(dir / "000/ZERO.DAT", Bytes{});
    expect_file(dir / "000/BACK.BIN", back);
    expect_file(dir / "001/GAME.BIN", game2);
    expect_file(dir / "c.d88", c);
}

// Each case checks the exit code and the exact stdout and stderr for one argument list.
TEST(Dirpull, ReadsOptionsFromTheSecondArgumentOn)
{
    ScratchDir dir;
    write_file(dir / "c.d88", build({one_file_disk("D", "F", "BAS", pattern_bytes(5, 1))}));
    struct Case {
        const char* what;
        std::vector<std::string> argv; // after the program name
        int exit_code;
        std::string out, err;
    };
    const std::string listing =
        "\n[D] -> 000\nF.BAS      : [BAS] trk=01 sec=01 trkofs=0000          size=0005\n";
    // The cases show that -? and -h print the usage wherever they appear after the container, even
    // after other options. A lone first argument is always taken as the container's name. Unknown
    // options, including upper-case -D, are ignored.
    const std::vector<Case> cases = {
        {"no argument", {}, 1, "", kUsage},
        {"-?", {"c.d88", "-?"}, 1, "", kUsage},
        {"-h after -d", {"c.d88", "-d", "-h", "-q"}, 1, "", kUsage},
        {"a lone -h is the container's name", {"-h"}, 1, "", kDirpullCannotOpen},
        {"options before the container do not work", {"-d", "c.d88"}, 1, "", kDirpullCannotOpen},
        {"an unknown option changes nothing", {"c.d88", "-x", "-D"}, 0, listing, ""},
        {"-d: no folders",
         {"c.d88", "-d"},
         0,
         "\n[D]\nF.BAS      : [BAS] trk=01 sec=01 trkofs=0000          size=0005\n",
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // These removals clear the previous case's output, so each run starts from the container
        // alone. The -d case writes F.BAS straight into the folder instead of into 000.
        std::filesystem::remove_all(dir / "000");
        std::filesystem::remove(dir / "F.BAS");
        std::vector<std::string> argv = {kDirpull};
        argv.insert(argv.end(), k.argv.begin(), k.argv.end());
        const RunResult r = run_program(argv, dir.path());
        EXPECT_EQ(r.exit_code, k.exit_code);
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, k.err);
    }
}

// With -d -f, a name already taken gets '$' appended until it is free.
TEST(Dirpull, RenamesTakenNamesWithDollarSigns)
{
    // Two disks with the same names; a 10-byte name grows past its column.
    const Bytes a1 = pattern_bytes(20, 1), a2 = pattern_bytes(30, 2);
    auto disk = [](const std::string& name, const Bytes& data) {
        Volume v;
        v.add_file("ABCDEF", "GHI", 0x00, 1, 1, 0, data);
        v.add_file("X", "", 0x00, 2, 1, 0, data);
        return v.to_disk(name);
    };
    ScratchDir dir;
    write_file(dir / "c.d88", build({disk("ONE", a1), disk("TWO", a2)}));
    // A pre-existing X$ forces the second disk's X to become X$$ rather than X$, and X$ must keep
    // its own bytes.
    write_file(dir / "X$", {'k', 'e', 'e', 'p'});
    const RunResult r = dirpull(dir, {"-d", "-f"});
    EXPECT_EQ(r.exit_code, 0);
    // Names are padded to a 10-character column. The 11-character ABCDEF.GHI$ pushes its " : " one
    // place right instead of being cut.
    EXPECT_EQ(r.out, "\n[ONE]\n"
                     "ABCDEF.GHI : [BAS] trk=01 sec=01 trkofs=0000          size=0014\n"
                     "X          : [BAS] trk=02 sec=01 trkofs=0000          size=0014\n"
                     "\n[TWO]\n"
                     "ABCDEF.GHI$ : [BAS] trk=01 sec=01 trkofs=0000          size=001E\n"
                     "X$$        : [BAS] trk=02 sec=01 trkofs=0000          size=001E\n");
    expect_file(dir / "ABCDEF.GHI", a1);
    expect_file(dir / "ABCDEF.GHI$", a2);
    expect_file(dir / "X", a1);
    expect_file(dir / "X$", Bytes{'k', 'e', 'e', 'p'});
    expect_file(dir / "X$$", a2);

    // Without -f the later disk's file replaces the earlier one.
    ScratchDir plain;
    write_file(plain / "c.d88", build({disk("ONE", a1), disk("TWO", a2)}));
    EXPECT_EQ(dirpull(plain, {"-d"}).exit_code, 0);
    expect_file(plain / "X", a2);
    // Without -f there is no renaming, so the tree holds only the two names and the second disk's
    // data.
    EXPECT_EQ(list_tree(plain.path()), (std::vector<std::string>{"ABCDEF.GHI", "X", "c.d88"}));
}

TEST(Dirpull, UsesAnExistingDiskFolder)
{
    const Bytes fresh = pattern_bytes(40, 9);
    // Runs once without -f, where the existing 000/F.BAS is overwritten, and once with -f, where
    // it stays and the new data goes to F.BAS$.
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "with -f: kept" : "replaced");
        ScratchDir dir;
        write_file(dir / "c.d88", build({one_file_disk("D", "F", "BAS", fresh)}));
        // The folder 000 already exists before the run, and the program must write into it without
        // failing.
        std::filesystem::create_directory(dir / "000");
        write_file(dir / "000/F.BAS", {'o', 'l', 'd'});
        const RunResult r =
            dirpull(dir, rename ? std::vector<std::string>{"-f"} : std::vector<std::string>{});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        expect_file(dir / "000/F.BAS", rename ? Bytes{'o', 'l', 'd'} : fresh);
        expect_file(dir / "000/F.BAS$", rename ? std::optional<Bytes>(fresh) : std::nullopt);
    }
}

namespace {

// dirpull -d -f on a disk whose one file F.BAS is named like what make()
// leaves in the folder: F.BAS$ is written, and what was there stays.
void expect_taken(void (*make)(const std::filesystem::path& at))
{
    const Bytes fresh = pattern_bytes(40, 7);
    ScratchDir dir;
    write_file(dir / "c.d88", build({one_file_disk("D", "F", "BAS", fresh)}));
    // Here make() occupies the exact name that the disk's only file would be written to.
    make(dir / "F.BAS");
    const RunResult r = dirpull(dir, {"-d", "-f"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "\n[D]\nF.BAS$     : [BAS] trk=01 sec=01 trkofs=0000          size=0028\n");
    expect_file(dir / "F.BAS$", fresh);
    // Only three entries may exist afterwards, which shows that nothing else, such as F.BAS$$, was
    // created.
    EXPECT_EQ(list_dir(dir.path()).size(), 3U); // F.BAS as it was, F.BAS$ and c.d88
}

} // namespace

// With -f a name is taken by any entry of the folder: a file, or a folder,
// which cannot be opened as a file everywhere.
TEST(Dirpull, ATakenNameIsAnyEntryOfTheFolder)
{
    {
        SCOPED_TRACE("a file");
        // A regular file holding "old" takes the name.
        expect_taken([](const std::filesystem::path& at) { write_file(at, {'o', 'l', 'd'}); });
    }
    {
        SCOPED_TRACE("a folder");
        // An empty folder also counts as a taken name.
        expect_taken([](const std::filesystem::path& at) { std::filesystem::create_directory(at); });
    }
}

// A link that leads nowhere takes its name too: writing by that name would
// create the file it leads to.
TEST(Dirpull, ALinkThatLeadsNowhereTakesItsName)
{
    // The link target "nowhere" does not exist, but the link itself still takes the name, so the
    // output must go to F.BAS$.
    expect_taken([](const std::filesystem::path& at) { std::filesystem::create_symlink("nowhere", at); });
}

TEST(Dirpull, SameNamesOnOneDiskAreAllListedAndTheLaterWins)
{
    Volume v;
    v.add_file("TWICE", "BAS", 0x00, 1, 1, 0, pattern_bytes(10, 1));
    // The second entry with the same name is written after the first. The file ends up with its 12
    // bytes while both lines stay in the listing.
    v.add_file("TWICE", "BAS", 0x00, 2, 1, 0, pattern_bytes(12, 2));
    ScratchDir dir;
    write_file(dir / "c.d88", build({v.to_disk("D")}));
    const RunResult r = dirpull(dir);
    EXPECT_EQ(r.out, "\n[D] -> 000\n"
                     "TWICE.BAS  : [BAS] trk=01 sec=01 trkofs=0000          size=000A\n"
                     "TWICE.BAS  : [BAS] trk=02 sec=01 trkofs=0000          size=000C\n");
    expect_file(dir / "000/TWICE.BAS", pattern_bytes(12, 2));
}

TEST(Dirpull, StopsAtTheFirstDiskWithoutAWholeDirectory)
{
    const Bytes first = pattern_bytes(100, 1);
    Disk broken = one_file_disk("BROKEN", "G", "BAS", pattern_bytes(10, 2));
    // Dropping the last sector of track 37 leaves the disk's directory incomplete.
    broken.tracks[37].sectors.pop_back(); // directory sector 6 missing
    struct Case {
        const char* what;
        std::vector<Disk> disks;
        std::string out;
        std::vector<std::string> tree;
        std::string err; // names the disk, what was read, and what is left
    };
    // In every case the exit code is 0. Disks after the broken one are never reached, so LATER
    // gets no folder, and an empty container produces no output at all.
    const std::vector<Case> cases = {
        {"second of three disks",
         {one_file_disk("OK", "F", "BAS", first), broken, one_file_disk("LATER", "H", "BAS", first)},
         "\n[OK] -> 000\nF.BAS      : [BAS] trk=01 sec=01 trkofs=0000          size=0064\n",
         {"000/", "000/F.BAS", "c.d88"},
         directory_stop("c.d88", 1, "BROKEN", 3072, 3, "missing")},
        {"no disk at all", {}, "", {"c.d88"}, ""},
        {"first disk", {broken}, "", {"c.d88"}, directory_stop("c.d88", 0, "BROKEN", 3072, 1, "missing")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScratchDir dir;
        write_file(dir / "c.d88", build(k.disks));
        const RunResult r = dirpull(dir);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(list_tree(dir.path()), k.tree);
    }
}

TEST(Dirpull, ALaterDiskKeepsThePreviousDiskBytesWhereItsSectorsAreMissing)
{
    // The second disk lists the same 3000-byte file, from track 1 sector 1,
    // but lacks sector 2 of track 1: sectors 2 to 5 keep the first disk's bytes.
    Volume v1, v2;
    const Bytes d1 = pattern_bytes(3000, 1), d2 = pattern_bytes(3000, 2);
    v1.add_file("F", "BIN", 0x01, 1, 1, 0, d1);
    v2.add_file("F", "BIN", 0x01, 1, 1, 0, d2);
    Disk second = v2.to_disk("TWO");
    // Erasing index 1 removes the second sector of track 1 from the second disk.
    auto& track1 = second.tracks[1].sectors;
    track1.erase(track1.begin() + 1);
    ScratchDir dir;
    write_file(dir / "c.d88", build({v1.to_disk("ONE"), second}));
    const RunResult r = dirpull(dir);
    EXPECT_EQ(r.exit_code, 0);
    // 1976 is 3000 - 1024, the bytes left unread after the first 1024-byte sector. Even so, the
    // run still ends with code 0.
    EXPECT_EQ(r.err, file_unread("F.BIN", 1976, 3000, 1, 2, 0));
    // Only the first 1024 bytes come from the second disk. The remaining 1976 are the first disk's
    // bytes left in place, even though later sectors of track 1 exist on the second disk.
    expect_file(dir / "001/F.BIN", cat({slice(d2, 0, 1024), slice(d1, 1024, 1976)}));
}

TEST(Dirpull, SkipsEntriesWhoseDataLiesOutsideTheDiskAndSaysSo)
{
    Volume v;
    v.add_file("FIRST", "BIN", 0x01, 1, 1, 0x100, pattern_bytes(10, 1));
    // Unit 0 on track 0 would start before the disk, so this entry is skipped.
    v.add_file("UNIT0", "BIN", 0x01, 0, 0, 0, pattern_bytes(10, 2));
    v.add_file("TRACK", "84", 0x00, 84, 1, 0, pattern_bytes(1, 3));
    // From offset (11-1)*512 = 5120 on track 83, EDGE's 512 bytes fit, but PAST.END's 513 bytes
    // run one byte too far.
    v.add_file("PAST", "END", 0x00, 83, 11, 0, pattern_bytes(513, 4));
    v.add_file("EDGE", "", 0x00, 83, 11, 0, pattern_bytes(512, 5));
    ScratchDir dir;
    write_file(dir / "c.d88", build({v.to_disk("D"), one_file_disk("NEXT", "N", "BAS", pattern_bytes(3, 6))}));
    const RunResult r = dirpull(dir);
    // The run ends with exit code 1 when any entry was skipped, yet it still lists and writes the
    // next disk. Skipped entries get no listing line, only a message on stderr.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "\n[D] -> 000\n"
                     "FIRST.BIN  : [BIN] trk=01 sec=01 trkofs=0000 adr=0100 size=000A\n"
                     "EDGE       : [BAS] trk=83 sec=06 trkofs=1400          size=0200\n"
                     "\n[NEXT] -> 001\n"
                     "N.BAS      : [BAS] trk=01 sec=01 trkofs=0000          size=0003\n");
    EXPECT_EQ(r.err,
              "dirpull: UNIT0.BIN: data lies outside the disk (track 0, unit 0, 10 bytes); not written\n"
              "dirpull: TRACK.84: data lies outside the disk (track 84, unit 1, 1 bytes); not written\n"
              "dirpull: PAST.END: data lies outside the disk (track 83, unit 11, 513 bytes); not written\n");
    EXPECT_EQ(list_tree(dir.path()),
              (std::vector<std::string>{"000/", "000/EDGE", "000/FIRST.BIN", "001/", "001/N.BAS", "c.d88"}));
    expect_file(dir / "000/EDGE", pattern_bytes(512, 5));
}

TEST(Golden, DirpullOnTheExampleContainer)
{
    ScratchDir dir;
    // Runs on the example container shipped with the sources, and compares the listing, the file
    // tree and every file's bytes with the stored copies.
    const RunResult r = run_program({kDirpull, kSourceDir + "/examples/example.d88"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const Bytes listing = read_file(kSourceDir + "/tests/golden/dirpull_example.txt");
    EXPECT_EQ(r.out, std::string(listing.begin(), listing.end()));
    const std::string golden = kSourceDir + "/tests/golden/example";
    EXPECT_EQ(list_tree(dir.path()), list_tree(golden));
    for (const std::string& path : list_tree(golden)) {
        // Entries ending in '/' are folders, so only files have their bytes compared.
        if (path.back() != '/') {
            expect_file(dir / path, read_file(golden + "/" + path));
        }
    }
}

// Containers written by other tools hold another geometry: neither program
// finds what it looks for, both end cleanly, and both say what they missed.
TEST(BothPrograms, EndCleanlyOnContainersFromOtherTools)
{
    for (const char* name : {"cpm-2d.d88", "hubasic-2d.d88"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(SAMPLES_DIR) + "/" + name;
        // If the sample file is missing, GTEST_SKIP ends the whole test, not just this iteration.
        if (!std::ifstream(path).good()) {
            GTEST_SKIP() << "no sample containers in " << SAMPLES_DIR;
        }
        ScratchDir dir;
        const RunResult pulled = run_program({kDirpull, path}, dir.path());
        EXPECT_EQ(pulled.exit_code, 0);
        EXPECT_EQ(pulled.out, "");
        // The first sample carries an empty disk name. The check expects the error for disk 0,
        // with 0 bytes read, because its sectors use size code 1 instead of 3.
        const std::string disk_name = std::string(name) == "cpm-2d.d88" ? "" : "by_github_ORYZAP";
        EXPECT_EQ(pulled.err, directory_stop(path, 0, disk_name, 0, 1, "stored with size code 1, not 3"));
        // sectorcut still creates o.bin, leaves it empty, reports on stderr what it did not find,
        // and exits with 0.
        const RunResult cut = run_program({kSectorcut, path, "o.bin", "0", "0", "1"}, dir.path());
        EXPECT_EQ(cut.exit_code, 0);
        EXPECT_EQ(cut.out, "cutting ... o.bin\n");
        EXPECT_EQ(cut.err, cut_not_found("o.bin", 0, 1024, 0, 0, 1));
        EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"o.bin"});
        expect_file(dir / "o.bin", Bytes{});
    }
}

// A folder opens for reading on some systems, but it is no container: the
// same one line as for a container that cannot be opened.
TEST(BothPrograms, RefuseAFolderAsTheContainer)
{
    ScratchDir dir;
    // Passing "." as the container makes the working folder itself the container.
    const RunResult pulled = run_program({kDirpull, "."}, dir.path());
    EXPECT_EQ(pulled.exit_code, 1);
    EXPECT_EQ(pulled.out, "");
    EXPECT_EQ(pulled.err, kDirpullCannotOpen);
    const RunResult cut = run_program({kSectorcut, ".", "o.bin", "0", "0", "1"}, dir.path());
    EXPECT_EQ(cut.exit_code, 1);
    EXPECT_EQ(cut.out, "");
    // sectorcut has its own message for this case, different from dirpull's.
    EXPECT_EQ(cut.err, "\x83t\x83@\x83"
                       "C\x83\x8b\x82\xf0\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n");
    // Neither program may leave any file behind after refusing the folder.
    EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{});
}
