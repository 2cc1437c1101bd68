/*
 * Writes the comparison page in three streams: the constructor writes the head and the two sides
 * straight to out, each add_disk appends a disk's list item to list and its section (notes, map,
 * files, bytes) to body, and end writes the summary, then passes list, the key and body on to out
 * before the script. The calls must come in that order: the constructor, add_disk once per disk,
 * then end once. The data bytes of places that differ share one budget, carried against
 * kPlaceBytes, across every disk of the page. failure keeps the first nonzero error from packing
 * bytes or passing a held sink on.
 */
#include "compare_page.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "cell_states.h"
#include "compare_js.h"
#include "html_text.h"
#include "page.h"
#include "page_sinks.h"
#include "render.h"
#include "render_compare.h"

namespace {

void print_escaped(Sink& out, const std::string& text)
{
    // The path is escaped as inline HTML; the escaping sink lasts only for this call.
    EscapingSink escaped(out, HtmlText::Inline);
    escaped.write(text.data(), text.size());
}

void print_name(Sink& out, const std::string& name)
{
    char shown[kHtmlNameSize];
    // html_name writes the name as the page shows it into a fixed buffer of kHtmlNameSize bytes,
    // taking the string's bytes raw.
    html_name(shown, sizeof shown, reinterpret_cast<const uint8_t*>(name.data()), name.size());
    out.text(shown);
}

// The words of a place whose record moved in its track's stored order.
constexpr char kMovedWords[] = "stored at another place among the track's records";

const char* outcome_id(PlaceOutcome outcome)
{
    // A cell's and a legend item's data-s is the outcome's json name, the id write_outcome_style
    // gives its look.
    return row_of(kPlaceOutcomes, outcome).json;
}

// A side's record of a place, for the page's script: its C, H, R, N, its
// density, deleted-data and status bytes, its sector count, its data size,
// the data bytes the container holds, where they begin and its place in the
// track's stored order.
void print_side(Sink& out, const char* name, const PlaceSide& side)
{
    // A negative index means this side holds no record of the place, so no data-a or data-b is
    // written.
    if (side.index < 0) {
        return;
    }
    const SectorRecord& record = side.record;
    // Twelve numbers separated by spaces, in the order of the comment above: for example
    // "data-a=\"0 0 1 1 0 0 0 16 256 256 4096 0\"" is C 0, H 0, R 1, N 1, 16 sectors, 256 bytes of
    // which 256 are held, beginning at 4096, first in stored order.
    out.format(" data-%s=\"%d %d %d %d %d %d %d %d %d %d %" PRId64 " %d\"", name, record.c, record.h,
               record.r, record.n, record.density, record.deleted, record.status, record.sector_count,
               record.data_size, side.held, record.data_position, side.index);
}

// A place's cell: its outcome, its track, its place k among the track's
// places and its R; where it is not the same or it moved, the text's words
// and both sides' records.
void print_place_cell(Sink& out, const PlaceComparison& place, int32_t k)
{
    out.format("<i data-s=%s data-t=%d data-k=%d data-r=%d", outcome_id(place.outcome), place.track, k,
               place.r);
    // A place that is the same and did not move carries only its position, with no words and no
    // records.
    if (place.outcome != PlaceOutcome::Same || place.moved) {
        out.text(place.moved ? " data-moved data-why=\"" : " data-why=\"");
        {
            EscapingSink why(out, HtmlText::Inline);
            compare_place_words(why, place);
            if (place.moved) {
                // Indexes are shown counting from 1: index 0 in A and 2 in B reads "record 1 of
                // the track in A, 3 in B".
                why.format(
                    "; record %d of the track in A, %d in B: the track's records are stored in another "
                    "order",
                    place.a.index + 1, place.b.index + 1);
            }
        }
        out.put('"');
        print_side(out, "a", place.a);
        print_side(out, "b", place.b);
    }
    out.text("></i>");
}

// The columns of a track's row: its places' distinct R values in rising
// order, each with the places of that R, in the order of the places.
struct Column {
    int32_t r = 0;
    std::vector<int32_t> places; // indexes into the track's places
};

std::vector<Column> columns_of(const TrackComparison& track)
{
    // Sorting indexes rather than places keeps each place's index in track.places, which becomes
    // its data-k.
    std::vector<int32_t> order(track.places.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = static_cast<int32_t>(k);
    }
    // stable_sort keeps places of equal R in their order in track.places. Example: Rs 3, 1, 3 sort
    // to order 1, 0, 2, giving the columns R 1 with place 1 and R 3 with places 0 and 2.
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        return track.places[static_cast<std::size_t>(x)].r < track.places[static_cast<std::size_t>(y)].r;
    });
    std::vector<Column> columns;
    for (const int32_t k : order) {
        const int32_t r = track.places[static_cast<std::size_t>(k)].r;
        if (columns.empty() || columns.back().r != r) {
            columns.push_back(Column{r, {}});
        }
        columns.back().places.push_back(k);
    }
    return columns;
}

