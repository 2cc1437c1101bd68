/*
 * Writes the report of a merge, either as lines of text or as one JSON document, from the
 * DiskMerge records a Merger fills and the MergeTotals summed from them. MergeReport::begin writes
 * the dumps' facts, disk then writes each merged disk in turn, and end writes the totals; in JSON,
 * begin leaves the object and its "disks" array open and only end closes them, so every report
 * needs that call order. Dumps are counted from 0 in the records but shown from 1 everywhere, both
 * in text and in JSON. Places not whole, conflicts, repairs, header disagreements and file states
 * are told per disk, ahead of that disk's summary line.
 */
#include "merge_report.h"

#include <cinttypes>
#include <cstdio>

#include "names.h"
#include "render.h"
#include "survey.h"
#include "volume_text.h"

namespace {

// Only a count of exactly 1 takes the singular, so 0 reads "0 places".
const char* plural(int64_t count, const char* one, const char* more)
{
    return count == 1 ? one : more;
}

// Indexed by PlaceFrom's value, so the five words must stay in the enum's order: Whole, Conflict,
// Vote, NotWhole, Missing.
const char* const kFromJson[] = {"whole", "conflict", "vote", "not_whole", "missing"};
// Both tables are indexed by HeaderDisagreement::Field, so they must follow Name, Media,
// WriteProtect in that order.
const char* const kFieldWords[] = {"name", "media", "write protect"};
const char* const kFieldJson[] = {"name", "media_type", "write_protect"};

// A file's state in the text and the JSON: the FileState's words, or "not
// reached", or "-" for no file.
const char* state_text(int32_t state)
{
    // The two special values are tested first; any other value is taken as a FileState and must be
    // a valid one.
    if (state == kNoFile) {
        return "-";
    }
    if (state == kNotReached) {
        return "not reached";
    }
    return state_words(static_cast<FileState>(state)).word;
}

// Returns the literal JSON for the special states, unquoted null for no file, or nullptr for a
// real FileState, which json_state then quotes from the state's own words.
const char* state_json(int32_t state)
{
    if (state == kNoFile) {
        return "null";
    }
    if (state == kNotReached) {
        return "\"not_reached\"";
    }
    return nullptr;
}

// ---- text ----

// A name as d88info's text shows it: to a reader of UTF-8 decoded, else as
// what reads standard output takes it (names.h).
void print_name(Sink& out, const std::string& name, bool utf8)
{
    print_shown_name(out, reinterpret_cast<const uint8_t*>(name.data()), name.size(), utf8, 0);
}

void print_place_words(Sink& out, const PlaceNote& note)
{
    // A place known only from the headers' sector count has no ID to show.
    if (!note.id_known) {
        out.format("track %d", note.track);
        return;
    }
    // The sector number shown first is R; the ID's four bytes then follow in hex, as in "track 3
    // sector 5 (C H R N 01 00 05 01)".
    out.format("track %d sector %d (C H R N %02X %02X %02X %02X", note.track, note.key.r(), note.key.c(),
               note.key.h(), note.key.r(), note.key.n());
    // Occurrence counts from 0; the first record of an ID is not marked, the second reads "record
    // 2 of that ID".
    if (note.key.occurrence > 0) {
        out.format(", record %d of that ID", note.key.occurrence + 1);
    }
    out.put(')');
}

void print_copy(Sink& out, size_t dump, const CopyNote& copy)
{
    out.format("dump %zu ", dump + 1);
    // A dump that does not hold the place shows neither status nor flags.
    if (!copy.held) {
        out.text("none");
        return;
    }
    out.format("0x%02X", static_cast<unsigned>(copy.status));
    const char* meaning = sector_status_meaning(copy.status);
    // The status's meaning is withheld when the status equals the deleted-data mark; whether "
    // deleted data" is written rests on the deleted byte alone.
    if (meaning != nullptr && copy.status != kDeletedDataMark) {
        out.format(" %s", meaning);
    }
    if (copy.deleted == kDeletedDataMark) {
        out.text(" deleted data");
    }
    if (copy.short_data) {
        out.text(" short");
    }
}

// Copies are indexed by dump number, not by position in dumps, so note.copies must reach the
// highest dump listed.
void print_copies(Sink& out, const PlaceNote& note, const std::vector<int32_t>& dumps)
{
    const char* separator = "";
    for (const int32_t k : dumps) {
        out.text(separator);
        print_copy(out, static_cast<size_t>(k), note.copies[static_cast<size_t>(k)]);
        separator = ", ";
    }
}

void print_dump_list(Sink& out, const std::vector<int32_t>& dumps)
{
    // Singular or plural by the list's length: "dump 2", or "dumps 1, 3".
    out.text(dumps.size() == 1 ? "dump " : "dumps ");
    for (size_t k = 0; k < dumps.size(); ++k) {
        out.format("%s%d", k == 0 ? "" : ", ", dumps[k] + 1);
    }
}

void text_repaired(Sink& out, const DiskMerge& disk, const PlaceNote& note)
{
    out.format("disk %d ", disk.index);
    print_place_words(out, note);
    out.format(": from dump %d; ", note.dump + 1);
    print_copies(out, note, disk.dumps);
    out.put('\n');
}

void text_conflict(Sink& out, const DiskMerge& disk, const PlaceNote& note)
{
    out.format("disk %d ", disk.index);
    print_place_words(out, note);
    out.text(": conflict: ");
    // sides.front() is the side taken and differs_at[s - 1] belongs to sides[s], so differs_at
    // holds one entry fewer than sides. With sides {{0,2},{1}} and differs_at {16}: "dumps 1, 3
    // agree, taken; dump 2 differs from offset 16 (0x10)".
    print_dump_list(out, note.sides.front());
    out.text(note.sides.front().size() == 1 ? " taken" : " agree, taken");
    for (size_t s = 1; s < note.sides.size(); ++s) {
        out.text("; ");
        print_dump_list(out, note.sides[s]);
        out.format(" %s from offset %d (0x%X)", note.sides[s].size() == 1 ? "differs" : "differ",
                   note.differs_at[s - 1], static_cast<unsigned>(note.differs_at[s - 1]));
    }
    out.put('\n');
}

void text_not_whole(Sink& out, const DiskMerge& disk, const PlaceNote& note, bool utf8)
{
    out.format("disk %d ", disk.index);
    print_place_words(out, note);
    // One note stands for all the unnamed places of a track; with missing 2 it reads "2 records
    // that the headers count are in no dump".
    if (!note.id_known) {
        out.format(": %d %s that the headers count %s in no dump\n", note.missing,
                   plural(note.missing, "record", "records"), plural(note.missing, "is", "are"));
        return;
    }
    out.text(": not whole: ");
    if (note.from == PlaceFrom::Missing) {
        out.text("in no dump");
    } else {
        print_copies(out, note, disk.dumps);
    }
    // A vote's bytes are flagged as unconfirmed. voters above 0 without a vote means the vote
    // found no majority, so the offset and the dump whose copy was taken are told instead.
    if (note.from == PlaceFrom::Vote) {
        out.format("; by vote of %d copies, not confirmed", note.voters);
    } else if (note.voters > 0) {
        out.format("; no majority of %d copies at offset %d, dump %d's copy taken", note.voters,
                   note.no_majority_at, note.dump + 1);
    }
    if (!note.spoils.empty()) {
        out.text("; spoils ");
        for (size_t k = 0; k < note.spoils.size(); ++k) {
            out.text(k == 0 ? "" : ", ");
            print_name(out, note.spoils[k], utf8);
        }
    }
    out.put('\n');
}

void print_read_again(Sink& out, const std::vector<ReadAgain>& runs)
{
    for (size_t k = 0; k < runs.size(); ++k) {
        const ReadAgain& run = runs[k];
        out.text(k == 0 ? "" : ", ");
        // A run of one cylinder is shown alone; a longer one as a range, e.g. "cylinders 10-12
        // head 1".
        if (run.first_cylinder == run.last_cylinder) {
            out.format("cylinder %d head %d", run.first_cylinder, run.head);
        } else {
            out.format("cylinders %d-%d head %d", run.first_cylinder, run.last_cylinder, run.head);
        }
    }
}

void text_header(Sink& out, const DiskMerge& disk, bool utf8)
{
    for (const HeaderDisagreement& field : disk.disagreements) {
        out.format("disk %d %s: ", disk.index, kFieldWords[field.field]);
        for (size_t k = 0; k < field.dumps.size(); ++k) {
            out.text(k == 0 ? "" : ", ");
            // Names are bracketed so that leading or trailing spaces show. Media and write-protect
            // bytes are shown in hex, a negative value as "-".
            if (field.field == HeaderDisagreement::Name) {
                out.put('[');
                print_name(out, field.names[k], utf8);
                out.put(']');
            } else if (field.values[k] < 0) {
                out.text("-");
            } else {
                out.format("0x%02X", static_cast<unsigned>(field.values[k]));
                if (field.field == HeaderDisagreement::Media) {
                    out.format(" %s", media_meaning(field.values[k]));
                }
            }
            out.format(" in dump %d", field.dumps[k] + 1);
        }
        // Each disagreeing field line ends by naming the header dump, whose value the output
        // carries.
        out.format("; OUT takes dump %d's\n", disk.header_dump + 1);
    }
    // One line covers every dump whose header was short, set against the header size the output
    // always uses.
    if (!disk.short_headers.empty()) {
        out.format("disk %d: the first track began at 0x%X after a %d-byte header in ", disk.index,
                   static_cast<unsigned>(D88Reader::kShortHeaderSize), D88Reader::kShortHeaderSize);
        print_dump_list(out, disk.short_headers);
        out.format("; in OUT it begins at 0x%X after a %d-byte header\n",
                   static_cast<unsigned>(D88Reader::kDiskHeaderSize), D88Reader::kDiskHeaderSize);
    }
}

void text_file(Sink& out, const DiskMerge& disk, const FileNote& file, bool utf8)
{
    out.format("disk %d file ", disk.index);
    print_name(out, file.name, utf8);
    out.format(" (entry %d): ", file.entry);
    // Only the dumps that hold this disk are listed; states is indexed by dump number, so it must
    // reach the highest of them.
    for (size_t k = 0; k < disk.dumps.size(); ++k) {
        const int32_t dump = disk.dumps[k];
        out.format("%sdump %d %s", k == 0 ? "" : ", ", dump + 1,
                   state_text(file.states[static_cast<size_t>(dump)]));
    }
    out.format("; OUT %s", state_text(file.out_state));
    if (file.recovered) {
        out.text(": recovered");
    }
    out.put('\n');
}

// "N places: A from dump 1, B from dump 2, V by vote" for the places of a
// disk or the whole.
void print_place_counts(Sink& out, int64_t places, const std::vector<int64_t>& from, int64_t voted,
                        int64_t missing)
{
    // Dumps that gave no places are skipped, and the separator starts as the space after the
    // colon. With 10 places, from {7,0,2} and 1 voted: "10 places: 7 from dump 1, 2 from dump 3, 1
    // by vote".
    out.format("%" PRId64 " %s:", places, plural(places, "place", "places"));
    const char* separator = " ";
    for (size_t k = 0; k < from.size(); ++k) {
        if (from[k] > 0) {
            out.format("%s%" PRId64 " from dump %zu", separator, from[k], k + 1);
            separator = ", ";
        }
    }
    if (voted > 0) {
        out.format("%s%" PRId64 " by vote", separator, voted);
        separator = ", ";
    }
    if (missing > 0) {
        out.format("%s%" PRId64 " in no dump", separator, missing);
    }
}

// Counts the places no dump holds: one for each named place, and the note's missing count for each
// track's unnamed places. Other still-bad notes add nothing.
int64_t missing_places(const DiskMerge& disk)
{
    int64_t missing = 0;
    for (const PlaceNote& note : disk.still_bad) {
        missing += note.from != PlaceFrom::Missing ? 0 : note.id_known ? 1 : note.missing;
    }
    return missing;
}

void print_rest_counts(Sink& out, int64_t not_whole, int64_t conflicts, int64_t files, int64_t ok,
                       int64_t recovered)
{
    if (not_whole == 0) {
        out.text("; all whole");
    } else {
        out.format("; %" PRId64 " not whole", not_whole);
    }
    out.format("; %" PRId64 " %s", conflicts, plural(conflicts, "conflict", "conflicts"));
    out.format("; %" PRId64 " %s: %" PRId64 " ok in OUT, %" PRId64 " recovered", files,
               plural(files, "file", "files"), ok, recovered);
}

void text_disk(Sink& out, const DiskMerge& disk, bool utf8)
{
    text_header(out, disk, utf8);
    for (const PlaceNote& note : disk.repaired) {
        text_repaired(out, disk, note);
    }
    for (const PlaceNote& note : disk.conflicts) {
        text_conflict(out, disk, note);
    }
    for (const PlaceNote& note : disk.still_bad) {
        text_not_whole(out, disk, note, utf8);
    }
    if (!disk.read_again.empty()) {
        out.format("disk %d read again: ", disk.index);
        print_read_again(out, disk.read_again);
        out.put('\n');
    }
    // The detail lines come first, then the summary; ok and recovered are counted while the file
    // lines are written.
    int64_t ok = 0;
    int64_t recovered = 0;
    for (const FileNote& file : disk.files) {
        text_file(out, disk, file, utf8);
        ok += file.out_state == static_cast<int32_t>(FileState::Ok) ? 1 : 0;
        recovered += file.recovered ? 1 : 0;
    }
    out.format("disk %d [", disk.index);
    print_name(out, disk.name, utf8);
    out.text("]: ");
    // A disk held by a single dump is flagged, since nothing could be checked against another
    // copy.
    if (disk.dumps.size() == 1) {
        out.format("only in dump %d; ", disk.dumps.front() + 1);
    }
    print_place_counts(out, disk.places, disk.places_from, disk.voted, missing_places(disk));
    print_rest_counts(out, disk.not_whole, static_cast<int64_t>(disk.conflicts.size()),
                      static_cast<int64_t>(disk.files.size()), ok, recovered);
    out.put('\n');
}

// ---- JSON ----

void json_name(Sink& out, const std::string& name)
{
    print_json_name(out, reinterpret_cast<const uint8_t*>(name.data()), name.size());
}

void json_dumps(Sink& out, const std::vector<int32_t>& dumps)
{
    out.put('[');
    for (size_t k = 0; k < dumps.size(); ++k) {
        out.format("%s%d", k == 0 ? "" : ",", dumps[k] + 1);
    }
    out.put(']');
}

void json_place(Sink& out, const DiskMerge& disk, const PlaceNote& note)
{
    out.format("{\"track\":%d", note.track);
    // JSON always gives record as occurrence + 1, unlike the text, which leaves out record 1.
    if (note.id_known) {
        out.format(",\"c\":%d,\"h\":%d,\"r\":%d,\"n\":%d,\"record\":%d", note.key.c(), note.key.h(),
                   note.key.r(), note.key.n(), note.key.occurrence + 1);
    } else {
        out.format(",\"missing\":%d", note.missing);
    }
    out.format(",\"from\":\"%s\",\"dump\":", kFromJson[static_cast<size_t>(note.from)]);
    // A negative dump becomes JSON null, not 0.
    if (note.dump >= 0) {
        out.format("%d", note.dump + 1);
    } else {
        out.text("null");
    }
    out.text(",\"copies\":[");
    const char* separator = "";
    for (const int32_t k : disk.dumps) {
        const CopyNote& copy = note.copies[static_cast<size_t>(k)];
        out.format("%s{\"dump\":%d,\"held\":%s", separator, k + 1, copy.held ? "true" : "false");
        // Status, deleted, short and whole are written only for a held copy; an unheld one carries
        // just dump and held.
        if (copy.held) {
            out.format(",\"status\":%d,\"deleted\":%d,\"short\":%s,\"whole\":%s", copy.status, copy.deleted,
                       copy.short_data ? "true" : "false", copy.whole ? "true" : "false");
        }
        out.put('}');
        separator = ",";
    }
    out.put(']');
    // The vote object appears only when there were voters; no_majority_at is null when every
    // offset had a majority or no offset was tried.
    if (note.voters > 0) {
        out.format(",\"vote\":{\"copies\":%d,\"no_majority_at\":", note.voters);
        if (note.no_majority_at >= 0) {
            out.format("%d}", note.no_majority_at);
        } else {
            out.text("null}");
        }
    }
    if (!note.sides.empty()) {
        out.text(",\"sides\":[");
        for (size_t s = 0; s < note.sides.size(); ++s) {
            out.format("%s{\"dumps\":", s == 0 ? "" : ",");
            json_dumps(out, note.sides[s]);
            out.text(",\"differs_at\":");
            // The first side is the one taken and differs from nothing, so its differs_at is null.
            if (s == 0) {
                out.text("null}");
            } else {
                out.format("%d}", note.differs_at[s - 1]);
            }
        }
        out.put(']');
    }
    out.text(",\"spoils\":[");
    for (size_t k = 0; k < note.spoils.size(); ++k) {
        // json_name writes an object member, as in json_disk where it follows the "disk" member,
        // so each spoiled file becomes an object of its own.
        out.text(k == 0 ? "{" : ",{");
        json_name(out, note.spoils[k]);
        out.put('}');
    }
    out.text("]}");
}

void json_places(Sink& out, const char* key, const DiskMerge& disk, const std::vector<PlaceNote>& notes)
{
    out.format(",\"%s\":[", key);
    for (size_t k = 0; k < notes.size(); ++k) {
        out.text(k == 0 ? "" : ",");
        json_place(out, disk, notes[k]);
    }
    out.put(']');
}

void json_state(Sink& out, int32_t state)
{
    const char* special = state_json(state);
    if (special != nullptr) {
        out.text(special);
    } else {
        out.format("\"%s\"", state_words(static_cast<FileState>(state)).json);
    }
}

// Unlike the text, every dump's count is written, zeros included, so that position k is dump k +
// 1.
void json_places_from(Sink& out, const std::vector<int64_t>& from)
{
    out.put('[');
    for (size_t k = 0; k < from.size(); ++k) {
        out.format("%s%" PRId64, k == 0 ? "" : ",", from[k]);
    }
    out.put(']');
}

void json_disk(Sink& out, const DiskMerge& disk)
{
    out.format("{\"disk\":%d,", disk.index);
    json_name(out, disk.name);
    out.text(",\"header_dump\":");
    // A disk held by no dump has header_dump -1, written as null.
    if (disk.header_dump >= 0) {
        out.format("%d", disk.header_dump + 1);
    } else {
        out.text("null");
    }
    out.text(",\"dumps\":");
    json_dumps(out, disk.dumps);
    out.text(",\"header_disagreements\":[");
    for (size_t f = 0; f < disk.disagreements.size(); ++f) {
        const HeaderDisagreement& field = disk.disagreements[f];
        out.format("%s{\"field\":\"%s\",\"values\":[", f == 0 ? "" : ",", kFieldJson[field.field]);
        for (size_t k = 0; k < field.dumps.size(); ++k) {
            out.format("%s{\"dump\":%d,", k == 0 ? "" : ",", field.dumps[k] + 1);
            if (field.field == HeaderDisagreement::Name) {
                json_name(out, field.names[k]);
            } else {
                out.format("\"value\":%d", field.values[k]);
            }
            out.put('}');
        }
        out.text("]}");
    }
    out.text("],\"short_headers\":");
    json_dumps(out, disk.short_headers);
    out.format(",\"tracks\":%d,\"places\":%" PRId64 ",\"places_from\":", disk.tracks, disk.places);
    json_places_from(out, disk.places_from);
    // in_no_dump is derived from the still-bad notes by missing_places, not kept in the DiskMerge.
    out.format(",\"voted\":%" PRId64 ",\"in_no_dump\":%" PRId64 ",\"not_whole\":%" PRId64, disk.voted,
               missing_places(disk), disk.not_whole);
    json_places(out, "repaired", disk, disk.repaired);
    json_places(out, "conflicts", disk, disk.conflicts);
    json_places(out, "still_not_whole", disk, disk.still_bad);
    out.text(",\"read_again\":[");
    for (size_t k = 0; k < disk.read_again.size(); ++k) {
        const ReadAgain& run = disk.read_again[k];
        out.format("%s{\"cylinders\":[%d,%d],\"head\":%d}", k == 0 ? "" : ",", run.first_cylinder,
                   run.last_cylinder, run.head);
    }
    out.text("],\"files\":[");
    for (size_t f = 0; f < disk.files.size(); ++f) {
        const FileNote& file = disk.files[f];
        out.format("%s{\"entry\":%d,", f == 0 ? "" : ",", file.entry);
        json_name(out, file.name);
        out.text(",\"states\":[");
        for (size_t k = 0; k < disk.dumps.size(); ++k) {
            const int32_t dump = disk.dumps[k];
            out.format("%s{\"dump\":%d,\"state\":", k == 0 ? "" : ",", dump + 1);
            json_state(out, file.states[static_cast<size_t>(dump)]);
            out.put('}');
        }
        out.text("],\"out\":");
        json_state(out, file.out_state);
        out.format(",\"recovered\":%s}", file.recovered ? "true" : "false");
    }
    // whole is true only when no place is not whole and there are no conflicts.
    out.format("],\"whole\":%s}", disk.whole() ? "true" : "false");
}

} // namespace

