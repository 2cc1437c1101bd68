/*
 * Writes one HTML page of sector maps to standard output: html_begin once, then html_container or
 * html_unopened for each container, then html_end. html_container runs the container through
 * dirpull's run twice. The first pass goes through a JSON renderer that also notes each disk's
 * hash and the run's account, with standard output captured and deflated into a script element.
 * The second pass goes through the map renderer, which draws each disk's facts, map and files from
 * MapReader and counts its states into the IndexDisks rows. IndexContainers, IndexDisks and
 * ContainerCount are shared across these calls, and html_end reads them to write the index table.
 */
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "deflate.h"
#include "html.h"
#include "html_text.h"
#include "map_css.h"
#include "map_js.h"
#include "platform.h"
#include "render.h"
#include "sector_place.h"
#include "volume_run.h"
#include "volume_text.h"

namespace {

// The state of a sector's place on the map (or, on a disk of another
// geometry, of a record), with its name in the page (the data-s attribute
// and the style's key) and its words.
enum class CellState : uint8_t {
    Whole,
    IdCrc,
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

struct CellRow {
    const char* id;   // data-s in the page
    const char* word; // the words where no status byte names it
    int32_t status;   // the status byte whose meaning names the state, or -1
    CellState key;
};

// row_of indexes this table by a CellState's value, so the rows must follow the enum's order; rows
// with a status byte take their words from sector_status_meaning, and record_state finds them by
// that byte.
inline constexpr CellRow kCellStates[] = {
    {"whole", "whole", -1, CellState::Whole},
    {"id_crc", nullptr, 0xA0, CellState::IdCrc},
    {"data_crc", nullptr, 0xB0, CellState::DataCrc},
    {"no_data", nullptr, 0xC0, CellState::NoData},
    {"no_id_mark", nullptr, 0xE0, CellState::NoIdMark},
    {"no_data_mark", nullptr, 0xF0, CellState::NoDataMark},
    {"control_mark", nullptr, 0x10, CellState::ControlMark},
    {"status", "another status byte", -1, CellState::Status},
    {"deleted", "deleted data", -1, CellState::Deleted},
    {"short", "short", -1, CellState::Short},
    {"size_code", "another size code", -1, CellState::SizeCode},
    {"missing", "missing", -1, CellState::Missing},
    {"after_zero_count", "after a header that counts 0 sectors", -1, CellState::AfterZeroCount},
    {"past_count", "past the end the sector count sets", -1, CellState::PastCount},
    {"not_searched", "not among the records searched", -1, CellState::NotSearched},
    {"track_absent", "track absent", -1, CellState::TrackAbsent},
    {"beyond_reach", kBeyondReach, -1, CellState::BeyondReach},
    {"not_reached", "not reached by dirpull", -1, CellState::NotReached},
};
constexpr std::size_t kCellStateCount = std::size(kCellStates);

// True when each row's key equals its position and the last row is NotReached, so a row out of
// place fails the static_assert below at compile time.
constexpr bool cell_states_in_order()
{
    for (std::size_t k = 0; k < kCellStateCount; ++k) {
        if (static_cast<std::size_t>(kCellStates[k].key) != k) {
            return false;
        }
    }
    return kCellStates[kCellStateCount - 1].key == CellState::NotReached;
}
static_assert(cell_states_in_order(), "one row of kCellStates per CellState, in order");

const CellRow& row_of(CellState state)
{
    return kCellStates[static_cast<std::size_t>(state)];
}

const char* word_of(CellState state)
{
    const CellRow& row = row_of(state);
    // For example IdCrc's row has status 0xA0, so its words are sector_status_meaning(0xA0), while
    // Whole's row has -1 and gives its own word "whole".
    return row.status >= 0 ? sector_status_meaning(row.status) : row.word;
}

// The state that a record's header bytes and data size give it.
CellState record_state(const RecordMarks& marks, bool short_data)
{
    // Short data outranks any status byte or deleted mark.
    if (short_data) {
        return CellState::Short;
    }
    // A nonzero status byte looks for the row with that exact byte: 0xB0 gives DataCrc, and a byte
    // in no row, such as 0x20, gives Status.
    if (marks.status != 0) {
        for (const CellRow& row : kCellStates) {
            if (row.status == marks.status) {
                return row.key;
            }
        }
        return CellState::Status;
    }
    // With a status of 0, the deleted mark alone separates Deleted from Whole.
    return marks.deleted != 0 ? CellState::Deleted : CellState::Whole;
}

// The state of sector r's place on track t of the disk that reader has
// selected, as dirpull's run reads it (why: the place's classification): the
// one place where a cell of the fixed map is judged.
CellState cell_state(D88Reader& reader, bool reached, int32_t t, int32_t r, SectorTrouble* why)
{
    *why = SectorTrouble{};
    // On an unreached disk classify_sector is not called, and why keeps the value-initialized
    // trouble set above.
    if (!reached) {
        return CellState::NotReached;
    }
    *why = classify_sector(reader, t, r);
    // Each lack has its own state; with no lack the record's own marks decide, passing false for
    // short data because classify_sector reports shortness as a lack of its own.
    switch (why->lack) {
    case SectorLack::None:
        return record_state(why->marks, false);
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
    }
    // Any lack value outside the cases above is shown as Missing.
    return CellState::Missing;
}

// Room for a disk's name of 16 bytes as html_name shows it: at most 6 bytes
// (&quot;) for each.
constexpr size_t kDiskNameShown = D88Reader::kNameLength * 6 + 1;

// What the index tells of a container and of each of its disks.
struct IndexDisk {
    // Set by json_disk in the JSON pass; map_disk resets the row later but carries this value
    // across the reset.
    ByteHash hash;
    int32_t container = 0;
    int32_t disk = 0;
    // Every cell drawn for the disk, the denominator of the whole share in the index.
    int32_t cells = 0;
    int32_t states[kCellStateCount] = {};
    int32_t files = 0;
    int32_t file_states[std::size(kFileStates)] = {};
    // Already in the form html_name gives, so html_end prints it with no further escaping.
    char name[kDiskNameShown] = {};
    bool reached = true;
};

struct IndexContainer {
    const char* path = nullptr;
    int error = 0; // the reason it cannot be opened, or 0
    int64_t length = 0;
    int32_t disks = 0;
    int32_t first_disk = 0; // its first row in IndexDisks
    ByteHash hash;
};

// ContainerCount is the next free row of IndexContainers and grows by one with each html_container
// or html_unopened; each container owns a block of kMaxDisks rows in IndexDisks.
IndexContainer IndexContainers[kMaxPageContainers];
int32_t ContainerCount = 0;
IndexDisk IndexDisks[kMaxPageContainers * D88Reader::kMaxDisks];

// The reader of the pass that draws the maps, with the disk drawn selected.
D88Reader* MapReader = nullptr;
// The account of dirpull's run from the pass that writes the JSON.
RunFacts JsonRun;

// Pieces of captured output on their way to the page, and their escaped form.
char Piece[8192];
// Room for every byte of Piece to grow to six characters, plus one.
char Escaped[sizeof Piece * 6 + 1];

void print_escaped(const char* text, size_t length, HtmlText where)
{
    // escape_html returns the length of the escaped text, and exactly that many characters go to
    // standard output.
    const size_t count = escape_html(Escaped, sizeof Escaped, text, length, where);
    std::fwrite(Escaped, 1, count, stdout);
}

void print_escaped(const char* text, HtmlText where = HtmlText::Inline)
{
    print_escaped(text, std::strlen(text), where);
}

// The first error number of setting standard output aside for the page, or 0.
int CaptureError = 0;

// Runs write with standard output set aside and hands what it wrote to take,
// piece by piece; false, with CaptureError set, when standard output could
// not be set aside.
template <typename Write, typename Take> bool capture(Write&& write, Take&& take)
{
    platform::OutputCapture capture;
    const int error = platform::begin_capture(&capture);
    if (error != 0) {
        // Only the first error is kept, so a later failure does not hide the one that came first.
        CaptureError = CaptureError != 0 ? CaptureError : error;
        return false;
    }
    write();
    FILE* file = platform::end_capture(&capture);
    if (file == nullptr) {
        // When end_capture fails and errno is 0, EIO is used instead so that CaptureError is never
        // left 0 after a failure.
        CaptureError = CaptureError != 0 ? CaptureError : (errno != 0 ? errno : EIO);
        return false;
    }
    // take only runs after end_capture has returned, so anything take writes to standard output
    // reaches the page rather than the capture; the file is read in pieces of up to sizeof Piece
    // bytes until fread returns 0.
    for (size_t got = 0; (got = std::fread(Piece, 1, sizeof Piece, file)) > 0;) {
        take(Piece, got);
    }
    std::fclose(file);
    return true;
}

// Runs write with standard output set aside and puts what it wrote into the
// page, escaped for where; false when standard output could not be set aside.
template <typename Write> bool print_captured(HtmlText where, Write&& write)
{
    return capture(write, [where](const char* piece, size_t length) { print_escaped(piece, length, where); });
}

void print_name(const uint8_t* name, size_t length)
{
    char shown[kHtmlNameSize];
    html_name(shown, sizeof shown, name, length);
    std::fputs(shown, stdout);
}

void print_name_bytes(const uint8_t* name, size_t length)
{
    char bytes[kHtmlNameSize];
    html_name_bytes(bytes, sizeof bytes, name, length);
    std::fputs(bytes, stdout);
}

const uint8_t* bytes_of(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

void print_hash(const ByteHash& hash)
{
    // A hash that is not known shows as "-"; otherwise its digest is shown as lowercase hex, two
    // digits per byte.
    if (!hash.known) {
        std::fputs("-", stdout);
        return;
    }
    std::fputs("<code class=\"hash\">", stdout);
    for (const uint8_t byte : hash.digest.bytes) {
        std::printf("%02x", byte);
    }
    std::fputs("</code>", stdout);
}

// A cell of the map.
void print_cell(CellState state, int32_t t, int32_t r, int32_t record, const char* why)
{
    // data-k, the record's stored position, is added only on record maps (the fixed map passes
    // -1), and data-why is added only when why is given, escaped for inline text.
    std::printf("<i data-s=%s data-t=%d data-r=%d", row_of(state).id, t, r);
    if (record >= 0) {
        std::printf(" data-k=%d", record);
    }
    if (why != nullptr) {
        std::fputs(" data-why=\"", stdout);
        print_escaped(why);
        std::fputs("\"", stdout);
    }
    std::fputs("></i>", stdout);
}

// The map of a disk of the fixed layout: a row per track, a cell per sector
// place, and the counts of the states.
void print_fixed_map(const DiskFacts& disk, bool reached, IndexDisk& index)
{
    // The 84 rows stand in four groups side by side, each headed by the
    // sectors' numbers.
    constexpr int32_t kGroupTracks = TrackLayout::kTracks / 4;
    std::printf("<div class=\"map fixed\" data-layout=\"fixed\" aria-label=\"Sector map of disk %d: tracks %d to %d, "
                "sectors %d to %d\">\n",
                disk.index, TrackLayout::kFirstTrack, TrackLayout::kLastTrack, TrackLayout::kFirstSector,
                TrackLayout::kLastSector);
    for (int32_t t = TrackLayout::kFirstTrack; t <= TrackLayout::kLastTrack; ++t) {
        if ((t - TrackLayout::kFirstTrack) % kGroupTracks == 0) {
            std::fputs(t == TrackLayout::kFirstTrack ? "<div class=\"group\">" : "</div>\n<div class=\"group\">",
                       stdout);
            std::fputs("<div class=\"row head\"><b>track</b>", stdout);
            for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
                std::printf("<b>%d</b>", r);
            }
            std::fputs("</div>\n", stdout);
        }
        std::printf("<div class=\"row\"><b>%d</b>", t);
        for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
            SectorTrouble why;
            // Each place is judged once here, and its state is counted both for the disk's legend
            // and for the index.
            const CellState state = cell_state(*MapReader, reached, t, r, &why);
            ++index.states[static_cast<std::size_t>(state)];
            ++index.cells;
            char words[kMessageBufferSize];
            const bool lacking = why.lack != SectorLack::None;
            // Only a place with a lack gets words for data-why; a record whose state comes from
            // its status byte or deleted mark has no data-why.
            if (lacking) {
                format_trouble(words, sizeof words, why);
            }
            print_cell(state, t, r, -1, lacking ? words : nullptr);
        }
        std::fputs("</div>\n", stdout);
    }
    std::fputs("</div>\n</div>\n", stdout);
}

// The map of a disk of another geometry: a row per present track, its
// records in stored order.
void print_record_map(const DiskFacts& disk, bool reached, IndexDisk& index)
{
    // The rows flow in columns as wide as the longest row.
    int32_t widest = 1;
    for (const TrackFacts& track : disk.tracks) {
        widest = track.state == EntryState::Present && track.records > widest ? track.records : widest;
    }
    std::printf("<div class=\"map records\" data-layout=\"records\" style=\"--records: %d\" aria-label=\"Records "
                "of disk %d, a row per present track, in stored order\">\n",
                widest, disk.index);
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackFacts& track = disk.tracks[t];
        if (track.state != EntryState::Present) {
            continue;
        }
        std::printf("<div class=\"row\"><b>%d</b>", t);
        for (int32_t k = 0; k < track.records; ++k) {
            const SectorRecord& record = track.record[k];
            // Only size codes up to 7 are measured against code_bytes; a record with a higher code
            // is never judged short here.
            const bool short_data =
                record.n <= 7 && record.data_size < TrackLayout::code_bytes(record.n);
            // A record map carries no per-cell classification, so its cells have no data-why.
            const CellState state =
                reached ? record_state(RecordMarks{record.status, record.deleted}, short_data) : CellState::NotReached;
            ++index.states[static_cast<std::size_t>(state)];
            ++index.cells;
            print_cell(state, t, record.r, k, nullptr);
        }
        std::fputs("</div>\n", stdout);
    }
    std::fputs("</div>\n", stdout);
}

