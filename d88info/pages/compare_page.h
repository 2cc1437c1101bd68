// d88info A B --diff --html: one page, with no file beside it and nothing to
// fetch, of the comparison of two containers (compare.h). First the two
// containers and the summary of the whole as the text gives it, a list of
// the disks with what became of each, leading to its section, then for each
// disk its notes as the text gives them (the header fields that differ, the
// tracks only one side holds, that hold their records in another order or
// whose headers count each side's records, its summary line), a map of its
// places, a row a track and a column an R, a cell a place, coloured by what
// became of it (cell_states.h), a legend that counts the outcomes, and its
// files with theirs; and the data bytes both sides hold of the places
// that differ, as far as the page carries them. The disks are written as the
// comparison comes, a disk at a time; the style is the map page's (page.h)
// and the script compare.js beside hexdump.js.
#ifndef D88INFO_COMPARE_PAGE_H
#define D88INFO_COMPARE_PAGE_H

#include <cstdint>
#include <vector>

#include "compare.h"
#include "sink.h"

class ComparePage {
public:
    // The data bytes of places that differ that the page carries, both
    // sides' together: a place's bytes are carried whole or not at all.
    static constexpr int64_t kPlaceBytes = int64_t{2} << 20;

    // Starts the page in out, of the containers that begin named.
    ComparePage(Sink& out, const Comparison& comparison);
    ComparePage(const ComparePage&) = delete;
    ComparePage& operator=(const ComparePage&) = delete;

    // The section of a disk, as comparer's next_disk gave it last; its bytes
    // are read through comparer.
    void add_disk(const DiskComparison& disk, Comparer& comparer);

    // Writes the summary of the whole, the sections held until now and the
    // script: 0, or the error number of the first failure to pack bytes or
    // to hold the sections.
    int end(const Comparison& comparison);

private:
    void print_list_item(const DiskComparison& disk);
    void print_map(const DiskComparison& disk);
    void print_files(const DiskComparison& disk);
    void print_bytes(const DiskComparison& disk, Comparer& comparer);

    Sink& out;
    HoldingSink list; // the list of the disks, which follows the summary
    HoldingSink body; // the disks' sections, which follow the list and the key
    int64_t carried = 0;
    int failure = 0;
    std::vector<uint8_t> scratch;
};

#endif
