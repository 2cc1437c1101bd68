// d88info --diff's text and JSON. The text says nothing of what is the
// same but the counts: a line for each header field, track, place and file
// that differs, then a summary line for the disk, and one for the whole.
#include "render_compare.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "names.h"
#include "volume.h"
#include "volume_text.h"

namespace {

// Only a count of exactly 1 takes the singular word; 0 and any other count take the plural, so a
// summary reads "0 places" and "1 place".
const char* plural(int64_t count, const char* one, const char* more)
{
    return count == 1 ? one : more;
}

// True picks "B". Callers pass k == 1 over the two sides, or whether B is the side meant, so index
// 0 always reads as A.
const char* side_word(bool side_b)
{
    return side_b ? "B" : "A";
}

// The words of the set bits of fields, joined by ", ".
template <typename Field, std::size_t N>
void print_field_words(Sink& out, uint32_t fields, const MarkRow<Field> (&rows)[N])
{
    // The separator starts empty so the first word has no leading ", ". The words come in the
    // order of rows, not in the order of the bits in fields.
    const char* separator = "";
    for (const MarkRow<Field>& row : rows) {
        if ((fields & row.key) != 0) {
            out.format("%s%s", separator, row.word);
            separator = ", ";
        }
    }
}

// ---- text ----

// A name as the text of every mode shows it (name_reader): with utf8
// decoded, else as standard output's reader takes it.
void print_name(Sink& out, const std::string& name, bool utf8)
{
    // The name goes over as bytes with its size rather than as a C string, and print_shown_name
    // decides how to show them, decoded when utf8 is set.
    print_shown_name(out, reinterpret_cast<const uint8_t*>(name.data()), name.size(), utf8, 0);
}

void print_disk_name(Sink& out, const DiskComparison& disk, bool utf8)
{
    // A disk that only B holds is named by B's header, because A's name is used only when A has
    // the disk.
    out.format("disk %d [", disk.index);
    print_name(out, disk.a.present ? disk.a.name : disk.b.name, utf8);
    out.put(']');
}

// "N places: S same, ...; M files: ...", each outcome that happened.
template <typename Outcome, std::size_t N>
void print_outcome_counts(Sink& out, const int64_t (&counts)[N], const MarkRow<Outcome> (&rows)[N],
                          const char* one, const char* more)
{
    // The total is summed first because it leads the line, before the counts of each outcome.
    int64_t all = 0;
    for (const int64_t count : counts) {
        all += count;
    }
    out.format("%" PRId64 " %s:", all, plural(all, one, more));
    const char* separator = " ";
    for (std::size_t k = 0; k < N; ++k) {
        // The first outcome is always written, even at 0, so the line never stops at its colon.
        // The others appear only when they happened. For example, counts 5, 0 and 2 give a total
        // of 7 and write only the first and third outcomes.
        if (k == 0 || counts[k] > 0) {
            out.format("%s%" PRId64 " %s", separator, counts[k], rows[k].word);
            separator = ", ";
        }
    }
}

// The counts of a disk or the whole beyond the places and files: the
// headers (of a disk, the fields that differ), the tracks; each part begins
// "; ".
void print_other_counts(Sink& out, const CompareCounts& counts, const DiskComparison* disk)
{
    // A disk's summary names the header fields that differ. The whole's summary, with disk
    // nullptr, has no single header, so it counts the disks whose headers differ instead.
    if (disk != nullptr && disk->header_fields != 0) {
        out.text("; header: ");
        print_field_words(out, disk->header_fields, kHeaderFields);
    } else if (disk == nullptr && counts.headers_differ > 0) {
        out.format("; %d %s with another header", counts.headers_differ,
                   plural(counts.headers_differ, "disk", "disks"));
    }
    // tracks and words are parallel arrays, so their orders must match entry for entry. A count of
    // 0 writes nothing.
    const int32_t tracks[] = {counts.tracks_only_a, counts.tracks_only_b, counts.tracks_other_order,
                              counts.tracks_own_counts, counts.tracks_not_all_compared};
    const char* const words[] = {"only in A", "only in B", "in another order", "with another sector count",
                                 "with records after the first 256 not compared"};
    // The "; tracks: " label sits in the first separator, so it appears only when some track count
    // is above 0. When all are 0, the whole part is left out.
    const char* separator = "; tracks: ";
    for (std::size_t k = 0; k < std::size(tracks); ++k) {
        if (tracks[k] > 0) {
            out.format("%s%d %s", separator, tracks[k], words[k]);
            separator = ", ";
        }
    }
}

// The summary of a disk, or with disk nullptr of the whole.
void print_counts(Sink& out, const CompareCounts& counts, const DiskComparison* disk)
{
    // Places come first, then files, then the other counts. print_other_counts starts each of its
    // parts with "; " itself, so no separator is written before it here.
    print_outcome_counts(out, counts.places, kPlaceOutcomes, "place", "places");
    out.text("; ");
    print_outcome_counts(out, counts.files, kFileOutcomes, "file", "files");
    print_other_counts(out, counts, disk);
}

// A header byte of each side: in hex, or "-" where the header cannot be read.
void print_header_byte(Sink& out, int32_t value)
{
    // A negative value marks a side whose header could not be read. It prints as "-" so the line
    // still has a word for that side.
    if (value >= 0) {
        out.format("0x%02X", static_cast<unsigned>(value));
    } else {
        out.text("-");
    }
}

void print_media(Sink& out, int32_t media)
{
    print_header_byte(out, media);
    // The media's meaning is added only when the byte is known, since media_meaning is given a
    // byte only when it is not negative.
    if (media >= 0) {
        out.format(" %s", media_meaning(media));
    }
}

void print_header_lines(Sink& out, const DiskComparison& disk, bool utf8)
{
    // Index 0 is A and index 1 is B, which is what side_word(k == 1) relies on.
    const DiskSide* const sides[] = {&disk.a, &disk.b};
    // One line is written per differing header field, in kHeaderFields' order. Each line gives A's
    // value and then B's, e.g. "disk 2 size: 348848 in A, 355024 in B".
    for (const MarkRow<HeaderField>& field : kHeaderFields) {
        if ((disk.header_fields & field.key) == 0) {
            continue;
        }
        out.format("disk %d %s: ", disk.index, field.word);
        for (std::size_t k = 0; k < std::size(sides); ++k) {
            const DiskSide& side = *sides[k];
            out.text(k == 0 ? "" : ", ");
            switch (field.key) {
            case kHeaderName:
                out.put('[');
                print_name(out, side.name, utf8);
                out.put(']');
                break;
            case kHeaderMedia:
                print_media(out, side.media);
                break;
            case kHeaderWriteProtect:
                print_header_byte(out, side.write_protect);
                break;
            case kHeaderSize:
                out.format("%d", side.size);
                break;
            case kHeaderTracks:
                out.format("%d", side.tracks_present);
                break;
            }
            out.format(" in %s", side_word(k == 1));
        }
        out.put('\n');
    }
}

// A status or deleted-data byte and its usual meaning.
void print_record_byte(Sink& out, RecordField field, const SectorRecord& record)
{
    switch (field) {
    case kRecordStatus: {
        // When sector_status_meaning has no meaning for the byte (it returns nullptr), only the
        // hex is shown.
        out.format("0x%02X", static_cast<unsigned>(record.status));
        const char* meaning = sector_status_meaning(record.status);
        if (meaning != nullptr) {
            out.format(" (%s)", meaning);
        }
        break;
    }
    case kRecordDeleted:
        // The "(deleted data)" note is added only when the byte equals kDeletedDataMark. Any other
        // value is shown in hex alone.
        out.format("0x%02X%s", static_cast<unsigned>(record.deleted),
                   record.deleted == kDeletedDataMark ? " (deleted data)" : "");
        break;
    case kRecordDensity:
        out.format("0x%02X", static_cast<unsigned>(record.density));
        break;
    case kRecordCount:
        out.format("%d", record.sector_count);
        break;
    }
}

// The header bytes of the two records that differ, "; " between them.
void print_record_fields(Sink& out, const PlaceComparison& place)
{
    // Each differing record field becomes "WORD X in A, Y in B". Only the second and later fields
    // are preceded by "; ".
    const char* separator = "";
    for (const MarkRow<RecordField>& field : kRecordFields) {
        if ((place.fields & field.key) == 0) {
            continue;
        }
        out.format("%s%s ", separator, field.word);
        print_record_byte(out, field.key, place.a.record);
        out.text(" in A, ");
        print_record_byte(out, field.key, place.b.record);
        out.text(" in B");
        separator = "; ";
    }
}

// The data bytes a side stores of a record: its size, and where the
// container ends inside them, how many it holds.
void print_stored_size(Sink& out, const PlaceSide& side)
{
    // held below data_size means the container ends inside the record's data. For example, held
    // 100 with data_size 256 prints "100 of 256 bytes (the container ends)".
    if (side.held < side.record.data_size) {
        out.format("%d of %d bytes (the container ends)", side.held, side.record.data_size);
    } else {
        out.format("%d %s", side.record.data_size, plural(side.record.data_size, "byte", "bytes"));
    }
}

void print_place_words(Sink& out, const PlaceComparison& place)
{
    // The sector number printed is R. R appears again in hex among the C H R N bytes of the ID.
    out.format("track %d sector %d (C H R N %02X %02X %02X %02X", place.track, place.r, place.c, place.h,
               place.r, place.n);
    // occurrence counts from 0 among records that share an ID. The first is not marked, and
    // occurrence 1 shows as "record 2 of that ID".
    if (place.occurrence > 0) {
        out.format(", record %d of that ID", place.occurrence + 1);
    }
    out.format("): %s", row_of(kPlaceOutcomes, place.outcome).word);
    // common is the smaller of the two held counts, the bytes that both sides store. For example,
    // held 256 in A and 128 in B give common 128, the span the data counts refer to.
    const int32_t common = place.a.held < place.b.held ? place.a.held : place.b.held;
    // When an outcome writes its own details, the separator becomes "; ", so the record fields
    // that follow are not introduced by a second ": ".
    const char* separator = ": ";
    switch (place.outcome) {
    case PlaceOutcome::Data:
        out.format(": %d of %d %s, first at offset %d (0x%X)", place.differing, common,
                   plural(common, "byte", "bytes"), place.first_difference,
                   static_cast<unsigned>(place.first_difference));
        separator = "; ";
        break;
    case PlaceOutcome::Size:
        out.text(": ");
        print_stored_size(out, place.a);
        out.text(" in A, ");
        print_stored_size(out, place.b);
        out.text(" in B");
        // A Size outcome reports the bytes both sides store: how many differ, or that they are the
        // same. When common is 0, it says nothing more.
        if (place.differing > 0) {
            out.format("; of the first %d, %d differ, first at offset %d (0x%X)", common, place.differing,
                       place.first_difference, static_cast<unsigned>(place.first_difference));
        } else if (common > 0) {
            out.format("; the first %d the same", common);
        }
        separator = "; ";
        break;
    default:
        break;
    }
    if (place.fields != 0) {
        out.text(separator);
        print_record_fields(out, place);
    }
}

void print_place_line(Sink& out, int32_t disk, const PlaceComparison& place)
{
    out.format("disk %d ", disk);
    print_place_words(out, place);
    out.put('\n');
}

// What a track has to say of itself: only one side holds it, its records
// are in another order, not all are compared.
void print_track_notes(Sink& out, int32_t disk, const TrackComparison& track)
{
    // A track that only one side holds gets a single line, and the function returns. Order, counts
    // and more_records are not noted, since there is nothing to compare them with.
    if (track.only_a() || track.only_b()) {
        // The record count comes from the side that holds the track. side_word(only_b()) names
        // that side.
        const int32_t records = track.only_a() ? track.records_a : track.records_b;
        out.format("disk %d track %d: only in %s (%d %s)\n", disk, track.track, side_word(track.only_b()),
                   records, plural(records, "record", "records"));
        return;
    }
    if (track.other_order) {
        out.format("disk %d track %d: records stored in another order\n", disk, track.track);
    }
    if (track.own_counts) {
        out.format("disk %d track %d: sector count %d in A, %d in B: each side's headers count its records\n",
                   disk, track.track, track.records_a, track.records_b);
    }
    if (track.more_records) {
        out.format("disk %d track %d: more than %d records; those after the %dth are not compared\n", disk,
                   track.track, kComparedRecords, kComparedRecords);
    }
}

void print_track_lines(Sink& out, int32_t disk, const TrackComparison& track)
{
    print_track_notes(out, disk, track);
    // The track's notes come before its differing places, so each place's line follows what its
    // track says of itself.
    track.for_each_differing_place([&](const PlaceComparison& place) { print_place_line(out, disk, place); });
}

// A file's state as the -l listing words it, or "not reached" on a disk
// dirpull's run does not reach.
const char* state_word(const FileSide& side)
{
    // A side that dirpull's run does not reach has no state of its own to word, so it reads "not
    // reached".
    return side.reached ? state_words(side.file.state).word : "not reached";
}

void print_file_places(Sink& out, const std::vector<FilePlace>& places)
{
    // Places are listed in their stored order, joined by ", ".
    for (std::size_t k = 0; k < places.size(); ++k) {
        out.format("%strack %d sector %d", k == 0 ? "" : ", ", places[k].track, places[k].sector);
    }
}

// Two lists are the same only when they have the same length and the same track and sector at each
// index. Order counts, and the bytes of each place are not compared.
bool same_places(const std::vector<FilePlace>& a, const std::vector<FilePlace>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].track != b[k].track || a[k].sector != b[k].sector) {
            return false;
        }
    }
    return true;
}

