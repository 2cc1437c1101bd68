#include "run_plan.h"

#include <cstdio>
#include <cstring>

namespace {

// A path written into the current folder, and the file last written by it.
struct FolderFile {
    char path[kNameBufferSize];
    int32_t disk;
    int32_t entry_index;
};

// The paths of the current folder in the order they were first written, and
// an index of them: open addressing, at most half full.
FolderFile Folder[kMaxFolderFiles];
int32_t FolderCount = 0;
constexpr uint32_t kSlots = 32768;
static_assert(kSlots >= 2U * kMaxFolderFiles, "the path index stays at most half full");
int32_t Slot[kSlots]; // the path's place in Folder plus one, 0 for a free slot

// The file being planned: too large for the stack.
PlannedFile Planned;

uint32_t path_hash(const char* path)
{
    uint32_t hash = 2166136261U; // FNV-1a
    for (const char* p = path; *p != '\0'; ++p) {
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619U;
    }
    return hash;
}

// The slot of path in the index: the one that holds it, or the free one where
// it would go.
uint32_t find_slot(const char* path)
{
    uint32_t slot = path_hash(path) & (kSlots - 1);
    while (Slot[slot] != 0 && std::strcmp(Folder[Slot[slot] - 1].path, path) != 0) {
        slot = (slot + 1) & (kSlots - 1);
    }
    return slot;
}

void empty_folder()
{
    for (int32_t k = 0; k < FolderCount; ++k) {
        Slot[find_slot(Folder[k].path)] = 0;
    }
    FolderCount = 0;
}

// The file is written under its path: a new one in the folder, or over the
// file of that path written before, which keeps its place in the list.
void write_into_folder(PlannedFile& file)
{
    const uint32_t slot = find_slot(file.path);
    if (Slot[slot] == 0) {
        FolderFile& added = Folder[FolderCount++];
        std::memcpy(added.path, file.path, std::strlen(file.path) + 1);
        Slot[slot] = FolderCount;
    } else {
        const FolderFile& earlier = Folder[Slot[slot] - 1];
        file.replaces_disk = earlier.disk;
        file.replaces_entry = earlier.entry_index;
    }
    file.folder_index = Slot[slot] - 1;
    FolderFile& holder = Folder[file.folder_index];
    holder.disk = file.disk;
    holder.entry_index = file.entry_index;
}

} // namespace

RunPlan::RunPlan(D88Reader& reader, VolumeRun& run, const PlanOptions& options, NameTaken taken)
    : reader(reader), run(run), options(options), taken_outside(taken)
{
    empty_folder();
}

bool RunPlan::next_disk()
{
    const int32_t d = current.disk + 1;
    if (d >= reader.disk_count() || ended_at >= 0) {
        return false;
    }
    begin_disk(d);
    return true;
}

const DiskPlan& RunPlan::begin_disk(int32_t d)
{
    current = DiskPlan{};
    current.disk = d;
    current.reached = ended_at < 0;
    if (!options.one_folder) {
        std::snprintf(current.folder, sizeof current.folder, "%03d", d);
    }
    current.directory = run.begin_disk(d);
    if (current.ends_run()) {
        ended_at = d; // a disk without a complete directory ends the run
    }
    return current;
}

void RunPlan::start_files()
{
    if (!options.one_folder) {
        empty_folder();
    }
    run.load();
}

int32_t RunPlan::folder_files() const
{
    return FolderCount;
}

const char* RunPlan::folder_path(int32_t k) const
{
    return Folder[k].path;
}

bool RunPlan::taken(const char* name) const
{
    // "." and ".." are in every folder.
    return names_folder(name) || Slot[find_slot(name)] != 0 ||
           (taken_outside != nullptr && taken_outside(name));
}

void RunPlan::note_flagged_places(PlannedFile& file)
{
    // A place's record counts where this disk placed the file's first byte
    // in it: the bytes from there are its record's.
    const int32_t offset = entry_data_offset(file.entry);
    for_each_place(offset, file.entry.file_size, [&](int32_t t, int32_t r, int32_t) {
        const int32_t start = t * TrackLayout::kTrackBytes + TrackLayout::sector_offset(r);
        if (run.source(start > offset ? start : offset) != current.disk) {
            return;
        }
        const SectorTrouble place = classify_sector(reader, t, r);
        if (place.marks.flagged()) {
            file.flagged[file.flagged_count++] =
                FlaggedPlace{static_cast<uint8_t>(t), static_cast<uint8_t>(r), place.marks};
        }
    });
}

const PlannedFile& RunPlan::plan_file(const DirEntry& entry, int32_t index)
{
    PlannedFile& file = Planned;
    file.disk = current.disk;
    file.entry_index = index;
    file.entry = entry;
    file.coverage = FileCoverage{};
    file.flagged_count = 0;
    file.replaces_disk = -1;
    file.replaces_entry = -1;
    file.folder_index = -1;
    build_file_name(entry, file.name);
    std::memcpy(file.path, file.name, sizeof file.path);
    if (!entry_data_inside(entry)) {
        file.state = FileState::Outside;
        file.not_written = NotWritten::Outside;
        return file;
    }
    file.coverage = run.coverage(entry);
    if (options.record_marks) {
        note_flagged_places(file);
    }
    file.state = names_folder(file.name)          ? FileState::Reserved
                 : file.coverage.unread_bytes > 0 ? FileState::Unread
                 : file.flagged_count > 0         ? FileState::Flagged
                                                  : FileState::Ok;
    if (!current.reached) {
        file.not_written = NotWritten::NotReached;
    } else if (options.rename_duplicates) {
        file.not_written = make_name_free(file.path, [&](const char* name) { return taken(name); })
                               ? NotWritten::No
                               : NotWritten::NoFreeName;
    } else {
        file.not_written = names_folder(file.name) ? NotWritten::FolderName : NotWritten::No;
    }
    if (file.written()) {
        write_into_folder(file);
    }
    return file;
}