// Chips of the states counted in counts, each with the state's colour and
// glyph.
void print_state_counts(const int32_t (&counts)[kCellStateCount])
{
    std::fputs("<ul class=\"legend\">", stdout);
    for (const CellRow& row : kCellStates) {
        const int32_t count = counts[static_cast<std::size_t>(row.key)];
        // States with a count of 0 get no chip.
        if (count > 0) {
            std::printf("<li data-s=%s><i data-s=%s></i>%s <b>%d</b></li>", row.id, row.id, word_of(row.key),
                        count);
        }
    }
    std::fputs("</ul>", stdout);
}

void print_file_counts(const IndexDisk& index)
{
    // The separator is empty before the first shown state and ", " before each later one.
    const char* separator = "";
    for (const MarkRow<FileState>& state : kFileStates) {
        const int32_t count = index.file_states[static_cast<std::size_t>(state.key)];
        if (count > 0) {
            std::printf("%s<span data-state=%s>%d %s</span>", separator, state.json, count, state.word);
            separator = ", ";
        }
    }
}

void print_files(const DiskFacts& disk, IndexDisk& index)
{
    if (disk.file_count == 0) {
        return;
    }
    std::printf("<table class=\"files\">\n<caption>Files of disk %d: choose or focus one to outline its sectors"
                "</caption>\n<thead><tr><th>entry</th><th>name</th><th>type</th><th>track</th><th>unit</th>"
                "<th>size</th><th>state</th></tr></thead>\n<tbody>\n",
                disk.index);
    for (int32_t k = 0; k < disk.file_count; ++k) {
        const FileFacts& file = disk.files[k];
        const PlannedFile& planned = file.planned;
        const DirEntry& entry = planned.entry;
        // Counted per disk for the index; html_end sums the counts over the container.
        ++index.files;
        ++index.file_states[static_cast<std::size_t>(planned.state)];
        const char* state = row_of(kFileStates, planned.state).json;
        // The name as dirpull writes it; on hover the entry's bytes, and
        // what they read as where the name rule changed some.
        std::printf("<tr data-entry=%d data-state=%s><td>%d</td><td title=\"stored bytes ", planned.entry_index, state,
                    planned.entry_index);
        const auto stored = static_cast<size_t>(file.stored_length);
        print_name_bytes(file.stored_name, stored);
        // "read as" appears only when dirpull's name differs from the stored bytes in length or
        // content.
        if (stored != std::strlen(planned.name) || std::memcmp(file.stored_name, planned.name, stored) != 0) {
            std::fputs(", read as ", stdout);
            print_name(file.stored_name, stored);
        }
        std::fputs("\">", stdout);
        print_name(bytes_of(planned.name), std::strlen(planned.name));
        std::printf("</td><td>%s</td><td>%d</td><td>%d</td><td>%d</td><td class=state", entry_type(entry),
                    entry.start_track, entry.start_unit, entry.file_size);
        // The state cell gets a title only when some of the file's bytes were left unread.
        if (planned.coverage.unread_bytes > 0) {
            char text[kMessageBufferSize];
            format_unread(text, sizeof text, planned.coverage, entry.file_size);
            std::fputs(" title=\"", stdout);
            print_escaped(text);
            std::fputs("\"", stdout);
        }
        std::printf(">%s</td></tr>\n", row_of(kFileStates, planned.state).word);
    }
    std::fputs("</tbody>\n</table>\n", stdout);
}

