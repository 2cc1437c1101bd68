// d88info -s end to end: the real dirpull extracts into an empty folder, and
// sha256sum -c, run by the shell in that folder, checks d88info's manifest
// against what dirpull wrote. The hashes of the -l -j document are held
// against sha256sum of the same bytes.
#include <algorithm>
#include <filesystem>
#include <numeric>

#include "e2e_support.h"
#include "strict_json.h"

using namespace d88test;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);

// length bytes counting up from seed.
Bytes data_of(size_t length, uint8_t seed)
{
    Bytes out(length);
    std::iota(out.begin(), out.end(), seed);
    return out;
}

// The name that dirpull builds for "NL\n" with the extension "T\r": it needs
// sha256sum's escapes.
const std::string kControlName = "NL\n.T\r";

// Four disks:
//   0 ONE: A.BIN; DUP.BAS twice; "."; NL\n.T\r; OUT.BIN, whose data lie
//          outside the volume.
//   1 TWO: A.BIN without its track's sector 2, so disk 0's bytes stand in;
//          DUP.BAS again; "..".
//   2 BROKEN: directory sector 6 missing, which ends dirpull's run.
//   3 LATER: never reached.
Bytes damaged_container()
{
    Volume one;
    one.add_file("A", "BIN", 0x01, 1, 1, 0x9000, data_of(3000, 1));
    one.add_file("DUP", "BAS", 0x00, 3, 1, 0, data_of(500, 2));
    one.add_file("DUP", "BAS", 0x00, 4, 1, 0, data_of(600, 3));
    one.add_file(".", "", 0x00, 5, 1, 0, data_of(100, 4));
    one.add_file("NL\n", "T\r", 0x00, 6, 1, 0, data_of(50, 5));
    one.add_file("OUT", "BIN", 0x01, 83, 11, 0, data_of(5000, 6));
    one.end_directory_at(6);
    Volume two;
    two.add_file("A", "BIN", 0x01, 1, 1, 0x9000, data_of(3000, 7));
    two.add_file("DUP", "BAS", 0x00, 3, 1, 0, data_of(700, 8));
    two.add_file("..", "", 0x00, 4, 1, 0, data_of(10, 9));
    two.end_directory_at(3);
    Disk second = two.to_disk("TWO", {1, 3, 4, 37});
    drop_sector(second, 1, 2);
    Volume broken;
    broken.add_file("X", "BIN", 0x01, 1, 1, 0, data_of(30, 10));
    broken.end_directory_at(1);
    Disk third = broken.to_disk("BROKEN", {1, 37});
    drop_sector(third, 37, 6);
    Volume later;
    later.add_file("L", "BIN", 0x01, 1, 1, 0, data_of(40, 11));
    later.end_directory_at(1);
    return build({one.to_disk("ONE", {1, 3, 4, 5, 6, 37}), second, third, later.to_disk("LATER", {1, 37})});
}

