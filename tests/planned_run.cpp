#include "planned_run.h"

#include <memory>

#include "run_plan.h"
#include "volume_text.h"

namespace d88test {

PlannedRun plan_run(const std::string& path)
{
    PlannedRun planned;
    static D88Reader reader; // its window is large for a stack
    if (!reader.open(path.c_str())) {
        return planned;
    }
    const auto run = std::make_unique<VolumeRun>(reader);
    const auto planned_run = std::make_unique<RunPlan>(reader, *run, PlanOptions{});
    RunPlan& plan = *planned_run;
    while (plan.next_disk()) {
        if (plan.disk().ends_run()) {
            continue;
        }
        std::vector<PlannedRun::File>& files = planned.files.emplace_back();
        plan.for_each_file([&](const PlannedFile& file) {
            PlannedRun::File& facts = files.emplace_back();
            facts.name = file.name;
            facts.state = state_words(file.state).json;
            facts.written = file.written();
            facts.unread = file.coverage.unread_bytes;
            for (int32_t k = 0; k < file.flagged_count; ++k) {
                facts.flags.emplace_back(file.flagged[k].track, file.flagged[k].sector);
            }
            if (file.state != FileState::Outside) {
                facts.bytes.assign(plan.data(file), plan.data(file) + file.entry.file_size);
            }
        });
    }
    planned.stop = plan.end_disk();
    reader.open(nullptr);
    return planned;
}

} // namespace d88test
