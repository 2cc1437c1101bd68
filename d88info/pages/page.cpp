#include "page.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

#include "cell_states.h"
#include "hexdump_js.h"
#include "html_text.h"
#include "map_css.h"
#include "map_js.h"
#include "page_sinks.h"
#include "render.h"
#include "sector_place.h"
#include "volume_run.h"
#include "volume_text.h"

namespace {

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
    if (!hash.known) {
        out.text("-");
        return;
    }
    char hex[platform::sha256_hex_size];
    platform::sha256_hex(hash.digest, hex);
    out.format("<code class=\"hash\">%s</code>", hex);
}

// A record stored where no lookup reaches it, the stored'th record of its
// track (from 0): its place among the track's records and its header's
// fields, as the page's script reads them (data-rec), for the detail and a
// cut of its bytes.
struct StoredRecord {
    int32_t stored = -1;
    const SectorRecord* record = nullptr;
};

void print_stored(Sink& out, const StoredRecord& stored)
{
    if (stored.record == nullptr) {
        return;
    }
    const SectorRecord& record = *stored.record;
    out.format(" data-rec=\"%d %d %d %d %d %d %d %d %d %d %" PRId64 "\"", stored.stored, record.c, record.h,
               record.r, record.n, record.sector_count, record.density, record.deleted, record.status,
               record.data_size, record.data_position);
}

// A cell of the map: a sector's place (record -1), or record k of a track
// with R r (r -1 when no record is stored there).
void print_cell(Sink& out, CellState state, int32_t t, int32_t r, int32_t record, const char* why,
                const StoredRecord& stored = {})
{
    out.text("<i data-s=");
    out.text(id_of(row_of(state)));
    out.text(" data-t=");
    out.number(t);
    if (r >= 0) {
        out.text(" data-r=");
        out.number(r);
    }
    if (record >= 0) {
        out.text(" data-k=");
        out.number(record);
    }
    if (why != nullptr) {
        out.text(" data-why=\"");
        print_escaped(out, why);
        out.text("\"");
    }
    print_stored(out, stored);
    out.text("></i>");
}

// The cells of a map, counted by state.
struct CellCount {
    int32_t cells = 0;
    StateCounts states = {};

    void add(CellState state)
    {
        ++cells;
        ++states[static_cast<std::size_t>(state)];
    }
    int32_t of(CellState state) const { return states[static_cast<std::size_t>(state)]; }
};

// The record a place whose record no lookup reaches stands for: the first
// stored after those listed with the place's C, H, R and N.
StoredRecord unreached_record(const DiskSurvey& disk, int32_t t, int32_t r)
{
    const TrackSurvey& track = disk.tracks[static_cast<size_t>(t)];
    for (size_t k = 0; k < track.stored_after.size(); ++k) {
        const SectorRecord& record = track.stored_after[k];
        if (record.c == TrackLayout::cylinder(t) && record.h == TrackLayout::head(t) && record.r == r &&
            record.n == TrackLayout::size_code(r)) {
            return StoredRecord{static_cast<int32_t>(track.records.size() + k), &record};
        }
    }
    return StoredRecord{};
}

// The map of a disk of the fixed layout: a row per track, a cell per sector
// place.
void print_fixed_map(Sink& out, const DiskSurvey& disk, CellCount& count)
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
            const CellState state = place_state(place);
            count.add(state);
            char words[kMessageBufferSize];
            const bool lacking = place.lack != SectorLack::None;
            if (lacking) {
                format_trouble(words, sizeof words, place);
            }
            const bool unreached =
                place.lack == SectorLack::PastCount || place.lack == SectorLack::AfterZeroCount;
            print_cell(out, state, t, r, -1, lacking ? words : nullptr,
                       unreached ? unreached_record(disk, t, r) : StoredRecord{});
        }
        out.text("</div>\n");
    }
    out.text("</div>\n</div>\n");
}

// The records a track's first header counts, as far as the search reaches.
int32_t counted_records(const TrackSurvey& track)
{
    return std::min(track.first_count, kSearchedRecords);
}

