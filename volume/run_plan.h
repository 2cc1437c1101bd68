// What dirpull's run does with a container, given its -d and -f options: the
// disks it reaches, the disk whose directory ends it and why, and of every
// file of every directory its place, the path it is written under in its
// folder, its state and where its bytes come from. dirpull carries the plan
// out; d88info describes it (-l) and hashes what it writes (-s).
//
// The plan goes a disk at a time, on the run's one image: begin a disk, then
// go through its files, which loads it. A -f plan asks its NameCheck (when
// given) besides its own files whether a name is in use, at the moment it
// plans the file; without one it predicts a run into empty folders, but for
// the container being read, which its ContainerCheck (when given) finds:
// dirpull writes nothing over it.
#ifndef VOLUME_RUN_PLAN_H
#define VOLUME_RUN_PLAN_H

#include <cstdint>

#include "d88_reader.h"
#include "folder_index.h"
#include "sector_place.h"
#include "volume.h"
#include "volume_run.h"

// dirpull's own options, which decide the paths it writes.
struct PlanOptions {
    bool one_folder = false;        // -d: every disk's files in the one folder
    bool rename_duplicates = false; // -f: '$' appended to a name until it is free
    // Whether each file's places and its directory entry's record are
    // looked up for the marks of their records, which make the state
    // Flagged; dirpull, which tells no state, leaves them.
    bool record_marks = true;
    // The file system's names: which bytes and names it cannot take, and
    // which paths it takes for one.
    NameRule names = host_name_rule();
};

// What dirpull makes of a file of the directory.
enum class FileState : uint8_t {
    Ok,       // every byte from this disk, from records whose headers carry no error
    Flagged,  // every byte from this disk, but a record that gave some or holds its entry carries marks
    Unread,   // some bytes are not from this disk
    Outside,  // the data lie outside the volume image: dirpull skips the entry
    Reserved, // the name is "." or "..": dirpull writes no file by it (with -f it adds '$')
};

// Why dirpull writes no file for an entry.
enum class NotWritten : uint8_t {
    No,         // it is written
    NotReached, // the run ended before its disk
    Outside,    // its data lie outside the volume image
    FolderName, // its name is "." or "..", without -f: the folder's own names
    NoFreeName, // -f: every name up to kLongestName bytes is taken
    Container,  // without -f: its path in its folder is the container being read
};

// A place whose record carries marks and gave some of a file's bytes, or
// holds its directory entry.
struct FlaggedPlace {
    uint8_t track;
    uint8_t sector;
    RecordMarks marks;
    bool holds_entry = false; // the directory's record that holds the file's entry
};

// The most files a folder holds: every file of every disk.
constexpr int32_t kMaxFolderFiles = FolderIndex::kMaxPaths;

// The most places of the layout that a file's bytes reach (every place holds
// 512 bytes at least), and the record of its directory entry.
constexpr int32_t kMaxFilePlaces = 0xFFFF / TrackLayout::kShortSectorBytes + 3;

struct PlannedFile {
    int32_t disk = 0;
    int32_t entry_index = 0; // place in the directory, from 0
    DirEntry entry{};
    // What it is written under without -f: the name rule's name as the file
    // system takes it (spell_path with no '$').
    char name[kNameBufferSize] = {};
    // What it is written under in its folder: with -f the name rule's name
    // with the '$'s that make it free, spelled so.
    char path[kNameBufferSize] = {};
    NotWritten not_written = NotWritten::No;
    FileState state = FileState::Ok;
    FileCoverage coverage; // of the data; nothing unread for an entry outside
    // The places whose records carry marks: the one that holds the file's
    // directory entry first, then in order those that gave bytes of it.
    int32_t flagged_count = 0;
    FlaggedPlace flagged[kMaxFilePlaces] = {};
    // The file written earlier under the same path in the same folder, which
    // this one replaces; -1 when none. The name it was written under is the
    // same as path, or one that the file system takes for the same.
    int32_t replaces_disk = -1;
    int32_t replaces_entry = -1;
    // The path's place among the paths of its folder in the order they were
    // first written, from 0; -1 when not written.
    int32_t folder_index = -1;

