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

constexpr int32_t kNameColumns = 10; // the NAME column of -l

// A record's header bytes that -t shows when nonzero, with their letters.
constexpr char kRecordMarkLegend[] =
    "RECORD MARKS: D=density, X=deleted-data mark, S=status; each header byte in hex, when not 0";

void print_legend()
{
    std::printf("MARKS:");
    const char* separator = "";
    for (const MarkRow<TrackMark>& mark : kTrackMarks) {
        std::printf("%s %c %s", separator, mark.letter, mark.word);
        separator = ",";
    }
    std::printf("\n%s\n", kRecordMarkLegend);
}

void print_mark_words(uint32_t marks)
{
    const char* separator = "";
    for (const MarkRow<TrackMark>& mark : kTrackMarks) {
        if ((marks & mark.key) != 0) {
            std::printf("%s%s", separator, mark.word);
            separator = ", ";
        }
    }
}

const char* bytes_word(int64_t count)
{
    return count == 1 ? "byte" : "bytes";
}

// What the header and the table tell of where the tracks are.
void print_table_notes(const DiskFacts& disk)
{
    if ((disk.marks & kMarkShortHeader) != 0) {
        std::printf("     ! the first track begins at 0x%X: a %d-byte header of %d track entries; entries %d to %d "
                    "are that track's first bytes, not tracks\n",
                    static_cast<unsigned>(D88Reader::kShortHeaderSize), D88Reader::kShortHeaderSize,
                    D88Reader::kShortHeaderTracks, D88Reader::kShortHeaderTracks, D88Reader::kTrackCount - 1);
    }
    int32_t count = 0;
    const int32_t first = first_track_in(disk, EntryState::InHeader, &count);
    if (count > 0) {
        std::printf("     ! %d track table %s inside the %d-byte header (first: track %d): header bytes, not "
                    "tracks\n",
                    count, count == 1 ? "entry points" : "entries point", disk.header_end, first);
    }
}

// What the tracks look like when the media-type byte says otherwise.
void print_media_note(const DiskFacts& disk)
{
    if (!media_disagrees(disk)) {
        return;
    }
    std::printf("     ! the media byte 0x%02X says %s, the tracks look like %s: %d cylinders", 
                static_cast<unsigned>(disk.media), media_meaning(disk.media), media_meaning(disk.media_by_tracks),
                disk.cylinders);
    if (disk.heads > 0) {
        std::printf(" of %d %s", disk.heads, disk.heads == 1 ? "head" : "heads");
    }
    std::printf(", up to %d data bytes a track\n", disk.largest_track_bytes);
}

// Names the track inside which the container ends, whatever else departs.
void print_end_note(const DiskFacts& disk)
{
    if (disk.ends_track < 0) {
        return;
    }
    const TrackFacts& track = disk.tracks[disk.ends_track];
    std::printf("     ! the container ends inside track %d: ", disk.ends_track);
    if (track.records == 0) {
        std::printf("inside its first record\n");
        return;
    }
    std::printf("it holds %d %s, its first header counts %d\n", track.records,
                track.records == 1 ? "record" : "records", track.record[0].sector_count);
}

