// d88info's JSON: one document of the container, its disks, with -t their
// tracks and with -l their files and dirpull's run. Every name is given as
// text decoded from Shift-JIS and as its exact bytes (names.h).
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "names.h"
#include "render.h"
#include "volume_run.h"
#include "volume_text.h"

namespace {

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

// A hash as 64 hex digits in a string, or null when it is not known.
void print_json_hash(const ByteHash& hash, bool known)
{
    if (!known || !hash.known) {
        std::printf("null");
        return;
    }
    std::putchar('"');
    for (const uint8_t byte : hash.digest.bytes) {
        std::printf("%02x", byte);
    }
    std::putchar('"');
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
        std::printf(", \"zero_count_at\": ");
        print_json_number_or_null(track.zero_count_at);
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

// A source of a file's bytes: the number of a disk, or "zeros".
void print_json_source(int32_t source)
{
    if (source == kZerosSource) {
        std::printf("\"zeros\"");
    } else {
        std::printf("%d", source);
    }
}

// What stands in for a file's unread bytes: its one source, or a list of
// every source with its bytes, the latest disk first and the zeros last.
void print_json_sources(const FileCoverage& coverage)
{
    if (coverage.source_count == 1) {
        print_json_source(coverage.only_source());
        return;
    }
    std::putchar('[');
    const char* separator = "";
    coverage.for_each_source([&](int32_t source, int32_t bytes) {
        std::printf("%s{\"source\": ", separator);
        print_json_source(source);
        std::printf(", \"bytes\": %d}", bytes);
        separator = ", ";
    });
    std::putchar(']');
}

void print_json_file(const FileFacts& facts)
{
    const PlannedFile& file = facts.planned;
    const DirEntry& entry = file.entry;
    std::printf("\n        {\"entry\": %d, ", file.entry_index);
    print_json_name(reinterpret_cast<const uint8_t*>(file.name), std::strlen(file.name));
    std::printf(", \"name_reads_as\": ");
    if (facts.name_split) {
        print_json_decoded(facts.stored_name, static_cast<size_t>(facts.stored_length));
    } else {
        std::printf("null");
    }
    std::printf(", \"type\": \"%s\", \"start_track\": %d, \"start_unit\": %d, \"load_address\": ",
                entry_type(entry), entry.start_track, entry.start_unit);
    print_json_number_or_null(entry_is_binary(entry) ? entry.load_address : -1);
    const FileCoverage& coverage = file.coverage;
    std::printf(", \"size\": %d, \"state\": \"%s\", \"unread_bytes\": %d, \"first_unread\": ",
                entry.file_size, row_of(kFileStates, file.state).json, coverage.unread_bytes);
    if (coverage.unread_bytes > 0) {
        std::printf("{\"track\": %d, \"sector\": %d}, \"stands_in_for\": ", coverage.first_track,
                    coverage.first_sector);
        print_json_sources(coverage);
    } else {
        std::printf("null, \"stands_in_for\": null");
    }
    std::printf(", \"flags\": [");
    for (int32_t k = 0; k < file.flagged_count; ++k) {
        const FlaggedPlace& place = file.flagged[k];
        const RecordMarks& marks = place.marks;
        const char* meaning = sector_status_meaning(marks.status);
        std::printf("%s{\"track\": %d, \"sector\": %d, \"status\": %d, \"status_meaning\": ",
                    k == 0 ? "" : ", ", place.track, place.sector, marks.status);
        std::printf(meaning != nullptr ? "\"%s\"" : "null", meaning);
        std::printf(", \"deleted\": %d, \"deleted_data\": %s}", marks.deleted,
                    marks.deleted == kDeletedDataMark ? "true" : "false");
    }
    std::printf("], \"replaces_entry\": ");
    print_json_number_or_null(file.replaces_entry);
    // The bytes dirpull writes, where it writes a file for the entry.
    std::printf(", \"sha256\": ");
    print_json_hash(facts.data_hash, file.written());
    std::printf("}");
}

void print_json_files(const DiskFacts& disk)
{
    std::printf(",\n      \"reached_by_dirpull\": %s,\n      \"ends_dirpull_run\": %s,\n      \"files\": [",
                disk.plan.reached ? "true" : "false", disk.plan.ends_run() ? "true" : "false");
    for (int32_t k = 0; k < disk.file_count; ++k) {
        std::printf("%s", k == 0 ? "" : ",");
        print_json_file(disk.files[k]);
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

void print_disk_json(const DiskFacts& disk, bool first, const Shown& shown)
{
    std::printf("%s\n    {\n", first ? "" : ",");
    std::printf("      \"index\": %d,\n      \"offset\": %d,\n      \"readable\": %s,\n      ", disk.index,
                disk.offset, disk.readable ? "true" : "false");
    print_json_name(reinterpret_cast<const uint8_t*>(disk.name), std::strlen(disk.name));
    std::printf(",\n      \"media_type\": ");
    print_json_number_or_null(disk.media);
    std::printf(",\n      \"media\": ");
    if (disk.media >= 0) {
        std::printf("\"%s\"", media_meaning(disk.media));
    } else {
        std::printf("null");
    }
    std::printf(",\n      \"media_by_tracks\": ");
    if (disk.media_by_tracks >= 0) {
        std::printf("\"%s\"", media_meaning(disk.media_by_tracks));
    } else {
        std::printf("null");
    }
    std::printf(",\n      \"header_bytes\": %d", disk.header_end);
    std::printf(",\n      \"size\": %d,\n      \"marks\": ", disk.size);
    print_json_marks(disk.marks, kDiskMarks);
    std::printf(",\n      \"tracks_present\": %d,\n      \"departing_tracks\": %d,\n"
                "      \"first_departing_track\": ",
                disk.tracks_present, disk.departing_tracks);
    print_json_number_or_null(disk.first_departing_track);
    std::printf(",\n      \"fixed_layout\": %s,\n      \"directory_bytes\": %d,\n"
                "      \"directory_complete\": %s",
                disk.fixed_layout() ? "true" : "false", disk.plan.directory.bytes,
                disk.directory_complete() ? "true" : "false");
    if (shown.tracks) {
        print_json_tracks(disk);
    }
    if (shown.files) {
        std::printf(",\n      \"sha256\": ");
        print_json_hash(disk.stored_hash, true);
        std::printf(",\n      \"sha256_bytes\": ");
        print_json_number_or_null(disk.stored_hash.known ? disk.stored_hash.bytes : -1);
        print_json_files(disk);
    }
    std::printf("\n    }");
}

void print_container_json_head(const ContainerFacts& container, const Shown& shown)
{
    std::printf("{\n  \"bytes\": %" PRId64 ",\n", container.length);
    if (shown.files) {
        std::printf("  \"sha256\": ");
        print_json_hash(container.hash, true);
        std::printf(",\n");
    }
    std::printf("  \"disk_count\": %d,\n  \"bytes_after_last_disk\": ", container.disks);
    print_json_number_or_null(container.after_last);
    std::printf(",\n  \"unreachable_disk_offset\": ");
    print_json_number_or_null(container.unreachable);
    std::printf(",\n  \"unreachable_disk_reason\": ");
    if (container.unreachable < 0) {
        std::printf("null");
    } else {
        std::printf(container.beyond_reach ? "\"beyond_reach\"" : "\"disk_count\"");
    }
    std::printf(",\n  \"disks\": [");
}

void json_disk(const DiskFacts& disk, const ContainerFacts& /*container*/, const RunFacts& /*run*/,
               const Shown& shown)
{
    print_disk_json(disk, disk.index == 0, shown);
}

void json_end(const ContainerFacts& container, const RunFacts& run, const Shown& shown)
{
    std::printf("%s]", container.disks == 0 ? "" : "\n  ");
    if (shown.files) {
        print_json_run(run);
    }
    std::printf("\n}\n");
}

} // namespace

const Renderer kJsonRenderer = {print_container_json_head, json_disk, json_end};