// The cells of a present track on a disk of another geometry: the records
// its first header counts (at most the search's reach), or those stored
// when more; usual (the count of most tracks of the disk) for a track whose
// first header the container does not hold, and one for a track whose first
// header counts 0.
int32_t track_cells(const TrackSurvey& track, int32_t usual)
{
    const auto stored = static_cast<int32_t>(track.records.size() + track.stored_after.size());
    if (track.first_count < 0) {
        return usual;
    }
    return std::max({stored, counted_records(track), 1});
}

// The count of records that most present tracks' first headers give, or 1.
int32_t usual_count(const DiskSurvey& disk)
{
    std::map<int32_t, int32_t> tracks_by_count;
    for (const TrackSurvey& track : disk.tracks) {
        if (track.state == EntryState::Present && track.first_count > 0) {
            ++tracks_by_count[counted_records(track)];
        }
    }
    int32_t usual = 1;
    int32_t most = 0;
    for (const auto& [records, tracks] : tracks_by_count) {
        if (tracks > most) {
            usual = records;
            most = tracks;
        }
    }
    return usual;
}

// Why a track of another geometry lacks the records from listed on: the
// state of their cells and the words.
CellState lacking_records(const TrackSurvey& track, int64_t track_start, int64_t length, char* words,
                          size_t size)
{
    const auto listed = static_cast<int32_t>(track.records.size());
    if (track.zero_count_at >= 0) {
        std::snprintf(words, size, "after header %d, which counts 0 sectors: lookups stop there",
                      track.zero_count_at + 1);
        return CellState::AfterZeroCount;
    }
    if ((track.marks & kMarkEnds) != 0) {
        if (track.first_count < 0) {
            std::snprintf(words, size, "%s: the track %s", row_of(CellState::PastEnd).word,
                          track_start >= length ? "begins past it" : "begins inside its first header");
        } else {
            std::snprintf(words, size, "%s: the first header counts %d records, the container holds %d",
                          row_of(CellState::PastEnd).word, track.first_count, listed);
        }
        return CellState::PastEnd;
    }
    std::snprintf(words, size,
                  "missing: the first header counts %d records, the headers' counts end the track "
                  "after %d",
                  track.first_count, listed);
    return CellState::Missing;
}

// What a record that is short holds, in words.
void short_words(const SectorRecord& record, int64_t length, char* words, size_t size)
{
    const int32_t held = held_bytes(record, length);
    if (held < record.data_size) {
        std::snprintf(words, size, "the container ends after %d of its %d bytes", held, record.data_size);
    } else {
        std::snprintf(words, size, "recorded with %d of the %d bytes its size code gives", record.data_size,
                      TrackLayout::code_bytes(record.n));
    }
}

// The map of a disk of another geometry: a row per present track, its
// records in stored order, and the records its first header counts that are
// not there.
void print_record_map(Sink& out, const DiskSurvey& disk, int64_t length, CellCount& count)
{
    const int32_t usual = usual_count(disk);
    int32_t widest = 1;
    for (const TrackSurvey& track : disk.tracks) {
        if (track.state == EntryState::Present) {
            widest = std::max(widest, track_cells(track, usual));
        }
    }
    // The rows flow in columns as wide as the longest row.
    out.format(
        "<div class=\"map records\" data-layout=\"records\" style=\"--records: %d\" aria-label=\"Records "
        "of disk %d, a row per present track, in stored order\">\n",
        widest, disk.index);
    char words[kMessageBufferSize];
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackSurvey& track = disk.tracks[static_cast<size_t>(t)];
        if (track.state != EntryState::Present) {
            continue;
        }
        out.format("<div class=\"row\"><b>%d</b>", t);
        const auto listed = static_cast<int32_t>(track.records.size());
        for (int32_t k = 0; k < listed; ++k) {
            const SectorRecord& record = track.records[static_cast<size_t>(k)];
            const CellState state = record_state(record, length);
            count.add(state);
            const bool short_data = state == CellState::Short;
            if (short_data) {
                short_words(record, length, words, sizeof words);
            }
            print_cell(out, state, t, record.r, k, short_data ? words : nullptr);
        }
        // The records stored after those listed, which no lookup reaches:
        // after a header that counts 0, or past the end the counts set.
        const auto stored = static_cast<int32_t>(track.stored_after.size());
        const CellState unreached =
            track.zero_count_at >= 0 ? CellState::AfterZeroCount : CellState::PastCount;
        for (int32_t k = 0; k < stored; ++k) {
            const SectorRecord& record = track.stored_after[static_cast<size_t>(k)];
            count.add(unreached);
            if (track.zero_count_at >= 0) {
                std::snprintf(words, sizeof words,
                              "after header %d, which counts 0 sectors: lookups stop there",
                              track.zero_count_at + 1);
            } else {
                std::snprintf(words, sizeof words, "%s: the headers' counts end the track after %d records",
                              row_of(CellState::PastCount).word, listed);
            }
            print_cell(out, unreached, t, record.r, listed + k, words, StoredRecord{listed + k, &record});
        }
        const int32_t cells = track_cells(track, usual);
        if (cells > listed + stored) {
            const CellState lacking = lacking_records(track, static_cast<int64_t>(disk.offset) + track.entry,
                                                      length, words, sizeof words);
            for (int32_t k = listed + stored; k < cells; ++k) {
                count.add(lacking);
                print_cell(out, lacking, t, -1, k, words);
            }
        }
        out.text("</div>\n");
    }
    out.text("</div>\n");
}

