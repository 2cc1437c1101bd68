// d88info: shows what a D88 container holds: one line per disk, with -t the
// sector IDs of every present track, and with -l the files of every disk's
// directory and what dirpull would make of each, as text or as one JSON
// document.
//
//   d88info CONTAINER [-t] [-l] [-j]
//   d88info --version
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "d88_reader.h"
#include "survey.h"

namespace {

// The program's one reader; its destruction at process exit closes the
// container.
D88Reader reader;

// The facts of one disk at a time: too large for the stack.
DiskFacts Survey;

// The run of loads that dirpull makes, disk after disk.
VolumeSources Sources;

constexpr char kUsage[] = "Usage: d88info CONTAINER [-t] [-l] [-j]\n"
                          "       d88info --version\n"
                          "       -t  : list the sector IDs of every present track\n"
                          "       -l  : list the files of every directory and their state\n"
                          "       -j  : write one JSON document instead of text\n";

struct Options {
    const char* path = nullptr;
    bool tracks = false;
    bool files = false;
    bool json = false;
    bool version = false;
};

// A record's header bytes that -t shows when nonzero, with their letters.
constexpr char kRecordMarkLegend[] =
    "RECORD MARKS: D=density, X=deleted-data mark, S=status; each header byte in hex, when not 0";

void report(const char* path, int error)
{
    std::fprintf(stderr, "d88info: %s: %s\n", path, std::strerror(error));
}

// Reads the command line; false when the usage text is to be shown (after a
// complaint for an unknown option or a second container).
bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
            return true;
        }
        if (arg[0] != '-' || arg[1] == '\0') {
            if (options.path != nullptr) {
                std::fprintf(stderr, "d88info: %s: only one container is read\n", arg);
                return false;
            }
            options.path = arg;
            continue;
        }
        for (const char* letter = arg + 1; *letter != '\0'; ++letter) {
            if (*letter == 't') {
                options.tracks = true;
            } else if (*letter == 'l') {
                options.files = true;
            } else if (*letter == 'j') {
                options.json = true;
            } else {
                if (*letter != 'h' && *letter != '?') {
                    std::fprintf(stderr, "d88info: %s: unknown option\n", arg);
                }
                return false;
            }
        }
    }
    return options.path != nullptr;
}

// ---- text ----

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
        std::printf("     ! the disk runs %" PRId64 " bytes past the end of the container\n",
                    static_cast<int64_t>(disk.offset) + disk.size - length);
    }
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
    if (disk.tracks_present == 0) {
        std::printf("     ! no track present\n");
    } else if (disk.departing_tracks > 0) {
        std::printf("     ! %d of %d present tracks depart from the fixed layout; first: track %d (",
                    disk.departing_tracks, disk.tracks_present, disk.first_departing_track);
        print_mark_words(disk.tracks[disk.first_departing_track].marks);
        std::printf(")\n");
    }
    if (!disk.directory_complete()) {
        const TrackFacts& track = disk.tracks[kDirectoryTrack];
        std::printf("     ! no complete directory on track %d: %d of %d bytes read", kDirectoryTrack,
                    disk.directory_bytes, kDirectoryBytes);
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
    std::printf("     %5s %10s %7s %-5s %s\n", "TRACK", "ENTRY", "RECORDS", "MARKS",
                "SECTORS (C H R N, hex)");
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackFacts& track = disk.tracks[t];
        if (track.state == EntryState::Absent) {
            continue;
        }
        if (track.state != EntryState::Present) {
            std::printf("     %5d %10d %7s %s: taken as absent\n", t, track.entry, "-",
                        row_of(kEntryStates, track.state).word);
            continue;
        }
        char letters[std::size(kTrackMarks) + 1];
        std::size_t k = 0;
        for (const MarkRow<TrackMark>& mark : kTrackMarks) {
            letters[k++] = (track.marks & mark.key) != 0 ? mark.letter : '-';
        }
        letters[k] = '\0';
        std::printf("     %5d %10d %7d %-5s", t, track.entry, track.records, letters);
        for (int32_t i = 0; i < track.records; ++i) {
            const SectorRecord& record = track.record[i];
            std::printf("%s%02X %02X %02X %02X", i == 0 ? " " : "  ", record.c, record.h, record.r, record.n);
            print_record_mark('D', record.density);
            print_record_mark('X', record.deleted);
            print_record_mark('S', record.status);
        }
        std::printf("\n");
    }
}