void print_hash(Sink& out, const ByteHash& hash)
{
    // An unknown hash prints "-". A known one is written as hex by platform::sha256_hex into a
    // buffer of platform::sha256_hex_size.
    if (!hash.known) {
        out.text("-");
        return;
    }
    char hex[platform::sha256_hex_size];
    platform::sha256_hex(hash.digest, hex);
    out.text(hex);
}

// An entry field of each side, "X in A, Y in B".
void print_entry_field(Sink& out, EntryField field, const FileComparison& file, bool utf8)
{
    const FileSide* const sides[] = {&file.a, &file.b};
    for (std::size_t k = 0; k < std::size(sides); ++k) {
        const FileSurvey& side = sides[k]->file;
        out.text(k == 0 ? "" : ", ");
        switch (field) {
        case kEntryName:
            print_name(out, side.name, utf8);
            break;
        case kEntryType:
            out.text(entry_type(side.entry));
            break;
        case kEntryLoad:
            // The load address is written as four hex digits with no prefix.
            out.format("%04X", side.entry.load_address);
            break;
        case kEntryStart:
            out.format("track %d unit %d", side.entry.start_track, side.entry.start_unit);
            break;
        case kEntrySize:
            out.format("%d", side.entry.file_size);
            break;
        }
        out.format(" in %s", side_word(k == 1));
    }
}