// Whether two rows have the same columns.
bool same_columns(const std::vector<Column>& a, const std::vector<Column>& b)
{
    // Compares only the Rs, since a head row shows nothing else; given both ranges, std::equal is
    // false when the counts of columns differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Column& x, const Column& y) { return x.r == y.r; });
}

void print_key(Sink& out)
{
    out.text(
        "<section id=\"key\">\n<h2>Key</h2>\n<p>Each cell is a sector place of a track, matched by its C, H, "
        "R and N, in the column of its R (the numbers above the rows); places that share an R stand one "
        "above the other, A's records in stored order, then those of B that A lacks. Its colour and its "
        "glyph both say what became of it (a record stored at another place among its track's records has a "
        "border of dashes, and <kbd>n</kbd> and <kbd>p</kbd> reach it too):</p>\n<ul class=\"legend key\">");
    // The key lists every outcome, while a disk's legend lists only those it counts.
    for (const MarkRow<PlaceOutcome>& row : kPlaceOutcomes) {
        out.format("<li data-s=%s><i data-s=%s></i>%s</li>", row.json, row.json, row.word);
    }
    out.format("<li data-moved><i data-s=same data-moved></i>%s</li>", kMovedWords);
    out.text("</ul>\n<p>A chosen cell names the files whose data fill its place; choose a file's row to "
             "outline the places of its data.</p>\n");
    out.text("<p>Choose a cell (click, or Enter) to see both records and both sides' bytes, the bytes that "
             "differ marked. <kbd>Enter</kbd> on the chosen cell or row keeps it; <kbd>Escape</kbd> lets go, "
             "and so does a second click. In a map the arrow keys move, and <kbd>n</kbd> and <kbd>p</kbd> go to "
             "the next and the previous place that differs.</p>\n"
             "</section>\n");
}

} // namespace

ComparePage::ComparePage(Sink& out, const Comparison& comparison) : out(out)
{
    // The header and the list of sides go straight to out; the main element opens in body, which
    // end passes on only after the summary, the disk list and the key.
    begin_page(out, "comparison", write_outcome_style);
    out.text(
        "<a class=\"skip\" href=\"#maps\">Skip to the maps</a>\n<header><h1>Two dumps compared</h1><p>by "
        "d88info " D88TOOLS_VERSION "</p></header>\n<ul class=\"sides\">");
    const ContainerSide* const sides[] = {&comparison.a, &comparison.b};
    for (std::size_t k = 0; k < std::size(sides); ++k) {
        const ContainerSide& side = *sides[k];
        out.format("<li><b>%s</b> ", k == 0 ? "A" : "B");
        print_escaped(out, side.path);
        out.format(" <small>%d %s, %" PRId64 " bytes</small></li>", side.disks,
                   side.disks == 1 ? "disk" : "disks", side.length);
    }
    out.text("</ul>\n");
    body.text("<main id=\"maps\" tabindex=\"-1\" data-path-a=\"");
    print_escaped(body, comparison.a.path);
    body.text("\" data-path-b=\"");
    print_escaped(body, comparison.b.path);
    body.text("\">\n");
}