    bool written() const { return not_written == NotWritten::No; }
};

// A disk of the run, once its directory is read.
struct DiskPlan {
    int32_t disk = -1;
    DirectoryRead directory;
    bool reached = false; // no disk before it ended the run
    // The folder its files go into, in the starting folder: the disk's index
    // in three digits, or "" with -d (the starting folder itself).
    char folder[16] = {};

    bool ends_run() const { return reached && !directory.complete(); }
    bool extracted() const { return reached && directory.complete(); }
};

// Whether a name is in use in the current folder besides what the plan wrote
// there: taken(user, name), user being the caller's own context.
struct NameCheck {
    bool (*taken)(void* user, const char* name) = nullptr;
    void* user = nullptr;
};

// Whether a path names the container being read, judged by the file's
// identity: names(user, folder, path), folder being the disk's folder in the
// starting folder ("" with -d). It is asked at the moment the plan would write
// the file: for each file without -f, and with -f for each name tried when no
// NameCheck is given (one sees the container among what the folder holds).
struct ContainerCheck {
    bool (*names)(void* user, const char* folder, const char* path) = nullptr;
    void* user = nullptr;
};

// What a sector's place of the selected disk holds, as classify_sector
// answers, from a caller that has already asked it of every place:
// classified(user, track, sector). Without one the plan asks classify_sector.
struct PlaceCheck {
    SectorTrouble (*classified)(void* user, int32_t track, int32_t sector) = nullptr;
    void* user = nullptr;
};

class RunPlan {
public:
    // A plan over the container that reader has open, made with run, a run
    // that no plan has used. The plan holds the paths of a whole folder: too large
    // for a stack, it lives in static storage or on the heap.
    RunPlan(D88Reader& reader, VolumeRun& run, const PlanOptions& options, NameCheck check = {},
            PlaceCheck places = {}, ContainerCheck container = {});
    RunPlan(const RunPlan&) = delete;
    RunPlan& operator=(const RunPlan&) = delete;

    // Begins the next disk that the run reaches, in order from disk 0; false
    // once the run is over: every disk done, or one's directory ended it.
    bool next_disk();

    // Begins disk d, reached or not: selects it and reads its directory.
    // Disks are begun in order from 0.
    const DiskPlan& begin_disk(int32_t d);
    const DiskPlan& disk() const { return current; }

    // The disk whose directory ended the run, or -1 while none has.
    int32_t end_disk() const { return ended_at; }

    // When the begun disk's directory is complete, loads the disk over what
    // the disks before it left and calls visit(const PlannedFile&) for each
    // file of its directory, in order; a disk the run does not reach is
    // described all the same, its files not written.
    template <typename Visit> void for_each_file(Visit&& visit)
    {
        if (!current.directory.complete()) {
            return;
        }
        start_files();
        run.for_each_file([&](const DirEntry& entry, int32_t index) { visit(plan_file(entry, index)); });
    }

    // The bytes that dirpull writes for a file of the disk being gone through.
    const uint8_t* data(const PlannedFile& file) const { return run.data(file.entry); }

    // The paths written into the current folder, in the order first written:
    // the disk's folder, or with -d the one folder.
    const FolderIndex& folder() const { return paths; }

private:
    void start_files();
    const PlannedFile& plan_file(const DirEntry& entry, int32_t index);
    SectorTrouble place(int32_t track, int32_t sector);
    void note_entry_place(PlannedFile& file);
    void note_flagged_places(PlannedFile& file);
    bool taken(const char* name) const;
    bool names_container(const char* path) const;

    D88Reader& reader;
    VolumeRun& run;
    PlanOptions options;
    NameCheck outside;
    PlaceCheck classified;
    ContainerCheck container;
    DiskPlan current;
    int32_t ended_at = -1;
    FolderIndex paths;
    PlannedFile planned;              // the file being planned
    char built[kNameBufferSize] = {}; // its name as the name rule builds it
};

#endif