// Where the disk stands in dirpull's run, as the text says it.
void print_run_note(const DiskFacts& disk, const RunFacts& run, int32_t disks)
{
    // The disk where the run ends gets the reason it stops; any other unreached disk names that
    // end disk; a reached disk gets no note.
    if (disk.index == run.end_disk) {
        char text[kMessageBufferSize];
        format_directory_stop(text, sizeof text, disk.plan.directory, disk.index, disks);
        std::fputs("<p class=\"run stop\">dirpull ends its run here: ", stdout);
        print_escaped(text);
        std::fputs("</p>\n", stdout);
    } else if (!disk.plan.reached) {
        std::printf("<p class=\"run\">not reached by dirpull, which ends its run at disk %d</p>\n", run.end_disk);
    }
}

// Nothing is needed here, because html_container writes the container's heading before this pass
// starts.
void map_begin(const ContainerFacts& /*container*/, const Shown& /*shown*/) {}

void map_disk(const DiskFacts& disk, const ContainerFacts& container, const RunFacts& run, const Shown& /*shown*/)
{
    // html_container counted the container before rendering it, so the current container is the
    // last one counted.
    const int32_t c = ContainerCount - 1;
    IndexDisk& index = IndexDisks[IndexContainers[c].first_disk + disk.index];
    // The hash comes from json_disk in the earlier pass and must survive the reset of the row just
    // below.
    const ByteHash hash = index.hash;
    index = IndexDisk{};
    index.container = c;
    index.disk = disk.index;
    index.hash = hash;
    html_name(index.name, sizeof index.name, bytes_of(disk.name), std::strlen(disk.name));
    index.reached = disk.plan.reached;
    // The record layout is used only when there is at least one present track and every present
    // track is departing; a disk with no present track gets the fixed map.
    const bool records = disk.tracks_present > 0 && disk.departing_tracks == disk.tracks_present;
    std::printf("<section class=\"disk\" id=\"c%d-d%d\" data-container=%d data-disk=%d data-reached=%d>\n"
                "<h3>Disk %d <q>[%s]</q></h3>\n<pre class=\"facts\">",
                c, disk.index, c, disk.index, index.reached ? 1 : 0, disk.index, index.name);
    const Shown text{false, false, true};
    // Both the begin and disk parts of the text renderer run inside the capture, and everything
    // they write is escaped into the facts block.
    print_captured(HtmlText::Preformatted, [&] {
        kTextRenderer.begin(container, text);
        kTextRenderer.disk(disk, container, run, text);
    });
    std::fputs("</pre>\n", stdout);
    print_run_note(disk, run, container.disks);
    std::fputs("<div class=\"body\">\n", stdout);
    if (records) {
        print_record_map(disk, index.reached, index);
    } else {
        print_fixed_map(disk, index.reached, index);
    }
    std::fputs("<div class=\"side\">\n<h4>Legend</h4>", stdout);
    print_state_counts(index.states);
    std::fputs("\n<div class=\"detail\" aria-live=\"polite\">Point at a cell or focus it (Tab, then the arrow keys) "
               "for its detail.</div>\n</div>\n</div>\n",
               stdout);
    print_files(disk, index);
    std::fputs("</section>\n", stdout);
}