// Every file below root, relative, sorted.
std::vector<std::string> files_below(const std::string& root)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            out.push_back(std::filesystem::relative(e.path(), root).string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The paths of a manifest in sha256sum's format, escapes undone, sorted.
std::vector<std::string> manifest_paths(const std::string& manifest)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < manifest.size()) {
        const size_t end = manifest.find('\n', at);
        std::string line = manifest.substr(at, end - at);
        at = end == std::string::npos ? manifest.size() : end + 1;
        const bool escaped = !line.empty() && line[0] == '\\';
        const size_t digest = escaped ? 1 : 0;
        EXPECT_GT(line.size(), digest + 66) << line;
        EXPECT_EQ(line.find_first_not_of("0123456789abcdef", digest), digest + 64) << line;
        EXPECT_EQ(line.substr(digest + 64, 2), "  ") << line;
        std::string path;
        for (size_t i = digest + 66; i < line.size(); ++i) {
            if (escaped && line[i] == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                path += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            } else {
                path += line[i];
            }
        }
        out.push_back(path);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The SHA-256 of a file as sha256sum gives it.
std::string sha256sum(const std::string& path)
{
    const RunResult run = run_program({"/bin/sh", "-c", "sha256sum <\"$0\"", path}, ".");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.out.substr(0, 64);
}

// A folder with the container c.d88 and the empty folder out, into which
// dirpull extracts with the options; then d88info's manifest of the same
// options in m.txt beside it.
struct Extraction {
    ScratchDir dir;
    std::string out = dir / "out";
    RunResult manifest;

    Extraction(const Bytes& container, const std::vector<std::string>& options)
    {
        write_file(dir / "c.d88", container);
        std::filesystem::create_directory(out);
        std::vector<std::string> pull = {kDirpull, "../c.d88"};
        pull.insert(pull.end(), options.begin(), options.end());
        run_program(pull, out);
        std::vector<std::string> info = {kD88info, "../c.d88", "-s"};
        info.insert(info.end(), options.begin(), options.end());
        manifest = run_program(info, out);
        write_file(dir / "m.txt", Bytes(manifest.out.begin(), manifest.out.end()));
    }

    // sha256sum -c of the manifest, in the extraction's folder.
    RunResult check() const { return run_program({"/bin/sh", "-c", "sha256sum -c ../m.txt"}, out); }
};

// sha256sum -c says OK for every line, and the lines are exactly the files.
void expect_round_trip(const Extraction& x)
{
    ASSERT_EQ(x.manifest.exit_code, 0) << x.manifest.err;
    EXPECT_EQ(x.manifest.err, "");
    const std::vector<std::string> files = files_below(x.out);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(manifest_paths(x.manifest.out), files);
    const RunResult checked = x.check();
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.err, "");
    size_t ok = 0;
    for (size_t at = checked.out.find(": OK\n"); at != std::string::npos;
         at = checked.out.find(": OK\n", at + 1)) {
        ++ok;
    }
    EXPECT_EQ(ok, files.size()) << checked.out;
}

struct OptionsCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> damaged_files; // what dirpull leaves of the damaged container
};

const OptionsCase kOptionsCases[] = {
    {"folders", {}, {"000/A.BIN", "000/DUP.BAS", "000/" + kControlName, "001/A.BIN", "001/DUP.BAS"}},
    {"folders_renamed",
     {"-f"},
     {"000/.$", "000/A.BIN", "000/DUP.BAS", "000/DUP.BAS$", "000/" + kControlName, "001/..$", "001/A.BIN",
      "001/DUP.BAS"}},
    {"one_folder", {"-d"}, {"A.BIN", "DUP.BAS", kControlName}},
    {"one_folder_renamed",
     {"-d", "-f"},
     {".$", "..$", "A.BIN", "A.BIN$", "DUP.BAS", "DUP.BAS$", "DUP.BAS$$", kControlName}},
};

void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Manifest : public testing::TestWithParam<OptionsCase> {};

TEST_P(Manifest, ChecksTheExtractionOfTheExample)
{
    const Extraction x(read_file(kSourceDir + "/examples/example.d88"), GetParam().options);
    expect_round_trip(x);
}

TEST_P(Manifest, ChecksTheExtractionOfADamagedContainer)
{
    const Extraction x(damaged_container(), GetParam().options);
    std::vector<std::string> expected = GetParam().damaged_files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_below(x.out), expected);
    expect_round_trip(x);
}