void print_file_words(Sink& out, const FileComparison& file, bool utf8)
{
    out.text(row_of(kFileOutcomes, file.outcome).word);
    const char* separator = ": ";
    // fields is a local copy so that the Bytes case can drop the size field from this line without
    // changing the comparison.
    uint32_t fields = file.fields;
    if (file.outcome == FileOutcome::Bytes) {
        const int32_t size_a = file.a.file.entry.file_size;
        const int32_t size_b = file.b.file.entry.file_size;
        // With equal sizes, the size is the denominator, e.g. "3 of 512 bytes". With sizes that
        // differ, both sizes go in parentheses instead, e.g. "10 bytes (300 in A, 512 in B)".
        if (size_a == size_b) {
            out.format(": %d of %d %s", file.differing, size_a, plural(size_a, "byte", "bytes"));
        } else {
            out.format(": %d %s (%d in A, %d in B)", file.differing, plural(file.differing, "byte", "bytes"),
                       size_a, size_b);
            // The sizes were just written, so the size field is cleared here to keep it from being
            // repeated among the entry fields below.
            fields &= ~static_cast<uint32_t>(kEntrySize);
        }
        out.format(", first at offset %d, in ", file.first_difference);
        // Matching place lists are written once. Otherwise each side that has places is prefixed
        // "A's" or "B's", and a side with none is skipped.
        if (same_places(file.a.places, file.b.places)) {
            print_file_places(out, file.a.places);
        } else {
            // Each side's places, where it has some.
            const char* separator = "";
            for (const FileSide* side : {&file.a, &file.b}) {
                if (!side->places.empty()) {
                    out.format("%s%s's ", separator, side_word(side == &file.b));
                    print_file_places(out, side->places);
                    separator = ", ";
                }
            }
        }
        separator = "; ";
    }
    if (file.state_changed) {
        // The "state " prefix is left out when the outcome is State, where the outcome word
        // already leads the line. Otherwise it tells the state apart from the outcome.
        out.format("%s%s%s in A, %s in B", separator, file.outcome == FileOutcome::State ? "" : "state ",
                   state_word(file.a), state_word(file.b));
        separator = "; ";
    }
    // Entry fields follow kEntryFields' order, each as "WORD X in A, Y in B".
    for (const MarkRow<EntryField>& field : kEntryFields) {
        if ((fields & field.key) != 0) {
            out.format("%s%s ", separator, field.word);
            print_entry_field(out, field.key, file, utf8);
            separator = "; ";
        }
    }
    if (!file.changes.empty()) {
        out.format("%splaces that differ: ", separator);
        for (std::size_t k = 0; k < file.changes.size(); ++k) {
            const FileChange& change = file.changes[k];
            out.format("%strack %d sector %d (%s)", k == 0 ? "" : ", ", change.track, change.sector,
                       row_of(kPlaceOutcomes, change.outcome).word);
        }
        separator = "; ";
    }
    // Hashes are written only for files that are not the same. Each side's hash appears only where
    // that side has the file, and B gets a leading ", " only after A.
    if (file.outcome != FileOutcome::Same) {
        out.format("%ssha256", separator);
        if (file.a.present) {
            out.text(" A ");
            print_hash(out, file.a.hash);
        }
        if (file.b.present) {
            out.text(file.a.present ? ", B " : " B ");
            print_hash(out, file.b.hash);
        }
    }
}

