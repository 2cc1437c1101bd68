// d88info --diff end to end: pairs of containers built in code, each pair's
// every place and file held against what the two containers' own bytes
// give (a walk over their records apart from the programs' reader, and the
// model of the volume run for the files), with the summary lines and the
// exit code; the example with a changed byte against the example with a
// record removed; the real-world containers against copies with a byte
// changed in the header, a record's header and its data; and the command
// line's trouble.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "d88_builder.h"
#include "d88info_support.h"
#include "raw_container.h"
#include "run_program.h"
#include "sha256.h"
#include "strict_json.h"
#include "volume_model.h"

using namespace d88test;

namespace {

// Paths are fixed when the test is built. The golden file is read from the source tree, and the
// real-world directory may hold no containers, in which case its test skips.
const std::string kD88info = program_under_test("d88info", D88INFO_EXE);
const std::string kSourceDir = SOURCE_DIR;
const std::string kRealWorldDir = REALWORLD_DIR;
const std::string kGoldenDir = SOURCE_DIR "/tests/golden";

// ---- what a comparison must say, from the two containers' bytes ----

const std::vector<std::string> kPlaceOutcomes = {"same", "data", "marks", "size", "only_a", "only_b"};
// These words pair index by index with kPlaceOutcomes. counts_text relies on that pairing, and on
// "same" coming first, because the first key is printed even when its count is zero.
const std::vector<std::string> kPlaceWords = {
    "same", "data differ", "status or marks differ", "stored in another size", "only in A", "only in B"};
// These are the file outcomes. They pair index by index with kFileWords below, as the place
// outcomes do with theirs.
const std::vector<std::string> kFileOutcomes = {"same", "bytes", "state", "entry", "only_a", "only_b"};
const std::vector<std::string> kFileWords = {"same",          "different bytes", "state changed",
                                             "entry changed", "only in A",       "only in B"};

// Place is one record position of a track, named by its C/H/R/N and by its occurrence among the
// records of that ID. Outcome is one of kPlaceOutcomes, and fields names the header bytes that
// differ.
struct Place {
    int track, c, h, r, n, occurrence;
    std::string outcome;
    int differing; // -1: not compared
    int first;     // -1: none
    std::set<std::string> fields;
    // This orders by position only, ignoring the outcome, so the expected list and the program's
    // list must both be sorted before they are compared with ==.
    bool operator<(const Place& o) const
    {
        return std::tie(track, c, h, r, n, occurrence) < std::tie(o.track, o.c, o.h, o.r, o.n, o.occurrence);
    }
    // Equality covers every member, so any disagreement in the counts, the first byte or the
    // fields fails the comparison and is printed through operator<<.
    bool operator==(const Place& o) const
    {
        return std::tie(track, c, h, r, n, occurrence, outcome, differing, first, fields) ==
               std::tie(o.track, o.c, o.h, o.r, o.n, o.occurrence, o.outcome, o.differing, o.first, o.fields);
    }
};

// This prints a Place for gtest's failure messages when two vectors of places differ.
std::ostream& operator<<(std::ostream& out, const Place& p)
{
    out << "track " << p.track << " " << p.c << "/" << p.h << "/" << p.r << "/" << p.n << "#" << p.occurrence
        << " " << p.outcome << " differing " << p.differing << " first " << p.first << " fields";
    for (const std::string& f : p.fields) {
        out << " " << f;
    }
    return out;
}

// FilePlace is a run of differing file bytes that lie in one track and sector. Bytes counts how
// many there are, and adjacent bytes in the same sector are merged by differing_places.
struct FilePlace {
    int track, sector, bytes;
    bool operator==(const FilePlace& o) const
    {
        return std::tie(track, sector, bytes) == std::tie(o.track, o.sector, o.bytes);
    }
};

// FileSide is one container's view of a file: its name, its state, its digest where the file
// differs, and the places where its bytes differ from the other side.
struct FileSide {
    std::string name;
    std::string state;
    std::string sha256; // "" where none is given
    std::vector<FilePlace> places;
    bool operator==(const FileSide& o) const
    {
        return std::tie(name, state, sha256, places) == std::tie(o.name, o.state, o.sha256, o.places);
    }
};

// File is the expected report for one directory entry. A side is empty when the entry exists only
// on the other container. Differing is reset to -1 when either side's state is "outside", and
// first stays -1 when no byte differs.
struct File {
    int entry;
    std::string outcome;
    int differing; // -1: not compared
    int first;
    std::set<std::string> fields;
    bool state_changed;
    std::optional<FileSide> a, b;
    // The places its data fill that are not the same: "T/R outcome".
    std::vector<std::string> changes;
    bool operator==(const File& o) const
    {
        return std::tie(entry, outcome, differing, first, fields, state_changed, a, b, changes) ==
               std::tie(o.entry, o.outcome, o.differing, o.first, o.fields, o.state_changed, o.a, o.b,
                        o.changes);
    }
};

// Only the first eight hex digits of each digest are printed. This is enough to tell two files
// apart in a failure message without flooding it.
std::ostream& operator<<(std::ostream& out, const File& f)
{
    out << "entry " << f.entry << " " << f.outcome << " differing " << f.differing << " first " << f.first
        << " state_changed " << f.state_changed;
    for (const std::optional<FileSide>* side : {&f.a, &f.b}) {
        if (side->has_value()) {
            out << " [" << (*side)->name << " " << (*side)->state << " " << (*side)->sha256.substr(0, 8)
                << " places";
            for (const FilePlace& p : (*side)->places) {
                out << " " << p.track << "/" << p.sector << ":" << p.bytes;
            }
            out << "]";
        } else {
            out << " [none]";
        }
    }
    for (const std::string& change : f.changes) {
        out << " change " << change;
    }
    return out;
}

// Counts tallies every place and file by outcome, "same" included. An absent key reads as zero,
// and whole_line sums these over the disks.
struct Counts {
    std::map<std::string, long long> places, files;
    int only_a_tracks = 0, only_b_tracks = 0, other_order = 0, own_counts = 0;
};

// Disk2 is what the comparison of one disk index should report. Places and files list only what is
// not the same, while counts tallies everything. In is "a" or "b" when only that container holds a
// disk at this index.
struct Disk2 {
    std::string in; // "both", "a" or "b"
    std::string name;
    std::set<std::string> header;
    std::vector<Place> places; // those not the same
    std::vector<File> files;   // those not the same
    Counts counts;
    std::set<std::pair<int, std::string>> tracks; // noted tracks: only_a, only_b, other_order, own_counts
    // The outcomes of the places of each track and R, in the order of the
    // track's places.
    std::map<std::pair<int, int>, std::vector<std::string>> outcomes;
};

// Differ is the verdict: any disk not in both containers, a header difference, a listed place or
// file, a noted track, or differing bytes after the last disk. Same_bytes is plain equality, so
// differ false with same_bytes false reads "the same, though not byte for byte".
struct Expected {
    std::vector<Disk2> disks;
    bool after_last_differ = false;
    bool same_bytes = false;
    bool differ = false;
};

// EXPECT rather than ASSERT is used because the helper returns a value. A failed digest records a
// failure, and the test carries on.
std::string hex_sha256(const Bytes& bytes)
{
    platform::Sha256Digest digest;
    EXPECT_EQ(platform::sha256(bytes.data(), bytes.size(), &digest), 0);
    char hex[platform::sha256_hex_size];
    platform::sha256_hex(digest, hex);
    return hex;
}

// C, H, R and N are joined with slashes, e.g. "0/1/3/3". Pairing is by this key, so a record whose
// N changed finds no partner and shows as only_a on one side and only_b on the other.
std::string id_key(const raw::Record& r)
{
    return std::to_string(r.c) + "/" + std::to_string(r.h) + "/" + std::to_string(r.r) + "/" +
           std::to_string(r.n);
}

// Whether each side's headers count that side's records, and the two
// counts differ.
bool own_counts(const std::vector<raw::Record>& a, const std::vector<raw::Record>& b)
{
    // True when every record's count equals the number of records on its side. For example, six
    // records each counting 6 against five each counting 5 gives true. With equal sizes the
    // function is false, and a count difference is then reported per record as the "count" field.
    const auto own = [](const std::vector<raw::Record>& records) {
        return std::all_of(records.begin(), records.end(),
                           [&](const raw::Record& r) { return r.count == static_cast<int>(records.size()); });
    };
    return a.size() != b.size() && own(a) && own(b);
}

// The places of a track both disks hold, paired by ID and their number
// among the records of their ID; a sector count that differs only as each
// side's headers count its records is said of the track.
void compare_track(int t, const std::vector<raw::Record>& a, const std::vector<raw::Record>& b, Disk2& disk)
{
    const bool counts_own = own_counts(a, b);
    if (counts_own) {
        disk.tracks.insert({t, "own_counts"});
        ++disk.counts.own_counts;
    }
    // This maps (ID, how many earlier records share that ID) to the record's index. IDs X, Y, X
    // give (X,0)→0, (Y,0)→1, (X,1)→2. Records that share an ID therefore pair across sides in
    // stored order.
    const auto numbered = [](const std::vector<raw::Record>& records) {
        std::map<std::pair<std::string, int>, size_t> at;
        std::map<std::string, int> seen;
        for (size_t i = 0; i < records.size(); ++i) {
            at[{id_key(records[i]), seen[id_key(records[i])]++}] = i;
        }
        return at;
    };
    const auto in_a = numbered(a);
    const auto in_b = numbered(b);
    // B's indices are pushed in the order A's paired records are visited. If they are not
    // ascending, B stores the same records in another order.
    std::vector<size_t> order_b; // B's places of the paired records, in A's order
    std::vector<std::pair<size_t, std::pair<std::string, int>>> a_order;
    // in_a is keyed by ID, so its entries are re-sorted by A's index. A's records are then visited
    // in stored order, which sets the order of disk.outcomes and of order_b.
    for (const auto& [key, i] : in_a) {
        a_order.push_back({i, key});
    }
    std::sort(a_order.begin(), a_order.end());
    for (const auto& [i, key] : a_order) {
        const raw::Record& ra = a[i];
        // Occurrence comes from the pairing key. Differing and first stay -1 unless a partner is
        // found.
        Place place{t, ra.c, ra.h, ra.r, ra.n, key.second, "", -1, -1, {}};
        const auto j = in_b.find(key);
        if (j == in_b.end()) {
            place.outcome = "only_a";
        } else {
            order_b.push_back(j->second);
            const raw::Record& rb = b[j->second];
            // Only the common prefix is compared byte by byte. A length difference already makes
            // the outcome "size" below.
            const size_t common = std::min(ra.data.size(), rb.data.size());
            place.differing = 0;
            for (size_t k = 0; k < common; ++k) {
                if (ra.data[k] != rb.data[k]) {
                    // This keeps the index of the first differing byte and counts every differing
                    // byte after it.
                    place.first = place.first < 0 ? static_cast<int>(k) : place.first;
                    ++place.differing;
                }
            }
            const std::vector<std::pair<const char*, bool>> fields = {
                {"status", ra.status != rb.status},
                {"deleted", ra.deleted != rb.deleted},
                {"density", ra.density != rb.density},
                {"count", ra.count != rb.count && !counts_own}};
            for (const auto& [name, differ] : fields) {
                if (differ) {
                    place.fields.insert(name);
                }
            }
            // Size wins over data, data over marks. A record with a changed byte and a changed
            // status is "data", with "status" still in its fields.
            place.outcome = ra.size != rb.size || ra.data.size() != rb.data.size() ? "size"
                            : place.differing > 0                                  ? "data"
                            : !place.fields.empty()                                ? "marks"
                                                                                   : "same";
        }
        ++disk.counts.places[place.outcome];
        // Every outcome, "same" included, is recorded per track and R in stored order.
        // compare_files reads this map to list the non-same places that a file's sectors hold.
        disk.outcomes[{t, place.r}].push_back(place.outcome);
        if (place.outcome != "same") {
            disk.places.push_back(place);
        }
    }
    // B-only records are keyed by B's index, so they are appended in B's stored order after all of
    // A's places. This is one reason expect sorts disk.places afterwards.
    std::map<size_t, std::pair<std::string, int>> b_only;
    for (const auto& [key, j] : in_b) {
        if (in_a.count(key) == 0) {
            b_only[j] = key;
        }
    }
    for (const auto& [j, key] : b_only) {
        const raw::Record& rb = b[j];
        disk.places.push_back(Place{t, rb.c, rb.h, rb.r, rb.n, key.second, "only_b", -1, -1, {}});
        disk.outcomes[{t, rb.r}].push_back("only_b");
        ++disk.counts.places["only_b"];
    }
    // For example, a track whose six records are reversed in B gives order_b 5,4,3,2,1,0. The
    // track is noted as other_order even though every place is "same", so the verdict is "differ".
    if (!std::is_sorted(order_b.begin(), order_b.end())) {
        disk.tracks.insert({t, "other_order"});
        ++disk.counts.other_order;
    }
}

// The layout's places that hold the bytes of a file (starting at track and
// unit) that differ from the other side's: the first common bytes that
// differ, and every byte after them.
std::vector<FilePlace> differing_places(const model::File& own, const model::File& other)
{
    // Each byte beyond the common length counts as differing. A file that grew from 400 to 500
    // bytes yields places covering its last 100 bytes.
    std::vector<FilePlace> places;
    const size_t common = std::min(own.bytes.size(), other.bytes.size());
    // A linear offset in the layout: whole tracks before the file's track, plus (unit − 1) units,
    // so unit 1 starts at the track's first byte.
    const long start = static_cast<long>(own.start_track) * kTrackBytes + (own.start_unit - 1) * kUnitBytes;
    for (size_t k = 0; k < own.bytes.size(); ++k) {
        if (k < common && own.bytes[k] == other.bytes[k]) {
            continue;
        }
        const long at = start + static_cast<long>(k);
        const int track = static_cast<int>(at / kTrackBytes);
        // The sector is the offset within the track divided by kLongSectorBytes, plus one, since
        // sector numbers start at 1.
        const int sector = static_cast<int>(at % kTrackBytes / kLongSectorBytes) + 1;
        // Consecutive differing bytes in the same track and sector extend one FilePlace instead of
        // adding one each.
        if (!places.empty() && places.back().track == track && places.back().sector == sector) {
            ++places.back().bytes;
        } else {
            places.push_back({track, sector, 1});
        }
    }
    return places;
}

// The places of the layout a file's data fill, by its entry; none where they
// do not lie inside the volume.
std::set<std::pair<int, int>> filled_places(const model::File& file)
{
    // Every byte of the file is mapped to its (track, sector), and the set keeps each pair once in
    // track-then-sector order. A file of size zero fills no place.
    std::set<std::pair<int, int>> places;
    const long start = static_cast<long>(file.start_track) * kTrackBytes +
                       static_cast<long>(file.start_unit - 1) * kUnitBytes;
    const long end = start + file.size;
    // This covers data that would start before the volume or run past 84 tracks. Such a file
    // contributes no places to the changes list.
    if (start < 0 || end > 84L * kTrackBytes) {
        return places;
    }
    for (long at = start; at < end; ++at) {
        places.insert(
            {static_cast<int>(at / kTrackBytes), static_cast<int>(at % kTrackBytes / kLongSectorBytes) + 1});
    }
    return places;
}

FileSide side_of(const model::File& file, bool differs)
{
    // A digest is given only for a file that differs and whose data lie in the volume. Otherwise
    // sha256 stays "", which file_side_of also yields for a JSON null. Places are filled in by the
    // caller.
    return FileSide{
        file.name, file.state, differs && file.state != "outside" ? hex_sha256(file.bytes) : "", {}};
}

void compare_files(const std::vector<model::File>& a, const std::vector<model::File>& b, Disk2& disk)
{
    // Files are keyed by directory entry. If one side held two files with the same entry number,
    // the later one would replace the earlier.
    std::map<int, const model::File*> by_a;
    std::map<int, const model::File*> by_b;
    for (const model::File& f : a) {
        by_a[f.entry] = &f;
    }
    for (const model::File& f : b) {
        by_b[f.entry] = &f;
    }
    // The union of both sides' entries is taken, so an entry on one side only is still visited, in
    // ascending order.
    std::set<int> entries;
    for (const auto& [e, f] : by_a) {
        entries.insert(e);
    }
    for (const auto& [e, f] : by_b) {
        entries.insert(e);
    }
    for (const int e : entries) {
        const model::File* fa = by_a.count(e) != 0 ? by_a[e] : nullptr;
        const model::File* fb = by_b.count(e) != 0 ? by_b[e] : nullptr;
        File file{e, "", -1, -1, {}, false, std::nullopt, std::nullopt};
        if (fa == nullptr || fb == nullptr) {
            // A file present on one side only keeps its digest. Its places list stays empty, and
            // differing and first stay -1.
            file.outcome = fa != nullptr ? "only_a" : "only_b";
            (fa != nullptr ? file.a : file.b) = side_of(fa != nullptr ? *fa : *fb, true);
        } else {
            // The load address is compared only when both sides are binary. A type change is
            // reported as "type" alone.
            const std::vector<std::pair<const char*, bool>> fields = {
                {"name", fa->name != fb->name},
                {"type", fa->binary != fb->binary},
                {"load_address", fa->binary && fb->binary && fa->load_address != fb->load_address},
                {"start", fa->start_track != fb->start_track || fa->start_unit != fb->start_unit},
                {"size", fa->size != fb->size}};
            for (const auto& [name, differ] : fields) {
                if (differ) {
                    file.fields.insert(name);
                }
            }
            file.state_changed = fa->state != fb->state;
            const bool compared = fa->state != "outside" && fb->state != "outside";
            std::vector<FilePlace> places_a;
            std::vector<FilePlace> places_b;
            if (compared) {
                const size_t common = std::min(fa->bytes.size(), fb->bytes.size());
                // Each byte one side has past the other's length counts as differing. With LAST at
                // 400 bytes against 500, differing starts at 100.
                file.differing = static_cast<int>(std::max(fa->bytes.size(), fb->bytes.size()) - common);
                for (size_t k = 0; k < common; ++k) {
                    if (fa->bytes[k] != fb->bytes[k]) {
                        file.first = file.first < 0 ? static_cast<int>(k) : file.first;
                        ++file.differing;
                    }
                }
                // If only the lengths differ, the first difference is where the shorter file ends.
                // In the 400 against 500 example it is 400.
                if (file.first < 0 && file.differing > 0) {
                    file.first = static_cast<int>(common);
                }
                if (file.differing > 0) {
                    places_a = differing_places(*fa, *fb);
                    places_b = differing_places(*fb, *fa);
                }
            }
            // The outcome takes the first that applies: bytes, then state, then entry fields. A
            // renamed file with equal bytes and states is "entry".
            file.outcome = file.differing > 0     ? "bytes"
                           : file.state_changed   ? "state"
                           : !file.fields.empty() ? "entry"
                                                  : "same";
            const bool differs = file.outcome != "same";
            file.a = side_of(*fa, differs);
            file.b = side_of(*fb, differs);
            file.a->places = places_a;
            file.b->places = places_b;
            if (!compared) {
                file.differing = -1;
            }
        }
        ++disk.counts.files[file.outcome];
        if (file.outcome != "same") {
            // For a file that differs, the sectors either side's data fill are joined. Each
            // non-same outcome recorded at that track and R is listed, matching R against the
            // layout's sector number.
            std::set<std::pair<int, int>> places;
            for (const model::File* side : {fa, fb}) {
                if (side != nullptr) {
                    const std::set<std::pair<int, int>> filled = filled_places(*side);
                    places.insert(filled.begin(), filled.end());
                }
            }
            for (const auto& [t, r] : places) {
                const auto at = disk.outcomes.find({t, r});
                for (const std::string& outcome :
                     at != disk.outcomes.end() ? at->second : std::vector<std::string>{}) {
                    if (outcome != "same") {
                        file.changes.push_back(std::to_string(t) + "/" + std::to_string(r) + " " + outcome);
                    }
                }
            }
            disk.files.push_back(file);
        }
    }
}

Expected expect(const Bytes& a, const Bytes& b)
{
    Expected x;
    // Each container is read twice: by the raw record walk for places and headers, and by the
    // volume model for files. Disks are paired by their index in the container.
    const std::vector<raw::Disk> disks_a = raw::disks(a);
    const std::vector<raw::Disk> disks_b = raw::disks(b);
    const model::Run run_a = model::Container(a).run();
    const model::Run run_b = model::Container(b).run();
    EXPECT_EQ(run_a.stop, -1) << "the cases keep every directory whole";
    EXPECT_EQ(run_b.stop, -1) << "the cases keep every directory whole";
    for (size_t d = 0; d < std::max(disks_a.size(), disks_b.size()); ++d) {
        Disk2& disk = x.disks.emplace_back();
        const raw::Disk* da = d < disks_a.size() ? &disks_a[d] : nullptr;
        const raw::Disk* db = d < disks_b.size() ? &disks_b[d] : nullptr;
        disk.in = da != nullptr && db != nullptr ? "both" : da != nullptr ? "a" : "b";
        disk.name = (da != nullptr ? da : db)->name;
        // A disk on one side only has no header or place comparison. All its records count as
        // only_a or only_b places, and its files come from that side's run.
        if (da == nullptr || db == nullptr) {
            const raw::Disk& only = da != nullptr ? *da : *db;
            for (const auto& [t, records] : only.tracks) {
                disk.counts.places[disk.in == "a" ? "only_a" : "only_b"] +=
                    static_cast<long long>(records.size());
            }
            disk.counts.files[disk.in == "a" ? "only_a" : "only_b"] +=
                static_cast<long long>((da != nullptr ? run_a : run_b).files[d].size());
            continue;
        }
        // These names match the JSON "header" strings, and disk_line maps them to the words the
        // text uses.
        const std::vector<std::pair<const char*, bool>> header = {
            {"name", da->name != db->name},
            {"media_type", da->media != db->media},
            {"write_protect", da->protect != db->protect},
            {"size", da->size != db->size},
            {"tracks_present", da->present != db->present}};
        for (const auto& [name, differ] : header) {
            if (differ) {
                disk.header.insert(name);
            }
        }
        std::set<int> tracks;
        for (const auto& [t, r] : da->tracks) {
            tracks.insert(t);
        }
        for (const auto& [t, r] : db->tracks) {
            tracks.insert(t);
        }
        for (const int t : tracks) {
            const bool in_a = da->tracks.count(t) != 0;
            const bool in_b = db->tracks.count(t) != 0;
            if (in_a && in_b) {
                compare_track(t, da->tracks.at(t), db->tracks.at(t), disk);
                continue;
            }
            // A track on one side only lists no places. Its records are counted and recorded for
            // the files' changes, and the track is noted once, which matches one text line for the
            // track.
            const size_t records = (in_a ? da : db)->tracks.at(t).size();
            disk.counts.places[in_a ? "only_a" : "only_b"] += static_cast<long long>(records);
            for (const raw::Record& record : (in_a ? da : db)->tracks.at(t)) {
                disk.outcomes[{t, record.r}].push_back(in_a ? "only_a" : "only_b");
            }
            disk.tracks.insert({t, in_a ? "only_a" : "only_b"});
            ++(in_a ? disk.counts.only_a_tracks : disk.counts.only_b_tracks);
        }
        // The places are sorted so that they can be compared with the program's list after it too
        // is sorted.
        std::sort(disk.places.begin(), disk.places.end());
        compare_files(run_a.files[d], run_b.files[d], disk);
    }
    // These are the bytes past the sum of the disks' sizes. The min keeps a container cut short
    // inside its last disk from reading past its end, giving an empty tail. In "bytes after the
    // last disk", ten 0x01 bytes against ten 0x02 bytes differ.
    const auto after_last = [](const Bytes& bytes, const std::vector<raw::Disk>& disks) {
        size_t end = 0;
        for (const raw::Disk& disk : disks) {
            end += static_cast<size_t>(disk.size);
        }
        return Bytes(bytes.begin() + static_cast<long>(std::min(end, bytes.size())), bytes.end());
    };
    x.after_last_differ = after_last(a, disks_a) != after_last(b, disks_b);
    x.same_bytes = a == b;
    x.differ = x.after_last_differ;
    // Only listed differences or noted tracks make a disk differ. The case whose tracks are stored
    // in another order, but read the same, thus keeps differ false and exit code 0.
    for (const Disk2& disk : x.disks) {
        x.differ = x.differ || disk.in != "both" || !disk.header.empty() || !disk.places.empty() ||
                   !disk.files.empty() || !disk.tracks.empty();
    }
    return x;
}

// ---- what d88info says ----

std::set<std::string> strings_of(const Json& array)
{
    // The JSON array becomes a set, so the order in which the program lists header or field names
    // does not matter.
    const std::vector<std::string> list = array.get<std::vector<std::string>>();
    return std::set<std::string>(list.begin(), list.end());
}

int number_or(const Json& v, int none)
{
    return v.is_null() ? none : static_cast<int>(integer(v));
}

// Places are read in the document's order. Callers sort them before comparing with the expected
// list.
std::vector<Place> places_of(const Json& disk)
{
    std::vector<Place> places;
    for (const Json& p : disk.at("places")) {
        places.push_back(Place{static_cast<int>(integer(p.at("track"))), static_cast<int>(integer(p.at("c"))),
                               static_cast<int>(integer(p.at("h"))), static_cast<int>(integer(p.at("r"))),
                               static_cast<int>(integer(p.at("n"))),
                               static_cast<int>(integer(p.at("occurrence"))),
                               p.at("outcome").get<std::string>(), number_or(p.at("differing_bytes"), -1),
                               number_or(p.at("first_difference"), -1), strings_of(p.at("fields"))});
    }
    return places;
}

std::optional<FileSide> file_side_of(const Json& side)
{
    if (side.is_null()) {
        return std::nullopt;
    }
    // A null sha256 becomes "", matching side_of's convention for a file that is the same or lies
    // outside the volume.
    FileSide out{side.at("name").get<std::string>(),
                 side.at("state").get<std::string>(),
                 side.at("sha256").is_null() ? "" : side.at("sha256").get<std::string>(),
                 {}};
    for (const Json& p : side.at("places")) {
        out.places.push_back({static_cast<int>(integer(p.at("track"))),
                              static_cast<int>(integer(p.at("sector"))),
                              static_cast<int>(integer(p.at("bytes")))});
    }
    return out;
}

std::vector<File> files_of(const Json& disk)
{
    std::vector<File> files;
    // Files are kept in the document's order, while compare_files produces them in ascending
    // entry. A direct == therefore also requires the program to list them by entry.
    for (const Json& f : disk.at("files")) {
        File& file = files.emplace_back(File{static_cast<int>(integer(f.at("entry"))),
                                             f.at("outcome").get<std::string>(),
                                             number_or(f.at("differing_bytes"), -1),
                                             number_or(f.at("first_difference"), -1),
                                             strings_of(f.at("fields")),
                                             f.at("state_changed").get<bool>(),
                                             file_side_of(f.at("a")),
                                             file_side_of(f.at("b")),
                                             {}});
        // Each change is formatted as "T/R outcome", the same string compare_files builds, so the
        // two lists compare as strings.
        for (const Json& change : f.at("changes")) {
            file.changes.push_back(std::to_string(integer(change.at("track"))) + "/" +
                                   std::to_string(integer(change.at("sector"))) + " " +
                                   change.at("outcome").get<std::string>());
        }
    }
    return files;
}

std::string counts_text(const std::map<std::string, long long>& counts, const std::vector<std::string>& keys,
                        const std::vector<std::string>& words, const char* one, const char* more)
{
    // The total covers every outcome. The words then follow: the first key always, the rest only
    // when their count is non-zero. {same: 503, only_a: 1} gives "504 places: 503 same, 1 only in
    // A", and an empty map gives "0 places: 0 same".
    long long all = 0;
    for (const auto& [k, n] : counts) {
        all += n;
    }
    std::string text = std::to_string(all) + " " + (all == 1 ? one : more) + ":";
    const char* separator = " ";
    for (size_t k = 0; k < keys.size(); ++k) {
        const long long n = counts.count(keys[k]) != 0 ? counts.at(keys[k]) : 0;
        if (k == 0 || n > 0) {
            text += separator + std::to_string(n) + " " + words[k];
            separator = ", ";
        }
    }
    return text;
}

std::string tracks_text(const Counts& c)
{
    std::string text;
    // The "; tracks: " prefix goes only before the first non-zero count, so a disk with no noted
    // tracks adds nothing. One recounted track gives "; tracks: 1 with another sector count".
    const char* separator = "; tracks: ";
    for (const auto& [n, word] :
         std::vector<std::pair<int, const char*>>{{c.only_a_tracks, "only in A"},
                                                  {c.only_b_tracks, "only in B"},
                                                  {c.other_order, "in another order"},
                                                  {c.own_counts, "with another sector count"}}) {
        if (n > 0) {
            text += separator + std::to_string(n) + " " + word;
            separator = ", ";
        }
    }
    return text;
}

// The summary line of a disk, as the counts the bytes give make it.
std::string disk_line(size_t index, const Disk2& disk)
{
    std::string line = "disk " + std::to_string(index) + " [" + disk.name + "]: ";
    // A disk held by one side only is summarised by its totals alone. For example, a third disk
    // with one file and two tracks of records reads "only in B: N places, 1 file".
    if (disk.in != "both") {
        long long places = 0;
        long long files = 0;
        for (const auto& [k, n] : disk.counts.places) {
            places += n;
        }
        for (const auto& [k, n] : disk.counts.files) {
            files += n;
        }
        return line + "only in " + (disk.in == "a" ? "A" : "B") + ": " + std::to_string(places) +
               (places == 1 ? " place, " : " places, ") + std::to_string(files) +
               (files == 1 ? " file" : " files");
    }
    line += counts_text(disk.counts.places, kPlaceOutcomes, kPlaceWords, "place", "places") + "; " +
            counts_text(disk.counts.files, kFileOutcomes, kFileWords, "file", "files");
    if (!disk.header.empty()) {
        line += "; header: ";
        const char* separator = "";
        // In the order of the header's fields.
        for (const auto& [json, word] :
             std::vector<std::pair<const char*, const char*>>{{"name", "name"},
                                                              {"media_type", "media"},
                                                              {"write_protect", "write protect"},
                                                              {"size", "size"},
                                                              {"tracks_present", "tracks"}}) {
            if (disk.header.count(json) != 0) {
                line += separator;
                line += word;
                separator = ", ";
            }
        }
    }
    // The header and tracks parts follow the counts. Header names are printed in the header's
    // field order, not the set's alphabetical order.
    return line + tracks_text(disk.counts);
}

std::string whole_line(const Expected& x)
{
    // The disks' counts are summed into one Counts so the container line reuses counts_text and
    // tracks_text. Headers counts disks with any header difference, not the fields.
    Counts total;
    int both = 0, only_a = 0, only_b = 0, headers = 0;
    for (const Disk2& disk : x.disks) {
        for (const auto& [k, n] : disk.counts.places) {
            total.places[k] += n;
        }
        for (const auto& [k, n] : disk.counts.files) {
            total.files[k] += n;
        }
        total.only_a_tracks += disk.counts.only_a_tracks;
        total.only_b_tracks += disk.counts.only_b_tracks;
        total.other_order += disk.counts.other_order;
        total.own_counts += disk.counts.own_counts;
        both += disk.in == "both" ? 1 : 0;
        only_a += disk.in == "a" ? 1 : 0;
        only_b += disk.in == "b" ? 1 : 0;
        headers += disk.header.empty() ? 0 : 1;
    }
    const size_t disks = x.disks.size();
    // The names are fixed because run_diff writes the containers as a.d88 and b.d88 and passes
    // them by those names.
    std::string line = "A a.d88, B b.d88: " + std::to_string(disks) + (disks == 1 ? " disk" : " disks") +
                       ": " + std::to_string(both) + " in both";
    if (only_a > 0) {
        line += ", " + std::to_string(only_a) + " only in A";
    }
    if (only_b > 0) {
        line += ", " + std::to_string(only_b) + " only in B";
    }
    line += "; " + counts_text(total.places, kPlaceOutcomes, kPlaceWords, "place", "places") + "; " +
            counts_text(total.files, kFileOutcomes, kFileWords, "file", "files");
    if (headers > 0) {
        line += "; " + std::to_string(headers) + (headers == 1 ? " disk" : " disks") + " with another header";
    }
    line += tracks_text(total);
    // Differ takes precedence. Otherwise same_bytes chooses between the two "same" endings.
    if (x.differ) {
        return line + "; they differ";
    }
    return line + (x.same_bytes ? "; the same, byte for byte" : "; the same, though not byte for byte");
}

RunResult run_diff(const Bytes& a, const Bytes& b, const std::vector<std::string>& options,
                   const ScratchDir& dir)
{
    // Both files are written in the scratch directory, and the program runs there, so the names in
    // its output are the relative ones.
    write_file(dir / "a.d88", a);
    write_file(dir / "b.d88", b);
    std::vector<std::string> argv = {kD88info, "a.d88", "b.d88", "--diff"};
    argv.insert(argv.end(), options.begin(), options.end());
    return run_program(argv, dir.path());
}

// Holds d88info's comparison of a and b, as JSON and as text, against what
// their bytes give.
void check_comparison(const Bytes& a, const Bytes& b, int exit_code)
{
    // The case's exit code is first held against the bytes' own verdict, so a wrongly built pair
    // fails here whatever the program says.
    const Expected x = expect(a, b);
    EXPECT_EQ(x.differ ? 1 : 0, exit_code) << "the bytes give another verdict than the case says";
    ScratchDir dir;
    const RunResult json = run_diff(a, b, {"-j"}, dir);
    EXPECT_EQ(json.exit_code, exit_code) << json.err;
    EXPECT_EQ(json.err, "");
    // The JSON output must be a single line, so exactly one newline is expected in all of standard
    // output.
    ASSERT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << "one document on one line";
    const Json doc = parse_json(json.out);
    ASSERT_EQ(doc.at("disks").size(), x.disks.size());
    for (size_t d = 0; d < x.disks.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d));
        const Disk2& want = x.disks[d];
        const Json& disk = doc.at("disks").at(d);
        EXPECT_EQ(disk.at("in").get<std::string>(), want.in);
        EXPECT_EQ(strings_of(disk.at("header")), want.header);
        std::vector<Place> places = places_of(disk);
        std::sort(places.begin(), places.end());
        EXPECT_EQ(places, want.places);
        EXPECT_EQ(files_of(disk), want.files);
        // The JSON's per-track flags are rebuilt into the same (track, note) pairs that expect
        // collects, so one set comparison covers only, other_order and own_counts.
        std::set<std::pair<int, std::string>> tracks;
        for (const Json& t : disk.at("tracks")) {
            const int number = static_cast<int>(integer(t.at("track")));
            if (!t.at("only").is_null()) {
                tracks.insert({number, t.at("only").get<std::string>() == "a" ? "only_a" : "only_b"});
            }
            if (t.at("other_order").get<bool>()) {
                tracks.insert({number, "other_order"});
            }
            if (t.at("own_counts").get<bool>()) {
                tracks.insert({number, "own_counts"});
            }
        }
        EXPECT_EQ(tracks, want.tracks);
        // Every outcome key is checked, with zero for those the expected counts never saw. The
        // JSON summary must therefore list all six keys.
        for (size_t k = 0; k < kPlaceOutcomes.size(); ++k) {
            const long long n =
                want.counts.places.count(kPlaceOutcomes[k]) ? want.counts.places.at(kPlaceOutcomes[k]) : 0;
            EXPECT_EQ(integer(disk.at("summary").at("places").at(kPlaceOutcomes[k])), n) << kPlaceOutcomes[k];
        }
        for (size_t k = 0; k < kFileOutcomes.size(); ++k) {
            const long long n =
                want.counts.files.count(kFileOutcomes[k]) ? want.counts.files.at(kFileOutcomes[k]) : 0;
            EXPECT_EQ(integer(disk.at("summary").at("files").at(kFileOutcomes[k])), n) << kFileOutcomes[k];
        }
    }
    EXPECT_EQ(doc.at("bytes_after_last_disk_differ").get<bool>(), x.after_last_differ);
    EXPECT_EQ(doc.at("same_bytes").get<bool>(), x.same_bytes);
    EXPECT_EQ(doc.at("differ").get<bool>(), x.differ);

    const RunResult text = run_diff(a, b, {}, dir);
    EXPECT_EQ(text.exit_code, exit_code) << text.err;
    std::vector<std::string> lines = lines_of(text.out);
    ASSERT_FALSE(lines.empty());
    // Without the place of the first byte that differs, which the bytes alone
    // do not give without the comparison's reading of them.
    const std::string last = lines.back().substr(0, lines.back().find(": the first byte that differs"));
    EXPECT_EQ(last, whole_line(x));
    // The lines of differences are counted for disks in both containers only. A disk on one side
    // is said by its summary line alone.
    size_t said = 0; // the lines of the differences
    for (size_t d = 0; d < x.disks.size(); ++d) {
        const Disk2& want = x.disks[d];
        EXPECT_TRUE(has_line(text.out, disk_line(d, want))) << disk_line(d, want) << "\n" << text.out;
        if (want.in == "both") {
            // A track only one side holds is one line, not a line a place.
            said += want.header.size() + want.places.size() + want.files.size() + want.tracks.size();
        }
    }
    said += x.after_last_differ ? 1 : 0;
    // Expected total: the difference lines, one summary line per disk, and the container line. For
    // the identical pair that is 0 + 2 + 1 = 3 lines.
    EXPECT_EQ(lines.size(), said + x.disks.size() + 1) << text.out;
}

