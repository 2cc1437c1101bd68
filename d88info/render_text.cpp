// d88info's text: a line per disk with the notes of its damage, with -t the
// records of every present track, with -l the files of every directory and
// what dirpull would make of each, and the lines of the container and the run.
#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "names.h"
#include "render.h"
#include "volume_run.h"
#include "volume_text.h"

namespace {

// This is the width print_shown_name pads file names to in the -l table.
constexpr int32_t kNameColumns = 10; // the NAME column of -l

// A record's header bytes that -t shows when nonzero, with their letters.
constexpr char kRecordMarkLegend[] =
    "RECORD MARKS: D=density, X=deleted-data mark, S=status; each header byte in hex, when not 0";

// Writes one "letter word" pair per kTrackMarks row, then the record legend. text_head calls this
// only with -t.
void print_legend(Sink& out)
{
    out.format("MARKS:");
    const char* separator = "";
    for (const MarkRow<TrackMark>& mark : kTrackMarks) {
        out.format("%s %c %s", separator, mark.letter, mark.word);
        separator = ",";
    }
    out.format("\n%s\n", kRecordMarkLegend);
}

// Writes the words of the set mark bits, joined by ", " in kTrackMarks order. It writes nothing
// when marks is 0.
void print_mark_words(Sink& out, uint32_t marks)
{
    const char* separator = "";
    for (const MarkRow<TrackMark>& mark : kTrackMarks) {
        if ((marks & mark.key) != 0) {
            out.format("%s%s", separator, mark.word);
            separator = ", ";
        }
    }
}

// Only exactly 1 takes the singular, so 0 and 2 both read "bytes".
const char* bytes_word(int64_t count)
{
    return count == 1 ? "byte" : "bytes";
}

// What the header and the table tell of where the tracks are.
void print_table_notes(Sink& out, const DiskSurvey& disk)
{
    // With the short header, the table entries from kShortHeaderTracks up to the last index
    // overlap the first track's data. They are named as such.
    if ((disk.marks & kMarkShortHeader) != 0) {
        out.format(
            "     ! the first track begins at 0x%X: a %d-byte header of %d track entries; entries %d to %d "
            "are that track's first bytes, not tracks\n",
            static_cast<unsigned>(D88Reader::kShortHeaderSize), D88Reader::kShortHeaderSize,
            D88Reader::kShortHeaderTracks, D88Reader::kShortHeaderTracks, D88Reader::kTrackCount - 1);
    }
    int32_t count = 0;
    // first_track_in is used here as giving the first track in the state and, through count, how
    // many there are.
    const int32_t first = disk.first_track_in(EntryState::InHeader, &count);
    if (count > 0) {
        // The verb agrees with count: "1 track table entry points", "3 track table entries point".
        out.format("     ! %d track table %s inside the %d-byte header (first: track %d): header bytes, not "
                   "tracks\n",
                   count, count == 1 ? "entry points" : "entries point", disk.header_end, first);
    }
}

// What the tracks look like when the media-type byte says otherwise.
void print_media_note(Sink& out, const DiskSurvey& disk)
{
    // A note is written only when the media byte and the track layout name different media.
    if (!disk.media_disagrees()) {
        return;
    }
    out.format("     ! the media byte 0x%02X says %s, the tracks look like %s: %d cylinders",
               static_cast<unsigned>(disk.media), media_meaning(disk.media),
               media_meaning(disk.media_by_tracks), disk.cylinders);
    // The heads clause is left out when no head count was found (heads is 0).
    if (disk.heads > 0) {
        out.format(" of %d %s", disk.heads, disk.heads == 1 ? "head" : "heads");
    }
    out.format(", up to %d data bytes a track\n", disk.largest_track_bytes);
}

// What a sector's header tells of trouble: the status by its usual meaning,
// the deleted-data byte.
void print_place_marks(Sink& out, const RecordMarks& marks)
{
    // The status part gives the known meaning with its hex byte, or the bare hex when the meaning
    // is unknown and the byte is nonzero. A zero byte with no meaning adds nothing.
    const char* meaning = sector_status_meaning(marks.status);
    if (meaning != nullptr) {
        out.format("%s (status 0x%02X)", meaning, static_cast<unsigned>(marks.status));
    } else if (marks.status != 0) {
        out.format("status 0x%02X", static_cast<unsigned>(marks.status));
    }
    if (marks.deleted != 0) {
        // The comma before the deleted part depends only on a nonzero status. A deleted-data byte
        // alone therefore reads just "deleted data (0x..)" or "deleted-data byte 0x..".
        out.format("%s", marks.status != 0 ? ", " : "");
        if (marks.deleted == kDeletedDataMark) {
            out.format("deleted data (0x%02X)", static_cast<unsigned>(marks.deleted));
        } else {
            out.format("deleted-data byte 0x%02X", static_cast<unsigned>(marks.deleted));
        }
    }
}

// The records of the directory that carry marks: every file listed in one
// of them is flagged, its name, start and size being that record's bytes.
void print_directory_marks(Sink& out, const DiskSurvey& disk)
{
    // The lead-in sentence serves as the first separator, so only the first flagged record is
    // introduced by it and the rest follow after ", ". Sectors from kDirectoryFirstSector through
    // kLastSector on the directory track are checked, and missing or unflagged ones are skipped.
    const char* separator = "     ! the directory is read from records that carry marks: ";
    bool any = false;
    for (int32_t r = kDirectoryFirstSector; r <= TrackLayout::kLastSector; ++r) {
        const SectorTrouble& place = disk.place(kDirectoryTrack, r);
        if (!place.found() || !place.marks.flagged()) {
            continue;
        }
        out.format("%strack %d sector %d ", separator, kDirectoryTrack, r);
        print_place_marks(out, place.marks);
        separator = ", ";
        any = true;
    }
    // The line is ended only if at least one record was written.
    if (any) {
        out.text("\n");
    }
}

// Names the track inside which the container ends, whatever else departs.
void print_end_note(Sink& out, const DiskSurvey& disk)
{
    // A negative ends_track means the container does not end inside any track of this disk.
    if (disk.ends_track < 0) {
        return;
    }
    const TrackSurvey& track = disk.tracks[static_cast<size_t>(disk.ends_track)];
    out.format("     ! the container ends inside track %d: ", disk.ends_track);
    // With no whole record read, the end falls within the first record.
    if (track.records.empty()) {
        out.format("inside its first record\n");
        return;
    }
    const auto records = static_cast<int32_t>(track.records.size());
    out.format("it holds %d %s, its first header counts %d\n", records, records == 1 ? "record" : "records",
               track.records[0].sector_count);
}

void print_disk_notes(Sink& out, const DiskSurvey& disk, int64_t length)
{
    // An unreadable header returns after its one note, since every later note relies on the
    // header's contents.
    if ((disk.marks & kMarkUnreadable) != 0) {
        out.format("     ! the disk header cannot be read\n");
        return;
    }
    // The size notes are independent, so several can appear for one disk.
    if ((disk.marks & kMarkSizeZero) != 0) {
        out.format("     ! disk size 0: the next disk is read at the same offset\n");
    }
    if ((disk.marks & kMarkSizeNegative) != 0) {
        out.format("     ! disk size negative: no disk is read after this one\n");
    }
    if ((disk.marks & kMarkSizeBelowHeader) != 0) {
        out.format("     ! disk size below the %d-byte header: the next header overlaps this one\n",
                   D88Reader::kDiskHeaderSize);
    }
    if ((disk.marks & kMarkSizePastEnd) != 0) {
        // Offset and size are widened to 64 bits before adding so their sum cannot overflow. For
        // example, offset 1000, size 500 and length 1200 give 300 bytes past the end.
        const int64_t past = static_cast<int64_t>(disk.offset) + disk.size - length;
        out.format("     ! the disk runs %" PRId64 " %s past the end of the container\n", past,
                   bytes_word(past));
    }
    print_table_notes(out, disk);
    print_media_note(out, disk);
    int32_t count = 0;
    int32_t first = disk.first_track_in(EntryState::Negative, &count);
    if (count > 0) {
        out.format("     ! %d track table entries negative (first: track %d): taken as absent\n", count,
                   first);
    }
    first = disk.first_track_in(EntryState::PastDisk, &count);
    if (count > 0) {
        out.format("     ! %d track table entries past the disk (first: track %d): taken as absent\n", count,
                   first);
    }
    first = disk.first_track_in(EntryState::BeyondReach, &count);
    if (count > 0) {
        out.format("     ! %d tracks begin past byte %" PRId64
                   " (first: track %d), %s: they cannot be read\n",
                   count, D88Reader::kMaxPosition, first, kBeyondReach);
    }
    // With no track present the departure count is not reported. Otherwise first_departing_track
    // indexes the track whose mark words explain the first departure.
    if (disk.tracks_present == 0) {
        out.format("     ! no track present\n");
    } else if (disk.departing_tracks > 0) {
        out.format("     ! %d of %d present %s %s from the fixed layout; first: track %d (",
                   disk.departing_tracks, disk.tracks_present, disk.tracks_present == 1 ? "track" : "tracks",
                   disk.departing_tracks == 1 ? "departs" : "depart", disk.first_departing_track);
        print_mark_words(out, disk.tracks[static_cast<size_t>(disk.first_departing_track)].marks);
        out.format(")\n");
    }
    print_end_note(out, disk);
    print_directory_marks(out, disk);
    // Shows how many of kDirectoryBytes were read. It then says the track is absent, or gives the
    // directory track's marks if it is present but marked.
    if (!disk.directory_complete()) {
        const TrackSurvey& track = disk.tracks[kDirectoryTrack];
        out.format("     ! no complete directory on track %d: %d of %d bytes read", kDirectoryTrack,
                   disk.plan.directory.bytes, kDirectoryBytes);
        if (track.state != EntryState::Present) {
            out.format(", the track is absent");
        } else if (track.marks != 0) {
            out.format(" (");
            print_mark_words(out, track.marks);
            out.format(")");
        }
        out.format("\n");
    }
}

// A record's header byte that -t shows when it is not 0.
void print_record_mark(Sink& out, char letter, uint8_t value)
{
    // Only nonzero bytes are shown; a status of 0x10 adds " S=10".
    if (value != 0) {
        out.format(" %c=%02X", letter, static_cast<unsigned>(value));
    }
}

// Writes a column header, then one line per table entry that is not Absent. Entries in other
// non-Present states get a "-" record count and are called "taken as absent" (Negative, PastDisk)
// or "not a track" (every other state).
void print_track_lines(Sink& out, const DiskSurvey& disk)
{
    out.format("     %5s %10s %7s %-6s %s\n", "TRACK", "ENTRY", "RECORDS", "MARKS", "SECTORS (C H R N, hex)");
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackSurvey& track = disk.tracks[static_cast<size_t>(t)];
        if (track.state == EntryState::Absent) {
            continue;
        }
        if (track.state != EntryState::Present) {
            const bool taken_absent =
                track.state == EntryState::Negative || track.state == EntryState::PastDisk;
            out.format("     %5d %10d %7s %s: %s\n", t, track.entry, "-",
                       row_of(kEntryStates, track.state).word,
                       taken_absent ? "taken as absent" : "not a track");
            continue;
        }
        // The buffer holds one column per kTrackMarks row plus the terminator. Each column shows
        // the row's letter if the mark is set and '-' if not.
        char letters[std::size(kTrackMarks) + 1];
        std::size_t k = 0;
        for (const MarkRow<TrackMark>& mark : kTrackMarks) {
            letters[k++] = (track.marks & mark.key) != 0 ? mark.letter : '-';
        }
        letters[k] = '\0';
        out.format("     %5d %10d %7d %-6s", t, track.entry, static_cast<int32_t>(track.records.size()),
                   letters);
        for (size_t i = 0; i < track.records.size(); ++i) {
            const SectorRecord& record = track.records[i];
            // The first record follows the marks column after one space; later records are set
            // apart by two.
            out.format("%s%02X %02X %02X %02X", i == 0 ? " " : "  ", record.c, record.h, record.r, record.n);
            print_record_mark(out, 'D', record.density);
            print_record_mark(out, 'X', record.deleted);
            print_record_mark(out, 'S', record.status);
        }
        // Only the first kSearchedRecords records are listed; this says more exist.
        if (track.more_records) {
            out.format("; records after the first %d not listed", kSearchedRecords);
        }
        if (track.zero_count_at >= 0) {
            // zero_count_at counts from 0 but is shown counting from 1, so zero_count_at 2 reads
            // "header 3". The separator is a single space when no records were listed.
            out.format("%sheader %d counts 0 sectors: lookups stop there", track.records.empty() ? " " : "; ",
                       track.zero_count_at + 1);
        }
        out.format("\n");
    }
}