void print_file_line(Sink& out, int32_t disk, const FileComparison& file, bool utf8)
{
    // The line names the file by A's entry when A has it, else by B's, so a file found only in B
    // still has a name.
    const FileSide& named = file.a.present ? file.a : file.b;
    out.format("disk %d file ", disk);
    print_name(out, named.file.name, utf8);
    out.format(" (entry %d): ", file.entry);
    print_file_words(out, file, utf8);
    out.put('\n');
}

// A disk's summary line; for a disk only one side has, the one line of it.
void print_disk_summary(Sink& out, const DiskComparison& disk, bool utf8)
{
    // A disk that only one side holds gets this one line instead of the counts.
    // side_word(disk.b.present) names the side that holds it.
    if (!disk.a.present || !disk.b.present) {
        print_disk_name(out, disk, utf8);
        const int64_t places = disk.counts.place_count();
        const int64_t files = disk.counts.file_count();
        out.format(": only in %s: %" PRId64 " %s, %" PRId64 " %s\n", side_word(disk.b.present), places,
                   plural(places, "place", "places"), files, plural(files, "file", "files"));
        return;
    }
    print_disk_name(out, disk, utf8);
    out.text(": ");
    print_counts(out, disk.counts, &disk);
    out.put('\n');
}

void text_disk(Sink& out, const DiskComparison& disk, bool utf8)
{
    // Header, track and file lines are written only for a disk both sides hold. The summary line
    // always follows, for every disk.
    if (disk.a.present && disk.b.present) {
        print_header_lines(out, disk, utf8);
        for (const TrackComparison& track : disk.tracks) {
            print_track_lines(out, disk.index, track);
        }
        disk.for_each_differing_file(
            [&](const FileComparison& file) { print_file_line(out, disk.index, file, utf8); });
    }
    print_disk_summary(out, disk, utf8);
}

