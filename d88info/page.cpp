/*
 * Builds one self-contained HTML page of sector maps. The constructor writes the head, the style
 * and the key. Each add writes a container's section, holding its packed JSON, its facts and,
 * through add_disk, one map per disk, while storing counts in IndexContainer and IndexDisk rows.
 * end then writes the index table and the script from those rows and returns the first packing
 * failure. Calls must go constructor, add or add_unopened any number of times, then end once.
 * Every cell's state comes from cell_state or record_state and selects a kCellStates row for its
 * data-s name and its words.
 */
#include "page.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "html_text.h"
#include "map_css.h"
#include "map_js.h"
#include "page_sinks.h"
#include "render.h"
#include "sector_place.h"
#include "volume_run.h"
#include "volume_text.h"

namespace {

// The state of a sector's place on the map (or, on a disk of another
// geometry, of a record), with its name in the page (the data-s attribute
// and the style's key) and its words.
enum class CellState : uint8_t {
    // The values index kCellStates through row_of, so each enumerator must sit at its row's
    // position; cell_states_in_order checks this and that NotReached is last.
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
    TrackAbsent,
    BeyondReach,
    NotReached,
};

// record_state adds a kSectorStatuses row to this to get the state, so the status rows must run
// consecutively from IdCrc.
constexpr auto kFirstStatusCell = static_cast<std::size_t>(CellState::IdCrc);

struct CellRow {
    const char* id;     // data-s in the page; nullptr for a status byte's row, named by kSectorStatuses
    const char* word;   // the words where no status byte names it
    int32_t status_row; // the row of kSectorStatuses, or -1
    CellState key;
};

// Rows with a status_row take their data-s name and words from kSectorStatuses through id_of and
// word_of.
inline constexpr CellRow kCellStates[] = {
    {"whole", "whole", -1, CellState::Whole},
    {nullptr, nullptr, 0, CellState::IdCrc},
    {nullptr, nullptr, 1, CellState::DataCrc},
    {nullptr, nullptr, 2, CellState::NoData},
    {nullptr, nullptr, 3, CellState::NoIdMark},
    {nullptr, nullptr, 4, CellState::NoDataMark},
    {nullptr, nullptr, 5, CellState::ControlMark},
    {"status", "another status byte", -1, CellState::Status},
    {"deleted", "deleted data", -1, CellState::Deleted},
    {"short", "short", -1, CellState::Short},
    {"size_code", "another size code", -1, CellState::SizeCode},
    {"missing", "missing", -1, CellState::Missing},
    {"after_zero_count", "after a header that counts 0 sectors", -1, CellState::AfterZeroCount},
    {"past_count", kPastCount, -1, CellState::PastCount},
    {"not_searched", "not among the records searched", -1, CellState::NotSearched},
    {"track_absent", "track absent", -1, CellState::TrackAbsent},
    {"beyond_reach", kBeyondReach, -1, CellState::BeyondReach},
    {"not_reached", "not reached by dirpull", -1, CellState::NotReached},
};
constexpr std::size_t kCellStateCount = std::size(kCellStates);

constexpr bool cell_states_in_order()
{
    for (std::size_t k = 0; k < kCellStateCount; ++k) {
        // Rows from kFirstStatusCell up to the length of kSectorStatuses must hold status rows 0,
        // 1, ... in order; every other row must hold -1.
        const bool status = k >= kFirstStatusCell && k < kFirstStatusCell + std::size(kSectorStatuses);
        if (static_cast<std::size_t>(kCellStates[k].key) != k ||
            kCellStates[k].status_row != (status ? static_cast<int32_t>(k - kFirstStatusCell) : -1)) {
            return false;
        }
    }
    return kCellStates[kCellStateCount - 1].key == CellState::NotReached;
}
static_assert(cell_states_in_order(),
              "one row of kCellStates per CellState, in order, a row per status byte");

const CellRow& row_of(CellState state)
{
    return kCellStates[static_cast<std::size_t>(state)];
}

const char* id_of(const CellRow& row)
{
    return row.status_row >= 0 ? kSectorStatuses[row.status_row].name : row.id;
}

const char* word_of(const CellRow& row)
{
    return row.status_row >= 0 ? kSectorStatuses[row.status_row].meaning : row.word;
}

// The state that a record's header bytes and data size give it.
CellState record_state(const RecordMarks& marks, bool short_data)
{
    // A short record is shown as Short whatever its status and deleted bytes say.
    if (short_data) {
        return CellState::Short;
    }
    if (marks.status != 0) {
        // A status byte listed in kSectorStatuses maps to its own state: row 2 gives 1 + 2 = 3,
        // NoData. An unlisted nonzero byte gives Status.
        const int32_t row = sector_status_row(marks.status);
        return row >= 0 ? static_cast<CellState>(kFirstStatusCell + static_cast<std::size_t>(row))
                        : CellState::Status;
    }
    // Deleted data counts only when the status byte is 0.
    return marks.deleted != 0 ? CellState::Deleted : CellState::Whole;
}

// The state of a sector's place as dirpull's run reads it: the one place
// where a cell of the fixed map is judged.
CellState cell_state(bool reached, const SectorTrouble& place)
{
    // Not being reached outranks every lack, so a disk dirpull never reaches shows only
    // NotReached.
    if (!reached) {
        return CellState::NotReached;
    }
    switch (place.lack) {
    case SectorLack::None:
        return record_state(place.marks, false);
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
    // A place past the end of the container is drawn as Missing; its own words still come from
    // format_trouble.
    case SectorLack::PastEnd:
        return CellState::Missing;
    }
    // Reached only for a lack value outside the listed cases.
    return CellState::Missing;
}

// Counts of the cells of each state.
using StateCounts = int32_t[kCellStateCount];

void print_escaped(Sink& out, const char* text, HtmlText where = HtmlText::Inline)
{
    EscapingSink escaped(out, where);
    escaped.text(text);
}

const uint8_t* bytes_of(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

void print_name(Sink& out, const uint8_t* name, size_t length)
{
    char shown[kHtmlNameSize];
    html_name(shown, sizeof shown, name, length);
    out.text(shown);
}

void print_name_bytes(Sink& out, const uint8_t* name, size_t length)
{
    char bytes[kHtmlNameSize];
    html_name_bytes(bytes, sizeof bytes, name, length);
    out.text(bytes);
}

void print_hash(Sink& out, const ByteHash& hash)
{
    // A hash that is not known prints as "-", both here and in the index.
    if (!hash.known) {
        out.text("-");
        return;
    }
    char hex[platform::sha256_hex_size];
    platform::sha256_hex(hash.digest, hex);
    out.format("<code class=\"hash\">%s</code>", hex);
}

// A cell of the map.
void print_cell(Sink& out, CellState state, int32_t t, int32_t r, int32_t record, const char* why)
{
    // Attribute values written bare are single words; the why text is quoted and escaped because
    // it holds spaces and may hold markup characters.
    out.text("<i data-s=");
    out.text(id_of(row_of(state)));
    out.text(" data-t=");
    out.number(t);
    out.text(" data-r=");
    out.number(r);
    // The fixed map passes -1, so only record-map cells carry data-k, the record's position in the
    // track.
    if (record >= 0) {
        out.text(" data-k=");
        out.number(record);
    }
    if (why != nullptr) {
        out.text(" data-why=\"");
        print_escaped(out, why);
        out.text("\"");
    }
    out.text("></i>");
}

// The map of a disk of the fixed layout: a row per track, a cell per sector
// place, and the counts of the states.
void print_fixed_map(Sink& out, const DiskSurvey& disk, bool reached, int32_t& cells, StateCounts& states)
{
    // The 84 rows stand in four groups side by side, each headed by the
    // sectors' numbers.
    constexpr int32_t kGroupTracks = TrackLayout::kTracks / 4;
    out.format(
        "<div class=\"map fixed\" data-layout=\"fixed\" aria-label=\"Sector map of disk %d: tracks %d to %d, "
        "sectors %d to %d\">\n",
        disk.index, TrackLayout::kFirstTrack, TrackLayout::kLastTrack, TrackLayout::kFirstSector,
        TrackLayout::kLastSector);
    for (int32_t t = TrackLayout::kFirstTrack; t <= TrackLayout::kLastTrack; ++t) {
        // Each group closes the previous one, except at the first track, and repeats the header of
        // sector numbers.
        if ((t - TrackLayout::kFirstTrack) % kGroupTracks == 0) {
            out.text(t == TrackLayout::kFirstTrack ? "<div class=\"group\">"
                                                   : "</div>\n<div class=\"group\">");
            out.text("<div class=\"row head\"><b>track</b>");
            for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
                out.format("<b>%d</b>", r);
            }
            out.text("</div>\n");
        }
        out.format("<div class=\"row\"><b>%d</b>", t);
        for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
            const SectorTrouble& place = disk.place(t, r);
            const CellState state = cell_state(reached, place);
            // These counts feed the legend beside the map and, through IndexDisk, the index rows
            // written by end.
            ++states[static_cast<std::size_t>(state)];
            ++cells;
            char words[kMessageBufferSize];
            // Only reached places with a lack get words; whole and unreached cells carry no
            // data-why.
            const bool lacking = reached && place.lack != SectorLack::None;
            if (lacking) {
                format_trouble(words, sizeof words, place);
            }
            print_cell(out, state, t, r, -1, lacking ? words : nullptr);
        }
        out.text("</div>\n");
    }
    // Closes the last group and then the map.
    out.text("</div>\n</div>\n");
}

