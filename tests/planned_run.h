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
        std::string name;
        std::string state; // as the JSON names it
        bool written = false;
        int unread = 0;
        std::vector<std::pair<int, int>> flags; // track and sector of each flagged place
        std::vector<uint8_t> bytes;             // what dirpull writes for it
    };
    int stop = -1;                        // the disk whose directory ends the run
    std::vector<std::vector<File>> files; // of each disk that the run extracts
};

// The plan, with dirpull's default options, over the container at path.
PlannedRun plan_run(const std::string& path);

} // namespace d88test

#endif
