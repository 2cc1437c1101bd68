// The marks and states that d88info tells of. Each list is one table, a row a
// mark or state: its bit (marks) or value (states), the letter of the MARKS
// column of -t, its words in the text and its name in JSON. A new mark or
// state is one enumerator, last, and its row, last: the static_asserts below
// each table hold the two together.
#ifndef D88INFO_MARKS_H
#define D88INFO_MARKS_H

#include <cstddef>
#include <cstdint>

#include "volume_text.h"

template <typename Key>
struct MarkRow {
    Key key;          // the mark's bit, or the state
    char letter;      // '\0' where the list has no letters
    const char* word; // nullptr where the text says it in a sentence of its own
    const char* json; // nullptr where the JSON does not name it
};

// True when row k holds bit k and the last row the last bit: the enum of the
// bits and the table agree.
template <typename Key, std::size_t N>
constexpr bool bits_in_order(const MarkRow<Key> (&rows)[N], Key last)
{
    for (std::size_t k = 0; k < N; ++k) {
        if (static_cast<uint32_t>(rows[k].key) != (1U << k)) {
            return false;
        }
    }
    return rows[N - 1].key == last;
}

// True when row k holds state k and the last row the last state.
template <typename Key, std::size_t N>
constexpr bool states_in_order(const MarkRow<Key> (&rows)[N], Key last)
{
    for (std::size_t k = 0; k < N; ++k) {
        if (static_cast<std::size_t>(rows[k].key) != k) {
            return false;
        }
    }
    return rows[N - 1].key == last;
}

// The row of a state in its table.
template <typename Key, std::size_t N>
constexpr const MarkRow<Key>& row_of(const MarkRow<Key> (&rows)[N], Key state)
{
    return rows[static_cast<std::size_t>(state)];
}

// How a track departs from the fixed layout, one bit each.
enum TrackMark : uint32_t {
    kMarkMissing = 1U << 0,  // a sector of 1 to 6 is not found with its C, H, R and N
    kMarkSizeCode = 1U << 1, // a record of sector 1 to 6 has another size code
    kMarkDataSize = 1U << 2, // a record of sector 1 to 6 has another data size
    kMarkCount = 1U << 3,    // a header's sector count is not the layout's 6
    kMarkEnds = 1U << 4,     // the container ends inside the track
    kMarkZeroCount = 1U << 5, // a header counts 0 sectors: lookups stop there
};

inline constexpr MarkRow<TrackMark> kTrackMarks[] = {
    {kMarkMissing, 'M', "a sector missing", "missing"},
    {kMarkSizeCode, 'N', "another size code", "size_code"},
    {kMarkDataSize, 'S', "another data size", "data_size"},
    {kMarkCount, 'C', "a sector count other than 6", "count"},
    {kMarkEnds, 'E', "the container ends inside the track", "ends"},
    {kMarkZeroCount, 'Z', "a header counts 0 sectors, where lookups stop", "zero_count"},
};
static_assert(bits_in_order(kTrackMarks, kMarkZeroCount), "one row of kTrackMarks per TrackMark, in bit order");

// How a disk's header is damaged, one bit each. The text tells of each in a
// sentence with its numbers.
enum DiskMark : uint32_t {
    kMarkUnreadable = 1U << 0,      // the header could not be read again
    kMarkSizeZero = 1U << 1,        // the next disk is read at the same offset
    kMarkSizeNegative = 1U << 2,    // no disk is read after this one
    kMarkSizeBelowHeader = 1U << 3, // the next header overlaps this one
    kMarkSizePastEnd = 1U << 4,     // the disk runs past the end of the container
    kMarkEntryNegative = 1U << 5,   // a track table entry is negative
    kMarkEntryPastDisk = 1U << 6,   // a track table entry lies past the disk
    kMarkBeyondReach = 1U << 7,     // a track begins past the reader's 32-bit positions
    kMarkShortHeader = 1U << 8,     // the first track begins at the end of a 672-byte header
    kMarkEntryInHeader = 1U << 9,   // a track table entry points inside the header
};

inline constexpr MarkRow<DiskMark> kDiskMarks[] = {
    {kMarkUnreadable, '\0', nullptr, "header_unreadable"},
    {kMarkSizeZero, '\0', nullptr, "size_zero"},
    {kMarkSizeNegative, '\0', nullptr, "size_negative"},
    {kMarkSizeBelowHeader, '\0', nullptr, "size_below_header"},
    {kMarkSizePastEnd, '\0', nullptr, "size_past_end"},
    {kMarkEntryNegative, '\0', nullptr, "entry_negative"},
    {kMarkEntryPastDisk, '\0', nullptr, "entry_past_disk"},
    {kMarkBeyondReach, '\0', nullptr, "track_beyond_reach"},
    {kMarkShortHeader, '\0', nullptr, "short_header"},
    {kMarkEntryInHeader, '\0', nullptr, "entry_in_header"},
};
static_assert(bits_in_order(kDiskMarks, kMarkEntryInHeader), "one row of kDiskMarks per DiskMark, in bit order");

// What the reader makes of a track table entry.
enum class EntryState : uint8_t {
    Absent,   // entry 0
    Present,  // 1 to the disk size: the reader reads the track
    Negative, // below 0: the reader takes the track as absent
    PastDisk, // above the disk size: the reader takes the track as absent
    BeyondReach, // the track begins past the reader's 32-bit positions: it cannot be read
    InHeader, // inside the disk header: header bytes, not a track, though the reader reads them
    FirstTrackBytes, // entries 160 to 163 after a 672-byte header: the first track's bytes
};

// Absent tracks are not listed; a present track's line shows its records;
// the others are not tracks.
inline constexpr MarkRow<EntryState> kEntryStates[] = {
    {EntryState::Absent, '\0', nullptr, nullptr},
    {EntryState::Present, '\0', nullptr, "present"},
    {EntryState::Negative, '\0', "entry negative", "entry_negative"},
    {EntryState::PastDisk, '\0', "entry past the disk", "entry_past_disk"},
    {EntryState::BeyondReach, '\0', kBeyondReach, "beyond_reach"},
    {EntryState::InHeader, '\0', "entry inside the disk header", "entry_in_header"},
    {EntryState::FirstTrackBytes, '\0', "the first track's bytes, after a 672-byte header",
     "first_track_bytes"},
};
static_assert(states_in_order(kEntryStates, EntryState::FirstTrackBytes),
              "one row of kEntryStates per EntryState, in order");

#endif