// The map of a disk of another geometry: a row per present track, its
// records in stored order.
void print_record_map(Sink& out, const DiskSurvey& disk, bool reached, int32_t& cells, StateCounts& states)
{
    // The rows flow in columns as wide as the longest row.
    size_t widest = 1;
    for (const TrackSurvey& track : disk.tracks) {
        widest = track.state == EntryState::Present && track.records.size() > widest ? track.records.size()
                                                                                     : widest;
    }
    out.format(
        "<div class=\"map records\" data-layout=\"records\" style=\"--records: %d\" aria-label=\"Records "
        "of disk %d, a row per present track, in stored order\">\n",
        static_cast<int32_t>(widest), disk.index);
    // Tracks that are not present are skipped, so row labels are track numbers and may have gaps.
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackSurvey& track = disk.tracks[static_cast<size_t>(t)];
        if (track.state != EntryState::Present) {
            continue;
        }
        out.format("<div class=\"row\"><b>%d</b>", t);
        for (size_t k = 0; k < track.records.size(); ++k) {
            const SectorRecord& record = track.records[k];
            // Size codes above 7 are never judged short; below that, a record is short when it
            // holds fewer bytes than its code calls for.
            const bool short_data = record.n <= 7 && record.data_size < TrackLayout::code_bytes(record.n);
            const CellState state = reached
                                        ? record_state(RecordMarks{record.status, record.deleted}, short_data)
                                        : CellState::NotReached;
            ++states[static_cast<std::size_t>(state)];
            ++cells;
            // data-r is the record's own R, which may repeat or differ from the position in
            // data-k.
            print_cell(out, state, t, record.r, static_cast<int32_t>(k), nullptr);
        }
        out.text("</div>\n");
    }
    out.text("</div>\n");
}