// ---- the pairs ----

// Two disks of the fixed layout with only the tracks their files need:
// disk 0 holds four files on tracks 1 to 3 and an empty track 4 (a pair may
// name the first another way, or make the last longer), disk 1 one file (or
// a second one besides).
Disk first_disk(const std::string& hello = "HELLO", size_t last = 400)
{
    // Default arguments give the base disk. The "a file renamed" case changes hello, and the "a
    // file grown" case makes the last file 500 bytes instead of 400.
    Volume v;
    v.add_file(hello, "BAS", 0x00, 1, 1, 0, pattern_bytes(100, 1));
    v.add_file("DATA", "BIN", 0x01, 1, 3, 0xC000, pattern_bytes(1500, 2)); // sectors 2 and 3
    v.add_file("SHORT", "BAS", 0x00, 2, 1, 0, pattern_bytes(2048, 3));     // sectors 1 and 2
    v.add_file("LAST", "BAS", 0x00, 3, 11, 0, pattern_bytes(last, 4));     // sector 6
    return v.to_disk("BASE", {1, 2, 3, 4, 37});
}

Disk second_disk(bool more = false)
{
    // Second_disk(true) adds MORE, giving the "a file only on one side" case.
    Volume v;
    v.add_file("TOOL", "BIN", 0x01, 1, 1, 0x6000, pattern_bytes(3000, 5));
    if (more) {
        v.add_file("MORE", "BAS", 0x00, 1, 7, 0, pattern_bytes(200, 6)); // sector 4
    }
    return v.to_disk("SECOND", {1, 37});
}