void map_end(const ContainerFacts& /*container*/, const RunFacts& /*run*/, const Shown& /*shown*/) {}

// The renderer for the second pass of html_container.
const Renderer kMapRenderer = {map_begin, map_disk, map_end};

// The JSON renderer, noting each disk's hash and the run's account for the
// index.
void json_begin(const ContainerFacts& container, const Shown& shown)
{
    kJsonRenderer.begin(container, shown);
}

void json_disk(const DiskFacts& disk, const ContainerFacts& container, const RunFacts& run, const Shown& shown)
{
    // This pass runs before the map pass, so the hash is already in place when map_disk resets the
    // row.
    IndexDisks[IndexContainers[ContainerCount - 1].first_disk + disk.index].hash = disk.stored_hash;
    kJsonRenderer.disk(disk, container, run, shown);
}

void json_end(const ContainerFacts& container, const RunFacts& run, const Shown& shown)
{
    // The run's account is copied so that html_container can hand it to the text renderer's end
    // once this capture is over.
    JsonRun = run;
    kJsonRenderer.end(container, run, shown);
}

const Renderer kNotingJsonRenderer = {json_begin, json_disk, json_end};

// The key: every state with its colour, glyph and words.
void print_key()
{
    std::fputs("<section id=\"key\">\n<h2>Key</h2>\n<p>Each cell is a sector's place (tracks 0 to 83, sectors 1 to "
               "6), or on a disk of another geometry a record in stored order. Its colour and its glyph both say "
               "its state:</p>\n<ul class=\"legend key\">",
               stdout);
    for (const CellRow& row : kCellStates) {
        std::printf("<li data-s=%s", row.id);
        // Only the rows named by a status byte carry data-status.
        if (row.status >= 0) {
            std::printf(" data-status=%d", row.status);
        }
        std::printf("><i data-s=%s></i>%s</li>", row.id, word_of(row.key));
    }
    std::fputs("</ul>\n</section>\n", stdout);
}