// What a sector's header tells of trouble: the status by its usual meaning,
// the deleted-data byte.
void print_place_marks(const PlaceMarks& marks)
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

void print_file_state(const DiskFacts& disk, const FileFacts& file)
{
    std::printf("%s", row_of(kFileStates, file.state).word);
    if (file.state == FileState::Outside) {
        std::printf(": the data lie outside the %d-byte image; dirpull skips it", kVolumeBytes);
    }
    const FileCoverage& coverage = file.coverage;
    if (coverage.unread_bytes > 0) {
        std::printf(": %d of %d bytes not read from this disk (first: track %d sector %d); ",
                    coverage.unread_bytes, file.entry.file_size, coverage.first_track, coverage.first_sector);
        if (coverage.stands_in == VolumeSources::kZeros) {
            std::printf("zeros stand there");
        } else {
            std::printf("the bytes of disk %d stand there", coverage.stands_in);
        }
    }
    if (file.flagged_sectors > 0) {
        std::printf("%s", file.state == FileState::Flagged ? ": " : "; flagged: ");
        const char* separator = "";
        for_each_place(entry_data_offset(file.entry), file.entry.file_size,
                       [&](int32_t t, int32_t r, int32_t) {
                           const PlaceMarks& marks = disk.places[t][r - TrackLayout::kFirstSector];
                           if (marks.flagged()) {
                               std::printf("%strack %d sector %d ", separator, t, r);
                               print_place_marks(marks);
                               separator = ", ";
                           }
                       });
    }
    if (file.replaces >= 0) {
        std::printf("; without -f it replaces entry %d of the same name", file.replaces);
    }
}

// Where the disk stands in dirpull's run.
void print_run_notes(const DiskFacts& disk, const RunFacts& run, int32_t disks)
{
    if (disk.index == run.end_disk) {
        std::printf(
            "     ! dirpull ends its run here: directory incomplete (first sector not read whole: %d); "
            "%d of %d %s not extracted\n",
            first_unread_directory_sector(disk.directory_bytes), disks - disk.index, disks,
            disks == 1 ? "disk" : "disks");
    } else if (!run.reached(disk.index)) {
        std::printf("     ! not reached by dirpull, which ends its run at disk %d\n", run.end_disk);
    }
}

void print_file_lines(const DiskFacts& disk)
{
    if (disk.file_count == 0) {
        return;
    }
    std::printf("     %5s %-10s %-5s %5s %4s %4s %5s %s\n", "ENTRY", "NAME", "TYPE", "TRACK", "UNIT", "LOAD",
                "SIZE", "STATE");
    for (int32_t k = 0; k < disk.file_count; ++k) {
        const FileFacts& file = disk.files[k];
        const DirEntry& entry = file.entry;
        std::printf("     %5d %-10s [%s] %5d %4d ", file.entry_index, file.name, entry_type(entry),
                    entry.start_track, entry.start_unit);
        if (entry_is_binary(entry)) {
            std::printf("%04X", entry.load_address);
        } else {
            std::printf("%4s", "-");
        }
        std::printf(" %5d ", entry.file_size);
        print_file_state(disk, file);
        std::printf("\n");
    }
}

void print_disk_text(const DiskFacts& disk, int64_t length, const Options& options, const RunFacts& run,
                     int32_t disks)
{
    std::printf("%4d %10d %11d ", disk.index, disk.offset, disk.size);
    if (disk.media >= 0) {
        std::printf("0x%02X %-7s", static_cast<unsigned>(disk.media), media_meaning(disk.media));
    } else {
        std::printf("%-12s", "-");
    }
    std::printf(" %6d %-6s %-9s [%s]\n", disk.tracks_present, disk.fixed_layout() ? "yes" : "no",
                disk.directory_complete() ? "yes" : "no", disk.name);
    print_disk_notes(disk, length);
    if (options.tracks && disk.readable) {
        print_track_lines(disk);
    }
    if (options.files) {
        print_run_notes(disk, run, disks);
        print_file_lines(disk);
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
        std::printf(", %" PRId64 " bytes after the last disk", container.after_last);
    }
    if (container.unreachable >= 0) {
        std::printf(", a disk after the %dth at offset %" PRId64 " cannot be reached", D88Reader::kMaxDisks,
                    container.unreachable);
    }
    std::printf("\n");
}

// ---- JSON ----