void text_end(Sink& out, const Comparison& comparison)
{
    const ContainerSide& a = comparison.a;
    const ContainerSide& b = comparison.b;
    // When both sides have the same number of bytes after the last disk, those bytes themselves
    // differ. Otherwise the line gives each side's count.
    if (comparison.after_last_differ) {
        if (a.after_last == b.after_last) {
            out.format("the %" PRId64 " %s after the last disk differ\n", a.after_last,
                       plural(a.after_last, "byte", "bytes"));
        } else {
            out.format("bytes after the last disk: %" PRId64 " in A, %" PRId64 " in B\n", a.after_last,
                       b.after_last);
        }
    }
    const CompareCounts& total = comparison.total;
    out.text("A ");
    print_path(out, a.path.c_str());
    out.text(", B ");
    print_path(out, b.path.c_str());
    // The disk count is the sum of the disks in both and those in each side only. The "only in"
    // parts are written only when above 0.
    const int32_t disks = total.disks_both + total.disks_only_a + total.disks_only_b;
    out.format(": %d %s: %d in both", disks, plural(disks, "disk", "disks"), total.disks_both);
    if (total.disks_only_a > 0) {
        out.format(", %d only in A", total.disks_only_a);
    }
    if (total.disks_only_b > 0) {
        out.format(", %d only in B", total.disks_only_b);
    }
    out.text("; ");
    print_counts(out, total, nullptr);
    // A difference is reported first. Otherwise the sides are either identical byte for byte, or
    // equal by every comparison here while the files still differ at first_different_byte, e.g. at
    // offset 16.
    if (comparison.differ()) {
        out.text("; they differ\n");
    } else if (comparison.same_bytes) {
        out.text("; the same, byte for byte\n");
    } else {
        out.format("; the same, though not byte for byte: the first byte that differs is at offset %" PRId64
                   "\n",
                   comparison.first_different_byte);
    }
}