// Chips of the states counted in counts, each with the state's colour and
// glyph.
void print_state_counts(Sink& out, const StateCounts& counts)
{
    out.text("<ul class=\"legend\">");
    for (const CellRow& row : kCellStates) {
        const int32_t count = counts[static_cast<std::size_t>(row.key)];
        // Only states with cells get a chip, in the table's order.
        if (count > 0) {
            out.format("<li data-s=%s><i data-s=%s></i>%s <b>%d</b></li>", id_of(row), id_of(row),
                       word_of(row), count);
        }
    }
    out.text("</ul>");
}

void print_file_counts(Sink& out, const int32_t (&file_states)[std::size(kFileStates)])
{
    const char* separator = "";
    for (const FileStateWords& state : kFileStates) {
        const int32_t count = file_states[static_cast<std::size_t>(state.key)];
        if (count > 0) {
            out.format("%s<span data-state=%s>%d %s</span>", separator, state.json, count, state.word);
            // The separator goes before every chip but the first one shown.
            separator = ", ";
        }
    }
}

void print_files(Sink& out, const DiskSurvey& disk)
{
    // A disk without files gets no table.
    if (disk.files.empty()) {
        return;
    }
    out.format(
        "<table class=\"files\">\n<caption>Files of disk %d: choose or focus one to outline its sectors"
        "</caption>\n<thead><tr><th>entry</th><th>name</th><th>type</th><th>track</th><th>unit</th>"
        "<th>size</th><th>state</th></tr></thead>\n<tbody>\n",
        disk.index);
    for (const FileSurvey& file : disk.files) {
        const DirEntry& entry = file.entry;
        const char* state = state_words(file.state).json;
        // The name as dirpull writes it; on hover the entry's bytes, and
        // what they read as where the name rule changed some.
        out.format("<tr data-entry=%d data-state=%s><td>%d</td><td title=\"stored bytes ", file.entry_index,
                   state, file.entry_index);
        print_name_bytes(out, bytes_of(file.stored_name.data()), file.stored_name.size());
        // The "read as" part appears only where the name rule changed the stored bytes.
        if (file.stored_name != file.name) {
            out.text(", read as ");
            print_name(out, bytes_of(file.stored_name.data()), file.stored_name.size());
        }
        out.text("\">");
        print_name(out, bytes_of(file.name.data()), file.name.size());
        out.format("</td><td>%s</td><td>%d</td><td>%d</td><td>%d</td><td class=state", entry_type(entry),
                   entry.start_track, entry.start_unit, entry.file_size);
        // The state cell gets a title only when some bytes of the file are unread.
        if (file.coverage.unread_bytes > 0) {
            char text[kMessageBufferSize];
            format_unread(text, sizeof text, file.coverage, entry.file_size);
            out.text(" title=\"");
            print_escaped(out, text);
            out.text("\"");
        }
        out.format(">%s</td></tr>\n", state_words(file.state).word);
    }
    out.text("</tbody>\n</table>\n");
}

