#include "run_plan.h"

#include <cstdio>
#include <cstring>

RunPlan::RunPlan(D88Reader& reader, VolumeRun& run, const PlanOptions& options, NameCheck check,
                 PlaceCheck places, ContainerCheck container)
    : reader(reader), run(run), options(options), outside(check), classified(places), container(container),
      paths(options.names)
{
    paths.clear();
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
        paths.clear();
    }
    run.load();
}

bool RunPlan::taken(const char* name) const
{
    // "." and ".." are in every folder; the container, where it lies, is
    // among what the folder holds besides the plan's own files.
    return names_folder(name) || paths.find(name) >= 0 ||
           (outside.taken != nullptr ? outside.taken(outside.user, name) : names_container(name));
}

bool RunPlan::names_container(const char* path) const
{
    return container.names != nullptr && container.names(container.user, current.folder, path);
}

SectorTrouble RunPlan::place(int32_t track, int32_t sector)
{
    return classified.classified != nullptr ? classified.classified(classified.user, track, sector)
                                            : classify_sector(reader, track, sector);
}

void RunPlan::note_entry_place(PlannedFile& file)
{
    // The entry's name, start and size are this disk's bytes of that record,
    // read whole: the directory is complete.
    const int32_t sector = entry_record_sector(file.entry_index);
    const SectorTrouble record = place(kDirectoryTrack, sector);
    if (record.marks.flagged()) {
        file.flagged[file.flagged_count++] = FlaggedPlace{static_cast<uint8_t>(kDirectoryTrack),
                                                          static_cast<uint8_t>(sector), record.marks, true};
    }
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
        const SectorTrouble record = place(t, r);
        if (record.marks.flagged()) {
            file.flagged[file.flagged_count++] =
                FlaggedPlace{static_cast<uint8_t>(t), static_cast<uint8_t>(r), record.marks};
        }
    });
}

const PlannedFile& RunPlan::plan_file(const DirEntry& entry, int32_t index)
{
    PlannedFile& file = planned;
    file.disk = current.disk;
    file.entry_index = index;
    file.entry = entry;
    file.coverage = FileCoverage{};
    file.flagged_count = 0;
    file.replaces_disk = -1;
    file.replaces_entry = -1;
    file.folder_index = -1;
    const NameHost host = options.names.host;
    build_file_name(entry, built, host);
    spell_path(built, 0, file.name, host); // 1 to 11 bytes: it fits
    std::memcpy(file.path, file.name, sizeof file.path);
    if (options.record_marks) {
        note_entry_place(file);
    }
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
    int32_t dollars = 0;
    if (!current.reached) {
        file.not_written = NotWritten::NotReached;
    } else if (options.rename_duplicates) {
        dollars = make_name_free(
            built, file.path, [&](const char* name) { return taken(name); }, host);
        file.not_written = dollars >= 0 ? NotWritten::No : NotWritten::NoFreeName;
    } else if (names_folder(file.name)) {
        file.not_written = NotWritten::FolderName;
    } else {
        file.not_written = names_container(file.path) ? NotWritten::Container : NotWritten::No;
    }
    if (file.written()) {
        // A new path of the folder, or the path of a file written before,
        // which this one replaces and which keeps its place.
        file.folder_index = paths.find(file.path);
        if (file.folder_index < 0) {
            file.folder_index = paths.add(built, dollars, file.disk, file.entry_index);
        } else {
            file.replaces_disk = paths.disk_of(file.folder_index);
            file.replaces_entry = paths.entry_of(file.folder_index);
            paths.write_over(file.folder_index, file.disk, file.entry_index);
        }
    }
    return file;
}
