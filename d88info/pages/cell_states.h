// The states of the cells of d88info's sector maps: what a sector's place of
// the fixed layout, or a record of a disk of another geometry, holds. One
// table gives every state its name in the page (the data-s attribute), its
// words, its colour and its glyph; the page's style rules, its key and every
// legend are written from it, so that a page that draws cells (the map, and
// any page that shows places side by side) draws them alike.
#ifndef D88INFO_CELL_STATES_H
#define D88INFO_CELL_STATES_H

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "compare.h"
#include "d88_reader.h"
#include "sector_place.h"
#include "sink.h"
#include "volume_text.h"

enum class CellState : uint8_t {
    Whole,
    IdCrc, // the status bytes of kSectorStatuses, in its order
    DataCrc,
    NoData,
    NoIdMark,
    NoDataMark,
    ControlMark,
    Status,
    Deleted,
    Short,
    SizeCode,
    Missing,
    AfterZeroCount,
    PastCount,
    NotSearched,
    PastEnd,
    TrackAbsent,
    BeyondReach,
};

struct CellRow {
    CellState key;
    int32_t status_row; // the row of kSectorStatuses, or -1
    const char* id;     // data-s in the page; nullptr for a status byte's row, named by kSectorStatuses
    const char* word;   // the words where no status byte names it
    // Its look: the background (a colour of the Okabe-Ito palette, which
    // people with the common colour vision deficiencies tell apart, or a
    // grey), the glyph as a CSS string's text, and the glyph's colour, black
    // or white as gives it a contrast of 4.5:1 at least.
    const char* background;
    const char* glyph;
    const char* ink;
};

inline constexpr char kBlackInk[] = "#000000";
inline constexpr char kWhiteInk[] = "#ffffff";
inline constexpr char kVermillion[] = "#d55e00"; // every status byte

inline constexpr CellRow kCellStates[] = {
    {CellState::Whole, -1, "whole", "whole", "#009e73", "\\b7", kBlackInk},
    {CellState::IdCrc, 0, nullptr, nullptr, kVermillion, "I", kBlackInk},
    {CellState::DataCrc, 1, nullptr, nullptr, kVermillion, "C", kBlackInk},
    {CellState::NoData, 2, nullptr, nullptr, kVermillion, "\\2205", kBlackInk},
    {CellState::NoIdMark, 3, nullptr, nullptr, kVermillion, "A", kBlackInk},
    {CellState::NoDataMark, 4, nullptr, nullptr, kVermillion, "a", kBlackInk},
    {CellState::ControlMark, 5, nullptr, nullptr, kVermillion, "K", kBlackInk},
    {CellState::Status, -1, "status", "another status byte", kVermillion, "!", kBlackInk},
    {CellState::Deleted, -1, "deleted", "deleted data", "#cc79a7", "\\d7", kBlackInk},
    {CellState::Short, -1, "short", "short", "#e69f00", "\\bd", kBlackInk},
    {CellState::SizeCode, -1, "size_code", "another size code", "#f0e442", "N", kBlackInk},
    {CellState::Missing, -1, "missing", "missing", "#56b4e9", "?", kBlackInk},
    {CellState::AfterZeroCount, -1, "after_zero_count", "after a header that counts 0 sectors", "#0072b2",
     "Z", kWhiteInk},
    {CellState::PastCount, -1, "past_count", kPastCount, "#0072b2", "\\bb", kWhiteInk},
    {CellState::NotSearched, -1, "not_searched", "not among the records searched", "#0072b2", "+", kWhiteInk},
    {CellState::PastEnd, -1, "past_end", "past the container's end", "#5a5a5a", "E", kWhiteInk},
    {CellState::TrackAbsent, -1, "track_absent", "track absent", "#e4e4e4", "\\2013", "#555555"},
    {CellState::BeyondReach, -1, "beyond_reach", kBeyondReach, kBlackInk, "\\221e", kWhiteInk},
};
constexpr std::size_t kCellStateCount = std::size(kCellStates);

constexpr bool cell_states_in_order()
{
    constexpr auto kFirstStatus = static_cast<std::size_t>(CellState::IdCrc);
    for (std::size_t k = 0; k < kCellStateCount; ++k) {
        const bool status = k >= kFirstStatus && k < kFirstStatus + std::size(kSectorStatuses);
        if (static_cast<std::size_t>(kCellStates[k].key) != k ||
            kCellStates[k].status_row != (status ? static_cast<int32_t>(k - kFirstStatus) : -1)) {
            return false;
        }
    }
    return kCellStates[kCellStateCount - 1].key == CellState::BeyondReach;
}
static_assert(cell_states_in_order(),
              "one row of kCellStates per CellState, in order, a row per status byte");

const CellRow& row_of(CellState state);

// The state's name in the page and its words.
const char* id_of(const CellRow& row);
const char* word_of(const CellRow& row);

// Counts of cells by state.
using StateCounts = int32_t[kCellStateCount];

// The state of a sector's place of the fixed layout: what its record holds,
// whether or not dirpull's run reaches the disk, which is a fact of the run
// and not of the place.
CellState place_state(const SectorTrouble& place);

// The state of a record of a track as stored, the container being length
// bytes long.
CellState record_state(const SectorRecord& record, int64_t length);

// The style rules of every state: [data-s=ID] with its background, glyph
// and glyph's colour.
void write_state_style(Sink& out);

// The look of what became of a sector place, in the page of a comparison
// (compare.h), drawn as a state is: its name in the page and its words are
// kPlaceOutcomes', and no two share a glyph.
struct OutcomeCellRow {
    PlaceOutcome key;
    const char* background;
    const char* glyph;
    const char* ink;
};

inline constexpr OutcomeCellRow kOutcomeCells[] = {
    {PlaceOutcome::Same, "#009e73", "\\b7", kBlackInk},
    {PlaceOutcome::Data, kVermillion, "\\2260", kBlackInk},
    {PlaceOutcome::Marks, "#cc79a7", "!", kBlackInk},
    {PlaceOutcome::Size, "#e69f00", "\\2194", kBlackInk},
    {PlaceOutcome::OnlyA, "#56b4e9", "A", kBlackInk},
    {PlaceOutcome::OnlyB, "#0072b2", "B", kWhiteInk},
};

constexpr bool outcome_cells_in_order()
{
    for (std::size_t k = 0; k < std::size(kOutcomeCells); ++k) {
        if (static_cast<std::size_t>(kOutcomeCells[k].key) != k) {
            return false;
        }
    }
    return std::size(kOutcomeCells) == std::size(kPlaceOutcomes);
}
static_assert(outcome_cells_in_order(), "one row of kOutcomeCells per PlaceOutcome, in order");

// The style rules of every outcome of a place, as write_state_style writes
// a state's: [data-s=ID] with the ID of kPlaceOutcomes.
void write_outcome_style(Sink& out);

#endif