void ComparePage::add_disk(const DiskComparison& disk, Comparer& comparer)
{
    // data-in is "both", "a" or "b"; a disk only one side holds takes its name from that side.
    const bool both = disk.a.present && disk.b.present;
    print_list_item(disk);
    body.format("<section class=\"disk\" id=\"d%d\" data-disk=%d data-in=%s>\n<h3>Disk %d <q>[", disk.index,
                disk.index,
                both             ? "both"
                : disk.a.present ? "a"
                                 : "b",
                disk.index);
    print_name(body, disk.a.present ? disk.a.name : disk.b.name);
    body.text("]</q></h3>\n<pre class=\"facts\">");
    {
        EscapingSink notes(body, HtmlText::Preformatted);
        compare_disk_notes(notes, disk, true);
    }
    body.text("</pre>\n");
    // A disk with no tracks gets no map and no legend.
    if (!disk.tracks.empty()) {
        print_map(disk);
    }
    print_files(disk);
    print_bytes(disk, comparer);
    body.text("</section>\n");
}

void ComparePage::print_list_item(const DiskComparison& disk)
{
    const bool both = disk.a.present && disk.b.present;
    const CompareCounts& counts = disk.counts;
    // data-differ is 0 only where both sides hold the disk and its counts find no difference; a
    // disk held by one side counts as differing.
    list.format("<li data-differ=%d><a href=\"#d%d\">Disk %d <q>[", both && !counts.differ() ? 0 : 1,
                disk.index, disk.index);
    print_name(list, disk.a.present ? disk.a.name : disk.b.name);
    list.text("]</q></a>: ");
    if (!both) {
        list.format("only in %s</li>\n", disk.a.present ? "A" : "B");
        return;
    }
    if (!counts.differ()) {
        list.text("the same</li>\n");
        return;
    }
    // What differs, each part that does.
    const int64_t places = counts.place_count() - counts.places[static_cast<std::size_t>(PlaceOutcome::Same)];
    const int64_t files = counts.file_count() - counts.files[static_cast<std::size_t>(FileOutcome::Same)];
    const int32_t only = counts.tracks_only_a + counts.tracks_only_b;
    list.text("differs: ");
    // separator is empty until a part has been written, then ", ", so parts are joined by commas
    // without one in front.
    const char* separator = "";
    if (places > 0) {
        list.format("%" PRId64 " of %" PRId64 " places", places, counts.place_count());
        separator = ", ";
    }
    if (files > 0) {
        list.format("%s%" PRId64 " of %" PRId64 " files", separator, files, counts.file_count());
        separator = ", ";
    }
    if (only > 0) {
        list.format("%s%d %s only one side holds", separator, only, only == 1 ? "track" : "tracks");
        separator = ", ";
    }
    if (counts.tracks_other_order > 0) {
        list.format("%s%d %s in another order", separator, counts.tracks_other_order,
                    counts.tracks_other_order == 1 ? "track" : "tracks");
        separator = ", ";
    }
    // Only whether any header field differs is told here; which ones differ is in the disk's
    // notes.
    if (disk.header_fields != 0) {
        list.format("%sthe header", separator);
    }
    list.text("</li>\n");
}

