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

// Writes JSON null when the caller says no hash applies (known false) or when the hash itself was
// never taken. Otherwise it writes the SHA-256 digest as a quoted hex string. Files pass whether
// dirpull writes them. Disks and the container pass true, so only their own known flag decides.
void print_json_hash(Sink& out, const ByteHash& hash, bool known)
{
    if (!known || !hash.known) {
        out.text("null");
        return;
    }
    // The buffer is sized by platform::sha256_hex_size, the size that platform::sha256_hex fills
    // from the digest.
    char hex[platform::sha256_hex_size];
    platform::sha256_hex(hash.digest, hex);
    out.format("\"%s\"", hex);
}

namespace {

// Survey fields use a negative value for "none", so -1 becomes null and 5 becomes 5. Callers also
// pass -1 on purpose to force null, as for a non-binary file's load address.
void print_json_number_or_null(Sink& out, int64_t value)
{
    if (value >= 0) {
        out.format("%" PRId64, value);
    } else {
        out.text("null");
    }
}

// Absent entries are left out of the array altogether, so each object carries its own table index
// t. The flag any is set only after the first object is written, so every later object gets the
// leading comma and the first does not.
void print_json_tracks(Sink& out, const DiskSurvey& disk)
{
    out.text(",\"tracks\":[");
    bool any = false;
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackSurvey& track = disk.tracks[static_cast<size_t>(t)];
        if (track.state == EntryState::Absent) {
            continue;
        }
        // The state string is the json column of the entry's row in kEntryStates.
        out.format("%s{\"track\":%d,\"entry\":%d,\"state\":\"%s\",\"marks\":", any ? "," : "", t, track.entry,
                   row_of(kEntryStates, track.state).json);
        any = true;
        print_json_marks(out, track.marks, kTrackMarks);
        out.text(",\"zero_count_at\":");
        print_json_number_or_null(out, track.zero_count_at);
        out.text(",\"records\":[");
        for (size_t i = 0; i < track.records.size(); ++i) {
            const SectorRecord& record = track.records[i];
            // Each record object holds the C, H, R and N header bytes with the sector count,
            // density, deleted and status bytes, and the data size. The space after the count
            // value is JSON whitespace, which parsers ignore.
            out.format("%s{\"c\":%d,\"h\":%d,\"r\":%d,\"n\":%d,\"count\":%d, "
                       "\"density\":%d,\"deleted\":%d,\"status\":%d,\"data_size\":%d}",
                       i == 0 ? "" : ",", record.c, record.h, record.r, record.n, record.sector_count,
                       record.density, record.deleted, record.status, record.data_size);
        }
        out.text("]}");
    }
    out.put(']');
}

// A source of a file's bytes: the number of a disk, or "zeros".
void print_json_source(Sink& out, int32_t source)
{
    // kZerosSource is the one value printed as a string; every other value is printed as a disk
    // number.
    if (source == kZerosSource) {
        out.text("\"zeros\"");
    } else {
        out.format("%d", source);
    }
}

// What stands in for a file's unread bytes: its one source, or a list of
// every source with its bytes, the latest disk first and the zeros last.
void print_json_sources(Sink& out, const FileCoverage& coverage)
{
    // When there is a single source it is written bare. Otherwise the result is an array of
    // {source, bytes} objects in the order for_each_source hands them over.
    if (coverage.source_count == 1) {
        print_json_source(out, coverage.only_source());
        return;
    }
    out.put('[');
    const char* separator = "";
    coverage.for_each_source([&](int32_t source, int32_t bytes) {
        out.format("%s{\"source\":", separator);
        print_json_source(out, source);
        out.format(",\"bytes\":%d}", bytes);
        separator = ",";
    });
    out.put(']');
}

