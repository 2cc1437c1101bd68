// Fuzz target for the extractor's volume path, the plan of the run that
// dirpull carries out: each disk's directory read, the volume loaded, the
// directory walked, each file's name built and its data located; the data of
// each file whose bytes lie inside the volume goes to a checksum instead of a
// file. The shared wordings are formatted for every file and stop. The plan,
// under each of dirpull's option sets (none, -d, -f, -d -f), is held against
// the test support's model of the volume run, made from the input's bytes
// alone: the disks, the disk whose directory ends the run, its bytes read
// and why its first sector not read whole was not; of every file its name,
// its bytes, its unread count, the place of the first, its sources, its
// state, its folder and path, the file it replaces and its place in the
// folder; and the paths each folder holds.
//
// Input: the container.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d88_reader.h"
#include "fuzz_support.h"
#include "run_plan.h"
#include "volume.h"
#include "volume_model.h"
#include "volume_run.h"
#include "volume_text.h"

namespace {

d88fuzz::ScratchContainer scratch;

bool host_safe(char c)
{
    return std::strchr("?*/\\:<>|", c) == nullptr && c != '\0';
}

// The plan's account of the file against the model's.
void check_against_model(const VolumeRun& run, const PlannedFile& file, const d88test::model::File& truth)
{
    const DirEntry& entry = file.entry;
    FUZZ_CHECK(truth.entry == file.entry_index);
    FUZZ_CHECK(truth.name == file.name);
    FUZZ_CHECK(truth.state == state_words(file.state).json);
    FUZZ_CHECK((truth.state == "outside") == !entry_data_inside(entry));
    FUZZ_CHECK(truth.path == (file.written() ? file.path : ""));
    FUZZ_CHECK(truth.not_written == (file.not_written == NotWritten::No           ? ""
                                     : file.not_written == NotWritten::Outside    ? "outside"
                                     : file.not_written == NotWritten::FolderName ? "folder_name"
                                     : file.not_written == NotWritten::NoFreeName ? "no_free_name"
                                                                                  : "not_reached"));
    FUZZ_CHECK(truth.replaces_disk == file.replaces_disk && truth.replaces_entry == file.replaces_entry);
    FUZZ_CHECK(truth.folder_index == file.folder_index);
    if (truth.state == "outside") {
        return;
    }
    FUZZ_CHECK(truth.size == entry.file_size);
    FUZZ_CHECK(truth.bytes.empty() ||
               std::memcmp(run.data(entry), truth.bytes.data(), truth.bytes.size()) == 0);
    const FileCoverage& coverage = file.coverage;
    FUZZ_CHECK(coverage.unread_bytes == truth.unread);
    FUZZ_CHECK(coverage.first_track == truth.first_track && coverage.first_sector == truth.first_sector);
    std::vector<std::pair<int, int>> sources;
    coverage.for_each_source([&](int32_t source, int32_t bytes) { sources.emplace_back(source, bytes); });
    FUZZ_CHECK(sources.size() == truth.stands.size());
    for (size_t k = 0; k < sources.size(); ++k) {
        FUZZ_CHECK(sources[k].first == truth.stands[k].source && sources[k].second == truth.stands[k].bytes);
    }
    std::vector<std::pair<int, int>> flags;
    for (int32_t k = 0; k < file.flagged_count; ++k) {
        flags.emplace_back(file.flagged[k].track, file.flagged[k].sector);
    }
    FUZZ_CHECK(flags == truth.flags);
    FUZZ_CHECK((file.flagged_count > 0 && file.flagged[0].holds_entry) == truth.entry_flagged);
}

// The paths of the plan's current folder against the model's folder.
void check_folder(const RunPlan& plan, const d88test::model::Folder& truth)
{
    const FolderIndex& folder = plan.folder();
    FUZZ_CHECK(folder.size() == static_cast<int32_t>(truth.files.size()));
    char path[kNameBufferSize];
    for (int32_t k = 0; k < folder.size(); ++k) {
        folder.path(k, path);
        FUZZ_CHECK(truth.files[static_cast<size_t>(k)].path == path);
    }
}

void check_entry(const VolumeRun& run, const DirEntry& entry, const FileCoverage& coverage, uint32_t* sink)
{
    // The name: 1 to 10 bytes that the host can take, in a buffer whose
    // remaining bytes stay as they were.
    char name[kNameBufferSize];
    std::memset(name, 0x5A, sizeof name);
    build_file_name(entry, name);
    const size_t length = strnlen(name, sizeof name);
    FUZZ_CHECK(length >= 1 && length <= 10);
    for (size_t i = 0; i < length; ++i) {
        FUZZ_CHECK(host_safe(name[i]));
    }
    for (size_t i = length + 1; i < sizeof name; ++i) {
        FUZZ_CHECK(name[i] == 0x5A);
    }

    // What the listing line shows.
    const int32_t offset_in_track = track_offset(entry);
    FUZZ_CHECK(offset_in_track >= -kUnitBytes && offset_in_track <= 254 * kUnitBytes);
    FUZZ_CHECK(entry_sector(entry) == offset_in_track / TrackLayout::kLongSectorBytes + 1);

    // Where the data lies, worked out here in 64 bits.
    const int64_t start =
        static_cast<int64_t>(entry.start_track) * TrackLayout::kTrackBytes + offset_in_track;
    const int32_t offset = entry_data_offset(entry);
    FUZZ_CHECK(offset == start);
    const bool inside = start >= 0 && start + entry.file_size <= kVolumeBytes;
    FUZZ_CHECK(entry_data_inside(entry) == inside);
    if (!inside) {
        return; // dirpull writes nothing for it
    }
    // The places cover the data exactly once.
    int32_t covered = 0;
    for_each_place(offset, entry.file_size, [&](int32_t t, int32_t r, int32_t bytes) {
        FUZZ_CHECK(t >= 0 && t < TrackLayout::kTracks && r >= 1 && r <= TrackLayout::kLastSector);
        FUZZ_CHECK(bytes > 0 && bytes <= TrackLayout::sector_bytes(r));
        covered += bytes;
    });
    FUZZ_CHECK(covered == entry.file_size);
    if (coverage.unread_bytes > 0) {
        char text[kMessageBufferSize];
        format_unread(text, sizeof text, coverage, entry.file_size);
        FUZZ_CHECK(std::strlen(text) < sizeof text - 1);
    }
    const uint8_t* data = run.data(entry);
    uint32_t sum = *sink;
    for (uint32_t i = 0; i < entry.file_size; ++i) {
        sum = sum * 31 + data[i];
    }
    *sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    D88Reader reader;
    FUZZ_CHECK(reader.open(scratch.write(data, size)));
    const d88test::Bytes container(data, data + size);
    d88test::model::Run truth = d88test::model::Container(container).run();
    FUZZ_CHECK(reader.disk_count() == truth.disks);
    uint32_t sink = 0;
    for (int set = 0; set < 4; ++set) {
        PlanOptions options;
        options.one_folder = (set & 1) != 0;
        options.rename_duplicates = (set & 2) != 0;
        d88test::model::place_paths(truth, {options.one_folder, options.rename_duplicates});
        // A run starts with zeroed buffers, so each input's result is its own.
        const auto volume = std::make_unique<VolumeRun>(reader);
        const VolumeRun& run = *volume;
        const auto planned = std::make_unique<RunPlan>(reader, *volume, options);
        RunPlan& plan = *planned;
        int32_t files = 0;
        size_t folder = 0;
        while (plan.next_disk()) {
            const int32_t d = plan.disk().disk;
            const DirectoryRead& directory = plan.disk().directory;
            FUZZ_CHECK(directory.bytes >= 0 && directory.bytes <= kDirectoryBytes);
            FUZZ_CHECK(directory.complete() == (truth.stop != d));
            if (plan.disk().ends_run()) {
                const SectorTrouble& trouble = directory.trouble;
                FUZZ_CHECK(trouble.track == kDirectoryTrack && trouble.lack != SectorLack::None);
                FUZZ_CHECK(directory.bytes == truth.stop_bytes && trouble.sector == truth.stop_sector);
                char text[kMessageBufferSize];
                format_trouble(text, sizeof text, trouble);
                FUZZ_CHECK(truth.stop_reason == text);
                format_directory_stop(text, sizeof text, directory, d, reader.disk_count());
                continue; // the plan ends the run here
            }
            const std::vector<d88test::model::File>& model_files = truth.files[static_cast<size_t>(d)];
            size_t k = 0;
            plan.for_each_file([&](const PlannedFile& file) {
                FUZZ_CHECK(entry_kind(file.entry) == EntryKind::File);
                FUZZ_CHECK(file.flagged_count >= 0 && file.flagged_count <= kMaxFilePlaces);
                FUZZ_CHECK(k < model_files.size());
                check_against_model(run, file, model_files[k++]);
                if (set == 0) {
                    check_entry(run, file.entry, file.coverage, &sink);
                }
                ++files;
            });
            FUZZ_CHECK(k == model_files.size());
            FUZZ_CHECK(files <= (d + 1) * kDirectoryEntries);
            if (!options.one_folder) {
                check_folder(plan, truth.folders[folder++]);
            }
        }
        if (options.one_folder && !truth.files.empty()) {
            check_folder(plan, truth.folders.front());
        }
        FUZZ_CHECK(plan.end_disk() == truth.stop);
    }
    d88fuzz::written_checksum = sink;
    return 0;
}