void print_disk_notes(const DiskFacts& disk, int64_t length)
{
    if ((disk.marks & kMarkUnreadable) != 0) {
        std::printf("     ! the disk header cannot be read\n");
        return;
    }
    if ((disk.marks & kMarkSizeZero) != 0) {
        std::printf("     ! disk size 0: the next disk is read at the same offset\n");
    }
    if ((disk.marks & kMarkSizeNegative) != 0) {
        std::printf("     ! disk size negative: no disk is read after this one\n");
    }
    if ((disk.marks & kMarkSizeBelowHeader) != 0) {
        std::printf("     ! disk size below the %d-byte header: the next header overlaps this one\n",
                    D88Reader::kDiskHeaderSize);
    }
    if ((disk.marks & kMarkSizePastEnd) != 0) {
        const int64_t past = static_cast<int64_t>(disk.offset) + disk.size - length;
        std::printf("     ! the disk runs %" PRId64 " %s past the end of the container\n", past, bytes_word(past));
    }
    print_table_notes(disk);
    print_media_note(disk);
    int32_t count = 0;
    int32_t first = first_track_in(disk, EntryState::Negative, &count);
    if (count > 0) {
        std::printf("     ! %d track table entries negative (first: track %d): taken as absent\n", count,
                    first);
    }
    first = first_track_in(disk, EntryState::PastDisk, &count);
    if (count > 0) {
        std::printf("     ! %d track table entries past the disk (first: track %d): taken as absent\n", count,
                    first);
    }
    first = first_track_in(disk, EntryState::BeyondReach, &count);
    if (count > 0) {
        std::printf("     ! %d tracks begin past byte %" PRId64
                    " (first: track %d), %s: they cannot be read\n",
                    count, D88Reader::kMaxPosition, first, kBeyondReach);
    }
    if (disk.tracks_present == 0) {
        std::printf("     ! no track present\n");
    } else if (disk.departing_tracks > 0) {
        std::printf("     ! %d of %d present %s %s from the fixed layout; first: track %d (", disk.departing_tracks,
                    disk.tracks_present, disk.tracks_present == 1 ? "track" : "tracks",
                    disk.departing_tracks == 1 ? "departs" : "depart", disk.first_departing_track);
        print_mark_words(disk.tracks[disk.first_departing_track].marks);
        std::printf(")\n");
    }
    print_end_note(disk);
    if (!disk.directory_complete()) {
        const TrackFacts& track = disk.tracks[kDirectoryTrack];
        std::printf("     ! no complete directory on track %d: %d of %d bytes read", kDirectoryTrack,
                    disk.plan.directory.bytes, kDirectoryBytes);
        if (track.state != EntryState::Present) {
            std::printf(", the track is absent");
        } else if (track.marks != 0) {
            std::printf(" (");
            print_mark_words(track.marks);
            std::printf(")");
        }
        std::printf("\n");
    }
}

// A record's header byte that -t shows when it is not 0.
void print_record_mark(char letter, uint8_t value)
{
    if (value != 0) {
        std::printf(" %c=%02X", letter, static_cast<unsigned>(value));
    }
}

void print_track_lines(const DiskFacts& disk)
{
    std::printf("     %5s %10s %7s %-6s %s\n", "TRACK", "ENTRY", "RECORDS", "MARKS",
                "SECTORS (C H R N, hex)");
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackFacts& track = disk.tracks[t];
        if (track.state == EntryState::Absent) {
            continue;
        }
        if (track.state != EntryState::Present) {
            const bool taken_absent = track.state == EntryState::Negative || track.state == EntryState::PastDisk;
            std::printf("     %5d %10d %7s %s: %s\n", t, track.entry, "-", row_of(kEntryStates, track.state).word,
                        taken_absent ? "taken as absent" : "not a track");
            continue;
        }
        char letters[std::size(kTrackMarks) + 1];
        std::size_t k = 0;
        for (const MarkRow<TrackMark>& mark : kTrackMarks) {
            letters[k++] = (track.marks & mark.key) != 0 ? mark.letter : '-';
        }
        letters[k] = '\0';
        std::printf("     %5d %10d %7d %-6s", t, track.entry, track.records, letters);
        for (int32_t i = 0; i < track.records; ++i) {
            const SectorRecord& record = track.record[i];
            std::printf("%s%02X %02X %02X %02X", i == 0 ? " " : "  ", record.c, record.h, record.r, record.n);
            print_record_mark('D', record.density);
            print_record_mark('X', record.deleted);
            print_record_mark('S', record.status);
        }
        if (track.more_records) {
            std::printf("; records after the first %d not listed", kSearchedRecords);
        }
        if (track.zero_count_at >= 0) {
            std::printf("%sheader %d counts 0 sectors: lookups stop there", track.records == 0 ? " " : "; ",
                        track.zero_count_at + 1);
        }
        std::printf("\n");
    }
}

// What a sector's header tells of trouble: the status by its usual meaning,
// the deleted-data byte.
void print_place_marks(const RecordMarks& marks)
{
    const char* meaning = sector_status_meaning(marks.status);
    if (meaning != nullptr) {
        std::printf("%s (status 0x%02X)", meaning, static_cast<unsigned>(marks.status));
    } else if (marks.status != 0) {
        std::printf("status 0x%02X", static_cast<unsigned>(marks.status));
    }
    if (marks.deleted != 0) {
        std::printf("%s", marks.status != 0 ? ", " : "");
        if (marks.deleted == kDeletedDataMark) {
            std::printf("deleted data (0x%02X)", static_cast<unsigned>(marks.deleted));
        } else {
            std::printf("deleted-data byte 0x%02X", static_cast<unsigned>(marks.deleted));
        }
    }
}