// Builds one directory entry's object; facts and file are the same survey.
void print_json_file(Sink& out, const FileSurvey& facts)
{
    const FileSurvey& file = facts;
    const DirEntry& entry = file.entry;
    out.format("{\"entry\":%d,", file.entry_index);
    print_json_name(out, reinterpret_cast<const uint8_t*>(file.name.data()), file.name.size());
    out.text(",\"name_reads_as\":");
    // name_reads_as holds the decoded stored name only when the name rule split a Shift-JIS
    // character. Otherwise it is null.
    if (facts.name_split) {
        print_json_decoded(out, reinterpret_cast<const uint8_t*>(facts.stored_name.data()),
                           facts.stored_name.size());
    } else {
        out.text("null");
    }
    out.format(",\"type\":\"%s\",\"start_track\":%d,\"start_unit\":%d,\"load_address\":", entry_type(entry),
               entry.start_track, entry.start_unit);
    // Only binary entries have a load address; every other type passes -1 and prints null.
    print_json_number_or_null(out, entry_is_binary(entry) ? entry.load_address : -1);
    const FileCoverage& coverage = file.coverage;
    out.format(",\"size\":%d,\"state\":\"%s\",\"unread_bytes\":%d,\"first_unread\":", entry.file_size,
               state_words(file.state).json, coverage.unread_bytes);
    // first_unread and stands_in_for are always emitted, as null when nothing is unread. Every
    // file object therefore carries the same keys.
    if (coverage.unread_bytes > 0) {
        out.format("{\"track\":%d,\"sector\":%d},\"stands_in_for\":", coverage.first_track,
                   coverage.first_sector);
        print_json_sources(out, coverage);
    } else {
        out.text("null,\"stands_in_for\":null");
    }
    out.text(",\"flags\":[");
    // The status_meaning is null when sector_status_meaning knows no meaning for the byte.
    // deleted_data is true only for kDeletedDataMark, while the raw byte stays in "deleted".
    for (size_t k = 0; k < file.flagged.size(); ++k) {
        const FlaggedPlace& place = file.flagged[k];
        const RecordMarks& marks = place.marks;
        const char* meaning = sector_status_meaning(marks.status);
        out.format("%s{\"track\":%d,\"sector\":%d,\"status\":%d,\"status_meaning\":", k == 0 ? "" : ", ",
                   place.track, place.sector, marks.status);
        if (meaning != nullptr) {
            out.format("\"%s\"", meaning);
        } else {
            out.text("null");
        }
        out.format(",\"deleted\":%d,\"deleted_data\":%s,\"directory_entry\":%s}", marks.deleted,
                   marks.deleted == kDeletedDataMark ? "true" : "false",
                   place.holds_entry ? "true" : "false");
    }
    out.text("],\"replaces_entry\":");
    // A negative replaces_entry (no earlier entry replaced) prints null.
    print_json_number_or_null(out, file.replaces_entry);
    // The bytes dirpull writes, where it writes a file for the entry.
    out.text(",\"sha256\":");
    print_json_hash(out, facts.data_hash, file.written);
    out.text("}");
}

void print_json_files(Sink& out, const DiskSurvey& disk)
{
    // Each disk tells whether dirpull reaches it and whether the run stops at it, ahead of its
    // file list.
    out.format(",\"reached_by_dirpull\":%s,\"ends_dirpull_run\":%s,\"files\":[",
               disk.plan.reached ? "true" : "false", disk.plan.ends_run() ? "true" : "false");
    for (size_t k = 0; k < disk.files.size(); ++k) {
        out.text(k == 0 ? "" : ",");
        print_json_file(out, disk.files[k]);
    }
    out.put(']');
}

// There is one key per row of kFileStates, named by the row's json word and counted from by_state
// at the row's key. Adding a state row adds a key here with no other change.
void print_json_run(Sink& out, const RunFacts& run)
{
    out.format(",\"dirpull\":{\"files\":%d", run.files);
    for (const FileStateWords& state : kFileStates) {
        out.format(",\"%s\":%d", state.json, run.by_state[static_cast<std::size_t>(state.key)]);
    }
    out.text(",\"run_ends_at_disk\":");
    print_json_number_or_null(out, run.end_disk);
    out.format(",\"disks_not_reached\":%d,\"files_not_reached\":%d}", run.disks_not_reached,
               run.files_not_reached);
}

