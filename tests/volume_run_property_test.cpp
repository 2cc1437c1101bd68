// A property of the volume run, on random damaged containers: several disks
// that share a directory or keep their own, with sectors recorded short,
// missing, twice, out of order, under another size code, marked with a
// status, behind a header that counts 0 sectors, and containers cut short;
// their files named from a pool (testsupport/name_pool.h) in which names
// repeat within a disk and across disks and pairs of names share a slot of a
// hash table, under each of dirpull's option sets in turn. What d88info
// -l -j says of each file, what dirpull writes and prints, d88info -s's
// manifest and the plan of the run must be what a small model of the run,
// written from the container's bytes alone, gives
// (testsupport/volume_model.h): every byte of an ok or flagged file is its
// own disk's record's; every unread count, first unread place and list of
// sources counts the bytes that another disk, or no disk, placed; and every
// file goes into its folder under the path the model names, replacing the
// file the model says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <set>

#include "d88_builder.h"
#include "d88info_support.h"
#include "messages.h"
#include "name_pool.h"
#include "planned_run.h"
#include "program_checks.h"
#include "run_program.h"
#include "strict_json.h"
#include "volume_model.h"

using namespace d88test;

namespace {

// The random containers.

using Random = std::mt19937;

int pick(Random& random, int below)
{
    return static_cast<int>(random() % static_cast<unsigned>(below));
}

bool chance(Random& random, int percent)
{
    return pick(random, 100) < percent;
}

Bytes noise(Random& random, size_t size)
{
    Bytes b(size);
    for (uint8_t& x : b) {
        x = static_cast<uint8_t>(random());
    }
    return b;
}

struct FileSpec {
    std::string name; // up to 6 bytes
    std::string extension;
    int track;
    int unit;
    int size;
};

// One to five files on tracks 1 to 4; now and then one whose data run past
// the image.
std::vector<FileSpec> random_files(Random& random)
{
    std::vector<FileSpec> files;
    const int count = 1 + pick(random, 5);
    for (int k = 0; k < count; ++k) {
        const int size = chance(random, 40) ? 1 + pick(random, 700) : 1 + pick(random, 12000);
        const PoolName& name = kNamePool[pick(random, static_cast<int>(std::size(kNamePool)))];
        files.push_back({name.name, name.extension, 1 + pick(random, 4), 1 + pick(random, 11), size});
    }
    if (chance(random, 5)) {
        files.push_back({"PAST", "", 83, 11, 513 + pick(random, 1000)});
    }
    return files;
}

// A record of the track at random: the directory's sectors are damaged only
// in ways that leave their bytes as they are or the directory incomplete.
void damage_track(Track& track, Random& random, bool directory)
{
    std::vector<Sector>& sectors = track.sectors;
    if (sectors.empty()) {
        return;
    }
    Sector& one = sectors[static_cast<size_t>(pick(random, static_cast<int>(sectors.size())))];
    switch (pick(random, 9)) {
    case 0: // recorded short
    case 1:
        one.data.resize(static_cast<size_t>(pick(random, static_cast<int>(one.data.size()))));
        break;
    case 2: // missing
        sectors.erase(sectors.begin() + (&one - sectors.data()));
        break;
    case 3: { // twice, the copy anywhere, with bytes of its own off the directory
        Sector copy = one;
        if (!directory && chance(random, 50)) {
            copy.data = noise(random, copy.data.size());
        }
        sectors.insert(sectors.begin() + pick(random, static_cast<int>(sectors.size()) + 1), copy);
        if (chance(random, 50)) {
            for (Sector& s : sectors) {
                s.count = static_cast<uint16_t>(sectors.size());
            }
        }
        break;
    }
    case 4: // out of order
        std::shuffle(sectors.begin(), sectors.end(), random);
        break;
    case 5: { // a status or a deleted-data mark
        const uint8_t statuses[] = {0xB0, 0xA0, 0xE0, 0x10};
        if (chance(random, 70)) {
            one.status = statuses[pick(random, 4)];
        } else {
            one.deleted = 0x10;
        }
        break;
    }
    case 6: // another size code
        one.n = static_cast<uint8_t>(one.n == 3 ? 2 : 3);
        break;
    case 7: // a header that counts 0 sectors, or another count
        one.count = static_cast<uint16_t>(chance(random, 50) ? 0 : pick(random, 8));
        break;
    default: // a data-size field that lies, which shifts the walk
        if (!directory && !one.data.empty()) {
            one.data_size = static_cast<uint16_t>(pick(random, static_cast<int>(one.data.size())));
        }
        break;
    }
}

// A container of one to four disks; mostly the disks share one directory,
// each with bytes of its own, so that a file's bytes come from several disks.
Bytes random_container(Random& random)
{
    const std::vector<FileSpec> shared = random_files(random);
    std::vector<Disk> disks;
    const int count = 1 + pick(random, 4);
    for (int d = 0; d < count; ++d) {
        const std::vector<FileSpec> files = chance(random, 25) ? random_files(random) : shared;
        Volume v;
        for (const FileSpec& f : files) {
            v.add_file(f.name, f.extension, static_cast<uint8_t>(pick(random, 2)), f.track, f.unit,
                       static_cast<uint16_t>(random()), noise(random, static_cast<size_t>(f.size)));
        }
        std::vector<int> tracks = {1, 2, 3, 4, kDirectoryTrack};
        if (chance(random, 20)) {
            tracks.erase(tracks.begin() + pick(random, 4)); // a track absent
        }
        Disk disk = v.to_disk("DISK" + std::to_string(d), tracks);
        for (int k = pick(random, 6); k > 0; --k) {
            // The directory's track now and then, else one of the files' tracks.
            const bool directory = chance(random, 8);
            const int t =
                directory ? tracks.back()
                          : tracks[static_cast<size_t>(pick(random, static_cast<int>(tracks.size()) - 1))];
            damage_track(disk.tracks[t], random, directory);
        }
        // Now and then the directory's record of the first 64 entries was
        // dumped with a mark: every file listed there is flagged for it.
        Sector* entries = find_sector(disk, kDirectoryTrack, 3);
        if (entries != nullptr && chance(random, 5)) {
            entries->status = 0xB0;
        }
        disks.push_back(disk);
    }
    Bytes container = build(disks);
    if (chance(random, 15)) {
        container.resize(container.size() - static_cast<size_t>(pick(random, 4000))); // cut short
    }
    return container;
}

// Where the property was seen at work, so that a generator that stops
// making a case fails the test instead of passing it idly.
struct Seen {
    int ok = 0;
    int flagged = 0;
    int entry_flagged = 0; // a file flagged for the record of its directory entry
    int unread = 0;
    int several_sources = 0;
    int stops = 0;
    int replaced = 0;              // a file written over one of the same path
    int replaced_across_disks = 0; // ... with -d, one of an earlier disk
    int renamed = 0;               // -f gave a file '$'s
    int shared_slots = 0;          // a folder after the first holds both names of a slot
};

std::string folder_name(size_t disk)
{
    char folder[24];
    std::snprintf(folder, sizeof folder, "%03zu", disk);
    return folder;
}

// The option sets in turn: none, -d, -f, -d -f.
model::Options options_of(int n)
{
    model::Options options;
    options.one_folder = (n & 1) != 0;
    options.rename_duplicates = (n & 2) != 0;
    return options;
}

std::vector<std::string> option_args(const model::Options& options)
{
    std::vector<std::string> args;
    if (options.one_folder) {
        args.emplace_back("-d");
    }
    if (options.rename_duplicates) {
        args.emplace_back("-f");
    }
    return args;
}

void expect_file_facts(const model::File& truth, const Json& file, Seen& seen)
{
    SCOPED_TRACE("file " + truth.name);
    EXPECT_EQ(integer(file.at("entry")), truth.entry);
    EXPECT_EQ(file.at("name").get<std::string>(), truth.name);
    EXPECT_EQ(file.at("state").get<std::string>(), truth.state);
    EXPECT_EQ(file.at("flags").size() > 0 && file.at("flags").at(0).at("directory_entry").get<bool>(),
              truth.entry_flagged);
    seen.entry_flagged += truth.entry_flagged;
    if (truth.state == "outside") {
        return;
    }
    // -l tells the run with dirpull's default options: a file replaces one
    // of its own disk.
    EXPECT_EQ(file.at("replaces_entry").is_null(), truth.replaces_entry < 0);
    if (truth.replaces_entry >= 0) {
        EXPECT_EQ(integer(file.at("replaces_entry")), truth.replaces_entry);
    }
    EXPECT_EQ(integer(file.at("unread_bytes")), truth.unread);
    EXPECT_EQ(flagged_places(file), truth.flags);
    seen.ok += truth.state == "ok";
    seen.flagged += truth.state == "flagged";
    if (truth.unread == 0) {
        return;
    }
    ++seen.unread;
    seen.several_sources += truth.stands.size() > 1;
    EXPECT_EQ(integer(file.at("first_unread").at("track")), truth.first_track);
    EXPECT_EQ(integer(file.at("first_unread").at("sector")), truth.first_sector);
    EXPECT_EQ(as_pairs(stands_in_of(file)), as_pairs(truth.stands));
}

// d88info -l -j against the model's run with dirpull's default options.
void expect_survey(const model::Run& truth, const RunResult& info, Seen& seen)
{
    ASSERT_EQ(abnormal_end(info), "");
    ASSERT_EQ(info.exit_code, 0) << info.err;
    const Json doc = parse_json(info.out);
    ASSERT_EQ(integer(doc.at("disk_count")), truth.disks);
    for (size_t d = 0; d < truth.files.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const Json& disk = doc.at("disks").at(d);
        EXPECT_TRUE(disk.at("reached_by_dirpull").get<bool>());
        EXPECT_FALSE(disk.at("ends_dirpull_run").get<bool>());
        const Json& files = disk.at("files");
        ASSERT_EQ(files.size(), truth.files[d].size());
        for (size_t k = 0; k < files.size(); ++k) {
            expect_file_facts(truth.files[d][k], files.at(k), seen);
        }
    }
    if (truth.stop >= 0) {
        ++seen.stops;
        const Json& stop = doc.at("disks").at(static_cast<size_t>(truth.stop));
        EXPECT_TRUE(stop.at("ends_dirpull_run").get<bool>());
        EXPECT_EQ(integer(stop.at("directory_bytes")), truth.stop_bytes);
    }
    EXPECT_EQ(doc.at("dirpull").at("run_ends_at_disk").is_null(), truth.stop < 0);
}

// dirpull's listing line of a file written under path.
std::string listing_line(const model::File& file)
{
    const int offset = (file.start_unit - 1) * 512;
    char line[400];
    std::snprintf(line, sizeof line, "%-10s : [%s] trk=%02d sec=%02d trkofs=%04X ", file.path.c_str(),
                  file.binary ? "BIN" : "BAS", file.start_track, offset / 1024 + 1,
                  static_cast<unsigned>(offset));
    std::string text = line;
    if (file.binary) {
        std::snprintf(line, sizeof line, "adr=%04X", static_cast<unsigned>(file.load_address));
        text += line;
    } else {
        text += std::string(8, ' ');
    }
    std::snprintf(line, sizeof line, " size=%04X\n", static_cast<unsigned>(file.size));
    return text + line;
}

// What dirpull run with options writes and prints: each folder holds the
// paths of the model's folder with the bytes last written by each; standard
// output lists every disk and every file written, under its path; standard
// error names each file not written and each unread one as the model counts
// it, and the stop; the exit code is 1 when a file was not written.
void expect_pulled(const model::Run& truth, const model::Options& options, const ScratchDir& dir,
                   const Tree& before, const RunResult& pulled, Seen& seen)
{
    ASSERT_EQ(abnormal_end(pulled), "");
    std::string out;
    std::string err;
    bool failed = false;
    for (size_t d = 0; d < truth.files.size(); ++d) {
        const std::vector<model::File>& files = truth.files[d];
        out += "\n[" + truth.disk_names[d] + "]" + (options.one_folder ? "" : " -> " + folder_name(d)) + "\n";
        for (const model::File& file : files) {
            if (file.not_written == "outside") {
                err += "dirpull: " + file.name + ": data lies outside the disk (track " +
                       std::to_string(file.start_track) + ", unit " + std::to_string(file.start_unit) + ", " +
                       std::to_string(file.size) + " bytes); not written\n";
                failed = true;
                continue;
            }
            ASSERT_EQ(file.not_written, "") << "the pool holds no name that names a folder";
            out += listing_line(file);
            if (file.unread > 0) {
                err += file_unread(file.path, file.unread, file.size, file.first_track, file.first_sector,
                                   file.stands);
            }
            seen.replaced += file.replaces_disk >= 0;
            seen.replaced_across_disks +=
                file.replaces_disk >= 0 && file.replaces_disk != static_cast<int>(d);
            seen.renamed += file.path != file.name;
        }
    }
    if (truth.stop >= 0) {
        err += directory_stop("c.d88", truth.stop, truth.disk_names[static_cast<size_t>(truth.stop)],
                              truth.stop_bytes, truth.disks, truth.stop_reason);
    }
    EXPECT_EQ(pulled.out, out);
    EXPECT_EQ(pulled.err, err);
    EXPECT_EQ(pulled.exit_code, failed ? 1 : 0);

    Tree expected;
    for (const model::Folder& folder : truth.folders) {
        const std::string prefix = folder.name.empty() ? "" : folder.name + "/";
        if (!folder.name.empty()) {
            expected[prefix] = folder_state();
        }
        std::set<std::string> paths;
        for (const model::Written& file : folder.files) {
            expected[prefix + file.path] = file_state(std::string(file.bytes.begin(), file.bytes.end()));
            paths.insert(file.path);
        }
        for (const auto& [first, second] : kSlotPairs) {
            seen.shared_slots +=
                &folder != &truth.folders.front() && paths.count(first) && paths.count(second);
        }
    }
    const std::string difference = describe_changes(expected, changes(before, snapshot(dir.path())));
    EXPECT_TRUE(difference.empty()) << difference;
}

// d88info -s run with options: a line for every path of every folder, in the
// model's order, that sha256sum -c finds true of what dirpull wrote (which
// holds the model's bytes).
void expect_manifest(const model::Run& truth, const ScratchDir& dir, const RunResult& manifest)
{
    ASSERT_EQ(abnormal_end(manifest), "");
    EXPECT_EQ(manifest.exit_code, 0);
    EXPECT_EQ(manifest.err, "");
    std::vector<std::string> expected;
    for (const model::Folder& folder : truth.folders) {
        for (const model::Written& file : folder.files) {
            expected.push_back(folder.name.empty() ? file.path : folder.name + "/" + file.path);
        }
    }
    std::vector<std::string> paths;
    for (const std::string& line : lines_of(manifest.out)) {
        EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), 64U) << line;
        EXPECT_EQ(line.substr(64, 2), "  ") << line;
        paths.push_back(line.substr(std::min<size_t>(line.size(), 66)));
    }
    EXPECT_EQ(paths, expected);
    if (expected.empty()) {
        return;
    }
    write_file(dir / "manifest.sha256", Bytes(manifest.out.begin(), manifest.out.end()));
    const RunResult check =
        run_program({"/bin/sh", "-c", "sha256sum --quiet --strict -c manifest.sha256"}, dir.path());
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