// Where the disk stands in dirpull's run, as the text says it.
void print_run_note(Sink& out, const DiskSurvey& disk, const RunFacts& run, int32_t disks)
{
    // The end disk gets the stop note; an earlier reached disk gets none; a disk after the end
    // gets the not-reached note.
    if (disk.index == run.end_disk) {
        char text[kMessageBufferSize];
        format_directory_stop(text, sizeof text, disk.plan.directory, disk.index, disks);
        out.text("<p class=\"run stop\">dirpull ends its run here: ");
        print_escaped(out, text);
        out.text("</p>\n");
    } else if (!disk.plan.reached) {
        out.format("<p class=\"run\">not reached by dirpull, which ends its run at disk %d</p>\n",
                   run.end_disk);
    }
}

// The key: every state with its colour, glyph and words.
void print_key(Sink& out)
{
    out.text(
        "<section id=\"key\">\n<h2>Key</h2>\n<p>Each cell is a sector's place (tracks 0 to 83, sectors 1 to "
        "6), or on a disk of another geometry a record in stored order. Its colour and its glyph both say "
        "its state:</p>\n<ul class=\"legend key\">");
    for (const CellRow& row : kCellStates) {
        out.format("<li data-s=%s", id_of(row));
        // Status rows also carry the byte value they stand for.
        if (row.status_row >= 0) {
            out.format(" data-status=%d", kSectorStatuses[row.status_row].value);
        }
        out.format("><i data-s=%s></i>%s</li>", id_of(row), word_of(row));
    }
    out.text("</ul>\n</section>\n");
}

void print_share(Sink& out, int32_t whole, int32_t cells)
{
    // No cells would divide by 0; otherwise, for example, 378 whole cells of 504 print as 75.0%.
    if (cells == 0) {
        out.text("-");
        return;
    }
    out.format("%.1f%%", 100.0 * whole / cells);
}

// Room for a disk's name of 16 bytes as html_name shows it: at most 6 bytes
// (&quot;) for each.
constexpr size_t kDiskNameShown = D88Reader::kNameLength * 6 + 1;

} // namespace

// Figures of one disk kept for the index, which end writes after all the maps.
struct Page::IndexDisk {
    ByteHash hash;
    int32_t cells = 0;
    StateCounts states = {};
    int32_t file_states[std::size(kFileStates)] = {};
    char name[kDiskNameShown] = {};
    // Starts true; add_disk sets it from the disk's plan.
    bool reached = true;
};