// first decides whether a comma precedes the disk object. The raw media byte goes in media_type,
// and its meaning is given only when the byte is non-negative.
void print_disk_json(Sink& out, const DiskSurvey& disk, bool first, const Shown& shown)
{
    out.format("%s{", first ? "" : ",");
    out.format("\"index\":%d,\"offset\":%d,\"readable\":%s,", disk.index, disk.offset,
               disk.readable ? "true" : "false");
    print_json_name(out, reinterpret_cast<const uint8_t*>(disk.name.data()), disk.name.size());
    out.text(",\"media_type\":");
    print_json_number_or_null(out, disk.media);
    out.text(",\"media\":");
    if (disk.media >= 0) {
        out.format("\"%s\"", media_meaning(disk.media));
    } else {
        out.text("null");
    }
    out.text(",\"media_by_tracks\":");
    // The media the track layout suggests, or null when no guess was made.
    if (disk.media_by_tracks >= 0) {
        out.format("\"%s\"", media_meaning(disk.media_by_tracks));
    } else {
        out.text("null");
    }
    out.format(",\"header_bytes\":%d", disk.header_end);
    out.format(",\"size\":%d,\"marks\":", disk.size);
    print_json_marks(out, disk.marks, kDiskMarks);
    out.format(",\"tracks_present\":%d,\"departing_tracks\":%d,"
               "\"first_departing_track\":",
               disk.tracks_present, disk.departing_tracks);
    print_json_number_or_null(out, disk.first_departing_track);
    out.format(",\"fixed_layout\":%s,\"directory_bytes\":%d,"
               "\"directory_complete\":%s",
               disk.fixed_layout() ? "true" : "false", disk.plan.directory.bytes,
               disk.directory_complete() ? "true" : "false");
    // Tracks are added with -t. The disk hash and the files are added with -l.
    if (shown.tracks) {
        print_json_tracks(out, disk);
    }
    if (shown.files) {
        out.text(",\"sha256\":");
        print_json_hash(out, disk.stored_hash, true);
        out.text(",\"sha256_bytes\":");
        // The hashed byte count is shown only when the disk's hash is known; otherwise it is null.
        print_json_number_or_null(out, disk.stored_hash.known ? disk.stored_hash.bytes : -1);
        print_json_files(out, disk);
    }
    out.text("}");
}

// Opens the container object and leaves its disks array open. render_json must then write the
// disks, close the array and close the object, in that order.
void print_container_json_head(Sink& out, const ContainerSurvey& container, const Shown& shown)
{
    out.text("{\"path\":");
    print_json_text(out, container.path.data(), container.path.size());
    out.format(",\"bytes\":%" PRId64 ",", container.length);
    if (shown.files) {
        out.text("\"sha256\":");
        print_json_hash(out, container.hash, true);
        out.text(",");
    }
    out.format("\"disk_count\":%d,\"bytes_after_last_disk\":", container.disk_count());
    print_json_number_or_null(out, container.after_last);
    out.text(",\"unreachable_disk_offset\":");
    print_json_number_or_null(out, container.unreachable);
    out.text(",\"unreachable_disk_reason\":");
    // The reason is null when no unreachable offset was recorded. Otherwise beyond_reach picks
    // between a disk too far into the file and one past the disk count limit.
    if (container.unreachable < 0) {
        out.text("null");
    } else {
        out.format(container.beyond_reach ? "\"beyond_reach\"" : "\"disk_count\"");
    }
    out.text(",\"disks\":[");
}

} // namespace

// A disk is written without a leading comma only when its index is 0. The commas therefore stay
// valid only while the disks arrive in index order starting at 0. The dirpull summary follows the
// closed array inside the container object.
void render_json(Sink& out, const ContainerSurvey& container, const Shown& shown)
{
    print_container_json_head(out, container, shown);
    for (const DiskSurvey& disk : container.disks) {
        print_disk_json(out, disk, disk.index == 0, shown);
    }
    out.put(']');
    if (shown.files) {
        print_json_run(out, container.run);
    }
    out.text("}\n");
}