// The share of whole cells to one decimal place: for example 441 whole cells of 504 prints
// "87.5%", and a count of 0 cells prints "-".
void print_share(int32_t whole, int32_t cells)
{
    if (cells == 0) {
        std::fputs("-", stdout);
        return;
    }
    std::printf("%.1f%%", 100.0 * whole / cells);
}

} // namespace

void html_begin()
{
    // The Content-Security-Policy allows only inline styles, inline scripts and data: images, so
    // the page uses only the CSS and JS it embeds.
    std::printf("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
                "'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                "<meta name=\"generator\" content=\"d88info %s\">\n<link rel=\"icon\" href=\"data:,\">\n"
                "<title>d88info: sector maps</title>\n<style>\n",
                D88TOOLS_VERSION);
    // Writes every byte of kMapCSS except the last one, which leaves out the terminating null of a
    // string.
    std::fwrite(kMapCSS, 1, sizeof kMapCSS - 1, stdout);
    std::fputs("</style>\n</head>\n<body>\n<header><h1>Sector maps</h1><p>by d88info " D88TOOLS_VERSION
               "</p></header>\n<main>\n",
               stdout);
    // The key is written once, ahead of every container.
    print_key();
}

void html_unopened(const char* path, int error)
{
    IndexContainer& index = IndexContainers[ContainerCount++];
    index = IndexContainer{};
    index.path = path;
    // An error of 0 is stored as -1 so that html_end still sees the row as unopened; that row then
    // shows strerror(0).
    index.error = error != 0 ? error : -1;
}