struct Page::IndexContainer {
    std::string path;
    // add_unopened stores -1 when given 0, so the row still counts as unopened; end then prints
    // strerror(0).
    int error = 0; // the reason it cannot be opened, or 0
    int64_t length = 0;
    int32_t disks = 0;
    // The container's disks are rows first_disk to first_disk + disks - 1 of the disks vector,
    // since add appends them all in order.
    size_t first_disk = 0; // its first row of disks
    ByteHash hash;
};

Page::Page(Sink& out) : out(out)
{
    // The policy forbids loading anything except the inline style and script and data images, so
    // the page needs no other file.
    out.format("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
               "'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<meta name=\"generator\" content=\"d88info %s\">\n<link rel=\"icon\" href=\"data:,\">\n"
               "<title>d88info: sector maps</title>\n<style>\n",
               D88TOOLS_VERSION);
    // sizeof minus one leaves out the array's terminating 0.
    out.write(kMapCSS, sizeof kMapCSS - 1);
    out.text("</style>\n</head>\n<body>\n<header><h1>Sector maps</h1><p>by d88info " D88TOOLS_VERSION
             "</p></header>\n<main>\n");
    print_key(out);
}

Page::~Page() = default;

void Page::add_unopened(const char* path, int error)
{
    // An unopened container gets only an index row, with no section.
    IndexContainer& index = containers.emplace_back();
    index.path = path;
    index.error = error != 0 ? error : -1;
}

void Page::add(const ContainerSurvey& container)
{
    // c numbers the container in element ids and data attributes; add_disk recomputes it as the
    // last row of containers.
    const auto c = static_cast<int32_t>(containers.size());
    IndexContainer& index = containers.emplace_back();
    index.path = container.path;
    index.length = container.length;
    index.disks = container.disk_count();
    index.hash = container.hash;
    // Recorded before add_disk appends this container's disk rows.
    index.first_disk = disks.size();

    out.format("<section class=\"container\" id=\"c%d\" data-container=%d>\n<h2>", c, c);
    print_escaped(out, container.path.c_str());
    // The -t -l -j document, packed: as it is, that of a full container
    // would be larger than the rest of the page many times over.
    out.format("</h2>\n<script type=\"application/json\" class=\"d88info-json\" data-container=%d "
               "data-encoding=\"deflate-raw base64\">\"",
               c);
    {
        PackingSink packed(out);
        render_json(packed, container, Shown{true, true, false});
        const int error = packed.finish();
        // failure keeps the first nonzero error, which end returns.
        failure = failure != 0 ? failure : error;
    }
    out.text("\"</script>\n<pre class=\"facts\">");
    {
        EscapingSink facts(out, HtmlText::Preformatted);
        text_end(facts, container, Shown{false, true, true});
    }
    out.text("</pre>\n");
    for (const DiskSurvey& disk : container.disks) {
        // Each disk gets a fresh index row for add_disk to fill; add_disk must only run here,
        // after the container's row is appended.
        add_disk(container, disk, disks.emplace_back());
    }
    out.text("</section>\n");
}

void Page::add_disk(const ContainerSurvey& container, const DiskSurvey& disk, IndexDisk& index)
{
    const auto c = static_cast<int32_t>(containers.size() - 1);
    index.hash = disk.stored_hash;
    html_name(index.name, sizeof index.name, bytes_of(disk.name.data()), disk.name.size());
    index.reached = disk.plan.reached;
    for (const FileSurvey& file : disk.files) {
        ++index.file_states[static_cast<std::size_t>(file.state)];
    }
    // The record map is used only when every present track departs from the layout; a disk with no
    // present track gets the fixed map.
    const bool records = disk.tracks_present > 0 && disk.departing_tracks == disk.tracks_present;
    out.format("<section class=\"disk\" id=\"c%d-d%d\" data-container=%d data-disk=%d data-reached=%d>\n"
               "<h3>Disk %d <q>[%s]</q></h3>\n<pre class=\"facts\">",
               c, disk.index, c, disk.index, index.reached ? 1 : 0, disk.index, index.name);
    {
        const Shown text{false, false, true};
        EscapingSink facts(out, HtmlText::Preformatted);
        text_head(facts, text);
        text_disk(facts, container, disk, text);
    }
    out.text("</pre>\n");
    // The note follows the facts and goes before the map.
    print_run_note(out, disk, container.run, container.disk_count());
    out.text("<div class=\"body\">\n");
    if (records) {
        print_record_map(out, disk, index.reached, index.cells, index.states);
    } else {
        print_fixed_map(out, disk, index.reached, index.cells, index.states);
    }
    out.text("<div class=\"side\">\n<h4>Legend</h4>");
    print_state_counts(out, index.states);
    out.text(
        "\n<div class=\"detail\" aria-live=\"polite\">Point at a cell or focus it (Tab, then the arrow keys) "
        "for its detail.</div>\n</div>\n</div>\n");
    print_files(out, disk);
    out.text("</section>\n");
}