// A name of length bytes, padded to width columns.
void print_name(const uint8_t* name, size_t length, bool utf8, int32_t width)
{
    char shown[kShownNameSize];
    // Without -u as the terminal, if any, reads it.
    format_shown_name(shown, sizeof shown, name, length,
                      utf8 ? platform::Terminal::utf8 : platform::terminal_of(platform::Stream::output));
    std::printf("%s%*s", shown, std::max(0, width - name_columns(shown, utf8)), "");
}

const uint8_t* bytes_of(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

// The state of a file of disk, as its -l line ends.
void print_file_state(const FileFacts& facts, const DiskFacts& disk, bool utf8)
{
    const PlannedFile& file = facts.planned;
    std::printf("%s", row_of(kFileStates, file.state).word);
    if (file.state == FileState::Outside) {
        std::printf(": the data lie outside the %d-byte image; dirpull skips it", kVolumeBytes);
    }
    if (file.state == FileState::Reserved) {
        // What -f makes of the name in a folder that holds only "." and "..".
        char renamed[kNameBufferSize];
        make_name_free(file.name, renamed, names_folder);
        std::printf(": the name %s names a folder; dirpull writes no file by it, with -f it writes %s",
                    file.name, renamed);
    }
    const FileCoverage& coverage = file.coverage;
    if (coverage.unread_bytes > 0) {
        char text[kMessageBufferSize];
        format_unread(text, sizeof text, coverage, file.entry.file_size);
        std::printf("%s%s", file.state == FileState::Unread ? ": " : "; ", text);
    }
    if (file.flagged_count > 0) {
        std::printf("%s", file.state == FileState::Flagged ? ": " : "; flagged: ");
        for (int32_t k = 0; k < file.flagged_count; ++k) {
            const FlaggedPlace& place = file.flagged[k];
            std::printf("%strack %d sector %d ", k == 0 ? "" : ", ", place.track, place.sector);
            print_place_marks(place.marks);
        }
    }
    if (file.replaces_entry >= 0) {
        std::printf("; without -f it replaces entry %d", file.replaces_entry);
        // A name that differs from this one, which the file system takes
        // for the same (Windows: abc and ABC), is named.
        const char* other = file.name;
        for (int32_t k = 0; k < disk.file_count; ++k) {
            const PlannedFile& earlier = disk.files[k].planned;
            if (earlier.disk == file.replaces_disk && earlier.entry_index == file.replaces_entry) {
                other = earlier.name;
            }
        }
        if (std::strcmp(other, file.name) == 0) {
            std::printf(" of the same name");
        } else {
            std::printf(", ");
            print_name(bytes_of(other), std::strlen(other), utf8, 0);
            std::printf(", which the file system takes for the same name");
        }
    }
    if (facts.name_split) {
        std::printf("; the name rule wrote '#' for the second byte of a Shift-JIS character: the name reads ");
        print_name(facts.stored_name, static_cast<size_t>(facts.stored_length), utf8, 0);
    }
}

// Where the disk stands in dirpull's run.
void print_run_notes(const DiskFacts& disk, const RunFacts& run, int32_t disks)
{
    if (disk.plan.ends_run()) {
        char text[kMessageBufferSize];
        format_directory_stop(text, sizeof text, disk.plan.directory, disk.index, disks);
        std::printf("     ! dirpull ends its run here: %s\n", text);
    } else if (!disk.plan.reached) {
        std::printf("     ! not reached by dirpull, which ends its run at disk %d\n", run.end_disk);
    }
}

void print_file_lines(const DiskFacts& disk, bool utf8)
{
    if (disk.file_count == 0) {
        return;
    }
    std::printf("     %5s %-10s %-5s %5s %4s %4s %5s %s\n", "ENTRY", "NAME", "TYPE", "TRACK", "UNIT", "LOAD",
                "SIZE", "STATE");
    for (int32_t k = 0; k < disk.file_count; ++k) {
        const PlannedFile& file = disk.files[k].planned;
        const DirEntry& entry = file.entry;
        std::printf("     %5d ", file.entry_index);
        print_name(bytes_of(file.name), std::strlen(file.name), utf8, kNameColumns);
        std::printf(" [%s] %5d %4d ", entry_type(entry), entry.start_track, entry.start_unit);
        if (entry_is_binary(entry)) {
            std::printf("%04X", entry.load_address);
        } else {
            std::printf("%4s", "-");
        }
        std::printf(" %5d ", entry.file_size);
        print_file_state(disk.files[k], disk, utf8);
        std::printf("\n");
    }
}

void print_disk_text(const DiskFacts& disk, int64_t length, const Shown& shown, const RunFacts& run,
                     int32_t disks)
{
    std::printf("%4d %10d %11d ", disk.index, disk.offset, disk.size);
    if (disk.media >= 0 && media_disagrees(disk)) {
        char meanings[32];
        std::snprintf(meanings, sizeof meanings, "%s (%s)", media_meaning(disk.media),
                      media_meaning(disk.media_by_tracks));
        std::printf("0x%02X %-7s", static_cast<unsigned>(disk.media), meanings);
    } else if (disk.media >= 0) {
        std::printf("0x%02X %-7s", static_cast<unsigned>(disk.media), media_meaning(disk.media));
    } else {
        std::printf("%-12s", "-");
    }
    std::printf(" %6d %-6s %-9s [", disk.tracks_present, disk.fixed_layout() ? "yes" : "no",
                disk.directory_complete() ? "yes" : "no");
    print_name(bytes_of(disk.name), std::strlen(disk.name), shown.utf8, 0);
    std::printf("]\n");
    print_disk_notes(disk, length);
    if (shown.tracks && disk.readable) {
        print_track_lines(disk);
    }
    if (shown.files) {
        print_run_notes(disk, run, disks);
        print_file_lines(disk, shown.utf8);
    }
}

void print_run_text(const RunFacts& run)
{
    std::printf("%d %s dirpull extracts:", run.files, run.files == 1 ? "file" : "files");
    const char* separator = "";
    for (const MarkRow<FileState>& state : kFileStates) {
        std::printf("%s %d %s", separator, run.by_state[static_cast<std::size_t>(state.key)], state.word);
        separator = ",";
    }
    if (run.end_disk >= 0) {
        std::printf("; the run ends at disk %d, %d later %s (%d %s) not reached", run.end_disk,
                    run.disks_not_reached, run.disks_not_reached == 1 ? "disk" : "disks",
                    run.files_not_reached, run.files_not_reached == 1 ? "file" : "files");
    }
    std::printf("\n");
}

void print_container_text(const ContainerFacts& container)
{
    std::printf("%d %s in %" PRId64 " bytes", container.disks, container.disks == 1 ? "disk" : "disks",
                container.length);
    if (container.disks == 0) {
        std::printf(", fewer than a %d-byte disk header", D88Reader::kDiskHeaderSize);
    }
    if (container.after_last >= 0) {
        std::printf(", %" PRId64 " %s after the last disk", container.after_last, bytes_word(container.after_last));
    }
    if (container.unreachable >= 0 && container.beyond_reach) {
        std::printf(", a disk at offset %" PRId64 " lies past byte %" PRId64 ", %s", container.unreachable,
                    D88Reader::kMaxPosition, kBeyondReach);
    } else if (container.unreachable >= 0) {
        std::printf(", a disk after the %dth at offset %" PRId64 " cannot be reached", D88Reader::kMaxDisks,
                    container.unreachable);
    }
    std::printf("\n");
}

void text_begin(const ContainerFacts& /*container*/, const Shown& shown)
{
    if (shown.tracks) {
        print_legend();
    }
    std::printf("%4s %10s %11s %-12s %6s %-6s %-9s %s\n", "DISK", "OFFSET", "SIZE", "MEDIA", "TRACKS", "LAYOUT",
                "DIRECTORY", "NAME");
}

void text_disk(const DiskFacts& disk, const ContainerFacts& container, const RunFacts& run, const Shown& shown)
{
    print_disk_text(disk, container.length, shown, run, container.disks);
}

void text_end(const ContainerFacts& container, const RunFacts& run, const Shown& shown)
{
    print_container_text(container);
    if (shown.files) {
        print_run_text(run);
    }
}

} // namespace

const Renderer kTextRenderer = {text_begin, text_disk, text_end};