std::vector<Disk> base_disks()
{
    return {first_disk(), second_disk()};
}

// The container is taken by value, so the caller's bytes stay as they were, and the tail is
// appended to the copy.
Bytes plus(Bytes bytes, const Bytes& tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

Bytes built(const std::function<void(std::vector<Disk>&)>& change = nullptr)
{
    // Each call builds the base disks afresh, so changes made by one case never reach another.
    std::vector<Disk> disks = base_disks();
    if (change) {
        change(disks);
    }
    return build(disks);
}

// What names the case in the trace. Its exit code is checked both against the program and against
// the verdict expect computes from the bytes.
struct DiffCase {
    const char* what;
    std::function<Bytes()> a;
    std::function<Bytes()> b;
    int exit_code;
};

const std::vector<DiffCase>& diff_cases()
{
    // Built once on first use, and each side is a function, so the pair's bytes are built anew for
    // every run.
    static const std::vector<DiffCase> cases = {
        {"identical", [] { return built(); }, [] { return built(); }, 0},
        {"one data byte changed", [] { return built(); },
         [] { return built([](std::vector<Disk>& d) { find_sector(d[0], 1, 3)->data[10] ^= 0x5A; }); }, 1},
        {"a status byte and a deleted mark changed", [] { return built(); },
         [] {
             // Two marks change on records of different files, so both places are "marks" and both
             // files show their changes.
             return built([](std::vector<Disk>& d) {
                 find_sector(d[0], 1, 1)->status = 0xB0;
                 find_sector(d[0], 2, 2)->deleted = 0x10;
             });
         },
         1},
        {"a record missing on one side", [] { return built(); },
         [] { return built([](std::vector<Disk>& d) { drop_sector(d[0], 3, 6); }); }, 1},
        {"a track only on each side", [] { return built(); },
         [] {
             // Track 4 is dropped and track 5 added on one side, so each is noted as a track only
             // one side holds.
             return built([](std::vector<Disk>& d) {
                 d[0].tracks.erase(4);
                 d[0].tracks[5] = layout_track(5);
             });
         },
         1},
        {"records reordered: the same data, so the places are the same", [] { return built(); },
         [] {
             // The reversed track has the same records, so each place is "same". The reversed
             // stored order is noted as other_order, and the pair still differs.
             return built([](std::vector<Disk>& d) {
                 std::reverse(d[0].tracks[2].sectors.begin(), d[0].tracks[2].sectors.end());
             });
         },
         1},
        {"a disk more on one side", [] { return built(); },
         [] {
             return built([](std::vector<Disk>& d) {
                 Volume third;
                 third.add_file("NOTE", "BAS", 0x00, 1, 1, 0, pattern_bytes(50, 7));
                 d.push_back(third.to_disk("THIRD", {1, 37}));
             });
         },
         1},
        {"headers differing only in name", [] { return built(); },
         [] { return built([](std::vector<Disk>& d) { d[0].name = "BASE TWO"; }); }, 1},
        {"a file whose bytes change through a short record", [] { return built(); },
         [] { return built([](std::vector<Disk>& d) { find_sector(d[0], 2, 2)->data.resize(100); }); }, 1},
        {"media and write protect", [] { return built(); },
         [] {
             // Only header fields of disk 1 change, so that disk reports "media_type" and
             // "write_protect" and nothing else.
             return built([](std::vector<Disk>& d) {
                 d[1].media = 0x10;
                 d[1].write_protect = 0x10;
             });
         },
         1},
        {"a density and a sector count, on the empty track", [] { return built(); },
         [] {
             // Only the count of one record changes and the sides' record counts are equal, so
             // own_counts is false and "count" is reported as a field of that place.
             return built([](std::vector<Disk>& d) {
                 find_sector(d[0], 4, 5)->density = 0x40;
                 find_sector(d[0], 4, 6)->count = 7;
             });
         },
         1},
        {"a record missing on one side, each side's headers counting its records", [] { return built(); },
         [] {
             // After one record is dropped, every header left on the track counts five, so the
             // track is noted once and no paired place carries a count field.
             return built([](std::vector<Disk>& d) {
                 drop_sector(d[0], 2, 1);
                 for (Sector& s : d[0].tracks[2].sectors) {
                     s.count = 5;
                 }
             });
         },
         1},
        {"a record more on one side, each side's headers counting its records", [] { return built(); },
         [] {
             // One record is added and every header on track 4 counts seven, so the track is noted
             // as own_counts while the new record is only_b or only_a.
             return built([](std::vector<Disk>& d) {
                 d[0].tracks[4].sectors.push_back(sector(2, 0, 7, 3, 7, 1024, 0x33));
                 for (Sector& s : d[0].tracks[4].sectors) {
                     s.count = 7;
                 }
             });
         },
         1},
        {"records of one ID paired in stored order",
         [] {
             // Both sides append a second record with an ID already on track 4. The records pair
             // by occurrence, and only the second occurrence's data differ.
             return built([](std::vector<Disk>& d) {
                 d[0].tracks[4].sectors.push_back(sector(2, 0, 1, 3, 6, 1024, 0x11));
             });
         },
         [] {
             return built([](std::vector<Disk>& d) {
                 d[0].tracks[4].sectors.push_back(sector(2, 0, 1, 3, 6, 1024, 0x22));
             });
         },
         1},
        {"a file renamed, its bytes the same", [] { return built(); },
         [] {
             return build({first_disk("HELLO2"), second_disk()});
         },
         1},
        {"a file only on one side", [] { return built(); },
         [] {
             return build({first_disk(), second_disk(true)});
         },
         1},
        {"a file grown, its first bytes the same", [] { return built(); },
         [] {
             return build({first_disk("HELLO", 500), second_disk()});
         },
         1},
        {"the container ends inside the last record",
         [] { return built([](std::vector<Disk>& d) { d[1].tracks[40] = layout_track(40); }); },
         [] {
             // Both sides hold track 40. B loses its last 100 bytes, so its last record is short
             // and that place differs in size.
             Bytes cut = built([](std::vector<Disk>& d) { d[1].tracks[40] = layout_track(40); });
             cut.resize(cut.size() - 100);
             return cut;
         },
         1},
        {"bytes after the last disk", [] { return plus(built(), Bytes(10, 0x01)); },
         [] { return plus(built(), Bytes(10, 0x02)); }, 1},
        {"tracks stored in another order in the file: the same disks", [] { return built(); },
         [] {
             // The swapped tracks and the table overrides make each track's table entry point
             // where its records now lie. The disks read the same, and the verdict is 0 though the
             // bytes differ.
             return built([](std::vector<Disk>& d) {
                 // Track 2's records stored first, where track 1's were.
                 std::swap(d[0].tracks[1], d[0].tracks[2]);
                 constexpr int kTrackRecords = 6 * 16 + kTrackBytes;
                 d[0].table_overrides = {{1, 688 + kTrackRecords}, {2, 688}};
             });
         },
         0},
    };
    return cases;
}

} // namespace

