// Names that one file system cannot hold or takes for another name: devices,
// control bytes, '"', a trailing dot, case and code page 932's two codes of
// one character. The programs under test run beside this build's own; with
// D88_PROGRAM_HOST=windows (scripts/windows_check.sh, with the Windows build
// under Wine) they write Windows' names. Either way, with -f every entry is a
// file on both sides, without it the files missing are exactly those that
// d88info -l says a later one replaces, and d88info -s passes sha256sum -c in
// each tree.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "e2e_support.h"

using namespace d88test;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);

struct Entry {
    std::string name, ext; // as the directory stores them, padded with spaces
    int posix_replaces;    // the earlier entry that this one replaces without -f, or -1
    int windows_replaces;
};

// Disk 0's directory, in order. Disk 1 holds the names again, so that with
// -d each gets its '$'.
const std::vector<Entry> kEntries = {
    {"NUL", "BAS", -1, -1},                    // 0: a device, also with an extension
    {"aux", "txt", -1, -1},                    // 1
    {"CON", "", -1, -1},                       // 2
    {"COM1", "", -1, -1},                      // 3
    {"CONIN", "", -1, -1},                     // 4: -f's '$' makes CONIN$
    {"CONIN", "", 4, 4},                       // 5
    {"A\x01" "B\x1f", "BAS", -1, -1},          // 6: control bytes
    {"Q\"T", "", -1, -1},                      // 7
    {"AB.", "", -1, -1},                       // 8: a trailing dot; Windows' AB# is 9's
    {"AB#", "", -1, 8},                        // 9
    {"abc", "bas", -1, -1},                    // 10: case
    {"ABC", "BAS", -1, 10},                    // 11
    {"\x82\x81\x82\x82", "", -1, -1},          // 12: ａｂ
    {"\x82\x60\x82\x61", "", -1, 12},          // 13: ＡＢ
    {"\x83\xbf", "", -1, -1},                  // 14: α
    {"\x83\x9f", "", -1, 14},                  // 15: Α
    {"\x84\x70", "", -1, -1},                  // 16: а (Cyrillic)
    {"\x84\x40", "", -1, 16},                  // 17: А
    {"\x87\x54", "", -1, -1},                  // 18: Ⅰ, NEC's code
    {"\xfa\x4a", "", -1, 18},                  // 19: Ⅰ, IBM's code
    {"Z\x81", "", -1, -1},                     // 20: a lead byte alone, that takes a '$' after it
    {"Z\x81", "", 20, 20},                     // 21
    {"B\x7f", "", -1, -1},                     // 22: DEL, which both hold
};

std::string padded(const std::string& text, size_t size)
{
    return text + std::string(size - text.size(), ' ');
}

// The bytes of entry e of disk d, unlike any other file's.
Bytes data_of(int d, size_t e)
{
    const std::string text = "disk " + std::to_string(d) + " entry " + std::to_string(e);
    return Bytes(text.begin(), text.end());
}

Bytes container()
{
    std::vector<Disk> disks;
    for (int d = 0; d < 2; ++d) {
        Volume v;
        for (size_t e = 0; e < kEntries.size(); ++e) {
            v.add_file(padded(kEntries[e].name, 6), padded(kEntries[e].ext, 3), 0, 1, static_cast<int>(e) + 1, 0,
                       data_of(d, e));
        }
        disks.push_back(v.to_disk("NAMES" + std::to_string(d), {1, 2, 3, 37}));
    }
    return build(disks);
}

// The contents of the files below root, each once.
std::multiset<std::string> contents(const std::string& root)
{
    std::multiset<std::string> out;
    for (const std::string& path : list_tree(root)) {
        if (path.back() != '/') {
            const Bytes bytes = read_file(root + "/" + path);
            out.emplace(bytes.begin(), bytes.end());
        }
    }
    return out;
}

std::string text_of(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The entries that d88info -l says a later entry of their disk replaces.
std::set<std::pair<int, int>> replaced_by_listing(const std::string& listing)
{
    std::set<std::pair<int, int>> replaced;
    int disk = -1;
    size_t at = 0;
    while (at < listing.size()) {
        const size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        if (line.rfind("   ", 0) == 0 && line.find("[NAMES") != std::string::npos) {
            ++disk;
        }
        const size_t note = line.find("replaces entry ");
        if (note != std::string::npos) {
            replaced.emplace(disk, std::atoi(line.c_str() + note + 15));
        }
    }
    return replaced;
}

struct Tree {
    ScratchDir dir;
    std::string out = dir / "out";
    RunResult pulled;
    RunResult manifest;
    RunResult checked;

    Tree(const Bytes& c, const std::string& dirpull, const std::string& d88info, const std::vector<std::string>& options)
    {
        write_file(dir / "c.d88", c);
        std::filesystem::create_directory(out);
        std::vector<std::string> pull = {dirpull, "../c.d88"};
        pull.insert(pull.end(), options.begin(), options.end());
        pulled = run_program(pull, out);
        std::vector<std::string> info = {d88info, "../c.d88", "-s"};
        info.insert(info.end(), options.begin(), options.end());
        manifest = run_program(info, out);
        write_file(dir / "m.txt", Bytes(manifest.out.begin(), manifest.out.end()));
        checked = run_program({"/bin/sh", "-c", "sha256sum --quiet -c ../m.txt"}, out);
    }
};

} // namespace

TEST(HostNames, EveryEntryIsAFileWithFAndOnlyWhatThePlanReplacesIsMissingWithout)
{
    const bool windows = programs_write_windows_names();
    const Bytes c = container();

    // What d88info -l of the programs under test says, held against the table.
    ScratchDir dir;
    write_file(dir / "c.d88", c);
    const RunResult listed = run_program({kD88info, "c.d88", "-l"}, dir.path());
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    std::set<std::pair<int, int>> replaced;
    for (int d = 0; d < 2; ++d) {
        for (const Entry& e : kEntries) {
            const int earlier = windows ? e.windows_replaces : e.posix_replaces;
            if (earlier >= 0) {
                replaced.emplace(d, earlier);
            }
        }
    }
    EXPECT_EQ(replaced_by_listing(listed.out), replaced) << listed.out;

    std::multiset<std::string> every;
    std::multiset<std::string> kept; // without -f, in a folder per disk
    for (int d = 0; d < 2; ++d) {
        for (size_t e = 0; e < kEntries.size(); ++e) {
            every.insert(text_of(data_of(d, e)));
            if (replaced.count({d, static_cast<int>(e)}) == 0) {
                kept.insert(text_of(data_of(d, e)));
            }
        }
    }
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"-f"}, {"-d", "-f"}, {"-d"}}) {
        std::string shown;
        for (const std::string& o : options) {
            shown += o + " ";
        }
        SCOPED_TRACE(shown);
        const bool rename = !options.empty() && options.back() == "-f";
        const Tree native(c, DIRPULL_EXE, D88INFO_EXE, options);
        const Tree tested(c, kDirpull, kD88info, options);
        for (const Tree* tree : {&native, &tested}) {
            SCOPED_TRACE(tree == &native ? "this build's programs" : "the programs under test");
            EXPECT_EQ(tree->pulled.exit_code, 0) << tree->pulled.err;
            EXPECT_EQ(tree->manifest.exit_code, 0) << tree->manifest.err;
            EXPECT_EQ(tree->checked.exit_code, 0) << tree->checked.out << tree->checked.err;
        }
        if (rename) {
            EXPECT_EQ(contents(native.out), every);
            EXPECT_EQ(contents(tested.out), every);
        } else if (options.empty()) {
            EXPECT_EQ(contents(tested.out), kept);
        }
    }
}