void MergeTotals::add(const DiskMerge& disk)
{
    ++disks;
    places += disk.places;
    // The per-dump counts grow to the longest vector seen, zero-filled, so index k stays dump k
    // even when a disk's vector is shorter.
    places_from.resize(std::max(places_from.size(), disk.places_from.size()), 0);
    for (size_t k = 0; k < disk.places_from.size(); ++k) {
        places_from[k] += disk.places_from[k];
    }
    voted += disk.voted;
    not_whole += disk.not_whole;
    conflicts += static_cast<int64_t>(disk.conflicts.size());
    repaired += static_cast<int64_t>(disk.repaired.size());
    files += static_cast<int64_t>(disk.files.size());
    for (const FileNote& file : disk.files) {
        files_ok += file.out_state == static_cast<int32_t>(FileState::Ok) ? 1 : 0;
        recovered += file.recovered ? 1 : 0;
    }
    // Counts disks with any run to read again, not the runs themselves.
    disks_to_read_again += disk.read_again.empty() ? 0 : 1;
}

void MergeReport::begin(const std::vector<DumpFacts>& dumps, const std::string& out_path)
{
    // JSON: writes the dumps and the output path, then opens the disks array, which disk fills and
    // end closes.
    if (format == ReportFormat::Json) {
        out.text("{\"dumps\":[");
        for (size_t k = 0; k < dumps.size(); ++k) {
            out.format("%s{\"dump\":%zu,\"path\":", k == 0 ? "" : ",", k + 1);
            print_json_text(out, dumps[k].path.data(), dumps[k].path.size());
            out.format(",\"length\":%" PRId64 ",\"disks\":%d,\"bytes_after_last_disk\":%" PRId64 "}",
                       dumps[k].length, dumps[k].disks, dumps[k].after_last);
        }
        out.text("],\"out\":");
        print_json_text(out, out_path.data(), out_path.size());
        out.text(",\"disks\":[");
        return;
    }
    for (size_t k = 0; k < dumps.size(); ++k) {
        out.format("dump %zu ", k + 1);
        print_path(out, dumps[k].path.c_str());
        out.format(": %d %s", dumps[k].disks, plural(dumps[k].disks, "disk", "disks"));
        // Trailing bytes are told only when there are some, since the output leaves them out.
        if (dumps[k].after_last > 0) {
            out.format("; %" PRId64 " %s after the last disk, not carried into OUT", dumps[k].after_last,
                       plural(dumps[k].after_last, "byte", "bytes"));
        }
        out.text("\n");
    }
}