// ---- JSON ----

void print_json_number_or_null(Sink& out, int64_t value, bool known)
{
    // A value that is not known is written as the JSON literal null in place of the number.
    if (known) {
        out.number(value);
    } else {
        out.text("null");
    }
}

void print_json_container(Sink& out, const ContainerSide& side)
{
    out.text("{\"path\":");
    print_json_text(out, side.path.data(), side.path.size());
    out.format(",\"bytes\":%" PRId64 ",\"disk_count\":%d,\"bytes_after_last_disk\":%" PRId64
               ",\"unreachable_disk_offset\":",
               side.length, side.disks, side.after_last);
    // A negative unreachable offset means none was found, and prints as null.
    print_json_number_or_null(out, side.unreachable, side.unreachable >= 0);
    out.put('}');
}

template <typename Outcome, std::size_t N>
void print_json_outcomes(Sink& out, const int64_t (&counts)[N], const MarkRow<Outcome> (&rows)[N])
{
    // Unlike the text, the JSON writes every outcome key, even with a count of 0, so a reader can
    // rely on each key being present.
    out.put('{');
    for (std::size_t k = 0; k < N; ++k) {
        out.format("%s\"%s\":%" PRId64, k == 0 ? "" : ",", rows[k].json, counts[k]);
    }
    out.put('}');
}

void print_json_counts(Sink& out, const CompareCounts& counts)
{
    out.text("{\"places\":");
    print_json_outcomes(out, counts.places, kPlaceOutcomes);
    out.text(",\"files\":");
    print_json_outcomes(out, counts.files, kFileOutcomes);
    out.format(
        ",\"tracks_only_a\":%d,\"tracks_only_b\":%d,\"tracks_other_order\":%d,"
        "\"tracks_own_counts\":%d,\"tracks_not_all_compared\":%d,\"headers_differ\":%d,\"disks_both\":%d,"
        "\"disks_only_a\":%d,\"disks_only_b\":%d}",
        counts.tracks_only_a, counts.tracks_only_b, counts.tracks_other_order, counts.tracks_own_counts,
        counts.tracks_not_all_compared, counts.headers_differ, counts.disks_both, counts.disks_only_a,
        counts.disks_only_b);
}

void print_json_disk_side(Sink& out, const DiskSide& side)
{
    // A side that lacks the disk is null rather than an object.
    if (!side.present) {
        out.text("null");
        return;
    }
    out.format("{\"readable\":%s,", side.readable ? "true" : "false");
    print_json_name(out, reinterpret_cast<const uint8_t*>(side.name.data()), side.name.size());
    out.text(",\"media_type\":");
    print_json_number_or_null(out, side.media, side.media >= 0);
    out.text(",\"write_protect\":");
    print_json_number_or_null(out, side.write_protect, side.write_protect >= 0);
    out.format(",\"size\":%d,\"tracks_present\":%d}", side.size, side.tracks_present);
}

// The bytes that differ and the first of them, each null where the bytes
// are not compared or none differs.
void print_json_difference(Sink& out, int32_t differing, bool compared, int32_t first)
{
    // differing_bytes is null when the bytes were not compared. first_difference is null when it
    // is negative.
    out.text(",\"differing_bytes\":");
    print_json_number_or_null(out, differing, compared);
    out.text(",\"first_difference\":");
    print_json_number_or_null(out, first, first >= 0);
}