// Views char data as bytes for print_shown_name, which takes uint8_t pointers.
const uint8_t* bytes_of(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

// The state of a file of disk, as its -l line ends.
void print_file_state(Sink& out, const FileSurvey& facts, const DiskSurvey& disk, bool utf8)
{
    const FileSurvey& file = facts;
    // The state word comes first. Clauses that explain the state itself follow ": " (Unread with
    // Unread, Flagged with Flagged), and other clauses follow "; ".
    out.text(state_words(file.state).word);
    if (file.state == FileState::Outside) {
        out.format(": the data lie outside the %d-byte image; dirpull skips it", kVolumeBytes);
    }
    if (file.state == FileState::Reserved) {
        // What -f makes of the name in a folder that holds only "." and "..".
        char renamed[kNameBufferSize];
        make_name_free(file.name.c_str(), renamed, names_folder);
        out.format(": the name %s names a folder; dirpull writes no file by it, with -f it writes %s",
                   file.name.c_str(), renamed);
    }
    const FileCoverage& coverage = file.coverage;
    if (coverage.unread_bytes > 0) {
        char text[kMessageBufferSize];
        // format_unread fills a fixed buffer of kMessageBufferSize with the unread-byte
        // description, given the file's size.
        format_unread(text, sizeof text, coverage, file.entry.file_size);
        out.format("%s%s", file.state == FileState::Unread ? ": " : "; ", text);
    }
    if (!file.flagged.empty()) {
        out.text(file.state == FileState::Flagged ? ": " : "; flagged: ");
        // The record of its directory entry comes first; the places of its
        // data are named as such only after it.
        const bool entry = file.flagged.front().holds_entry;
        // With the entry record first and two data records, the clause reads "its directory entry:
        // track a sector b ...; its data: track c sector d ..., track e sector f ...". With no
        // entry record, the places are just joined by ", ".
        for (size_t k = 0; k < file.flagged.size(); ++k) {
            const FlaggedPlace& place = file.flagged[k];
            if (place.holds_entry) {
                out.text("its directory entry: ");
            } else if (entry) {
                out.text(k == 1 ? "; its data: " : ", ");
            } else if (k > 0) {
                out.text(", ");
            }
            out.format("track %d sector %d ", place.track, place.sector);
            print_place_marks(out, place.marks);
        }
    }
    if (file.replaces_entry >= 0) {
        out.format("; without -f it replaces entry %d", file.replaces_entry);
        // A name that differs from this one, which the file system takes
        // for the same (Windows: abc and ABC), is named.
        const std::string* other = &file.name;
        for (const FileSurvey& earlier : disk.files) {
            if (earlier.entry_index == file.replaces_entry) {
                other = &earlier.name;
            }
        }
        if (*other == file.name) {
            out.text(" of the same name");
        } else {
            out.text(", ");
            print_shown_name(out, bytes_of(other->data()), other->size(), utf8, 0);
            out.text(", which the file system takes for the same name");
        }
    }
    // Shows the name as stored before the name rule replaced a split Shift-JIS byte with '#'.
    if (facts.name_split) {
        out.format("; the name rule wrote '#' for the second byte of a Shift-JIS character: the name reads ");
        print_shown_name(out, bytes_of(facts.stored_name.data()), facts.stored_name.size(), utf8, 0);
    }
}

// Where the disk stands in dirpull's run.
void print_run_notes(Sink& out, const DiskSurvey& disk, const RunFacts& run, int32_t disks)
{
    // ends_run is checked first, so the disk where the run stops gets the stop reason rather than
    // the not-reached note.
    if (disk.plan.ends_run()) {
        char text[kMessageBufferSize];
        format_directory_stop(text, sizeof text, disk.plan.directory, disk.index, disks);
        out.format("     ! dirpull ends its run here: %s\n", text);
    } else if (!disk.plan.reached) {
        out.format("     ! not reached by dirpull, which ends its run at disk %d\n", run.end_disk);
    }
}

void print_file_lines(Sink& out, const DiskSurvey& disk, bool utf8)
{
    // A disk with no files gets no table header either.
    if (disk.files.empty()) {
        return;
    }
    out.format("     %5s %-10s %-5s %5s %4s %4s %5s %s\n", "ENTRY", "NAME", "TYPE", "TRACK", "UNIT", "LOAD",
               "SIZE", "STATE");
    for (const FileSurvey& file : disk.files) {
        const DirEntry& entry = file.entry;
        out.format("     %5d ", file.entry_index);
        print_shown_name(out, bytes_of(file.name.data()), file.name.size(), utf8, kNameColumns);
        out.format(" [%s] %5d %4d ", entry_type(entry), entry.start_track, entry.start_unit);
        // Binary entries show the load address as four hex digits; others show "-" padded to the
        // same four columns.
        if (entry_is_binary(entry)) {
            out.format("%04X", entry.load_address);
        } else {
            out.format("%4s", "-");
        }
        out.format(" %5d ", entry.file_size);
        print_file_state(out, file, disk, utf8);
        out.format("\n");
    }
}

// Writes one summary row, then the damage notes. The track lines are added only with -t and a
// readable header, and the run notes and the file table only with -l.
void print_disk_text(Sink& out, const DiskSurvey& disk, int64_t length, const Shown& shown,
                     const RunFacts& run, int32_t disks)
{
    out.format("%4d %10d %11d ", disk.index, disk.offset, disk.size);
    // When the two media disagree, the column shows "byte meaning (track meaning)", which snprintf
    // truncates to the 32-byte buffer. "0x%02X " takes 5 characters and %-7s pads to 7, which
    // together match the 12-character "-" shown when there is no media byte.
    if (disk.media >= 0 && disk.media_disagrees()) {
        char meanings[32];
        std::snprintf(meanings, sizeof meanings, "%s (%s)", media_meaning(disk.media),
                      media_meaning(disk.media_by_tracks));
        out.format("0x%02X %-7s", static_cast<unsigned>(disk.media), meanings);
    } else if (disk.media >= 0) {
        out.format("0x%02X %-7s", static_cast<unsigned>(disk.media), media_meaning(disk.media));
    } else {
        out.format("%-12s", "-");
    }
    out.format(" %6d %-6s %-9s [", disk.tracks_present, disk.fixed_layout() ? "yes" : "no",
               disk.directory_complete() ? "yes" : "no");
    print_shown_name(out, bytes_of(disk.name.data()), disk.name.size(), shown.utf8, 0);
    out.format("]\n");
    print_disk_notes(out, disk, length);
    if (shown.tracks && disk.readable) {
        print_track_lines(out, disk);
    }
    if (shown.files) {
        print_run_notes(out, disk, run, disks);
        print_file_lines(out, disk, shown.utf8);
    }
}

void print_run_text(Sink& out, const RunFacts& run)
{
    // Each kFileStates row adds its count and word. The end of the run is given only when end_disk
    // is non-negative.
    out.format("%d %s dirpull extracts:", run.files, run.files == 1 ? "file" : "files");
    const char* separator = "";
    for (const FileStateWords& state : kFileStates) {
        out.format("%s %d %s", separator, run.by_state[static_cast<std::size_t>(state.key)], state.word);
        separator = ",";
    }
    if (run.end_disk >= 0) {
        out.format("; the run ends at disk %d, %d later %s (%d %s) not reached", run.end_disk,
                   run.disks_not_reached, run.disks_not_reached == 1 ? "disk" : "disks",
                   run.files_not_reached, run.files_not_reached == 1 ? "file" : "files");
    }
    out.format("\n");
}

void print_container_text(Sink& out, const ContainerSurvey& container)
{
    // An empty disk list means the container is shorter than one disk header.
    out.format("%d %s in %" PRId64 " bytes", container.disk_count(),
               container.disk_count() == 1 ? "disk" : "disks", container.length);
    if (container.disks.empty()) {
        out.format(", fewer than a %d-byte disk header", D88Reader::kDiskHeaderSize);
    }
    if (container.after_last >= 0) {
        out.format(", %" PRId64 " %s after the last disk", container.after_last,
                   bytes_word(container.after_last));
    }
    // beyond_reach separates a disk that starts past kMaxPosition from one that lies after the
    // kMaxDisks limit.
    if (container.unreachable >= 0 && container.beyond_reach) {
        out.format(", a disk at offset %" PRId64 " lies past byte %" PRId64 ", %s", container.unreachable,
                   D88Reader::kMaxPosition, kBeyondReach);
    } else if (container.unreachable >= 0) {
        out.format(", a disk after the %dth at offset %" PRId64 " cannot be reached", D88Reader::kMaxDisks,
                   container.unreachable);
    }
    out.format("\n");
}

} // namespace