void MergeReport::disk(const DiskMerge& disk)
{
    if (format == ReportFormat::Json) {
        // first_disk puts a comma before every disk but the first; it is cleared after text disks
        // too, where it has no effect.
        out.text(first_disk ? "" : ",");
        json_disk(out, disk);
    } else {
        text_disk(out, disk, utf8);
    }
    first_disk = false;
}

void MergeReport::end(const MergeTotals& totals, const std::string& out_path)
{
    if (format == ReportFormat::Json) {
        // Closes the disks array, adds the summary and exit code, and closes the whole document.
        out.format("],\"summary\":{\"disks\":%d,\"places\":%" PRId64 ",\"places_from\":", totals.disks,
                   totals.places);
        json_places_from(out, totals.places_from);
        out.format(",\"voted\":%" PRId64 ",\"not_whole\":%" PRId64 ",\"conflicts\":%" PRId64
                   ",\"repaired\":%" PRId64 ",\"files\":%" PRId64 ",\"files_ok\":%" PRId64
                   ",\"recovered\":%" PRId64 ",\"disks_to_read_again\":%d},\"exit_code\":%d}\n",
                   totals.voted, totals.not_whole, totals.conflicts, totals.repaired, totals.files,
                   totals.files_ok, totals.recovered, totals.disks_to_read_again, totals.exit_code());
        return;
    }
    out.text("OUT ");
    print_path(out, out_path.c_str());
    out.format(": %d %s; ", totals.disks, plural(totals.disks, "disk", "disks"));
    // The text derives the places in no dump by subtraction. With 100 places, from {90,5} and 2
    // voted, 3 remain.
    int64_t missing = totals.places;
    for (const int64_t from : totals.places_from) {
        missing -= from;
    }
    missing -= totals.voted;
    print_place_counts(out, totals.places, totals.places_from, totals.voted, missing);
    out.format("; %" PRId64 " repaired", totals.repaired);
    print_rest_counts(out, totals.not_whole, totals.conflicts, totals.files, totals.files_ok,
                      totals.recovered);
    if (totals.disks_to_read_again > 0) {
        out.format("; tracks to read again on %d %s", totals.disks_to_read_again,
                   plural(totals.disks_to_read_again, "disk", "disks"));
    }
    out.put('\n');
}