TEST(Diff, EveryPlaceAndFileAsTheBytesGiveThem)
{
    // Every case runs in both directions. Swapping A and B must swap only_a and only_b and the
    // sides, while the exit code stays the same.
    for (const DiffCase& k : diff_cases()) {
        SCOPED_TRACE(k.what);
        const Bytes a = k.a();
        const Bytes b = k.b();
        check_comparison(a, b, k.exit_code);
        // B against A: the same outcomes, the sides swapped.
        check_comparison(b, a, k.exit_code);
    }
}

namespace {

// Err is all of standard error, compared exactly. Prints says only whether anything was written to
// standard output.
struct CommandCase {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    std::string err; // the whole of standard error
    bool prints;
};

void check_commands(const ScratchDir& dir, const std::vector<CommandCase>& cases)
{
    for (const CommandCase& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> argv = {kD88info};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        // The program runs in the scratch directory, so the relative container names resolve
        // there.
        const RunResult run = run_program(argv, dir.path());
        EXPECT_EQ(run.exit_code, k.exit_code);
        EXPECT_EQ(run.err, k.err);
        EXPECT_EQ(!run.out.empty(), k.prints) << run.out;
    }
}

} // namespace

// The command line of a comparison: trouble, a wrong command line among it,
// is exit code 2, and named on standard error; nothing is compared then.
TEST(Diff, CommandLineTroubleIsExitCodeTwo)
{
    ScratchDir dir;
    write_file(dir / "c.d88", build(base_disks()));
    // The usage text is taken from --help and must follow each command-line error on standard
    // error exactly. A failure to open a container prints no usage.
    const std::string usage = run_program({kD88info, "--help"}, dir.path()).out;
    ASSERT_EQ(usage.rfind("Usage: d88info", 0), 0U);
    check_commands(dir, {
                            {"the same container twice", {"c.d88", "c.d88", "--diff"}, 0, "", true},
                            {"one container",
                             {"c.d88", "--diff"},
                             2,
                             "d88info: --diff: two containers are compared, 1 given\n" + usage,
                             false},
                            {"three containers",
                             {"--diff", "c.d88", "c.d88", "c.d88"},
                             2,
                             "d88info: --diff: two containers are compared, 3 given\n" + usage,
                             false},
                            {"with -l",
                             {"c.d88", "c.d88", "--diff", "-l"},
                             2,
                             "d88info: --diff: not with -l\n" + usage,
                             false},
                            {"with -s",
                             {"c.d88", "c.d88", "-s", "--diff"},
                             2,
                             "d88info: --diff: not with -s\n" + usage,
                             false},
                            {"an unknown option",
                             {"c.d88", "-x", "c.d88", "--diff"},
                             2,
                             "d88info: -x: unknown option\n" + usage,
                             false},
                            {"--html with a container that cannot be opened",
                             {"c.d88", "none.d88", "--diff", "--html"},
                             2,
                             "d88info: none.d88: No such file or directory\n",
                             false},
                            {"A cannot be opened",
                             {"none.d88", "c.d88", "--diff"},
                             2,
                             "d88info: none.d88: No such file or directory\n",
                             false},
                            {"--help among it", {"c.d88", "--diff", "--help"}, 0, "", true},
                        });
}