int html_container(const char* path, D88Reader& reader, int64_t length, DiskFacts& survey)
{
    // The container is counted before anything is rendered, because json_disk and map_disk find it
    // as ContainerCount - 1.
    const int32_t c = ContainerCount++;
    IndexContainer& index = IndexContainers[c];
    index = IndexContainer{};
    index.path = path;
    index.length = length;
    // A fixed block of kMaxDisks rows per container, so for example container 2 starts at row 2 *
    // kMaxDisks whatever its disks' count.
    index.first_disk = c * D88Reader::kMaxDisks;
    ContainerFacts container = survey_container(reader, length);
    hash_container(reader, container);
    index.disks = container.disks;
    index.hash = container.hash;

    std::printf("<section class=\"container\" id=\"c%d\" data-container=%d>\n<h2>", c, c);
    print_escaped(path);
    // The -t -l -j document, packed: as it is, that of a full container
    // would be larger than the rest of the page many times over.
    std::printf("</h2>\n<script type=\"application/json\" class=\"d88info-json\" data-container=%d "
                "data-encoding=\"deflate-raw base64\">\"",
                c);
    const Shown json{true, true, false};
    // Reset for each container; the value returned at the end is the first capture failure within
    // this container, or 0.
    CaptureError = 0;
    // The captured JSON bytes are passed to deflate_add piece by piece; whatever deflate writes to
    // standard output lands between the quotes of the script element, in the form data-encoding
    // names.
    deflate_begin(stdout);
    capture(
        [&] {
            const auto run = std::make_unique<VolumeRun>(reader);
            render_container(reader, *run, container, kNotingJsonRenderer, json, true, survey);
        },
        [](const char* piece, size_t length) { deflate_add(reinterpret_cast<const uint8_t*>(piece), length); });
    deflate_end();
    std::fputs("\"</script>\n<pre class=\"facts\">", stdout);
    const Shown text{false, true, true};
    // The container's closing text is built from the run account that json_end noted during the
    // JSON pass.
    print_captured(HtmlText::Preformatted, [&] { kTextRenderer.end(container, JsonRun, text); });
    std::fputs("</pre>\n", stdout);

    // The map pass gets a new VolumeRun of its own instead of reusing the run from the JSON pass.
    const auto run = std::make_unique<VolumeRun>(reader);
    // MapReader is set only while the map pass runs, because print_fixed_map reads the places
    // through it; it is cleared again afterwards.
    MapReader = &reader;
    render_container(reader, *run, container, kMapRenderer, Shown{false, true, true}, false, survey);
    MapReader = nullptr;
    std::fputs("</section>\n", stdout);
    return CaptureError;
}