// Chips of the states counted, each with the state's colour and glyph.
void print_state_counts(Sink& out, const CellCount& count)
{
    out.text("<ul class=\"legend\">");
    for (const CellRow& row : kCellStates) {
        const int32_t cells = count.of(row.key);
        if (cells > 0) {
            // The count stays with the words when they wrap.
            out.format("<li data-s=%s><i data-s=%s></i><span>%s&nbsp;<b>%d</b></span></li>", id_of(row),
                       id_of(row), word_of(row), cells);
        }
    }
    out.text("</ul>");
}

using FileCounts = int32_t[std::size(kFileStates)];

// The files of an index row: those dirpull extracts by state, and apart
// from them those it does not reach, as the facts line counts them; on the
// row of a disk it does not reach, its files by state after them.
struct FileTally {
    FileCounts extracted = {};
    int32_t not_reached = 0;
    FileCounts not_reached_states = {}; // by state, on a disk's row
    int32_t not_ok = 0;                 // files not ok, reached or not, by which the index sorts
};

void print_state_list(Sink& out, const FileCounts& file_states, const char* separator)
{
    for (const FileStateWords& state : kFileStates) {
        const int32_t count = file_states[static_cast<std::size_t>(state.key)];
        if (count > 0) {
            out.format("%s<span data-state=%s>%d %s</span>", separator, state.json, count, state.word);
            separator = ", ";
        }
    }
}

void print_file_counts(Sink& out, const FileTally& files)
{
    print_state_list(out, files.extracted, "");
    if (files.not_reached == 0) {
        return;
    }
    bool any = false;
    for (const int32_t count : files.extracted) {
        any = any || count > 0;
    }
    out.format("%s<span class=\"not-reached\" data-not-reached=%d>%d %s not reached by dirpull</span>",
               any ? "; " : "", files.not_reached, files.not_reached,
               files.not_reached == 1 ? "file" : "files");
    bool states = false;
    for (const int32_t count : files.not_reached_states) {
        states = states || count > 0;
    }
    if (states) {
        out.text(" <span class=\"of-them\">(");
        print_state_list(out, files.not_reached_states, "");
        out.text(")</span>");
    }
}

