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
    {"Z\x81", "", -1, -1},                     // 20: a lead byte alone: '#' on Windows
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

namespace {

// A container named 日本.d88 whose entries are names that each file system
// spells its own way: the UTF-8 bytes of 日本 (on Linux the container's own
// name), its Shift-JIS bytes (on Windows the container's own name), and
// first bytes of Shift-JIS characters with no second byte, before a dot, a
// '#', a '$', DEL and the name's end. Each entry: its stored bytes, the name
// each host writes (Windows': as its file system stores it, in UTF-8) and the
// bytes that name is built of (the listing's and d88info -l's).
struct HostSpelling {
    std::string name, ext; // as the directory stores them, padded with spaces
    std::string posix;     // built and stored: the bytes
    std::string windows;   // stored: UTF-8 of the code page 932 decoding
    std::string windows_built;
};

const std::string kJapanContainer = "\xE6\x97\xA5\xE6\x9C\xAC.d88"; // 日本.d88 in UTF-8

const std::vector<HostSpelling> kSpellings = {
    {"\xE6\x97\xA5\xE6\x9C\xAC", "d88", kJapanContainer,
     "\xE8\xAD\x8C\xEF\xBD\xA5\xE8\xAD\x9B\xEF\xBD\xAC.d88", kJapanContainer}, // 譌･譛ｬ.d88 on Windows
    {"\x93\xFA\x96\x7B  ", "d88", "\x93\xFA\x96\x7B.d88", kJapanContainer, "\x93\xFA\x96\x7B.d88"},
    {"GAME\x81 ", "BAS", "GAME\x81.BAS", "GAME#.BAS", "GAME#.BAS"},
    {"R\x81\x7F   ", "   ", "R\x81\x7F", "R#\x7F", "R#\x7F"},
    {"A\x81#   ", "   ", "A\x81#", "A##", "A##"},
    {"S\x81$   ", "   ", "S\x81$", "S#$", "S#$"},
    {"Z\x81    ", "   ", "Z\x81", "Z#", "Z#"},
    {"Z\x81    ", "   ", "Z\x81", "Z#", "Z#"}, // again: replaces the one before, or with -f gets its '$'
};

std::string hex_bytes(const std::string& bytes)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    return out;
}

// The files (stored path -> contents) that dirpull leaves beside the
// container, and the entries it refuses as the container, by the table
// alone: with -d the container's name is taken in the one folder; -f adds
// '$' to a taken name, without it a later file replaces an earlier one and
// the container's name is refused.
struct Outcome {
    std::map<std::string, std::string> files;
    std::map<size_t, std::string> listed; // entry -> the path the listing names (built bytes and '$')
    std::set<size_t> refused;
};

Outcome expected_outcome(bool windows, bool one_folder, bool rename)
{
    Outcome o;
    const std::string folder = one_folder ? "" : "000/";
    for (size_t e = 0; e < kSpellings.size(); ++e) {
        const HostSpelling& s = kSpellings[e];
        std::string stored = folder + (windows ? s.windows : s.posix);
        std::string listed = windows ? s.windows_built : s.posix;
        const auto taken = [&](const std::string& path) {
            return o.files.count(path) > 0 || (one_folder && path == kJapanContainer);
        };
        if (rename) {
            while (taken(stored)) {
                stored += '$';
                listed += '$';
            }
        } else if (one_folder && stored == kJapanContainer) {
            o.refused.insert(e);
            continue;
        }
        o.files[stored] = text_of(data_of(0, e));
        o.listed[e] = listed;
    }
    return o;
}

} // namespace