// What the host refuses is trouble too, in the system's words: a folder, a
// container longer than the reader's positions reach (a sparse file, its
// bytes not stored), standard output that cannot be written.
TEST(Diff, HostTroubleIsExitCodeTwo)
{
    ScratchDir dir;
    write_file(dir / "c.d88", build(base_disks()));
    {
        // Seeking to 0x80000000 and writing one byte makes the file one byte longer than 2^31
        // without storing the bytes before it. That puts its last byte at index 2147483648, past
        // the reach the message names.
        std::FILE* big = std::fopen((dir / "big.d88").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(std::fseek(big, 0x80000000L, SEEK_SET), 0);
        ASSERT_EQ(std::fputc(0, big), 0);
        ASSERT_EQ(std::fclose(big), 0);
    }
    check_commands(
        dir, {
                 {"B is a folder", {"c.d88", ".", "--diff", "-j"}, 2, "d88info: .: Is a directory\n", false},
                 {"B past the reader's reach",
                  {"c.d88", "big.d88", "--diff"},
                  2,
                  "d88info: big.d88: cannot be compared: it holds bytes past byte 2147483647, beyond the "
                  "reader's reach\n",
                  false},
             });
    // Standard output that cannot be written is trouble too.
    const RunResult full =
        run_program({"/bin/sh", "-c", "\"$0\" c.d88 c.d88 --diff >/dev/full", kD88info}, dir.path());
    EXPECT_EQ(full.exit_code, 2);
    EXPECT_EQ(full.err, "d88info: standard output: No space left on device\n");
    // So is a page that cannot be written whole.
    const RunResult page =
        run_program({"/bin/sh", "-c", "\"$0\" c.d88 c.d88 --diff --html >/dev/full", kD88info}, dir.path());
    EXPECT_EQ(page.exit_code, 2);
    EXPECT_EQ(page.err, "d88info: standard output: No space left on device\n");
}

namespace {

// Where the header of record index of track t of the disk at base begins, by
// the container's own bytes.
size_t record_at(const Bytes& bytes, size_t base, int t, int index)
{
    // The table entry at 0x20 + 4·t holds track t's offset from the disk's start. Each record is a
    // 16-byte header plus the data length read at header offset 14, so stepping index times
    // reaches the record.
    size_t at = base + static_cast<size_t>(raw::le32(bytes, base + 0x20 + 4 * static_cast<size_t>(t)));
    for (int i = 0; i < index; ++i) {
        at += 16 + static_cast<size_t>(raw::le16(bytes, at + 14));
    }
    return at;
}

// The record index of track t of the first disk taken out: the track table
// entries after it and the disk's size shrink by its length.
Bytes without_record(Bytes bytes, int t, int index)
{
    const size_t at = record_at(bytes, 0, t, index);
    // The record's whole length is its 16-byte header plus its data, the same sum record_at steps
    // by.
    const int32_t length = 16 + raw::le16(bytes, at + 14);
    bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + length);
    const auto put32 = [&](size_t where, int32_t value) {
        for (int k = 0; k < 4; ++k) {
            bytes[where + static_cast<size_t>(k)] =
                static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
        }
    };
    // Entries beyond the removed record shift down by its length. An entry equal to its offset
    // stays, because with index 0 the track now starts with its next record. Base 0 is assumed, so
    // only the first disk is handled.
    for (int k = 0; k < 164; ++k) {
        const size_t entry = 0x20 + 4 * static_cast<size_t>(k);
        if (raw::le32(bytes, entry) > static_cast<int32_t>(at)) {
            put32(entry, raw::le32(bytes, entry) - length);
        }
    }
    // The disk's size at 0x1C shrinks too. The counts in the track's other headers are left
    // unchanged unless the caller rewrites them.
    put32(0x1C, raw::le32(bytes, 0x1C) - length);
    return bytes;
}

// Returns null when no file in the disk's list has that entry, so callers ASSERT before using it.
const Json* find_file(const Json& disk, int entry)
{
    for (const Json& file : disk.at("files")) {
        if (integer(file.at("entry")) == entry) {
            return &file;
        }
    }
    return nullptr;
}

} // namespace