// What each side has, as print writes it, and the end of the object.
template <typename Side, typename Print>
void print_json_sides(Sink& out, const Side& a, const Side& b, Print&& print)
{
    // The object is closed here with "}", so the caller must have opened it and written its other
    // members first.
    out.text(",\"a\":");
    print(out, a);
    out.text(",\"b\":");
    print(out, b);
    out.put('}');
}

void print_json_record(Sink& out, const PlaceSide& side)
{
    // A negative index means this side has no record at the place, which prints as null.
    if (side.index < 0) {
        out.text("null");
        return;
    }
    const SectorRecord& record = side.record;
    out.format("{\"index\":%d,\"count\":%d,\"density\":%d,\"deleted\":%d,\"status\":%d,\"status_meaning\":",
               side.index, record.sector_count, record.density, record.deleted, record.status);
    const char* meaning = sector_status_meaning(record.status);
    if (meaning != nullptr) {
        out.format("\"%s\"", meaning);
    } else {
        out.text("null");
    }
    out.format(",\"data_size\":%d,\"held\":%d}", record.data_size, side.held);
}

void print_json_place(Sink& out, const PlaceComparison& place)
{
    out.format(
        "{\"track\":%d,\"c\":%d,\"h\":%d,\"r\":%d,\"n\":%d,\"occurrence\":%d,\"outcome\":\"%s\",\"fields\":",
        place.track, place.c, place.h, place.r, place.n, place.occurrence,
        row_of(kPlaceOutcomes, place.outcome).json);
    print_json_marks(out, place.fields, kRecordFields);
    // The bytes count as compared only when both sides have the record, i.e. both indices are 0 or
    // more.
    print_json_difference(out, place.differing, place.a.index >= 0 && place.b.index >= 0,
                          place.first_difference);
    print_json_sides(out, place.a, place.b, print_json_record);
}

void print_json_file_side(Sink& out, const FileSide& side)
{
    if (!side.present) {
        out.text("null");
        return;
    }
    const FileSurvey& file = side.file;
    const DirEntry& entry = file.entry;
    out.put('{');
    print_json_name(out, reinterpret_cast<const uint8_t*>(file.name.data()), file.name.size());
    out.format(",\"type\":\"%s\",\"start_track\":%d,\"start_unit\":%d,\"load_address\":", entry_type(entry),
               entry.start_track, entry.start_unit);
    // The load address is given only for a binary entry; for any other entry it is null.
    print_json_number_or_null(out, entry.load_address, entry_is_binary(entry));
    out.format(",\"size\":%d,\"state\":\"%s\",\"reached_by_dirpull\":%s,\"sha256\":", entry.file_size,
               state_words(file.state).json, side.reached ? "true" : "false");
    print_json_hash(out, side.hash, true);
    out.text(",\"places\":[");
    for (std::size_t k = 0; k < side.places.size(); ++k) {
        const FilePlace& place = side.places[k];
        out.format("%s{\"track\":%d,\"sector\":%d,\"bytes\":%d}", k == 0 ? "" : ",", place.track,
                   place.sector, place.bytes);
    }
    out.text("]}");
}

void print_json_file(Sink& out, const FileComparison& file)
{
    out.format("{\"entry\":%d,\"outcome\":\"%s\",\"fields\":", file.entry,
               row_of(kFileOutcomes, file.outcome).json);
    print_json_marks(out, file.fields, kEntryFields);
    out.format(",\"state_changed\":%s", file.state_changed ? "true" : "false");
    // The file's bytes count as compared only when both sides have data.
    print_json_difference(out, file.differing, file.a.has_data && file.b.has_data, file.first_difference);
    out.text(",\"changes\":[");
    for (std::size_t k = 0; k < file.changes.size(); ++k) {
        const FileChange& change = file.changes[k];
        out.format("%s{\"track\":%d,\"sector\":%d,\"outcome\":\"%s\"}", k == 0 ? "" : ",", change.track,
                   change.sector, row_of(kPlaceOutcomes, change.outcome).json);
    }
    out.put(']');
    print_json_sides(out, file.a, file.b, print_json_file_side);
}