// The plan of dirpull's run with options over the container at path, made in
// this process, against the model's run: the disk that ends it, and of every
// file its name, state, unread bytes, flagged places, the bytes written and
// where they go, and what every folder holds.
void expect_plan(const model::Run& truth, const model::Options& options, const std::string& path)
{
    const PlannedRun plan = plan_run(path, options.one_folder, options.rename_duplicates);
    EXPECT_EQ(plan.stop, truth.stop);
    ASSERT_EQ(plan.files.size(), truth.files.size());
    for (size_t d = 0; d < truth.files.size(); ++d) {
        SCOPED_TRACE("planned disk " + std::to_string(d));
        ASSERT_EQ(plan.files[d].size(), truth.files[d].size());
        for (size_t k = 0; k < truth.files[d].size(); ++k) {
            const PlannedRun::File& file = plan.files[d][k];
            const model::File& want = truth.files[d][k];
            SCOPED_TRACE("planned file " + want.name);
            EXPECT_EQ(file.entry, want.entry);
            EXPECT_EQ(file.name, want.name);
            EXPECT_EQ(file.state, want.state);
            EXPECT_EQ(file.folder, want.folder);
            EXPECT_EQ(file.path, want.path);
            EXPECT_EQ(file.not_written, want.not_written);
            EXPECT_EQ(file.replaces_disk, want.replaces_disk);
            EXPECT_EQ(file.replaces_entry, want.replaces_entry);
            EXPECT_EQ(file.folder_index, want.folder_index);
            if (want.state == "outside") {
                continue;
            }
            EXPECT_EQ(file.unread, want.unread);
            EXPECT_EQ(file.flags, want.flags);
            EXPECT_EQ(describe_difference(want.bytes, file.bytes), "");
        }
    }
    std::vector<std::vector<std::string>> folders;
    for (const model::Folder& folder : truth.folders) {
        std::vector<std::string>& paths = folders.emplace_back();
        for (const model::Written& file : folder.files) {
            paths.push_back(file.path);
        }
    }
    EXPECT_EQ(plan.folders, folders);
}