void html_end()
{
    std::fputs("</main>\n<nav id=\"index\" aria-labelledby=\"index-title\">\n<h2 id=\"index-title\">Containers and "
               "disks</h2>\n<table>\n<thead><tr><th>container, disk</th><th>whole</th><th>sector states</th>"
               "<th>files by state</th><th>SHA-256</th></tr></thead>\n<tbody>\n",
               stdout);
    for (int32_t c = 0; c < ContainerCount; ++c) {
        const IndexContainer& container = IndexContainers[c];
        if (container.error != 0) {
            std::fputs("<tr class=\"container unopened\" data-opened=0><th>", stdout);
            print_escaped(container.path);
            std::fputs("</th><td colspan=4>cannot be opened: ", stdout);
            // A stored -1, which stands for an error of 0, is shown as strerror(0).
            print_escaped(std::strerror(container.error > 0 ? container.error : 0));
            std::fputs("</td></tr>\n", stdout);
            continue;
        }
        int32_t states[kCellStateCount] = {};
        // all is used only for its cells and file_states, so that print_file_counts can take it
        // like any disk's row; the state counts are summed into states.
        IndexDisk all;
        for (int32_t d = 0; d < container.disks; ++d) {
            const IndexDisk& disk = IndexDisks[container.first_disk + d];
            all.cells += disk.cells;
            for (std::size_t k = 0; k < kCellStateCount; ++k) {
                states[k] += disk.states[k];
            }
            for (std::size_t k = 0; k < std::size(kFileStates); ++k) {
                all.file_states[k] += disk.file_states[k];
            }
        }
        std::printf("<tr class=\"container\" data-opened=1><th><a href=\"#c%d\">", c);
        print_escaped(container.path);
        std::printf("</a> <small>%d %s, %" PRId64 " bytes</small></th><td>", container.disks,
                    container.disks == 1 ? "disk" : "disks", container.length);
        print_share(states[static_cast<std::size_t>(CellState::Whole)], all.cells);
        std::fputs("</td><td>", stdout);
        print_state_counts(states);
        std::fputs("</td><td>", stdout);
        print_file_counts(all);
        std::fputs("</td><td>", stdout);
        print_hash(container.hash);
        std::fputs("</td></tr>\n", stdout);
        for (int32_t d = 0; d < container.disks; ++d) {
            const IndexDisk& disk = IndexDisks[container.first_disk + d];
            // Each disk's link points at the id that map_disk gave its section, "c" then the
            // container, "-d" then the disk.
            std::printf("<tr class=\"disk\"><td><a href=\"#c%d-d%d\">disk %d <q>[%s]</q></a>%s</td><td>", c, d, d,
                        disk.name, disk.reached ? "" : " <small>not reached by dirpull</small>");
            print_share(disk.states[static_cast<std::size_t>(CellState::Whole)], disk.cells);
            std::fputs("</td><td>", stdout);
            print_state_counts(disk.states);
            std::fputs("</td><td>", stdout);
            print_file_counts(disk);
            std::fputs("</td><td>", stdout);
            print_hash(disk.hash);
            std::fputs("</td></tr>\n", stdout);
        }
    }
    std::fputs("</tbody>\n</table>\n</nav>\n<script>\n", stdout);
    // The script comes after every section and the index, so it is written last, again without its
    // final null byte.
    std::fwrite(kMapJS, 1, sizeof kMapJS - 1, stdout);
    std::fputs("</script>\n</body>\n</html>\n", stdout);
}
