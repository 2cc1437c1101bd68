/*
 * Maps what a sector place or a stored record holds onto a CellState, and writes the page's style
 * rules from the kCellStates and kOutcomeCells tables. place_state turns each lack of a place into
 * the state of the same name. Where nothing is lacking, both place_state and record_state fall to
 * marked_state, which reads the status and deleted-data bytes. id_of and word_of take a status
 * byte row's name and words from kSectorStatuses, so the style rules and legends name those rows
 * as the status table does.
 */
#include "cell_states.h"

#include "survey.h"

namespace {

// The state that a record's status and deleted-data bytes give it.
CellState marked_state(const RecordMarks& marks)
{
    // A nonzero status byte wins over the deleted-data byte, so a sector with both is drawn by its
    // status. A byte with a row in kSectorStatuses maps to the state that many steps past IdCrc
    // (row 1 gives DataCrc, which the header's static_assert keeps in step); a negative row gives
    // Status.
    if (marks.status != 0) {
        const int32_t row = sector_status_row(marks.status);
        return row >= 0 ? static_cast<CellState>(static_cast<std::size_t>(CellState::IdCrc) +
                                                 static_cast<std::size_t>(row))
                        : CellState::Status;
    }
    return marks.deleted != 0 ? CellState::Deleted : CellState::Whole;
}

} // namespace

const CellRow& row_of(CellState state)
{
    // Indexes the table directly, which holds because the header's static_assert keeps each row at
    // its enum value.
    return kCellStates[static_cast<std::size_t>(state)];
}

const char* id_of(const CellRow& row)
{
    // Status byte rows hold nullptr in id and word, so their name and words must come from
    // kSectorStatuses.
    return row.status_row >= 0 ? kSectorStatuses[row.status_row].name : row.id;
}

const char* word_of(const CellRow& row)
{
    return row.status_row >= 0 ? kSectorStatuses[row.status_row].meaning : row.word;
}

CellState place_state(const SectorTrouble& place)
{
    switch (place.lack) {
    case SectorLack::None:
        return marked_state(place.marks);
    case SectorLack::Short:
        return CellState::Short;
    case SectorLack::TrackAbsent:
        return CellState::TrackAbsent;
    case SectorLack::BeyondReach:
        return CellState::BeyondReach;
    case SectorLack::Missing:
        return CellState::Missing;
    case SectorLack::SizeCode:
        return CellState::SizeCode;
    case SectorLack::AfterZeroCount:
        return CellState::AfterZeroCount;
    case SectorLack::PastCount:
        return CellState::PastCount;
    case SectorLack::NotSearched:
        return CellState::NotSearched;
    case SectorLack::PastEnd:
        return CellState::PastEnd;
    }
    // Reached only if place.lack holds a value outside the cases above.
    return CellState::Missing;
}

CellState record_state(const SectorRecord& record, int64_t length)
{
    // A record that held_short finds short against the container's length shows as Short even
    // where it also carries a status or deleted-data byte.
    return held_short(record, length) ? CellState::Short
                                      : marked_state(RecordMarks{record.status, record.deleted});
}

void write_state_style(Sink& out)
{
    for (const CellRow& row : kCellStates) {
        // One rule per row; the glyph goes inside a CSS string, so text such as "\\b7" is read as
        // a CSS escape.
        out.format("[data-s=%s] { --cell-paper: %s; --glyph: \"%s\"; --glyph-ink: %s; }\n", id_of(row),
                   row.background, row.glyph, row.ink);
    }
}

void write_outcome_style(Sink& out)
{
    for (const OutcomeCellRow& row : kOutcomeCells) {
        // The ids are the json names of kPlaceOutcomes, the same ones the comparison page writes
        // in its cells' data-s.
        out.format("[data-s=%s] { --cell-paper: %s; --glyph: \"%s\"; --glyph-ink: %s; }\n",
                   row_of(kPlaceOutcomes, row.key).json, row.background, row.glyph, row.ink);
    }
    // A record stored at another place among its track's records: a heavy
    // dashed border, and where it is otherwise the same, a glyph of its own.
    out.text("i[data-moved] { border: 2px dashed #000000; }\n"
             "i[data-s=same][data-moved] { --glyph: \"\\21c4\"; }\n");
}
