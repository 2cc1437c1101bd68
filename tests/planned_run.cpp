/*
 * Opens the container with a shared reader, builds a VolumeRun and a RunPlan over it, and steps
 * the plan disk by disk, copying each planned file's facts and bytes into a PlannedRun. Disks that
 * end the run are skipped. Folder paths are taken after each extracted disk, or once at the end
 * with one_folder. The reader is closed before returning.
 */
#include "planned_run.h"

#include <memory>

#include "run_plan.h"
#include "volume_text.h"

namespace d88test {

namespace {

// Gives the words a File's not_written holds: No maps to "", and a value matching no case gives
// "?".
const char* why_not_written(NotWritten why)
{
    switch (why) {
    case NotWritten::No:
        return "";
    case NotWritten::NotReached:
        return "not_reached";
    case NotWritten::Outside:
        return "outside";
    case NotWritten::FolderName:
        return "folder_name";
    case NotWritten::NoFreeName:
        return "no_free_name";
    case NotWritten::Container:
        return "container";
    }
    return "?";
}

// Reads each of the folder's size() paths by index through one buffer of kNameBufferSize.
std::vector<std::string> folder_paths(const RunPlan& plan)
{
    std::vector<std::string> paths;
    char path[kNameBufferSize];
    for (int32_t k = 0; k < plan.folder().size(); ++k) {
        plan.folder().path(k, path);
        paths.emplace_back(path);
    }
    return paths;
}

} // namespace

PlannedRun plan_run(const std::string& path, bool one_folder, bool rename_duplicates)
{
    PlannedRun planned;
    // Because the reader is static, each call reopens it and closes it with open(nullptr). A
    // failed open returns a plan with stop -1 and no files.
    static D88Reader reader; // its window is large for a stack
    if (!reader.open(path.c_str())) {
        return planned;
    }
    PlanOptions options;
    options.one_folder = one_folder;
    options.rename_duplicates = rename_duplicates;
    const auto run = std::make_unique<VolumeRun>(reader);
    const auto planned_run = std::make_unique<RunPlan>(reader, *run, options);
    RunPlan& plan = *planned_run;
    while (plan.next_disk()) {
        if (plan.disk().ends_run()) {
            continue;
        }
        std::vector<PlannedRun::File>& files = planned.files.emplace_back();
        plan.for_each_file([&](const PlannedFile& file) {
            PlannedRun::File& facts = files.emplace_back();
            facts.entry = file.entry_index;
            facts.name = file.name;
            facts.state = state_words(file.state).json;
            facts.unread = file.coverage.unread_bytes;
            for (int32_t k = 0; k < file.flagged_count; ++k) {
                facts.flags.emplace_back(file.flagged[k].track, file.flagged[k].sector);
            }
            // Outside files keep no bytes; the others copy file_size bytes from plan.data.
            if (file.state != FileState::Outside) {
                facts.bytes.assign(plan.data(file), plan.data(file) + file.entry.file_size);
            }
            facts.folder = plan.disk().folder;
            facts.path = file.written() ? file.path : "";
            facts.not_written = why_not_written(file.not_written);
            facts.replaces_disk = file.replaces_disk;
            facts.replaces_entry = file.replaces_entry;
            facts.folder_index = file.folder_index;
        });
        if (!one_folder) {
            planned.folders.push_back(folder_paths(plan));
        }
    }
    // Only when at least one disk was extracted.
    if (one_folder && !planned.files.empty()) {
        planned.folders.push_back(folder_paths(plan));
    }
    planned.stop = plan.end_disk();
    reader.open(nullptr);
    return planned;
}

} // namespace d88test