// A JSON string of raw bytes: printable ASCII as it is, '"' and '\' escaped,
// every other byte as \u00XX.
void print_json_string(const char* text)
{
    std::putchar('"');
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '"' || byte == '\\') {
            std::putchar('\\');
            std::putchar(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            std::putchar(byte);
        } else {
            std::printf("\\u%04X", byte);
        }
    }
    std::putchar('"');
}

// The JSON names of the marks set in marks, as an array.
template <typename Mark, std::size_t N>
void print_json_marks(uint32_t marks, const MarkRow<Mark> (&rows)[N])
{
    std::putchar('[');
    const char* separator = "";
    for (const MarkRow<Mark>& mark : rows) {
        if ((marks & mark.key) != 0) {
            std::printf("%s\"%s\"", separator, mark.json);
            separator = ", ";
        }
    }
    std::putchar(']');
}

void print_json_number_or_null(int64_t value)
{
    if (value >= 0) {
        std::printf("%" PRId64, value);
    } else {
        std::printf("null");
    }
}

void print_json_tracks(const DiskFacts& disk)
{
    std::printf(",\n      \"tracks\": [");
    bool any = false;
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackFacts& track = disk.tracks[t];
        if (track.state == EntryState::Absent) {
            continue;
        }
        std::printf("%s\n        {\"track\": %d, \"entry\": %d, \"state\": \"%s\", \"marks\": ",
                    any ? "," : "", t, track.entry, row_of(kEntryStates, track.state).json);
        any = true;
        print_json_marks(track.marks, kTrackMarks);
        std::printf(", \"records\": [");
        for (int32_t i = 0; i < track.records; ++i) {
            const SectorRecord& record = track.record[i];
            std::printf("%s\n          {\"c\": %d, \"h\": %d, \"r\": %d, \"n\": %d, \"count\": %d, "
                        "\"density\": %d, \"deleted\": %d, \"status\": %d, \"data_size\": %d}",
                        i == 0 ? "" : ",", record.c, record.h, record.r, record.n, record.sector_count,
                        record.density, record.deleted, record.status, record.data_size);
        }
        std::printf("%s]}", track.records == 0 ? "" : "\n        ");
    }
    std::printf("%s]", any ? "\n      " : "");
}

void print_json_file(const DiskFacts& disk, const FileFacts& file)
{
    const DirEntry& entry = file.entry;
    std::printf("\n        {\"entry\": %d, \"name\": ", file.entry_index);
    print_json_string(file.name);
    std::printf(", \"type\": \"%s\", \"start_track\": %d, \"start_unit\": %d, \"load_address\": ",
                entry_type(entry), entry.start_track, entry.start_unit);
    print_json_number_or_null(entry_is_binary(entry) ? entry.load_address : -1);
    const FileCoverage& coverage = file.coverage;
    std::printf(", \"size\": %d, \"state\": \"%s\", \"unread_bytes\": %d, \"first_unread\": ",
                entry.file_size, row_of(kFileStates, file.state).json, coverage.unread_bytes);
    if (coverage.unread_bytes > 0) {
        std::printf("{\"track\": %d, \"sector\": %d}, \"stands_in_for\": ", coverage.first_track,
                    coverage.first_sector);
        if (coverage.stands_in == VolumeSources::kZeros) {
            std::printf("\"zeros\"");
        } else {
            std::printf("%d", coverage.stands_in);
        }
    } else {
        std::printf("null, \"stands_in_for\": null");
    }
    std::printf(", \"flags\": [");
    if (file.flagged_sectors > 0) {
        const char* separator = "";
        for_each_place(entry_data_offset(entry), entry.file_size, [&](int32_t t, int32_t r, int32_t) {
            const PlaceMarks& marks = disk.places[t][r - TrackLayout::kFirstSector];
            if (!marks.flagged()) {
                return;
            }
            const char* meaning = sector_status_meaning(marks.status);
            std::printf("%s{\"track\": %d, \"sector\": %d, \"status\": %d, \"status_meaning\": ", separator,
                        t, r, marks.status);
            std::printf(meaning != nullptr ? "\"%s\"" : "null", meaning);
            std::printf(", \"deleted\": %d, \"deleted_data\": %s}", marks.deleted,
                        marks.deleted == kDeletedDataMark ? "true" : "false");
            separator = ", ";
        });
    }
    std::printf("], \"replaces_entry\": ");
    print_json_number_or_null(file.replaces);
    std::printf("}");
}