void ComparePage::print_map(const DiskComparison& disk)
{
    std::vector<std::vector<Column>> rows;
    // widest starts at 1, so --records is at least 1 even where the rows hold no places.
    int32_t widest = 1;
    // Counts every moved place across the disk, for the legend's last item.
    int64_t moved = 0;
    for (const TrackComparison& track : disk.tracks) {
        rows.push_back(columns_of(track));
        widest = std::max(widest, static_cast<int32_t>(rows.back().size()));
        for (const PlaceComparison& place : track.places) {
            moved += place.moved ? 1 : 0;
        }
    }
    body.format(
        "<div class=\"body\">\n<div class=\"map places\" data-layout=\"places\" style=\"--records: "
        "%d\" aria-label=\"Places of disk %d, a row per track where either side stores records, a column per "
        "R\">\n",
        widest, disk.index);
    // The rows stand in groups side by side, as the map page's do; a row of
    // the sectors' numbers heads each group and each row whose columns
    // differ from those above it.
    constexpr std::size_t kGroupRows = 21;
    const std::vector<Column>* headed = nullptr;
    for (std::size_t k = 0; k < disk.tracks.size(); ++k) {
        const TrackComparison& track = disk.tracks[k];
        const std::vector<Column>& columns = rows[k];
        // Every 21 tracks a new group opens and the last one closes: tracks 0 to 20 form the first
        // group and track 21 starts the second. headed is reset so that each group starts with a
        // head row.
        if (k % kGroupRows == 0) {
            body.text(k == 0 ? "<div class=\"group\">" : "</div>\n<div class=\"group\">");
            headed = nullptr;
        }
        // headed points into rows, which is filled in full before this loop and not changed after,
        // so the pointer stays valid.
        if (headed == nullptr || !same_columns(*headed, columns)) {
            body.text("<div class=\"row head\" aria-hidden=\"true\"><b>R</b>");
            for (const Column& column : columns) {
                body.format("<b>%d</b>", column.r);
            }
            body.text("</div>\n");
            headed = &columns;
        }
        // The row's first cell is the track number, under the head's R.
        body.format("<div class=\"row\"><b>%d</b>", track.track);
        for (const Column& column : columns) {
            // Places that share an R are wrapped in a stack span; each cell's data-k is its index
            // in track.places, not its column.
            const bool stacked = column.places.size() > 1;
            body.text(stacked ? "<span class=\"stack\">" : "");
            for (const int32_t place : column.places) {
                print_place_cell(body, track.places[static_cast<std::size_t>(place)], place);
            }
            body.text(stacked ? "</span>" : "");
        }
        body.text("</div>\n");
    }
    // Closes the last group only where the loop opened one.
    body.text(disk.tracks.empty() ? "" : "</div>\n");
    body.text("</div>\n<div class=\"side\">\n<h4>Legend</h4><ul class=\"legend\">");
    for (const MarkRow<PlaceOutcome>& row : kPlaceOutcomes) {
        const int64_t count = disk.counts.places[static_cast<std::size_t>(row.key)];
        // Only the outcomes this disk has are listed, each with its count.
        if (count > 0) {
            body.format("<li data-s=%s><i data-s=%s></i>%s <b>%" PRId64 "</b></li>", row.json, row.json,
                        row.word, count);
        }
    }
    if (moved > 0) {
        body.format("<li data-moved><i data-s=same data-moved></i>%s <b>%" PRId64 "</b></li>", kMovedWords,
                    moved);
    }
    body.text("</ul>\n</div>\n</div>\n");
}

void ComparePage::print_files(const DiskComparison& disk)
{
    if (disk.files.empty()) {
        return;
    }
    body.format("<div class=\"wide\"><table class=\"files compared\">\n<caption>Files of disk %d</caption>\n"
                "<thead><tr><th>entry</th><th>name</th><th>what became of it</th></tr></thead>\n<tbody>\n",
                disk.index);
    for (const FileComparison& file : disk.files) {
        // The name is A's where A holds the file, otherwise B's.
        const FileSide& named = file.a.present ? file.a : file.b;
        body.format("<tr data-entry=%d data-outcome=%s", file.entry,
                    row_of(kFileOutcomes, file.outcome).json);
        // Where each side's entry places the data: its start track and unit
        // and its size, from which the page finds the places they fill.
        for (const FileSide* side : {&file.a, &file.b}) {
            if (side->present) {
                const DirEntry& entry = side->file.entry;
                // Comparing addresses with &file.a picks the letter of the attribute.
                body.format(" data-%s=\"%d %d %d\"", side == &file.a ? "a" : "b", entry.start_track,
                            entry.start_unit, entry.file_size);
            }
        }
        body.format("><td>%d</td><td>", file.entry);
        print_name(body, named.file.name);
        body.text("</td><td class=state>");
        {
            EscapingSink words(body, HtmlText::Inline);
            compare_file_words(words, file, true);
        }
        body.text("</td></tr>\n");
    }
    body.text("</tbody>\n</table></div>\n");
}