// Two copies of the example, one with a byte changed in track 1 sector 3
// (LOADER.BIN's), one without the record of track 4 sector 1 (SCORE.DAT's):
// the two places and the two files they change, exit code 1; the example
// against itself, its summary alone.
TEST(Diff, TheExampleWithAChangedByteAgainstTheExampleWithoutARecord)
{
    const Bytes example = read_file(kSourceDir + "/examples/example.d88");
    Bytes changed = example;
    // This is the third record of track 1. Its first four header bytes must be C H R N 00 01 03 03
    // before the data is changed.
    const size_t sector_3 = record_at(example, 0, 1, 2);
    ASSERT_EQ(Bytes(example.begin() + static_cast<long>(sector_3),
                    example.begin() + static_cast<long>(sector_3) + 4),
              (Bytes{0x00, 0x01, 0x03, 0x03}));
    // This changes one data byte, the 100th past the 16-byte header. The place is "data" with one
    // differing byte, and first is 100.
    changed[sector_3 + 16 + 100] ^= 0x55;
    const Bytes removed = without_record(example, 4, 0);
    ScratchDir dir;
    write_file(dir / "changed.d88", changed);
    write_file(dir / "removed.d88", removed);
    write_file(dir / "example.d88", example);

    const RunResult text = run_program({kD88info, "changed.d88", "removed.d88", "--diff"}, dir.path());
    EXPECT_EQ(text.exit_code, 1);
    EXPECT_EQ(text.err, "");
    const std::string golden = kGoldenDir + "/diff_example.txt";
    const std::string difference = golden_difference(golden, text.out);
    EXPECT_EQ(difference, "") << difference;

    const RunResult json = run_program({kD88info, "changed.d88", "removed.d88", "--diff", "-j"}, dir.path());
    EXPECT_EQ(json.exit_code, 1);
    const Json doc = parse_json(json.out);
    const Json& disk = doc.at("disks").at(0);
    std::vector<Place> places = places_of(disk);
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<Place>{{1, 0, 1, 3, 3, 0, "data", 1, 100, {}},
                                          {4, 2, 0, 1, 3, 0, "only_a", -1, -1, {}}}));
    ASSERT_EQ(disk.at("files").size(), 2U);
    const Json* loader = find_file(disk, 1);
    const Json* score = find_file(disk, 4);
    ASSERT_NE(loader, nullptr);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ((*loader).at("a").at("name").get<std::string>(), "LOADER.BIN");
    EXPECT_EQ((*loader).at("outcome").get<std::string>(), "bytes");
    EXPECT_EQ(integer((*loader).at("differing_bytes")), 1);
    // LOADER.BIN begins at unit 3 of track 1, 1024 bytes before sector 3.
    EXPECT_EQ(integer((*loader).at("first_difference")), 1024 + 100);
    EXPECT_EQ((*score).at("a").at("name").get<std::string>(), "SCORE.DAT");
    EXPECT_EQ((*score).at("outcome").get<std::string>(), "bytes");
    EXPECT_EQ((*score).at("a").at("state").get<std::string>(), "ok");
    EXPECT_EQ((*score).at("b").at("state").get<std::string>(), "unread");
    // Disk 1 is untouched, so its 504 places are all the same.
    EXPECT_EQ(integer(doc.at("disks").at(1).at("summary").at("places").at("same")), 504);

    const RunResult same = run_program({kD88info, "example.d88", "example.d88", "--diff"}, dir.path());
    EXPECT_EQ(same.exit_code, 0);
    EXPECT_EQ(same.out,
              "disk 0 [GAMES DISK]: 504 places: 504 same; 4 files: 4 same\n"
              "disk 1 [TOOLS]: 504 places: 504 same; 3 files: 3 same\n"
              "A example.d88, B example.d88: 2 disks: 2 in both; 1008 places: 1008 same; 7 files: 7 same; "
              "the same, byte for byte\n");
}