// A path keeps the encoding of where it comes from: the container's path as
// typed, an entry's name as Shift-JIS, never taken for one another by their
// bytes. A lone first byte of a character keeps every byte after it on
// Windows. A path that is the container is not written, and d88info -s
// leaves it out. Checked: the files written, the listing's and d88info -l's
// names, and d88info -s with sha256sum -c, for each option set.
TEST(HostNames, PathsKeepTheirEncodingAndALoneFirstByteKeepsWhatFollows)
{
    const bool windows = programs_write_windows_names();
    Volume v;
    for (size_t e = 0; e < kSpellings.size(); ++e) {
        v.add_file(kSpellings[e].name, kSpellings[e].ext, 0, 1, static_cast<int>(e) + 1, 0, data_of(0, e));
    }
    const Bytes c = build({v.to_disk("SPELLING", {1, 37})});
    // Wine reads the arguments in the locale's character set.
    RunOptions utf8;
    utf8.locale = "C.UTF-8";

    {
        ScratchDir dir;
        write_file(dir / kJapanContainer, c);
        const RunResult listed = run_program({kD88info, kJapanContainer, "-l", "-j"}, dir.path(), utf8);
        ASSERT_EQ(listed.exit_code, 0) << listed.err;
        for (const HostSpelling& s : kSpellings) {
            SCOPED_TRACE(s.posix);
            EXPECT_NE(
                listed.out.find("\"name_bytes\":\"" + hex_bytes(windows ? s.windows_built : s.posix) + "\""),
                std::string::npos)
                << listed.out;
        }
    }

    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"-d"}, {"-d", "-f"}, {"-f"}}) {
        std::string shown;
        for (const std::string& o : options) {
            shown += o + " ";
        }
        SCOPED_TRACE("options: " + shown);
        const bool one_folder = std::find(options.begin(), options.end(), "-d") != options.end();
        const bool rename = std::find(options.begin(), options.end(), "-f") != options.end();
        const Outcome expected = expected_outcome(windows, one_folder, rename);

        ScratchDir dir;
        write_file(dir / kJapanContainer, c);
        std::vector<std::string> pull = {kDirpull, kJapanContainer};
        pull.insert(pull.end(), options.begin(), options.end());
        const RunResult pulled = run_program(pull, dir.path(), utf8);
        EXPECT_EQ(pulled.exit_code, expected.refused.empty() ? 0 : 1) << pulled.err;
        EXPECT_EQ(pulled.err.find("is the container being read") != std::string::npos,
                  !expected.refused.empty())
            << pulled.err;

        std::map<std::string, std::string> files;
        for (const std::string& path : list_tree(dir.path())) {
            if (path.back() != '/' && path != kJapanContainer) {
                files[path] = text_of(read_file(dir / path));
            }
        }
        EXPECT_EQ(files, expected.files);
        EXPECT_EQ(read_file(dir / kJapanContainer), c) << "the container is as it was";

        // Each listing line begins with the path written, as built.
        for (const auto& [e, path] : expected.listed) {
            EXPECT_NE(("\n" + pulled.out).find("\n" + path + " "), std::string::npos)
                << "entry " << e << ":\n"
                << pulled.out;
        }

        std::vector<std::string> info = {kD88info, kJapanContainer, "-s"};
        info.insert(info.end(), options.begin(), options.end());
        const RunResult manifest = run_program(info, dir.path(), utf8);
        EXPECT_EQ(manifest.exit_code, 0) << manifest.err;
        EXPECT_EQ(manifest.err.find("is the container being read") != std::string::npos,
                  !expected.refused.empty())
            << manifest.err;
        std::set<std::string> manifest_paths;
        size_t at = 0;
        while (at < manifest.out.size()) {
            const size_t end = manifest.out.find('\n', at);
            manifest_paths.insert(
                manifest.out.substr(at + 66, end - at - 66)); // after the hash and two spaces
            at = end + 1;
        }
        std::set<std::string> expected_paths;
        for (const auto& file : expected.files) {
            expected_paths.insert(file.first);
        }
        EXPECT_EQ(manifest_paths, expected_paths) << manifest.out;
        write_file(dir / "m.txt", Bytes(manifest.out.begin(), manifest.out.end()));
        const RunResult checked = run_program({"/bin/sh", "-c", "sha256sum --quiet -c m.txt"}, dir.path());
        EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    }
}