void ComparePage::print_bytes(const DiskComparison& disk, Comparer& comparer)
{
    // Each side's bytes of the places that differ, a place's both sides or
    // none, while the page has room for them.
    struct Run {
        int64_t offset; // in the container
        size_t start;   // in bytes
        size_t size;
    };
    std::vector<uint8_t> bytes[2];
    std::vector<Run> runs[2];
    disk.for_each_differing_place([&](const PlaceComparison& place) {
        // held is negative where a side holds no record, so each side counts as at least 0: 256
        // and -1 want 256 bytes.
        const int64_t wanted = int64_t{std::max(place.a.held, 0)} + std::max(place.b.held, 0);
        // A place that holds no bytes, or one that would take carried past kPlaceBytes (2 MiB), is
        // skipped whole. The walk goes on, so a later, smaller place may still fit. carried is a
        // member, so the budget spans all the page's disks.
        if (wanted == 0 || carried + wanted > kPlaceBytes) {
            return;
        }
        carried += wanted;
        const PlaceSide* const sides[] = {&place.a, &place.b};
        for (std::size_t k = 0; k < std::size(sides); ++k) {
            const PlaceSide& side = *sides[k];
            // scratch is a member reused for every side of every place; the second argument is
            // true for B.
            comparer.place_bytes(side, k == 1, scratch);
            if (!scratch.empty()) {
                // A run keeps its start as an offset into bytes[k], not a pointer, since later
                // inserts may move that vector; the spans are made only after every place has been
                // added.
                runs[k].push_back(Run{side.record.data_position, bytes[k].size(), scratch.size()});
                bytes[k].insert(bytes[k].end(), scratch.begin(), scratch.end());
            }
        }
    });
    for (std::size_t k = 0; k < std::size(bytes); ++k) {
        if (runs[k].empty()) {
            continue;
        }
        std::vector<BytesView> spans;
        for (const Run& run : runs[k]) {
            spans.push_back(BytesView{run.offset, bytes[k].data() + run.start, run.size});
        }
        char attributes[48];
        // The buffer holds "data-disk=", an int of at most 11 characters, " data-side=" and one
        // letter, 33 characters and the nul.
        std::snprintf(attributes, sizeof attributes, "data-disk=%d data-side=%s", disk.index,
                      k == 0 ? "a" : "b");
        const int error = write_bytes_element(body, attributes, spans);
        // Keeps the first error; a later one never replaces it.
        failure = failure != 0 ? failure : error;
    }
}

int ComparePage::end(const Comparison& comparison)
{
    // The summary and the disk list go to out before the key and the held sections, so the page
    // reads summary, disks, key, then each disk's section, then the script.
    out.text("<section id=\"summary\">\n<h2>Summary</h2>\n<pre class=\"facts\">");
    {
        EscapingSink summary(out, HtmlText::Preformatted);
        compare_end(summary, comparison, Format::Text);
    }
    out.format("</pre>\n<p class=\"verdict\" data-differ=%d>%s</p>\n</section>\n",
               comparison.differ() ? 1 : 0, comparison.differ() ? "They differ." : "They are the same.");
    out.text("<nav id=\"disks\" aria-labelledby=\"disks-title\">\n<h2 id=\"disks-title\">Disks</h2>\n<ul>\n");
    const int listed = list.pass_to(out);
    failure = failure != 0 ? failure : listed;
    out.text("</ul>\n</nav>\n");
    print_key(out);
    body.text("</main>\n");
    const int held = body.pass_to(out);
    failure = failure != 0 ? failure : held;
    // sizeof less 1 leaves out the script array's terminating nul.
    end_page(out, kCompareJS, sizeof kCompareJS - 1);
    return failure;
}
