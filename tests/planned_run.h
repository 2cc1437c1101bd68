// The plan of dirpull's run (volume/run_plan.h), made in the test's own
// process and handed over as plain facts, so that a test's model of the run
// can be held against it without seeing the programs' names and numbers.
#ifndef TESTS_PLANNED_RUN_H
#define TESTS_PLANNED_RUN_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace d88test {

struct PlannedRun {
    struct File {
        int entry = 0;
        std::string name;
        std::string state; // as the JSON names it
        int unread = 0;
        std::vector<std::pair<int, int>> flags; // track and sector of each flagged place
        std::vector<uint8_t> bytes;             // what dirpull writes for it
        std::string folder;                     // "000", ... or "" with -d
        std::string path;                       // "" when not written
        std::string not_written; // "" when written, else "outside", "folder_name" or "no_free_name"
        int replaces_disk = -1;
        int replaces_entry = -1;
        int folder_index = -1;
    };
    int stop = -1;                        // the disk whose directory ends the run
    std::vector<std::vector<File>> files; // of each disk that the run extracts
    // The paths of each folder in the order first written: a folder per disk
    // extracted, or with -d the one folder.
    std::vector<std::vector<std::string>> folders;
};

// The plan, with dirpull's options -d (one_folder) and -f, over the container
// at path, into empty folders.
PlannedRun plan_run(const std::string& path, bool one_folder = false, bool rename_duplicates = false);

} // namespace d88test

#endif