int Page::end()
{
    out.text(
        "</main>\n<nav id=\"index\" aria-labelledby=\"index-title\">\n<h2 id=\"index-title\">Containers and "
        "disks</h2>\n<table>\n<thead><tr><th>container, disk</th><th>whole</th><th>sector states</th>"
        "<th>files by state</th><th>SHA-256</th></tr></thead>\n<tbody>\n");
    for (size_t c = 0; c < containers.size(); ++c) {
        const IndexContainer& container = containers[c];
        // An unopened container's row spans the four figure columns with its reason.
        if (container.error != 0) {
            out.text("<tr class=\"container unopened\" data-opened=0><th>");
            print_escaped(out, container.path.c_str());
            out.text("</th><td colspan=4>cannot be opened: ");
            print_escaped(out, std::strerror(container.error > 0 ? container.error : 0));
            out.text("</td></tr>\n");
            continue;
        }
        // all serves only as a sum of the container's disk rows; its hash, name and reached fields
        // are unused.
        IndexDisk all;
        for (int32_t d = 0; d < container.disks; ++d) {
            const IndexDisk& disk = disks[container.first_disk + static_cast<size_t>(d)];
            all.cells += disk.cells;
            for (std::size_t k = 0; k < kCellStateCount; ++k) {
                all.states[k] += disk.states[k];
            }
            for (std::size_t k = 0; k < std::size(kFileStates); ++k) {
                all.file_states[k] += disk.file_states[k];
            }
        }
        out.format("<tr class=\"container\" data-opened=1><th><a href=\"#c%d\">", static_cast<int32_t>(c));
        print_escaped(out, container.path.c_str());
        out.format("</a> <small>%d %s, %" PRId64 " bytes</small></th><td>", container.disks,
                   container.disks == 1 ? "disk" : "disks", container.length);
        // The container's share of whole cells is taken over the cells of all its disks, not as an
        // average of the disk shares.
        print_share(out, all.states[static_cast<std::size_t>(CellState::Whole)], all.cells);
        out.text("</td><td>");
        print_state_counts(out, all.states);
        out.text("</td><td>");
        print_file_counts(out, all.file_states);
        out.text("</td><td>");
        print_hash(out, container.hash);
        out.text("</td></tr>\n");
        for (int32_t d = 0; d < container.disks; ++d) {
            const IndexDisk& disk = disks[container.first_disk + static_cast<size_t>(d)];
            // Each disk row links to its section; a disk not reached by dirpull is marked in its
            // label.
            out.format("<tr class=\"disk\"><td><a href=\"#c%d-d%d\">disk %d <q>[%s]</q></a>%s</td><td>",
                       static_cast<int32_t>(c), d, d, disk.name,
                       disk.reached ? "" : " <small>not reached by dirpull</small>");
            print_share(out, disk.states[static_cast<std::size_t>(CellState::Whole)], disk.cells);
            out.text("</td><td>");
            print_state_counts(out, disk.states);
            out.text("</td><td>");
            print_file_counts(out, disk.file_states);
            out.text("</td><td>");
            print_hash(out, disk.hash);
            out.text("</td></tr>\n");
        }
    }
    out.text("</tbody>\n</table>\n</nav>\n<script>\n");
    // The script goes last, after the index it reads, with the terminating 0 left out as for the
    // style.
    out.write(kMapJS, sizeof kMapJS - 1);
    out.text("</script>\n</body>\n</html>\n");
    // Returns 0 unless a packed JSON block failed.
    return failure;
}
