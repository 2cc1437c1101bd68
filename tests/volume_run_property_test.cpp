// A property of the volume run, on random damaged containers: several disks
// that share a directory or keep their own, with sectors recorded short,
// missing, twice, out of order, under another size code, marked with a
// status, behind a header that counts 0 sectors, and containers cut short.
// What d88info -l -j says of each file, and what dirpull writes, must be what
// a small model of the run, written from the container's bytes alone,
// gives (testsupport/volume_model.h): every byte of an ok or flagged file is
// its own disk's record's, and every unread count, first unread place and list
// of sources counts the bytes that another disk, or no disk, placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "d88_builder.h"
#include "d88info_support.h"
#include "json_value.h"
#include "messages.h"
#include "planned_run.h"
#include "program_checks.h"
#include "run_program.h"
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
    std::string name;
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
        files.push_back({"F" + std::to_string(k), 1 + pick(random, 4), 1 + pick(random, 11), size});
    }
    if (chance(random, 5)) {
        files.push_back({"PAST", 83, 11, 513 + pick(random, 1000)});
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
            v.add_file(f.name, "BIN", 0x01, f.track, f.unit, 0x8000,
                       noise(random, static_cast<size_t>(f.size)));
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
    int unread = 0;
    int several_sources = 0;
    int stops = 0;
};

void expect_file_facts(const model::File& truth, const JsonValue& file, Seen& seen)
{
    SCOPED_TRACE("file " + truth.name);
    EXPECT_EQ(file["name"].text, truth.name);
    EXPECT_EQ(file["state"].text, truth.state);
    if (truth.state == "outside") {
        return;
    }
    EXPECT_EQ(file["unread_bytes"].integer(), truth.unread);
    std::vector<std::pair<int, int>> flags;
    for (size_t i = 0; i < file["flags"].size(); ++i) {
        flags.emplace_back(file["flags"][i]["track"].integer(), file["flags"][i]["sector"].integer());
    }
    EXPECT_EQ(flags, truth.flags);
    seen.ok += truth.state == "ok";
    seen.flagged += truth.state == "flagged";
    if (truth.unread == 0) {
        return;
    }
    ++seen.unread;
    seen.several_sources += truth.stands.size() > 1;
    EXPECT_EQ(file["first_unread"]["track"].integer(), truth.first_track);
    EXPECT_EQ(file["first_unread"]["sector"].integer(), truth.first_sector);
    std::vector<std::pair<int, int>> said;
    for (const StandIn& s : stands_in_of(file)) {
        said.emplace_back(s.source, s.bytes);
    }
    std::vector<std::pair<int, int>> expected;
    for (const StandIn& s : truth.stands) {
        expected.emplace_back(s.source, s.bytes);
    }
    EXPECT_EQ(said, expected);
}

// d88info -l -j against the model's run.
void expect_survey(const model::Run& truth, const RunResult& info, Seen& seen)
{
    ASSERT_EQ(abnormal_end(info), "");
    ASSERT_EQ(info.exit_code, 0) << info.err;
    const JsonValue doc = parse_json(info.out);
    ASSERT_EQ(doc["disk_count"].integer(), truth.disks);
    for (size_t d = 0; d < truth.files.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const JsonValue& disk = doc["disks"][d];
        EXPECT_TRUE(disk["reached_by_dirpull"].boolean);
        EXPECT_FALSE(disk["ends_dirpull_run"].boolean);
        const JsonValue& files = disk["files"];
        ASSERT_EQ(files.size(), truth.files[d].size());
        for (size_t k = 0; k < files.size(); ++k) {
            expect_file_facts(truth.files[d][k], files[k], seen);
        }
    }
    if (truth.stop >= 0) {
        ++seen.stops;
        EXPECT_TRUE(doc["disks"][static_cast<size_t>(truth.stop)]["ends_dirpull_run"].boolean);
    }
    EXPECT_EQ(doc["dirpull"]["run_ends_at_disk"].is_null(), truth.stop < 0);
}

