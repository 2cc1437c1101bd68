// Several dumps of one disk merged into one container: disk i of every dump
// makes disk i of the output. Its header comes from the first dump that
// holds the disk; its tracks are every track some dump holds; on each track
// the places of the dumps are paired (place_pairing.h) and each place takes
// the copy of the first dump in which it reads whole: its data as long as
// its size code says, status 0x00, or the deleted-data mark with status
// 0x10 where every dump that holds the place has that mark. Whole copies
// that hold different bytes are a conflict, settled by the most copies that
// agree, the first dump's side on a tie. A place that no dump reads whole
// takes the first dump's copy, status and all, or with voting the bytes a
// strict majority of three or more copies holds at every offset. A Merger
// goes a disk at a time, each disk written as soon as it is merged, and
// keeps of it what the report tells.
#ifndef D88MERGE_MERGE_H
#define D88MERGE_MERGE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "d88_reader.h"
#include "place_pairing.h"
#include "run_plan.h"
#include "survey.h"

struct MergeOptions {
    bool vote = false; // --vote
};

// A dump's copy of a place, as the report tells of it.
struct CopyNote {
    bool held = false;       // the dump holds the place
    bool whole = false;      // it reads whole
    bool short_data = false; // its data are not as long as its size code says
    uint8_t status = 0;
    uint8_t deleted = 0;
};

// Where a place of the output comes from.
enum class PlaceFrom : uint8_t {
    Whole,    // a dump's copy that reads whole
    Conflict, // a whole copy, chosen among whole copies that differ
    Vote,     // voted bytes of three or more copies, none whole
    NotWhole, // the first dump's copy, no dump reading it whole
    Missing,  // no dump holds it, though its track's headers count it or the fixed layout has it
};

// A place the report names: one not whole in the output, or repaired from a
// later dump, or settled in a conflict.
struct PlaceNote {
    int32_t track = 0;
    PlaceKey key;         // its ID and number among its ID; unknown for a place no dump holds
    bool id_known = true; // false for a place only the headers' sector count tells of
    int32_t missing = 0;  // with id_known false: how many such places the track lacks
    PlaceFrom from = PlaceFrom::Whole;
    int32_t dump = -1;            // the dump whose copy (or whose header, for a vote) the output takes
    std::vector<CopyNote> copies; // each dump's copy, by dump
    // A vote that found no strict majority: the first offset without one;
    // -1 when the vote found one at every offset, or none was held.
    int32_t no_majority_at = -1;
    int32_t voters = 0; // copies of the vote
    // A conflict: the dumps of each side, the side taken first, and for each
    // other side the first offset at which it differs from the one taken.
    std::vector<std::vector<int32_t>> sides;
    std::vector<int32_t> differs_at;
    std::vector<std::string> spoils; // the files of the output whose bytes it holds, as dirpull names them
};

// A header field of the disk where the dumps disagree: each holding dump's value.
struct HeaderDisagreement {
    enum Field : uint8_t { Name, Media, WriteProtect } field = Name;
    std::vector<int32_t> dumps;
    std::vector<std::string> names; // Name: each dump's name
    std::vector<int32_t> values;    // Media, WriteProtect: each dump's byte
};

// A file of dirpull's plan: its state in each dump and in the output.
struct FileNote {
    int32_t entry = 0;
    std::string name; // as dirpull names it, from the output or else the first dump that has it
    // By dump: -1 when that dump has no file at the entry, -2 when dirpull's
    // run does not reach the dump's disk, else the FileState.
    std::vector<int32_t> states;
    int32_t out_state = -1; // the same in the output
    bool recovered = false; // ok in the output, not ok in some dump that has it
};

// The state values of FileNote besides a FileState.
constexpr int32_t kNoFile = -1;
constexpr int32_t kNotReached = -2;

// A run of cylinders on one head to read again.
struct ReadAgain {
    int32_t first_cylinder = 0;
    int32_t last_cylinder = 0;
    int32_t head = 0;
};

struct DiskMerge {
    int32_t index = 0;
    std::string name;           // the output's, from the header's dump
    int32_t header_dump = -1;   // the first dump that holds the disk
    std::vector<int32_t> dumps; // the dumps that hold it
    std::vector<HeaderDisagreement> disagreements;
    // Dumps whose disk's first track began at 0x2A0, after a 672-byte header:
    // the output's header is 688 bytes, its first track at 0x2B0.
    std::vector<int32_t> short_headers;
    int32_t tracks = 0;               // tracks of the output's disk
    int64_t places = 0;               // places of the output, those no dump holds among them
    std::vector<int64_t> places_from; // by dump: places whose copy the output takes from it
    int64_t voted = 0;                // places whose bytes a vote gave
    int64_t not_whole = 0;            // places not whole in the output, those no dump holds among them
    std::vector<PlaceNote> repaired;  // whole in the output from another dump than the header's
    std::vector<PlaceNote> still_bad; // not whole in the output
    std::vector<PlaceNote> conflicts;
    std::vector<ReadAgain> read_again;
    std::vector<FileNote> files;
    bool layout = false; // the output's disk has the fixed layout's sectors and no others
    int32_t disk_size = 0;
    bool out_readable = false; // the survey of the output found the disk

    bool whole() const { return not_whole == 0 && conflicts.empty(); }
};

// Why a merge cannot be made.
struct MergeTrouble {
    int32_t dump = -1;         // the dump that cannot be read, or -1 for the output
    int error = 0;             // the system's error number, or 0
    bool beyond_reach = false; // the dump holds bytes past the reader's positions
    bool too_large = false;    // the output would be larger than a container can be
};

struct DumpFacts {
    std::string path;
    int64_t length = 0;
    int32_t disks = 0;
    int64_t after_last = 0; // bytes after the last disk's end, which the output does not carry
};

struct DumpSide;

class Merger {
public:
    Merger();
    ~Merger();
    Merger(const Merger&) = delete;
    Merger& operator=(const Merger&) = delete;

    // Opens every dump: true, or false with trouble set.
    bool begin(const std::vector<std::string>& paths, const MergeOptions& options,
               std::vector<DumpFacts>& facts, MergeTrouble& trouble);

    // The disks of the output: as many as the dump that has most.
    int32_t disk_count() const { return disks; }

    // Merges the next disk into disk (replaced whole) and writes its bytes to
    // out: true, or false with trouble set (a write that failed, or an
    // output too large); false also after the last disk, trouble clear.
    bool next_disk(DiskMerge& disk, std::FILE* out, MergeTrouble& trouble);

    // The bytes of the disk merged last, as written.
    const std::vector<uint8_t>& disk_bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    int32_t disks = 0;
};

// Fills the output's side of a disk merged before: the state of each file in
// the output's survey, which files are recovered, and which files each place
// not whole spoils. out_files are the output disk's files (nullptr when the
// output's survey has no such disk), out_reached whether dirpull's run
// reaches it.
void note_output_files(DiskMerge& disk, const std::vector<FileSurvey>* out_files, bool out_reached);

// The tracks of the places not whole, as runs of cylinders on each head.
void find_read_again(DiskMerge& disk);

#endif