// The example against a copy without track 4's first record (SCORE.DAT's),
// the track's other headers counting the 5 records left: one place only in
// A, the track's sector count said once, in the text and in the JSON alike,
// and not as a change of the other five records; SCORE.DAT names the place.
TEST(Diff, TheExampleAgainstACopyWithoutARecordItsTrackRecounted)
{
    const Bytes example = read_file(kSourceDir + "/examples/example.d88");
    Bytes removed = without_record(example, 4, 0);
    // The count comes from the sector-count field at header offset 4 of the track's first record,
    // less one for the removed record. The ASSERT pins the expected value 5.
    const int count = raw::le16(example, record_at(example, 0, 4, 0) + 4) - 1;
    ASSERT_EQ(count, 5);
    for (int k = 0; k < count; ++k) {
        const size_t at = record_at(removed, 0, 4, k) + 4;
        // The count is little-endian, so the low byte is set and the high byte cleared in each
        // remaining header.
        removed[at] = static_cast<uint8_t>(count);
        removed[at + 1] = 0;
    }
    check_comparison(example, removed, 1);
    ScratchDir dir;
    write_file(dir / "example.d88", example);
    write_file(dir / "removed.d88", removed);

    const RunResult text = run_program({kD88info, "example.d88", "removed.d88", "--diff"}, dir.path());
    EXPECT_EQ(text.exit_code, 1);
    EXPECT_TRUE(has_line(
        text.out, "disk 0 track 4: sector count 6 in A, 5 in B: each side's headers count its records"))
        << text.out;
    EXPECT_TRUE(has_line(text.out, "disk 0 track 4 sector 1 (C H R N 02 00 01 03): only in A")) << text.out;
    // Because each side's headers count their own records, no paired place may report a count
    // field, so "status or marks differ" must not appear anywhere.
    EXPECT_EQ(text.out.find("status or marks differ"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("sector count 6 in A"), text.out.rfind("sector count 6 in A")) << "said once";
    const size_t score = text.out.find("disk 0 file SCORE.DAT (entry 4): ");
    ASSERT_NE(score, std::string::npos) << text.out;
    const std::string score_line = text.out.substr(score, text.out.find('\n', score) - score);
    EXPECT_NE(score_line.find("; places that differ: track 4 sector 1 (only in A); "), std::string::npos)
        << score_line;
    // The removed record shrinks the disk, so the header's size differs as well as the one place
    // and the recounted track.
    EXPECT_TRUE(has_line(text.out,
                         "disk 0 [GAMES DISK]: 504 places: 503 same, 1 only in A; 4 files: 3 same, 1 "
                         "different bytes; header: size; tracks: 1 with another sector count"))
        << text.out;

    const RunResult json = run_program({kD88info, "example.d88", "removed.d88", "--diff", "-j"}, dir.path());
    EXPECT_EQ(json.exit_code, 1);
    const Json doc = parse_json(json.out);
    const Json& disk = doc.at("disks").at(0);
    ASSERT_EQ(disk.at("tracks").size(), 1U);
    const Json& track = disk.at("tracks").at(0);
    EXPECT_EQ(integer(track.at("track")), 4);
    EXPECT_TRUE(track.at("own_counts").get<bool>());
    EXPECT_EQ(integer(track.at("records_a")), 6);
    EXPECT_EQ(integer(track.at("records_b")), 5);
    EXPECT_EQ(places_of(disk), (std::vector<Place>{{4, 2, 0, 1, 3, 0, "only_a", -1, -1, {}}}));
    const Json* file = find_file(disk, 4);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ((*file).at("a").at("name").get<std::string>(), "SCORE.DAT");
    ASSERT_EQ((*file).at("changes").size(), 1U);
    EXPECT_EQ(integer((*file).at("changes").at(0).at("track")), 4);
    EXPECT_EQ(integer((*file).at("changes").at(0).at("sector")), 1);
    EXPECT_EQ((*file).at("changes").at(0).at("outcome").get<std::string>(), "only_a");
    EXPECT_EQ(integer(disk.at("summary").at("tracks_own_counts")), 1);
    EXPECT_EQ(integer(doc.at("summary").at("tracks_own_counts")), 1);
}

// The page of a comparison: written whole, holding everything it shows (no
// address outside it), names as text, and the comparison's exit code.
TEST(Diff, PageIsWholeSelfContainedAndItsNamesText)
{
    // The name holds HTML's special characters and must appear only escaped; the raw string must
    // never reach the page.
    const std::string name = "<b>\"&x";
    const auto named = [&](const std::function<void(std::vector<Disk>&)>& change) {
        return built([&](std::vector<Disk>& d) {
            d[1].name = name;
            change(d);
        });
    };
    const struct {
        const char* what;
        std::function<void(std::vector<Disk>&)> change;
        int exit_code;
        const char* cell; // a cell the page holds
    } cases[] = {
        {"the same", [](std::vector<Disk>&) {}, 0, "<i data-s=same "},
        {"a data byte changed", [](std::vector<Disk>& d) { find_sector(d[0], 1, 3)->data[10] ^= 0x5A; }, 1,
         "<i data-s=data "},
        {"a record missing", [](std::vector<Disk>& d) { drop_sector(d[0], 3, 6); }, 1, "<i data-s=only_a "},
    };
    ScratchDir dir;
    // A is written once. B is rewritten for each case, so each run compares against the same A.
    write_file(dir / "a.d88", named([](std::vector<Disk>&) {}));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        write_file(dir / "b.d88", named(k.change));
        const RunResult run = run_program({kD88info, "a.d88", "b.d88", "--diff", "--html"}, dir.path());
        EXPECT_EQ(run.exit_code, k.exit_code);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("<!DOCTYPE html>\n", 0), 0U);
        EXPECT_TRUE(run.out.size() > 8 && run.out.compare(run.out.size() - 8, 8, "</html>\n") == 0);
        // No "://" and no " src=" means the page links to or loads nothing outside itself.
        EXPECT_EQ(run.out.find("://"), std::string::npos);
        EXPECT_EQ(run.out.find(" src="), std::string::npos);
        EXPECT_NE(run.out.find(k.cell), std::string::npos);
        EXPECT_NE(run.out.find("<q>[&lt;b&gt;&quot;&amp;x]</q>"), std::string::npos);
        EXPECT_EQ(run.out.find(name), std::string::npos);
        // The list of the disks: one item each, leading to its section.
        size_t items = 0;
        // This counts the disk list's items. There is one per disk whatever the case, so two.
        for (size_t at = run.out.find("<li data-differ="); at != std::string::npos;
             at = run.out.find("<li data-differ=", at + 1)) {
            ++items;
        }
        EXPECT_EQ(items, 2U);
        EXPECT_NE(run.out.find("<a href=\"#d1\">Disk 1 <q>[&lt;b&gt;&quot;&amp;x]</q></a>: the same"),
                  std::string::npos);
    }
}