// What dirpull writes: each disk's folder holds the bytes the model's image
// holds for its files, the later of two entries of one name winning, and its
// standard error names each unread file as the model counts it.
void expect_pulled(const model::Run& truth, const ScratchDir& dir, const RunResult& pulled)
{
    ASSERT_EQ(abnormal_end(pulled), "");
    size_t said = 0;
    for (size_t d = 0; d < truth.files.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        char folder[24];
        std::snprintf(folder, sizeof folder, "%03zu", d);
        std::map<std::string, Bytes> written;
        for (const model::File& file : truth.files[d]) {
            if (file.state == "outside" || file.state == "reserved") {
                continue;
            }
            written[file.name] = file.bytes;
            if (file.unread > 0) {
                const std::string line = file_unread(file.name, file.unread, file.size, file.first_track,
                                                     file.first_sector, file.stands);
                said = pulled.err.find(line, said);
                EXPECT_NE(said, std::string::npos) << "no line\n" << line << "in\n" << pulled.err;
            }
        }
        std::vector<std::string> names;
        for (const auto& [name, bytes] : written) {
            names.push_back(name);
            const std::string diff =
                describe_difference(bytes, read_file(dir / (std::string(folder) + "/" + name)));
            EXPECT_EQ(diff, "") << name;
        }
        EXPECT_EQ(list_dir(dir / folder), names);
    }
}

// The plan of dirpull's run over the container at path, made in this process,
// against the model's run: the disk that ends it, and of every file its
// name, state, unread bytes, flagged places and the bytes written.
void expect_plan(const model::Run& truth, const std::string& path)
{
    const PlannedRun plan = plan_run(path);
    EXPECT_EQ(plan.stop, truth.stop);
    ASSERT_EQ(plan.files.size(), truth.files.size());
    for (size_t d = 0; d < truth.files.size(); ++d) {
        SCOPED_TRACE("planned disk " + std::to_string(d));
        ASSERT_EQ(plan.files[d].size(), truth.files[d].size());
        for (size_t k = 0; k < truth.files[d].size(); ++k) {
            const PlannedRun::File& file = plan.files[d][k];
            const model::File& want = truth.files[d][k];
            SCOPED_TRACE("planned file " + want.name);
            EXPECT_EQ(file.name, want.name);
            EXPECT_EQ(file.state, want.state);
            EXPECT_EQ(file.written, want.state != "outside" && want.state != "reserved");
            if (want.state == "outside") {
                continue;
            }
            EXPECT_EQ(file.unread, want.unread);
            EXPECT_EQ(file.flags, want.flags);
            EXPECT_EQ(describe_difference(want.bytes, file.bytes), "");
        }
    }
}

constexpr int kChunks = 4;
constexpr int kContainersPerChunk = 80;

class RandomRuns : public testing::TestWithParam<int> {};

TEST_P(RandomRuns, FileStatesAndBytesAreTheModels)
{
    Random random(0x5EED0000U + static_cast<unsigned>(GetParam()));
    Seen seen;
    RunOptions options;
    options.time_limit_seconds = kRunTimeLimit;
    for (int n = 0; n < kContainersPerChunk; ++n) {
        SCOPED_TRACE("container " + std::to_string(n) + " of chunk " + std::to_string(GetParam()));
        const Bytes container = random_container(random);
        const model::Run truth = model::Container(container).run();
        ScratchDir dir;
        write_file(dir / "c.d88", container);
        expect_survey(truth, run_program({d88info_path(), "c.d88", "-l", "-j"}, dir.path(), options), seen);
        expect_pulled(truth, dir, run_program({dirpull_path(), "c.d88"}, dir.path(), options));
        expect_plan(truth, dir / "c.d88");
        if (HasFailure()) {
            const std::string kept = std::filesystem::temp_directory_path() / "volume_run_failure.d88";
            write_file(kept, container);
            FAIL() << "the container is kept in " << kept;
        }
    }
    // The random containers reach every state and both kinds of sources.
    EXPECT_GT(seen.ok, 0);
    EXPECT_GT(seen.flagged, 0);
    EXPECT_GT(seen.unread, 0);
    EXPECT_GT(seen.several_sources, 0);
    EXPECT_GT(seen.stops, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomRuns, testing::Range(0, kChunks));

} // namespace