constexpr int kChunks = 4;
constexpr int kContainersPerChunk = 80;

class RandomRuns : public testing::TestWithParam<int> {};

TEST_P(RandomRuns, FileStatesBytesAndPathsAreTheModels)
{
    Random random(0x5EED0000U + static_cast<unsigned>(GetParam()));
    Seen seen;
    RunOptions run_options;
    run_options.time_limit_seconds = kRunTimeLimit;
    for (int n = 0; n < kContainersPerChunk; ++n) {
        const model::Options options = options_of(n);
        SCOPED_TRACE("container " + std::to_string(n) + " of chunk " + std::to_string(GetParam()) +
                     ", dirpull's options " + testing::PrintToString(option_args(options)));
        const Bytes container = random_container(random);
        const model::Container model(container);
        const model::Run plain = model.run();
        const model::Run truth = model.run(options);
        ScratchDir dir;
        write_file(dir / "c.d88", container);
        expect_survey(plain, run_program({d88info_path(), "c.d88", "-l", "-j"}, dir.path(), run_options),
                      seen);
        std::vector<std::string> args = option_args(options);
        const Tree before = snapshot(dir.path());
        std::vector<std::string> argv = {dirpull_path(), "c.d88"};
        argv.insert(argv.end(), args.begin(), args.end());
        expect_pulled(truth, options, dir, before, run_program(argv, dir.path(), run_options), seen);
        argv = {d88info_path(), "c.d88", "-s"};
        argv.insert(argv.end(), args.begin(), args.end());
        expect_manifest(truth, dir, run_program(argv, dir.path(), run_options));
        expect_plan(truth, options, dir / "c.d88");
        if (HasFailure()) {
            const std::string kept = std::filesystem::temp_directory_path() / "volume_run_failure.d88";
            write_file(kept, container);
            FAIL() << "the container is kept in " << kept;
        }
    }
    // The random containers reach every state, both kinds of sources, and
    // every way a path is taken again.
    EXPECT_GT(seen.ok, 0);
    EXPECT_GT(seen.flagged, 0);
    EXPECT_GT(seen.entry_flagged, 0);
    EXPECT_GT(seen.unread, 0);
    EXPECT_GT(seen.several_sources, 0);
    EXPECT_GT(seen.stops, 0);
    EXPECT_GT(seen.replaced, 0);
    EXPECT_GT(seen.replaced_across_disks, 0);
    EXPECT_GT(seen.renamed, 0);
    EXPECT_GT(seen.shared_slots, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomRuns, testing::Range(0, kChunks));

} // namespace