// Each real-world container against a copy with one byte changed in the
// first disk's header (its write-protect byte), in a record's header (the
// status byte of the first record of its first track) and in a record's data
// (the first byte of the last record of its last track): those three, and
// nothing else; and against itself, nothing.
TEST(Diff, RealWorldContainersAgainstACopyWithThreeBytesChanged)
{
    const std::vector<std::string> names = containers_in(kRealWorldDir);
    if (names.empty()) {
        GTEST_SKIP() << "no real-world containers beside the checkout: " << kRealWorldDir;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes original = read_file(kRealWorldDir + "/" + name);
        const std::vector<raw::Disk> disks = raw::disks(original);
        ASSERT_FALSE(disks.empty());
        Bytes copy = original;
        // This flips the write-protect byte of the first disk's header, which must show as the
        // header's only difference.
        copy[0x1A] ^= 0x10;
        std::vector<Place> changed;
        // The occurrence of record i counts earlier records on the track with the same ID. The
        // first record of a track always has occurrence 0.
        const auto numbered = [](const std::vector<raw::Record>& records, size_t i) {
            int before = 0;
            for (size_t k = 0; k < i; ++k) {
                before += id_key(records[k]) == id_key(records[i]) ? 1 : 0;
            }
            return before;
        };
        const std::map<int, std::vector<raw::Record>>& tracks = disks[0].tracks;
        if (!tracks.empty()) {
            const auto& [first_track, first] = *tracks.begin();
            const auto& [last_track, last] = *tracks.rbegin();
            const raw::Record& status = first.front();
            const raw::Record& data = last.back();
            // The status and data changes must fall in different records. Otherwise both would
            // land on one place and the expected list would name it twice.
            ASSERT_NE(status.at, data.at) << "a container of one record";
            // This flips the status byte at header offset 8, so the place is "marks", compared
            // with zero differing bytes and no first difference.
            copy[status.at + 8] ^= 0xB0;
            changed.push_back(
                {first_track, status.c, status.h, status.r, status.n, 0, "marks", 0, -1, {"status"}});
            if (!data.data.empty()) {
                // This flips the first data byte of the track's last record, giving "data" with
                // one differing byte at index 0. A record with no data is left alone.
                copy[data.at + 16] ^= 0xFF;
                changed.push_back({last_track,
                                   data.c,
                                   data.h,
                                   data.r,
                                   data.n,
                                   numbered(last, last.size() - 1),
                                   "data",
                                   1,
                                   0,
                                   {}});
            }
        }
        std::sort(changed.begin(), changed.end());
        ScratchDir dir;
        write_file(dir / "original.d88", original);
        write_file(dir / "copy.d88", copy);
        const RunResult json =
            run_program({kD88info, "original.d88", "copy.d88", "--diff", "-j"}, dir.path());
        EXPECT_EQ(json.exit_code, 1) << json.err;
        const Json doc = parse_json(json.out);
        EXPECT_EQ(integer(doc.at("summary").at("disks_both")), static_cast<long long>(disks.size()));
        long long records = 0;
        for (const auto& [t, list] : tracks) {
            records += static_cast<long long>(list.size());
        }
        const Json& disk = doc.at("disks").at(0);
        EXPECT_EQ(strings_of(disk.at("header")), std::set<std::string>{"write_protect"});
        std::vector<Place> places = places_of(disk);
        std::sort(places.begin(), places.end());
        EXPECT_EQ(places, changed);
        // Every other record of disk 0 must be the same, so the "same" count is the record total
        // less the changed places.
        EXPECT_EQ(integer(disk.at("summary").at("places").at("same")),
                  records - static_cast<long long>(changed.size()));
        for (size_t d = 1; d < doc.at("disks").size(); ++d) {
            EXPECT_EQ(doc.at("disks").at(d).at("places").size(), 0U) << "disk " << d;
        }
        const RunResult text = run_program({kD88info, "original.d88", "copy.d88", "--diff"}, dir.path());
        EXPECT_EQ(text.exit_code, 1);
        char protect[64];
        // The text names both write-protect bytes in two-digit hex, formatted from the two
        // containers' own bytes.
        std::snprintf(protect, sizeof protect, "disk 0 write protect: 0x%02X in A, 0x%02X in B",
                      original[0x1A], copy[0x1A]);
        EXPECT_TRUE(has_line(text.out, protect)) << text.out;

        const RunResult same =
            run_program({kD88info, "original.d88", "original.d88", "--diff", "-j"}, dir.path());
        EXPECT_EQ(same.exit_code, 0);
        EXPECT_FALSE(parse_json(same.out).at("differ").get<bool>());
    }
}

namespace {

// Two one-disk containers: A's disk named 日本語 holding ゲーム.BAS, in
// Shift-JIS, B's disk and file named with an escape byte; and the lines of
// the two names, with %s for A's.
struct NamedPair {
    // The escape byte in B's names must never reach the output. Names are written as \xNN, so the
    // disk name line reads "BAD\x1B[2J".
    const std::string disk_sjis = "\x93\xfa\x96\x7b\x8c\xea";
    const std::string game_sjis = "\x83\x51\x81\x5b\x83\x80";
    const std::string name_line = "disk 0 name: [%s] in A, [BAD\\x1B[2J] in B";
    // The file's name as dirpull writes it: Windows' name rule writes '#'
    // for the escape byte.
    const std::string file_line =
        std::string("disk 0 file %s.BAS (entry 0): entry changed: name %s.BAS in A, ") +
        (programs_write_windows_names() ? "G#AME.BAS" : "G\\x1BAME.BAS") + " in B";
    ScratchDir dir;
    const std::vector<std::string> argv = {kD88info, "a.d88", "b.d88", "--diff"};

    NamedPair()
    {
        // Each container holds one disk with one BASIC file of 100 bytes at track 1 unit 1. Only
        // the names differ between A and B.
        const auto container = [](const std::string& disk, const std::string& file) {
            Volume v;
            v.add_file(file, "BAS", 0, 1, 1, 0, pattern_bytes(100, 1));
            return build({v.to_disk(disk, {1, 37})});
        };
        write_file(dir / "a.d88", container(disk_sjis, game_sjis));
        write_file(dir / "b.d88", container("BAD\x1B[2J", "G\x1B"
                                                          "AME"));
    }
};

// Every "%s" is replaced. The search restarts from the line's start after each replacement.
std::string with(std::string line, const std::string& name)
{
    for (size_t at = line.find("%s"); at != std::string::npos; at = line.find("%s")) {
        line.replace(at, 2, name);
    }
    return line;
}

} // namespace

// Names in the comparison's lines show as in the other modes: control bytes
// as \xNN, so that a disk drives no terminal and a line stays one line;
// Shift-JIS as its bytes through a pipe, decoded with -u.
TEST(Diff, NamesShowAsTheOtherModesShowThem)
{
    const NamedPair pair;
    const std::vector<std::string>& argv = pair.argv;
    const ScratchDir& dir = pair.dir;
    const std::string& name_line = pair.name_line;
    const std::string& file_line = pair.file_line;
    const std::string& disk_sjis = pair.disk_sjis;
    const std::string& game_sjis = pair.game_sjis;
    // Through a pipe and without -u, the Shift-JIS bytes pass through as they are, and the file
    // line goes on with "; sha256" because the file is reported as changed.
    const RunResult piped = run_program(argv, dir.path());
    EXPECT_EQ(piped.exit_code, 1);
    EXPECT_TRUE(has_line(piped.out, with(name_line, disk_sjis))) << piped.out;
    EXPECT_TRUE(piped.out.find(with(file_line, game_sjis) + "; sha256") != std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find('\x1B'), std::string::npos);

    // With -u the same lines must show the names decoded to UTF-8.
    std::vector<std::string> decoded = argv;
    decoded.push_back("-u");
    const RunResult utf8 = run_program(decoded, dir.path());
    EXPECT_TRUE(has_line(utf8.out, with(name_line, "日本語"))) << utf8.out;
    EXPECT_TRUE(utf8.out.find(with(file_line, "ゲーム") + "; sha256") != std::string::npos) << utf8.out;
}

// On a terminal whose locale reads UTF-8 the names read as Japanese without
// -u, as in the other modes.
TEST(Diff, NamesAtATerminalReadAsUtf8)
{
    const NamedPair pair;
    // A terminal with a UTF-8 locale must decode the names without -u. The escape byte must still
    // be written as \xNN and never sent raw.
    RunOptions terminal;
    terminal.terminal = true;
    terminal.locale = "C.UTF-8";
    const RunResult shown = run_program(pair.argv, pair.dir.path(), terminal);
    EXPECT_EQ(shown.exit_code, 1);
    EXPECT_TRUE(shown.out.find(with(pair.name_line, "日本語")) != std::string::npos) << shown.out;
    EXPECT_TRUE(shown.out.find(with(pair.file_line, "ゲーム")) != std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find('\x1B'), std::string::npos);
}