INSTANTIATE_TEST_SUITE_P(Options, Manifest, testing::ValuesIn(kOptionsCases),
                         [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

// A user's check: one byte of one extracted file changed, and sha256sum -c
// names exactly that file as FAILED.
TEST(ManifestCheck, NamesTheOneChangedFile)
{
    const Extraction x(read_file(kSourceDir + "/examples/example.d88"), {});
    const std::vector<std::string> files = files_below(x.out);
    ASSERT_GT(files.size(), 2U);
    const std::string changed = files[files.size() / 2];
    Bytes bytes = read_file(x.out + "/" + changed);
    ASSERT_FALSE(bytes.empty());
    bytes[bytes.size() / 2] ^= 0x01;
    write_file(x.out + "/" + changed, bytes);

    const RunResult checked = x.check();
    EXPECT_EQ(checked.exit_code, 1);
    std::string expected;
    for (const std::string& line : manifest_paths(x.manifest.out)) {
        expected += line + (line == changed ? ": FAILED\n" : ": OK\n");
    }
    std::string said = checked.out;
    std::vector<std::string> lines;
    for (size_t at = 0; at < said.size();) {
        const size_t end = said.find('\n', at);
        lines.push_back(said.substr(at, end + 1 - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& line : lines) {
        sorted += line;
    }
    EXPECT_EQ(sorted, expected);
    EXPECT_NE(checked.err.find("1 computed checksum did NOT match"), std::string::npos) << checked.err;
}

// The -l -j document: every file dirpull writes has the hash of the bytes it
// wrote, every other file null; every disk the hash of its stored bytes, cut
// at the container's end; the container the hash of all its bytes.
TEST(ManifestJson, HashesFilesDisksAndTheContainer)
{
    Bytes container = damaged_container();
    // A fifth disk whose size runs past the end: its bytes up to the end.
    const Bytes example = read_file(kSourceDir + "/examples/example.d88");
    const size_t fifth = container.size();
    container.insert(container.end(), example.begin(), example.begin() + 100000);
    const Extraction x(container, {});
    const RunResult info = run_program({kD88info, "../c.d88", "-l", "-j"}, x.out);
    ASSERT_EQ(info.exit_code, 0) << info.err;
    const Json doc = parse_json(info.out);

    EXPECT_EQ(doc.at("sha256").get<std::string>(), sha256sum(x.dir / "c.d88"));
    ASSERT_EQ(doc.at("disks").size(), 5U);
    for (size_t d = 0; d < doc.at("disks").size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const Json& disk = doc.at("disks").at(d);
        const auto offset = static_cast<size_t>(integer(disk.at("offset")));
        const size_t stored =
            std::min(static_cast<size_t>(integer(disk.at("size"))), container.size() - offset);
        if (d == 4) {
            EXPECT_EQ(stored, container.size() - fifth);
            EXPECT_EQ(disk.at("marks").get<std::vector<std::string>>(),
                      std::vector<std::string>{"size_past_end"});
        }
        write_file(x.dir / "disk.bin", slice(container, offset, stored));
        EXPECT_EQ(integer(disk.at("sha256_bytes")), static_cast<long long>(stored));
        EXPECT_EQ(disk.at("sha256").get<std::string>(), sha256sum(x.dir / "disk.bin"));
    }
    // What dirpull wrote on disks 0 and 1, in order; a later file of a name
    // replaced the earlier one's bytes.
    const std::vector<std::vector<const char*>> written = {
        {"A.BIN", nullptr, "DUP.BAS", nullptr, "NL\n.T\r", nullptr},
        {"A.BIN", "DUP.BAS", nullptr},
        {},
        {},
        {}};
    for (size_t d = 0; d < written.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const Json& files = doc.at("disks").at(d).at("files");
        if (d >= 3) {
            for (size_t k = 0; k < files.size(); ++k) {
                EXPECT_TRUE(files.at(k).at("sha256").is_null()) << "not reached";
            }
            continue;
        }
        ASSERT_EQ(files.size(), written[d].size());
        for (size_t k = 0; k < files.size(); ++k) {
            const Json& file = files.at(k);
            SCOPED_TRACE(file.at("name").get<std::string>());
            if (written[d][k] == nullptr) {
                // The first DUP.BAS, overwritten by the second, has the bytes
                // dirpull wrote first; "." and OUT.BIN, which it does not
                // write, have none.
                if (file.at("state").get<std::string>() == "ok") {
                    write_file(x.dir / "first.bin", data_of(500, 2));
                    EXPECT_EQ(file.at("sha256").get<std::string>(), sha256sum(x.dir / "first.bin"));
                } else {
                    EXPECT_TRUE(file.at("sha256").is_null());
                }
                continue;
            }
            char folder[8];
            std::snprintf(folder, sizeof folder, "%03zu/", d);
            EXPECT_EQ(file.at("sha256").get<std::string>(), sha256sum(x.out + "/" + folder + written[d][k]));
        }
    }
}

} // namespace