void print_json_files(const DiskFacts& disk, const RunFacts& run)
{
    std::printf(",\n      \"reached_by_dirpull\": %s,\n      \"ends_dirpull_run\": %s,\n      \"files\": [",
                run.reached(disk.index) ? "true" : "false", disk.index == run.end_disk ? "true" : "false");
    for (int32_t k = 0; k < disk.file_count; ++k) {
        std::printf("%s", k == 0 ? "" : ",");
        print_json_file(disk, disk.files[k]);
    }
    std::printf("%s]", disk.file_count == 0 ? "" : "\n      ");
}

void print_json_run(const RunFacts& run)
{
    std::printf(",\n  \"dirpull\": {\"files\": %d", run.files);
    for (const MarkRow<FileState>& state : kFileStates) {
        std::printf(", \"%s\": %d", state.json, run.by_state[static_cast<std::size_t>(state.key)]);
    }
    std::printf(", \"run_ends_at_disk\": ");
    print_json_number_or_null(run.end_disk);
    std::printf(", \"disks_not_reached\": %d, \"files_not_reached\": %d}", run.disks_not_reached,
                run.files_not_reached);
}

void print_disk_json(const DiskFacts& disk, bool first, const Options& options, const RunFacts& run)
{
    std::printf("%s\n    {\n", first ? "" : ",");
    std::printf("      \"index\": %d,\n      \"offset\": %d,\n      \"readable\": %s,\n      \"name\": ",
                disk.index, disk.offset, disk.readable ? "true" : "false");
    print_json_string(disk.name);
    std::printf(",\n      \"media_type\": ");
    print_json_number_or_null(disk.media);
    std::printf(",\n      \"media\": ");
    if (disk.media >= 0) {
        std::printf("\"%s\"", media_meaning(disk.media));
    } else {
        std::printf("null");
    }
    std::printf(",\n      \"size\": %d,\n      \"marks\": ", disk.size);
    print_json_marks(disk.marks, kDiskMarks);
    std::printf(",\n      \"tracks_present\": %d,\n      \"departing_tracks\": %d,\n"
                "      \"first_departing_track\": ",
                disk.tracks_present, disk.departing_tracks);
    print_json_number_or_null(disk.first_departing_track);
    std::printf(",\n      \"fixed_layout\": %s,\n      \"directory_bytes\": %d,\n"
                "      \"directory_complete\": %s",
                disk.fixed_layout() ? "true" : "false", disk.directory_bytes,
                disk.directory_complete() ? "true" : "false");
    if (options.tracks) {
        print_json_tracks(disk);
    }
    if (options.files) {
        print_json_files(disk, run);
    }
    std::printf("\n    }");
}

void print_container_json_head(const ContainerFacts& container)
{
    std::printf("{\n  \"bytes\": %" PRId64 ",\n  \"disk_count\": %d,\n  \"bytes_after_last_disk\": ",
                container.length, container.disks);
    print_json_number_or_null(container.after_last);
    std::printf(",\n  \"unreachable_disk_offset\": ");
    print_json_number_or_null(container.unreachable);
    std::printf(",\n  \"disks\": [");
}

// Flushes standard output: 0, or 1 after a complaint when it cannot be written.
int flush_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "d88info: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (options.version) {
        std::printf("d88info %s\n", D88TOOLS_VERSION);
        return flush_output();
    }
    if (!reader.open(options.path)) {
        report(options.path, errno);
        return 1;
    }
    const int64_t length = reader.container_size();
    if (length < 0) {
        report(options.path, errno != 0 ? errno : EIO);
        return 1;
    }

    const ContainerFacts container = survey_container(reader, length);
    if (options.json) {
        print_container_json_head(container);
    } else {
        if (options.tracks) {
            print_legend();
        }
        std::printf("%4s %10s %11s %-12s %6s %-6s %-9s %s\n", "DISK", "OFFSET", "SIZE", "MEDIA", "TRACKS",
                    "LAYOUT", "DIRECTORY", "NAME");
    }
    RunFacts run;
    for (int32_t d = 0; d < container.disks; ++d) {
        survey_disk(reader, length, d, Survey);
        if (options.files) {
            survey_files(reader, Survey, Sources);
            account(run, Survey);
        }
        if (options.json) {
            print_disk_json(Survey, d == 0, options, run);
        } else {
            print_disk_text(Survey, length, options, run, container.disks);
        }
    }
    if (options.json) {
        std::printf("%s]", container.disks == 0 ? "" : "\n  ");
        if (options.files) {
            print_json_run(run);
        }
        std::printf("\n}\n");
    } else {
        print_container_text(container);
        if (options.files) {
            print_run_text(run);
        }
    }

    return flush_output();
}