// The files of the disk, each with its state; on a disk dirpull's run does
// not reach (it ends at disk end_disk), each said not extracted beside it.
void print_files(Sink& out, const DiskSurvey& disk, int32_t end_disk)
{
    if (disk.files.empty()) {
        return;
    }
    out.format("<div class=\"wide\"><table class=\"files\">\n<caption>Files of disk %d: choose one to "
               "outline its sectors"
               "</caption>\n<thead><tr><th>entry</th><th>name</th><th>type</th><th>track</th><th>unit</th>"
               "<th>size</th><th>state</th></tr></thead>\n<tbody>\n",
               disk.index);
    for (const FileSurvey& file : disk.files) {
        const DirEntry& entry = file.entry;
        // The name as dirpull writes it; on hover the entry's bytes, and
        // what they read as where the name rule changed some. The row names
        // the place of the record that holds the entry.
        out.format(
            "<tr data-entry=%d data-entry-t=%d data-entry-r=%d data-state=%s><td>%d</td><td title=\"name ",
            file.entry_index, kDirectoryTrack, entry_record_sector(file.entry_index),
            state_words(file.state).json, file.entry_index);
        print_name_bytes(out, entry.name, sizeof entry.name);
        out.text(", extension ");
        print_name_bytes(out, entry.extension, sizeof entry.extension);
        if (file.stored_name != file.name) {
            out.text("; read as ");
            print_name(out, bytes_of(file.stored_name.data()), file.stored_name.size());
        }
        out.text("\">");
        print_name(out, bytes_of(file.name.data()), file.name.size());
        out.format("</td><td>%s</td><td>%d</td><td>%d</td><td>%d</td><td class=state>", entry_type(entry),
                   entry.start_track, entry.start_unit, entry.file_size);
        {
            // The state as -l gives it: the places that spoil the file
            // among its words.
            EscapingSink state(out, HtmlText::Inline);
            text_file_state(state, file, disk, true);
        }
        if (!disk.plan.reached) {
            out.format("<span class=\"not-extracted\">; not extracted: the run stops at disk %d</span>",
                       end_disk);
        }
        out.text("</td></tr>\n");
    }
    out.text("</tbody>\n</table></div>\n");
}

// Whether a disk is of another geometry: tracks are present and none keeps
// the fixed layout, and no directory of the layout is there to read.
bool other_geometry(const DiskSurvey& disk)
{
    return disk.tracks_present > 0 && disk.departing_tracks == disk.tracks_present &&
           !disk.directory_complete();
}

