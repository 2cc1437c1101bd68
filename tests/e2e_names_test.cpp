// Names that repeat across the disks of a container, with and without -d and
// -f: dirpull's files, d88info's manifest of them (-s) and its listing (-l)
// held against the paths that the test works out from the directories alone.
// Among the names are pairs that once fell into one slot of the folder index
// (AABOL.BIN and AAEIA.BIN), whose paths a stale slot answered for on the
// next disk.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "e2e_support.h"

using namespace d88test;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);

constexpr int kDisks = 3;
constexpr int kNames = 200; // on each disk, and the first of them once more at its end
constexpr int kUnitsPerTrack = 11;

// The five-letter names of every disk, in directory order.
std::vector<std::string> names()
{
    std::vector<std::string> out = {"AABOL", "AAEIA", "ASPXQ", "B1AZZ"};
    uint32_t seed = 29;
    while (out.size() < static_cast<size_t>(kNames)) {
        std::string name;
        for (int i = 0; i < 5; ++i) {
            seed = seed * 1103515245U + 12345U;
            name += static_cast<char>('A' + (seed >> 16) % 26);
        }
        if (std::find(out.begin(), out.end(), name) == out.end()) {
            out.push_back(name);
        }
    }
    out.push_back(out.front());
    return out;
}

// The bytes of entry e of disk d: the two numbers, so no two files are alike.
Bytes data_of(int d, int e)
{
    const std::string text = "disk " + std::to_string(d) + " entry " + std::to_string(e);
    return Bytes(text.begin(), text.end());
}

Bytes container()
{
    std::vector<Disk> disks;
    const std::vector<std::string> all = names();
    for (int d = 0; d < kDisks; ++d) {
        Volume v;
        std::vector<int> tracks = {37};
        for (int e = 0; e < static_cast<int>(all.size()); ++e) {
            // Each file at a place of its own, in tracks 1 to 19.
            const int track = 1 + e / kUnitsPerTrack;
            v.add_file(all[static_cast<size_t>(e)], "BIN", 1, track, 1 + e % kUnitsPerTrack, 0x8000, data_of(d, e));
            if (tracks.back() != track) {
                tracks.push_back(track);
            }
        }
        disks.push_back(v.to_disk("DISK" + std::to_string(d), tracks));
    }
    return build(disks);
}

// What dirpull leaves in an empty folder: each path and the bytes of the file
// written by it last. A folder is a disk's, or with -d the one folder; with -f
// the k-th file of a name in its folder gets k '$'.
std::map<std::string, Bytes> expected_tree(bool one_folder, bool rename)
{
    std::map<std::string, Bytes> tree;
    std::map<std::string, int> seen; // in the current folder
    const std::vector<std::string> all = names();
    for (int d = 0; d < kDisks; ++d) {
        const std::string folder = "00" + std::to_string(d) + "/";
        if (!one_folder) {
            seen.clear();
            tree[folder] = {};
        }
        for (int e = 0; e < static_cast<int>(all.size()); ++e) {
            const std::string name = all[static_cast<size_t>(e)] + ".BIN";
            const int earlier = seen[name]++;
            const std::string path =
                (one_folder ? "" : folder) + name + (rename ? std::string(static_cast<size_t>(earlier), '$') : "");
            tree[path] = data_of(d, e);
        }
    }
    return tree;
}

// The paths of a manifest whose names need no escape.
std::set<std::string> manifest_paths(const std::string& manifest)
{
    std::set<std::string> paths;
    size_t at = 0;
    while (at < manifest.size()) {
        const size_t end = manifest.find('\n', at);
        const std::string line = manifest.substr(at, end - at);
        at = end == std::string::npos ? manifest.size() : end + 1;
        EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), 64U) << line;
        paths.insert(line.substr(66));
    }
    return paths;
}

} // namespace

TEST(RepeatingNames, EveryFileUnderThePathItsFolderGivesIt)
{
    const Bytes c = container();
    for (const bool one_folder : {false, true}) {
        for (const bool rename : {false, true}) {
            std::vector<std::string> options;
            if (one_folder) {
                options.emplace_back("-d");
            }
            if (rename) {
                options.emplace_back("-f");
            }
            SCOPED_TRACE(std::string(one_folder ? "-d " : "") + (rename ? "-f" : ""));
            ScratchDir dir;
            write_file(dir / "c.d88", c);
            const std::string out = dir / "out";
            ASSERT_TRUE(std::filesystem::create_directory(out));
            std::vector<std::string> pull = {kDirpull, "../c.d88"};
            pull.insert(pull.end(), options.begin(), options.end());
            const RunResult pulled = run_program(pull, out);
            EXPECT_EQ(pulled.exit_code, 0) << pulled.err;
            EXPECT_EQ(pulled.err, "");

            const std::map<std::string, Bytes> expected = expected_tree(one_folder, rename);
            std::vector<std::string> paths;
            for (const auto& [path, bytes] : expected) {
                paths.push_back(path);
                if (path.back() != '/') {
                    expect_file(out + "/" + path, bytes);
                }
            }
            EXPECT_EQ(list_tree(out), paths);

            std::vector<std::string> info = {kD88info, "../c.d88", "-s"};
            info.insert(info.end(), options.begin(), options.end());
            const RunResult manifest = run_program(info, out);
            EXPECT_EQ(manifest.exit_code, 0) << manifest.err;
            std::set<std::string> files;
            for (const auto& [path, bytes] : expected) {
                if (path.back() != '/') {
                    files.insert(path);
                }
            }
            EXPECT_EQ(manifest_paths(manifest.out), files);
            write_file(dir / "m.txt", Bytes(manifest.out.begin(), manifest.out.end()));
            const RunResult checked = run_program({"/bin/sh", "-c", "sha256sum --quiet -c ../m.txt"}, out);
            EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
        }
    }
}

TEST(RepeatingNames, TheListingReplacesOnlyWithinAFolder)
{
    // d88info -l plans dirpull's run with a folder per disk: the last entry of
    // each disk replaces its first, and no file replaces one of another disk.
    ScratchDir dir;
    write_file(dir / "c.d88", container());
    const RunResult listed = run_program({kD88info, "c.d88", "-l"}, dir.path());
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    const std::vector<std::string> all = names();
    std::vector<std::string> notes;
    size_t at = 0;
    int file_lines = 0;
    while ((at = listed.out.find(".BIN ", at)) != std::string::npos) {
        const size_t end = listed.out.find('\n', at);
        const std::string rest = listed.out.substr(at, end - at);
        ++file_lines;
        if (rest.find("replaces") != std::string::npos) {
            notes.push_back(rest);
        }
        at = end;
    }
    EXPECT_EQ(file_lines, kDisks * static_cast<int>(all.size()));
    ASSERT_EQ(notes.size(), static_cast<size_t>(kDisks)) << listed.out;
    for (const std::string& note : notes) {
        EXPECT_NE(note.find("ok; without -f it replaces entry 0 of the same name"), std::string::npos) << note;
    }
}