// The legend comes first with -t. Then the column header, whose widths match the row
// print_disk_text writes.
void text_head(Sink& out, const Shown& shown)
{
    if (shown.tracks) {
        print_legend(out);
    }
    out.format("%4s %10s %11s %-12s %6s %-6s %-9s %s\n", "DISK", "OFFSET", "SIZE", "MEDIA", "TRACKS",
               "LAYOUT", "DIRECTORY", "NAME");
}

// Passes each disk the container's length, run facts and disk count, which the notes need.
void text_disk(Sink& out, const ContainerSurvey& container, const DiskSurvey& disk, const Shown& shown)
{
    print_disk_text(out, disk, container.length, shown, container.run, container.disk_count());
}

// Gives callers outside this file the same state clause the -l table uses.
void text_file_state(Sink& out, const FileSurvey& file, const DiskSurvey& disk, bool utf8)
{
    print_file_state(out, file, disk, utf8);
}

// The container line always ends the output; the dirpull line follows it only with -l.
void text_end(Sink& out, const ContainerSurvey& container, const Shown& shown)
{
    print_container_text(out, container);
    if (shown.files) {
        print_run_text(out, container.run);
    }
}

// The head, each disk in container order, then the closing lines.
void render_text(Sink& out, const ContainerSurvey& container, const Shown& shown)
{
    text_head(out, shown);
    for (const DiskSurvey& disk : container.disks) {
        text_disk(out, container, disk, shown);
    }
    text_end(out, container, shown);
}
