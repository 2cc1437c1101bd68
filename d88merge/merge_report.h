// d88merge's report, as text or as one JSON document: the dumps, then each
// disk as it is merged and surveyed (its header's disagreements, the places
// repaired, still not whole and in conflict, the tracks to read again, the
// state of every file of dirpull's plan in each dump and in the output, and
// a summary line), then a summary of the whole.
#ifndef D88MERGE_MERGE_REPORT_H
#define D88MERGE_MERGE_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "merge.h"
#include "sink.h"

enum class ReportFormat : uint8_t { Text, Json };

// The counts of the whole, as each disk adds its own.
struct MergeTotals {
    int32_t disks = 0;
    int64_t places = 0;
    std::vector<int64_t> places_from; // by dump
    int64_t voted = 0;
    int64_t not_whole = 0;
    int64_t conflicts = 0;
    int64_t repaired = 0;
    int64_t files = 0;
    int64_t files_ok = 0;
    int64_t recovered = 0;
    int32_t disks_to_read_again = 0;

    void add(const DiskMerge& disk);
    // 0 when every place of the output reads whole and no conflict was
    // settled, else 1.
    int exit_code() const { return not_whole > 0 || conflicts > 0 ? 1 : 0; }
};

class MergeReport {
public:
    MergeReport(Sink& out, ReportFormat format, bool utf8) : out(out), format(format), utf8(utf8) {}

    void begin(const std::vector<DumpFacts>& dumps, const std::string& out_path);
    void disk(const DiskMerge& disk);
    void end(const MergeTotals& totals, const std::string& out_path);

private:
    Sink& out;
    ReportFormat format;
    bool utf8;
    bool first_disk = true;
};

#endif