// Where the disk stands in dirpull's run: loud where a disk of the layout
// ends it, quiet where a disk of another geometry, or of no tracks, does.
void print_run_note(Sink& out, const DiskSurvey& disk, const RunFacts& run, int32_t disks)
{
    if (disk.plan.ends_run() && (other_geometry(disk) || disk.tracks_present == 0)) {
        out.format("<p class=\"run\">dirpull does not extract this disk: %s",
                   disk.tracks_present == 0 ? "no track is present"
                                            : "none of its tracks keeps the fixed layout");
        const int32_t later = disks - disk.index - 1;
        if (later > 0) {
            out.format("; its run ends here, %d later %s not extracted", later,
                       later == 1 ? "disk" : "disks");
        }
        out.text("</p>\n");
    } else if (disk.plan.ends_run()) {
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

// The key: every state with its colour, glyph and words, and the keys.
void print_key(Sink& out)
{
    out.text(
        "<section id=\"key\">\n<h2>Key</h2>\n<p>Each cell is a sector's place (tracks 0 to 83, sectors 1 to "
        "6), or on a disk of another geometry a record in stored order, as many as its track's first header "
        "counts, or as it stores when more. Its colour and its glyph both say its state: what the disk holds "
        "there, on a disk dirpull's "
        "run "
        "reaches or not (one it does not reach says so once, above its map and in the index):</p>\n"
        "<ul class=\"legend key\">");
    for (const CellRow& row : kCellStates) {
        out.format("<li data-s=%s", id_of(row));
        if (row.status_row >= 0) {
            out.format(" data-status=%d", kSectorStatuses[row.status_row].value);
        }
        out.format("><i data-s=%s></i>%s</li>", id_of(row), word_of(row));
    }
    out.text(
        "</ul>\n<p>Choose a cell (click, or <kbd>Enter</kbd>) to see its detail and bytes and the files "
        "it holds; choose a file to outline its cells. <kbd>Enter</kbd> on what is chosen keeps it and "
        "moves into its detail; <kbd>Escape</kbd> lets go, and so does a second click. In a map the arrow "
        "keys move, and <kbd>n</kbd> and <kbd>p</kbd> go to the next and the previous cell that is not "
        "whole.</p>\n</section>\n");
}

void print_share(Sink& out, int32_t whole, int32_t cells)
{
    if (cells == 0) {
        out.text("-");
        return;
    }
    out.format("%.1f%%", 100.0 * whole / cells);
}

// Room for a disk's name of 16 bytes as html_name shows it: at most 6 bytes
// (&quot;) for each.
constexpr size_t kDiskNameShown = D88Reader::kNameLength * 6 + 1;

// The states counted as words alone ("490 whole, 14 missing"): a text
// where an element for each chip would cost a long index too much.
void print_state_words(Sink& out, const CellCount& count)
{
    const char* separator = "";
    for (const CellRow& row : kCellStates) {
        const int32_t cells = count.of(row.key);
        if (cells > 0) {
            out.format("%s%d %s", separator, cells, word_of(row));
            separator = ", ";
        }
    }
}

// The cells of an index row after its first: the share whole, the places by
// state (as chips, or in a long index as words), the files by state and the
// SHA-256, closing the row.
void print_index_cells(Sink& out, const CellCount& count, const FileTally& file_states, const ByteHash& hash,
                       bool long_index)
{
    print_share(out, count.of(CellState::Whole), count.cells);
    out.text("</td><td>");
    if (long_index) {
        print_state_words(out, count);
    } else {
        print_state_counts(out, count);
    }
    out.text("</td><td>");
    print_file_counts(out, file_states);
    out.text("</td><td>");
    print_hash(out, hash);
    out.text("</td></tr>\n");
}

// The counts by which the index sorts a row, as its attributes.
void print_sort_keys(Sink& out, int32_t order, const CellCount& count, const FileTally& files)
{
    const int32_t whole = count.of(CellState::Whole);
    const int32_t lacking = count.cells - whole;
    out.format(" data-order=%d data-share=%.4f data-lacking=%d data-files=%d", order,
               count.cells == 0 ? 1.0 : static_cast<double>(whole) / count.cells, lacking, files.not_ok);
}

// What a disk's section shows under its heading: its facts as the text
// gives them, where it stands in dirpull's run, its map (of its sector
// places, or of its records on a disk of another geometry), the legend that
// counts the map's cells into count, and its files.
void print_disk(Sink& out, const ContainerSurvey& container, const DiskSurvey& disk, CellCount& count)
{
    out.text("<pre class=\"facts\">");
    {
        const Shown text{false, false, true};
        EscapingSink facts(out, HtmlText::Preformatted);
        text_head(facts, text);
        text_disk(facts, container, disk, text);
    }
    out.text("</pre>\n");
    print_run_note(out, disk, container.run, container.disk_count());
    out.text("<div class=\"body\">\n");
    if (other_geometry(disk)) {
        print_record_map(out, disk, container.length, count);
    } else {
        print_fixed_map(out, disk, count);
    }
    out.text("<div class=\"side\">\n<h4>Legend</h4>");
    print_state_counts(out, count);
    out.text("\n</div>\n</div>\n");
    print_files(out, disk, container.run.end_disk);
}

} // namespace

struct Page::IndexDisk {
    ByteHash hash;
    CellCount count;
    FileTally files;
    char name[kDiskNameShown] = {};
    bool reached = true;
};

struct Page::IndexContainer {
    std::string path;
    int error = 0; // the reason it cannot be opened, or 0
    int64_t length = 0;
    int32_t disks = 0;
    size_t first_disk = 0; // its first row of disks
    ByteHash hash;
    RunFacts run; // dirpull's run over its disks, as the facts line counts it
    // The bytes it carries: every one, or the data of records not whole.
    std::vector<uint8_t> bytes;
    std::vector<ByteSpan> spoiled;
};

void write_page_style(Sink& out)
{
    out.write(kMapCSS, sizeof kMapCSS - 1);
    write_state_style(out);
}

void begin_page(Sink& out, const char* title, void (*more_style)(Sink&), const char* shared)
{
    out.format("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
               "%s'unsafe-inline'; script-src %s; img-src data:\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<meta name=\"generator\" content=\"d88info %s\">\n<link rel=\"icon\" href=\"data:,\">\n"
               "<title>d88info: %s</title>\n",
               shared != nullptr ? "'self' " : "", shared != nullptr ? "'self'" : "'unsafe-inline'",
               D88TOOLS_VERSION, title);
    if (shared != nullptr) {
        out.format("<link rel=\"stylesheet\" href=\"%s%s\">\n", shared, kSharedStyle);
    }
    if (shared == nullptr || more_style != nullptr) {
        out.text("<style>\n");
        if (shared == nullptr) {
            write_page_style(out);
        }
        if (more_style != nullptr) {
            more_style(out);
        }
        out.text("</style>\n");
    }
    out.text("</head>\n<body>\n");
}

void end_page(Sink& out, const uint8_t* script, size_t size, const char* shared, const char* script_file)
{
    out.text(
        "<aside id=\"detail\" aria-label=\"Detail of the chosen cell or file\"><div "
        "class=\"bar\"><b>Detail</b> "
        "<button type=\"button\" class=\"close\">let go (Esc)</button></div><div class=\"text\" "
        "aria-live=\"polite\">Point at a cell or choose one (Tab into a map, then the arrow keys) for its "
        "detail.</div><div class=\"holders\"></div><div class=\"bytes\"></div></aside>\n");
    if (shared != nullptr) {
        out.format("<script src=\"%s%s\"></script>\n<script src=\"%s%s\"></script>\n</body>\n</html>\n",
                   shared, kSharedHexdump, shared, script_file);
        return;
    }
    out.text("<script>\n");
    out.write(kHexdumpJS, sizeof kHexdumpJS - 1);
    out.text("</script>\n<script>\n");
    out.write(script, size);
    out.text("</script>\n</body>\n</html>\n");
}

Page::Page(Sink& out, const char* shared) : out(out), shared(shared)
{
    begin_page(out, "sector maps", nullptr, shared);
    out.text("<a class=\"skip\" href=\"#maps\">Skip the index to the maps</a>\n"
             "<header><h1>Sector maps</h1><p>by d88info " D88TOOLS_VERSION);
    if (shared != nullptr) {
        out.format(" &middot; <a href=\"%sindex.html\">the report's index</a>", shared);
    }
    out.text("</p></header>\n");
    // The sections wait for the index, which comes first once every
    // container is known.
    body.text("<main id=\"maps\" tabindex=\"-1\">\n");
    print_key(body);
}

Page::~Page() = default;

SurveyOptions Page::survey_options() const
{
    SurveyOptions options{true, true};
    options.keep_every_byte = container_bytes <= kEveryByte ? kEveryByte - container_bytes : -1;
    options.keep_spoiled = kSpoiledBytes - spoiled_bytes;
    return options;
}

void Page::add_unopened(const char* path, int error)
{
    IndexContainer& index = containers.emplace_back();
    index.path = path;
    index.error = error != 0 ? error : -1;
}

void Page::add(const ContainerSurvey& container)
{
    const auto c = static_cast<int32_t>(containers.size());
    IndexContainer& index = containers.emplace_back();
    index.path = container.path;
    index.length = container.length;
    index.disks = container.disk_count();
    index.hash = container.hash;
    index.run = container.run;
    index.first_disk = disks.size();
    index.bytes = container.bytes;
    index.spoiled = container.spoiled;
    container_bytes += container.length;
    spoiled_bytes += container.spoiled_bytes;

    body.format("<section class=\"container\" id=\"c%d\" data-container=%d data-path=\"", c, c);
    print_escaped(body, container.path.c_str());
    body.text("\">\n<h2>");
    print_escaped(body, container.path.c_str());
    body.format(" <a class=\"back\" href=\"#i-c%d\">to the index</a></h2>\n", c);
    // The -t -l -j document, packed: as it is, that of a full container
    // would be larger than the rest of the page many times over.
    body.format("<script type=\"application/json\" class=\"d88info-json\" data-container=%d "
                "data-encoding=\"deflate-raw base64\">\"",
                c);
    {
        PackingSink packed(body);
        render_json(packed, container, Shown{true, true, false});
        const int error = packed.finish();
        failure = failure != 0 ? failure : error;
    }
    body.text("\"</script>\n<pre class=\"facts\">");
    {
        EscapingSink facts(body, HtmlText::Preformatted);
        text_end(facts, container, Shown{false, true, true});
    }
    body.text("</pre>\n");
    for (const DiskSurvey& disk : container.disks) {
        add_disk(container, disk, disks.emplace_back());
    }
    body.text("</section>\n");
}

void Page::add_disk(const ContainerSurvey& container, const DiskSurvey& disk, IndexDisk& index)
{
    const auto c = static_cast<int32_t>(containers.size() - 1);
    index.hash = disk.stored_hash;
    html_name(index.name, sizeof index.name, bytes_of(disk.name.data()), disk.name.size());
    index.reached = disk.plan.reached;
    for (const FileSurvey& file : disk.files) {
        const auto state = static_cast<std::size_t>(file.state);
        ++(index.reached ? index.files.extracted : index.files.not_reached_states)[state];
        index.files.not_ok += file.state == FileState::Ok ? 0 : 1;
    }
    index.files.not_reached = index.reached ? 0 : static_cast<int32_t>(disk.files.size());
    body.format("<section class=\"disk\" id=\"c%d-d%d\" data-container=%d data-disk=%d data-reached=%d>\n"
                "<h3>Disk %d <q>[%s]</q> <a class=\"back\" href=\"#i-c%d-d%d\">to the index</a></h3>\n",
                c, disk.index, c, disk.index, index.reached ? 1 : 0, disk.index, index.name, c, disk.index);
    // Past the first kDrawnDisks disks, the disk's facts, map, legend and
    // files wait as their markup, packed as the JSON document is, which the
    // page's script draws when the disk comes into view: a browser then
    // reads and lays out only the disks it shows.
    if (disks.size() > kDrawnDisks) {
        body.text("<div class=\"later\"><script type=\"application/json\" class=\"d88info-disk\" "
                  "data-encoding=\"deflate-raw base64\">\"");
        PackingSink packed(body);
        print_disk(packed, container, disk, index.count);
        const int error = packed.finish();
        failure = failure != 0 ? failure : error;
        body.text("\"</script></div>\n");
    } else {
        print_disk(body, container, disk, index.count);
    }
    body.text("</section>\n");
}

void Page::print_index()
{
    // The index of a page whose later disks wait gives the places by state
    // as words: a row's chips are some 15 elements, which at a thousand
    // containers take a browser longer to read than all the rest.
    const bool long_index = disks.size() > kDrawnDisks;
    static const char kTableHead[] = "<thead><tr><th scope=\"col\">container, disk</th>"
                                     "<th scope=\"col\">whole</th><th scope=\"col\">sector states</th>"
                                     "<th scope=\"col\">files by state</th><th scope=\"col\">SHA-256</th>"
                                     "</tr></thead>\n";
    // Such an index stands in parts of kIndexPart containers, each its own
    // table with the same columns, so that the browser lays out only the
    // parts near the window: one table of thousands of rows is laid out
    // whole, and takes longer than the rest of the page.
    static const char kPartHead[] = "<div class=\"wide part\"><table><colgroup><col class=\"name\"><col "
                                    "class=\"whole\"><col class=\"states\"><col class=\"files\"><col "
                                    "class=\"hash\"></colgroup>\n";
    out.text(long_index ? "<nav id=\"index\" class=\"long\"" : "<nav id=\"index\"");
    out.text(
        " aria-labelledby=\"index-title\">\n<h2 id=\"index-title\">Containers and "
        "disks</h2>\n"
        "<p class=\"sorting\">Sort: <button type=\"button\" data-sort=\"order\" aria-pressed=\"true\">as "
        "given</button> <button type=\"button\" data-sort=\"share\" aria-pressed=\"false\">damaged first "
        "(whole "
        "share, lowest first)</button> <button type=\"button\" data-sort=\"lacking\" aria-pressed=\"false\">"
        "most places not whole</button> <button type=\"button\" data-sort=\"files\" "
        "aria-pressed=\"false\">most "
        "files not ok</button></p>\n");
    out.text(long_index ? kPartHead : "<div class=\"wide\"><table>\n");
    out.text(kTableHead);
    for (size_t c = 0; c < containers.size(); ++c) {
        if (long_index && c > 0 && c % kIndexPart == 0) {
            out.text("</table></div>\n");
            out.text(kPartHead);
            out.text(kTableHead);
        }
        const IndexContainer& container = containers[c];
        const auto order = static_cast<int32_t>(c);
        if (container.error != 0) {
            // A container that cannot be opened comes first among the damaged.
            out.format("<tbody class=\"container\" data-order=%d data-share=-1 data-lacking=0 data-files=0>\n"
                       "<tr class=\"container unopened\" data-opened=0 id=\"i-c%d\"><th scope=\"row\">",
                       order, order);
            print_escaped(out, container.path.c_str());
            out.text("</th><td colspan=4>cannot be opened: ");
            print_escaped(out, std::strerror(container.error > 0 ? container.error : 0));
            out.text("</td></tr>\n</tbody>\n");
            continue;
        }
        IndexDisk all;
        for (int32_t d = 0; d < container.disks; ++d) {
            const IndexDisk& disk = disks[container.first_disk + static_cast<size_t>(d)];
            all.count.cells += disk.count.cells;
            for (std::size_t k = 0; k < kCellStateCount; ++k) {
                all.count.states[k] += disk.count.states[k];
            }
            all.files.not_ok += disk.files.not_ok;
        }
        // The files as the facts line counts them: those dirpull extracts
        // by state, and how many it does not reach.
        std::copy(std::begin(container.run.by_state), std::end(container.run.by_state),
                  std::begin(all.files.extracted));
        all.files.not_reached = container.run.files_not_reached;
        out.text("<tbody class=\"container\"");
        print_sort_keys(out, order, all.count, all.files);
        out.format(
            ">\n<tr class=\"container\" data-opened=1 id=\"i-c%d\"><th scope=\"row\"><a href=\"#c%d\">",
            order, order);
        print_escaped(out, container.path.c_str());
        out.format("</a> <small>%d %s, %" PRId64 " bytes</small></th><td>", container.disks,
                   container.disks == 1 ? "disk" : "disks", container.length);
        print_index_cells(out, all.count, all.files, container.hash, long_index);
        for (int32_t d = 0; d < container.disks; ++d) {
            const IndexDisk& disk = disks[container.first_disk + static_cast<size_t>(d)];
            out.text("<tr class=\"disk\"");
            print_sort_keys(out, d, disk.count, disk.files);
            out.format(" id=\"i-c%d-d%d\"><td><a href=\"#c%d-d%d\">disk %d <q>[%s]</q></a>%s</td><td>", order,
                       d, order, d, d, disk.name,
                       disk.reached ? "" : " <small class=\"unreached\">not reached by dirpull</small>");
            print_index_cells(out, disk.count, disk.files, disk.hash, long_index);
        }
        out.text("</tbody>\n");
    }
    out.text("</table></div>\n</nav>\n");
}

void Page::print_bytes()
{
    // Every byte when the containers hold few in all; otherwise the data of
    // the records that are not whole, which the surveys kept within
    // kSpoiledBytes.
    const bool every_byte = container_bytes <= kEveryByte;
    for (size_t c = 0; c < containers.size(); ++c) {
        const IndexContainer& container = containers[c];
        std::vector<BytesView> spans;
        if (every_byte && !container.bytes.empty()) {
            spans.push_back(BytesView{0, container.bytes.data(), container.bytes.size()});
        } else if (!every_byte) {
            for (const ByteSpan& span : container.spoiled) {
                spans.push_back(BytesView{span.offset, span.bytes.data(), span.bytes.size()});
            }
        }
        if (spans.empty()) {
            continue;
        }
        char attributes[64];
        std::snprintf(attributes, sizeof attributes, "data-container=%d", static_cast<int32_t>(c));
        const int error = write_bytes_element(out, attributes, spans);
        failure = failure != 0 ? failure : error;
    }
}

const int32_t* Page::place_counts(size_t k) const
{
    return disks[k].count.states;
}

int Page::end()
{
    print_index();
    body.text("</main>\n");
    const int held = body.pass_to(out);
    failure = failure != 0 ? failure : held;
    print_bytes();
    end_page(out, kMapJS, sizeof kMapJS - 1, shared, kSharedMap);
    return failure;
}