void json_disk(Sink& out, const DiskComparison& disk)
{
    // "in" is "both", "a" or "b", whichever sides hold the disk.
    const char* in = disk.a.present && disk.b.present ? "both" : disk.a.present ? "a" : "b";
    // The leading comma is left out only for index 0, so the disks must be written starting at
    // index 0 for the array to be well formed.
    out.format("%s{\"index\":%d,\"in\":\"%s\",\"a\":", disk.index == 0 ? "" : ",", disk.index, in);
    print_json_disk_side(out, disk.a);
    out.text(",\"b\":");
    print_json_disk_side(out, disk.b);
    out.text(",\"header\":");
    print_json_marks(out, disk.header_fields, kHeaderFields);
    out.text(",\"tracks\":[");
    const char* separator = "";
    for (const TrackComparison& track : disk.tracks) {
        // Only tracks with something to note are listed. The separator handles a first listed
        // track that is not track 0.
        if (track.noted()) {
            const char* only = track.only_a() ? "\"a\"" : track.only_b() ? "\"b\"" : "null";
            out.format("%s{\"track\":%d,\"records_a\":%d,\"records_b\":%d,\"only\":%s,\"other_order\":%s,"
                       "\"own_counts\":%s,\"more_records\":%s}",
                       separator, track.track, track.records_a, track.records_b, only,
                       track.other_order ? "true" : "false", track.own_counts ? "true" : "false",
                       track.more_records ? "true" : "false");
            separator = ",";
        }
    }
    out.text("],\"places\":[");
    separator = "";
    disk.for_each_differing_place([&](const PlaceComparison& place) {
        out.text(separator);
        print_json_place(out, place);
        separator = ",";
    });
    out.text("],\"files\":[");
    separator = "";
    disk.for_each_differing_file([&](const FileComparison& file) {
        out.text(separator);
        print_json_file(out, file);
        separator = ",";
    });
    out.text("],\"summary\":");
    print_json_counts(out, disk.counts);
    out.put('}');
}

} // namespace

// Text has no head. In JSON this opens the outer object and the disks array, which stay open for
// compare_disk per disk and are closed by compare_end, so the calls must come in that order.
void compare_head(Sink& out, const Comparison& comparison, Format format)
{
    if (format != Format::Json) {
        return;
    }
    out.text("{\"a\":");
    print_json_container(out, comparison.a);
    out.text(",\"b\":");
    print_json_container(out, comparison.b);
    out.text(",\"disks\":[");
}

void compare_disk(Sink& out, const DiskComparison& disk, Format format, bool utf8)
{
    // The format picks JSON or text for each disk, which must match the format given to
    // compare_head and compare_end.
    if (format == Format::Json) {
        json_disk(out, disk);
    } else {
        text_disk(out, disk, utf8);
    }
}

// This writes a disk's header lines, track notes and summary but no place or file lines.
// compare_place_words and compare_file_words give those lines' words without the "disk N" lead or
// newline.
void compare_disk_notes(Sink& out, const DiskComparison& disk, bool utf8)
{
    if (disk.a.present && disk.b.present) {
        print_header_lines(out, disk, utf8);
        for (const TrackComparison& track : disk.tracks) {
            print_track_notes(out, disk.index, track);
        }
    }
    print_disk_summary(out, disk, utf8);
}

void compare_place_words(Sink& out, const PlaceComparison& place)
{
    print_place_words(out, place);
}

void compare_file_words(Sink& out, const FileComparison& file, bool utf8)
{
    print_file_words(out, file, utf8);
}

void compare_end(Sink& out, const Comparison& comparison, Format format)
{
    // Text ends with the closing lines and writes nothing to close. JSON closes the disks array,
    // adds the whole's results and summary, and ends the object with a newline.
    if (format != Format::Json) {
        text_end(out, comparison);
        return;
    }
    out.format("],\"bytes_after_last_disk_differ\":%s,\"same_bytes\":%s,\"first_different_byte\":",
               comparison.after_last_differ ? "true" : "false", comparison.same_bytes ? "true" : "false");
    // A negative first_different_byte means no byte was found to differ, and prints as null.
    print_json_number_or_null(out, comparison.first_different_byte, comparison.first_different_byte >= 0);
    out.text(",\"summary\":");
    print_json_counts(out, comparison.total);
    out.format(",\"differ\":%s}\n", comparison.differ() ? "true" : "false");
}
