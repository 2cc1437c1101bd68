/*
 * Merges several dumps into one container, one disk at a time, and records for the report how each
 * place of the output was chosen. Merger::begin opens a Surveyor for each dump. Each next_disk
 * call then moves every dump that has the disk on to it, builds the disk through one DiskWriter
 * (header first, then tracks 0 up to kTrackCount - 1), and writes its bytes to the stream. On each
 * track, PlacePairing matches records of the different dumps into places. A place takes the copy
 * that most whole copies agree on, or failing that a byte-by-byte majority when voting is on, or
 * else the first holder's copy. note_output_files and find_read_again finish each DiskMerge once
 * the written output has been surveyed again.
 */
#include "merge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <list>

#include "disk_writer.h"
#include "track_layout.h"
#include "volume.h"

namespace {

// Records of a track read at most: all a sector-count field counts.
constexpr int32_t kMaxTrackRecords = 65535;
// Size codes above 7 are not looked up. code_bytes answers -1 for them, which makes their copies
// short and stops any vote on them.
constexpr int32_t kLargestSizeCode = 7;

int32_t code_bytes(uint8_t n)
{
    return n <= kLargestSizeCode ? TrackLayout::code_bytes(n) : -1;
}

} // namespace

// A dump as the merge reads it: its survey a disk at a time, and room for a
// track's records and a record's data.
struct DumpSide {
    Surveyor surveyor;
    ContainerSurvey head;
    DiskSurvey disk;
    bool on_disk = false; // holds the disk being merged
    std::vector<SectorRecord> records;
    int32_t record_count = 0;
    // For each record of records, the place that pairing.add_side gave it.
    std::vector<int32_t> place_of;

    D88Reader& reader() { return surveyor.reader(); }

    // Lists the records stored in track, up to where the next track begins.
    void list_records(int32_t track)
    {
        if (records.empty()) {
            records.resize(257);
        }
        RecordScan scan =
            reader().read_stored_records(track, records.data(), static_cast<int32_t>(records.size()));
        if (scan.records == static_cast<int32_t>(records.size()) &&
            records.size() < static_cast<size_t>(kMaxTrackRecords)) {
            records.resize(kMaxTrackRecords);
            scan = reader().read_stored_records(track, records.data(), kMaxTrackRecords);
        }
        record_count = scan.records;
    }
};

struct Merger::Impl {
    MergeOptions options;
    std::vector<std::unique_ptr<DumpSide>> dumps;
    std::vector<DumpFacts>* facts = nullptr;
    // The index of the next disk to merge, counted against disks, the most disks any dump holds.
    int32_t next = 0;
    int64_t written = 0; // bytes of the output so far
    DiskWriter writer;
    PlacePairing pairing;
    // The place a copy is chosen for: each dump's record (-1: none) and
    // the data of the copies read.
    std::vector<std::vector<int32_t>> record_of;        // by place, by dump
    // A list, so that inserting a place after another one never invalidates the iterators kept in
    // in_order.
    std::list<int32_t> order;                           // the places in the output's stored order
    std::vector<std::list<int32_t>::iterator> in_order; // by place: where order holds it
    std::vector<std::vector<uint8_t>> data;             // by dump
    std::vector<uint8_t> voted;
    // Of each track of the disk: the IDs of the records written, and the
    // most sectors a first header of the dumps counts.
    std::vector<std::vector<uint32_t>> written_ids =
        std::vector<std::vector<uint32_t>>(D88Reader::kTrackCount);
    // Read by note_missing, after every track of the disk has been merged.
    std::vector<int32_t> counted = std::vector<int32_t>(D88Reader::kTrackCount);

    bool merge_disk(DiskMerge& disk);
    void merge_header(DiskMerge& disk);
    void merge_track(DiskMerge& disk, int32_t track);
    void note_missing(DiskMerge& disk);
    void merge_files(DiskMerge& disk);
    int32_t read_copy(int32_t dump, const SectorRecord& record);
};

Merger::Merger() : impl(std::make_unique<Impl>())
{
}

Merger::~Merger() = default;

// The bytes of the disk the writer built last.
const std::vector<uint8_t>& Merger::disk_bytes() const
{
    return impl->writer.bytes();
}

// Dumps are opened in order, and trouble.dump is set before each one so that a failure names the
// dump that failed. A dump longer than kMaxPosition + 1 bytes holds bytes the reader cannot
// address, so it is refused. after_last is clamped to 0 because the survey uses -1 for none.
// trouble is cleared again on success.
bool Merger::begin(const std::vector<std::string>& paths, const MergeOptions& options,
                   std::vector<DumpFacts>& facts, MergeTrouble& trouble)
{
    trouble = MergeTrouble{};
    impl->options = options;
    impl->dumps.clear();
    impl->next = 0;
    impl->written = 0;
    facts.assign(paths.size(), DumpFacts{});
    disks = 0;
    for (size_t k = 0; k < paths.size(); ++k) {
        auto side = std::make_unique<DumpSide>();
        trouble.dump = static_cast<int32_t>(k);
        facts[k].path = paths[k];
        trouble.error = side->surveyor.begin(paths[k].c_str(), SurveyOptions{true, false}, side->head);
        if (trouble.error != 0) {
            return false;
        }
        if (side->head.length > D88Reader::kMaxPosition + 1) {
            trouble.beyond_reach = true;
            return false;
        }
        facts[k].length = side->head.length;
        facts[k].disks = side->reader().disk_count();
        facts[k].after_last = std::max<int64_t>(0, side->head.after_last);
        disks = std::max(disks, facts[k].disks);
        impl->dumps.push_back(std::move(side));
    }
    // One data buffer per dump, indexed by dump, which read_copy fills.
    impl->data.resize(paths.size());
    trouble = MergeTrouble{};
    return true;
}

// Returns false with trouble clear once every disk is done. A disk the writer says does not fit,
// or a running total past kMaxPosition, sets too_large before any of that disk's bytes are
// written.
bool Merger::next_disk(DiskMerge& disk, std::FILE* out, MergeTrouble& trouble)
{
    trouble = MergeTrouble{};
    if (impl->next >= disks) {
        return false;
    }
    disk = DiskMerge{};
    disk.index = impl->next++;
    if (!impl->merge_disk(disk)) {
        trouble.too_large = true;
        return false;
    }
    const std::vector<uint8_t>& bytes = impl->writer.bytes();
    impl->written += static_cast<int64_t>(bytes.size());
    if (impl->written > D88Reader::kMaxPosition) {
        trouble.too_large = true;
        return false;
    }
    // errno is cleared first, so a short write that sets no error number is still reported, as
    // EIO.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        trouble.error = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

// Every dump that has this disk index is moved on by one disk, because each Surveyor can only go
// forward in order; dumps with fewer disks are skipped. Only the readable ones take part. The
// header comes first, then each track, then missing places and files.
bool Merger::Impl::merge_disk(DiskMerge& disk)
{
    const size_t count = dumps.size();
    disk.places_from.assign(count, 0);
    for (size_t k = 0; k < count; ++k) {
        DumpSide& side = *dumps[k];
        side.on_disk = false;
        if (disk.index < side.reader().disk_count()) {
            side.surveyor.next_disk(side.disk);
            side.on_disk = side.disk.readable;
        }
        if (side.on_disk) {
            disk.dumps.push_back(static_cast<int32_t>(k));
        }
    }
    merge_header(disk);
    // The per-track IDs and counts are cleared just before each track is merged; note_missing
    // reads them for every track afterwards.
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        written_ids[static_cast<size_t>(t)].clear();
        counted[static_cast<size_t>(t)] = 0;
        merge_track(disk, t);
    }
    note_missing(disk);
    merge_files(disk);
    const bool fits = writer.end_disk();
    // disk_size is clamped to kMaxPosition; end_disk's result, not this value, decides whether the
    // disk fits.
    disk.disk_size = static_cast<int32_t>(std::min<size_t>(writer.bytes().size(), D88Reader::kMaxPosition));
    return fits;
}

// With no dump holding the disk, an all-zero header starts it. Otherwise the first holding dump's
// header bytes are copied as they are. Name, media and write-protect are compared against that
// dump, and a field is reported, with every holding dump's value, only where some dump differs.
void Merger::Impl::merge_header(DiskMerge& disk)
{
    uint8_t header[D88Reader::kDiskHeaderSize] = {};
    if (disk.dumps.empty()) {
        writer.begin_disk(header);
        return;
    }
    const int32_t first = disk.dumps.front();
    disk.header_dump = first;
    DumpSide& source = *dumps[static_cast<size_t>(first)];
    source.reader().read_raw(source.reader().disk_offset(disk.index), header, D88Reader::kDiskHeaderSize);
    writer.begin_disk(header);
    disk.name = source.disk.name;
    // The fields that tell the disk, where the dumps disagree.
    HeaderDisagreement fields[3];
    fields[0].field = HeaderDisagreement::Name;
    fields[1].field = HeaderDisagreement::Media;
    fields[2].field = HeaderDisagreement::WriteProtect;
    bool differ[3] = {};
    for (const int32_t k : disk.dumps) {
        const DiskSurvey& own = dumps[static_cast<size_t>(k)]->disk;
        differ[0] = differ[0] || own.name != source.disk.name;
        differ[1] = differ[1] || own.media != source.disk.media;
        differ[2] = differ[2] || own.write_protect != source.disk.write_protect;
        for (HeaderDisagreement& field : fields) {
            field.dumps.push_back(k);
        }
        fields[0].names.push_back(own.name);
        fields[1].values.push_back(own.media);
        fields[2].values.push_back(own.write_protect);
        if (own.header_end == D88Reader::kShortHeaderSize) {
            disk.short_headers.push_back(k);
        }
    }
    for (size_t f = 0; f < 3; ++f) {
        if (differ[f]) {
            disk.disagreements.push_back(fields[f]);
        }
    }
}

// Reads the data the container holds for the record (held_bytes, cut at the container's end) into
// this dump's buffer, then trims the buffer to what was actually read. A negative result leaves
// the buffer empty.
int32_t Merger::Impl::read_copy(int32_t dump, const SectorRecord& record)
{
    DumpSide& side = *dumps[static_cast<size_t>(dump)];
    std::vector<uint8_t>& bytes = data[static_cast<size_t>(dump)];
    const int32_t held = held_bytes(record, side.head.length);
    bytes.resize(static_cast<size_t>(std::max(held, 0)));
    const int32_t got = held > 0 ? side.reader().read_record_data(record, bytes.data(), held) : 0;
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
    return got;
}

// Only dumps whose track entry is Present are holders. Places new to a later dump go after the
// place that comes before them in that dump. For example, if dump A holds p0, p1, p2 and dump B
// holds p0, x, p2, the order becomes p0, x, p1, p2.
void Merger::Impl::merge_track(DiskMerge& disk, int32_t track)
{
    pairing.clear();
    std::vector<int32_t> holders;
    for (const int32_t k : disk.dumps) {
        DumpSide& side = *dumps[static_cast<size_t>(k)];
        if (side.disk.tracks[static_cast<size_t>(track)].state != EntryState::Present) {
            continue;
        }
        side.list_records(track);
        holders.push_back(k);
    }
    // Pairing, and the order of the output's records: the first holder's
    // records in its order; a record that only a later dump holds after
    // the record that comes before it there, or first.
    const size_t count = dumps.size();
    order.clear();
    in_order.clear();
    record_of.clear();
    // The largest sector count that a first header of any holder gives, kept for note_missing.
    int32_t& largest_count = counted[static_cast<size_t>(track)];
    for (const int32_t k : holders) {
        DumpSide& side = *dumps[static_cast<size_t>(k)];
        if (side.record_count > 0) {
            largest_count = std::max(largest_count, side.records[0].sector_count);
        }
        // Places numbered below known were already placed by earlier dumps; only places this dump
        // adds for the first time are inserted into order.
        const int32_t known = pairing.place_count();
        pairing.add_side(side.records.data(), side.record_count, side.place_of);
        record_of.resize(static_cast<size_t>(pairing.place_count()), std::vector<int32_t>(count, -1));
        in_order.resize(static_cast<size_t>(pairing.place_count()), order.end());
        int32_t before = -1; // the place of the record before, in this dump
        for (int32_t i = 0; i < side.record_count; ++i) {
            const int32_t place = side.place_of[static_cast<size_t>(i)];
            record_of[static_cast<size_t>(place)][static_cast<size_t>(k)] = i;
            if (place >= known) {
                const auto where =
                    before < 0 ? order.begin() : std::next(in_order[static_cast<size_t>(before)]);
                in_order[static_cast<size_t>(place)] = order.insert(where, place);
            }
            before = place;
        }
    }
    // When no dump holds a record of the track, nothing is written for it and it is not counted.
    if (pairing.place_count() == 0) {
        return;
    }
    writer.begin_track(track);
    ++disk.tracks;
    for (const int32_t place : order) {
        const std::vector<int32_t>& of = record_of[static_cast<size_t>(place)];
        PlaceNote note;
        note.track = track;
        note.key = pairing.key(place);
        note.copies.assign(count, CopyNote{});
        // True only when every holder's copy carries the deleted-data mark. Only then does a
        // marked copy with status 0 or the mark value count as whole.
        bool all_marked = true;
        int32_t first = -1;
        for (const int32_t k : holders) {
            const int32_t i = of[static_cast<size_t>(k)];
            if (i < 0) {
                continue;
            }
            first = first < 0 ? k : first;
            all_marked =
                all_marked &&
                dumps[static_cast<size_t>(k)]->records[static_cast<size_t>(i)].deleted == kDeletedDataMark;
        }
        std::vector<int32_t> whole;
        int32_t copies = 0;
        for (const int32_t k : holders) {
            const int32_t i = of[static_cast<size_t>(k)];
            if (i < 0) {
                continue;
            }
            DumpSide& side = *dumps[static_cast<size_t>(k)];
            const SectorRecord& record = side.records[static_cast<size_t>(i)];
            CopyNote& copy = note.copies[static_cast<size_t>(k)];
            copy.held = true;
            copy.status = record.status;
            copy.deleted = record.deleted;
            const int32_t size = code_bytes(record.n);
            // A copy is short when its stored data size differs from what its size code gives, or
            // when the container ends inside its data.
            copy.short_data = record.data_size != size || held_bytes(record, side.head.length) != size;
            const bool clean = record.status == 0 && record.deleted == 0;
            const bool deleted_read = all_marked && record.deleted == kDeletedDataMark &&
                                      (record.status == kDeletedDataMark || record.status == 0);
            copy.whole = !copy.short_data && (clean || deleted_read);
            if (copy.whole) {
                whole.push_back(k);
            }
            ++copies;
        }
        int32_t taken = first;
        note.from = PlaceFrom::NotWhole;
        const uint8_t* out_data = nullptr;
        int32_t out_size = 0;
        if (!whole.empty()) {
            // The whole copies by their bytes: sides of dumps that agree.
            for (const int32_t k : whole) {
                const int32_t i = of[static_cast<size_t>(k)];
                read_copy(k, dumps[static_cast<size_t>(k)]->records[static_cast<size_t>(i)]);
                bool placed = false;
                for (std::vector<int32_t>& side : note.sides) {
                    if (data[static_cast<size_t>(side.front())] == data[static_cast<size_t>(k)]) {
                        side.push_back(k);
                        placed = true;
                        break;
                    }
                }
                if (!placed) {
                    note.sides.push_back({k});
                }
            }
            // The side most copies agree on; on a tie the first dump's.
            size_t best = 0;
            for (size_t s = 1; s < note.sides.size(); ++s) {
                if (note.sides[s].size() > note.sides[best].size()) {
                    best = s;
                }
            }
            // Moves the best side to the front and keeps the others in order. For example, sides
            // [A], [B,C], [D] with best 1 become [B,C], [A], [D].
            std::rotate(note.sides.begin(), note.sides.begin() + static_cast<std::ptrdiff_t>(best),
                        note.sides.begin() + static_cast<std::ptrdiff_t>(best) + 1);
            taken = note.sides.front().front();
            note.from = note.sides.size() > 1 ? PlaceFrom::Conflict : PlaceFrom::Whole;
            const std::vector<uint8_t>& chosen = data[static_cast<size_t>(taken)];
            // For each losing side, records the first offset where its bytes differ from the
            // chosen ones; if one is a prefix of the other, that offset is the shorter length.
            for (size_t s = 1; s < note.sides.size(); ++s) {
                const std::vector<uint8_t>& other = data[static_cast<size_t>(note.sides[s].front())];
                const auto at = std::mismatch(chosen.begin(), chosen.end(), other.begin(), other.end());
                note.differs_at.push_back(static_cast<int32_t>(at.first - chosen.begin()));
            }
            out_data = chosen.data();
            out_size = static_cast<int32_t>(chosen.size());
        } else {
            read_copy(first, dumps[static_cast<size_t>(first)]
                                 ->records[static_cast<size_t>(of[static_cast<size_t>(first)])]);
            out_data = data[static_cast<size_t>(first)].data();
            out_size = static_cast<int32_t>(data[static_cast<size_t>(first)].size());
            const int32_t size = code_bytes(note.key.n());
            // A vote needs the option, three or more copies, and a size code from 0 to 7.
            if (options.vote && copies >= 3 && size > 0) {
                note.voters = copies;
                for (const int32_t k : holders) {
                    if (of[static_cast<size_t>(k)] >= 0 && k != first) {
                        read_copy(k, dumps[static_cast<size_t>(k)]
                                         ->records[static_cast<size_t>(of[static_cast<size_t>(k)])]);
                    }
                }
                voted.assign(static_cast<size_t>(size), 0);
                // For each byte, the first holder's value that more than half of all copies share
                // is taken; copies too short to reach that byte still count in copies. For
                // example, three copies holding a, a, b give 2·2 > 3, so a is taken. Four copies
                // split 2 and 2 give 4 > 4, which is false, so the vote stops there and the first
                // holder's copy stays.
                for (int32_t at = 0; at < size && note.no_majority_at < 0; ++at) {
                    bool found = false;
                    for (const int32_t k : holders) {
                        const std::vector<uint8_t>& mine = data[static_cast<size_t>(k)];
                        if (of[static_cast<size_t>(k)] < 0 || static_cast<int32_t>(mine.size()) <= at) {
                            continue;
                        }
                        int32_t agree = 0;
                        for (const int32_t j : holders) {
                            const std::vector<uint8_t>& theirs = data[static_cast<size_t>(j)];
                            agree += of[static_cast<size_t>(j)] >= 0 &&
                                             static_cast<int32_t>(theirs.size()) > at &&
                                             theirs[static_cast<size_t>(at)] == mine[static_cast<size_t>(at)]
                                         ? 1
                                         : 0;
                        }
                        if (2 * agree > copies) {
                            voted[static_cast<size_t>(at)] = mine[static_cast<size_t>(at)];
                            found = true;
                            break;
                        }
                    }
                    if (!found) {
                        note.no_majority_at = at;
                    }
                }
                if (note.no_majority_at < 0) {
                    note.from = PlaceFrom::Vote;
                    out_data = voted.data();
                    out_size = size;
                }
            }
        }
        // The sector header bytes are copied as stored, the kSectorHeaderSize bytes before
        // data_position in the dump taken. After a vote, that is the first holder.
        note.dump = taken;
        const SectorRecord& record =
            dumps[static_cast<size_t>(taken)]->records[static_cast<size_t>(of[static_cast<size_t>(taken)])];
        uint8_t header[D88Reader::kSectorHeaderSize] = {};
        dumps[static_cast<size_t>(taken)]->reader().read_raw(
            record.data_position - D88Reader::kSectorHeaderSize, header, D88Reader::kSectorHeaderSize);
        writer.add_record(header, out_data, out_size);
        // The IDs written are what note_missing later checks against the fixed layout.
        written_ids[static_cast<size_t>(track)].push_back(note.key.id);
        ++disk.places;
        // Voted places are counted apart; every other place is credited to the dump it was taken
        // from.
        if (note.from == PlaceFrom::Vote) {
            ++disk.voted;
        } else {
            ++disk.places_from[static_cast<size_t>(taken)];
        }
        // A conflict still writes a whole copy. Places from a vote or from no whole copy go to
        // still_bad, and any whole place not taken from the header's dump is counted as repaired.
        const bool whole_out = note.from == PlaceFrom::Whole || note.from == PlaceFrom::Conflict;
        if (!whole_out) {
            ++disk.not_whole;
            disk.still_bad.push_back(note);
        } else if (note.from == PlaceFrom::Conflict) {
            disk.conflicts.push_back(note);
        }
        if (whole_out && taken != disk.header_dump) {
            disk.repaired.push_back(note);
        }
    }
}

// Missing places are listed only when every written track matches the layout. That means each such
// track is within kLastTrack, holds at most kSectors records, and each record's C, H, R, N agrees
// with the layout for that track and sector, with no ID repeated.
void Merger::Impl::note_missing(DiskMerge& disk)
{
    // The fixed layout's look: every track written is one of its tracks,
    // and holds only its sectors, each once.
    bool layout = disk.tracks > 0;
    for (int32_t t = 0; t < D88Reader::kTrackCount && layout; ++t) {
        const std::vector<uint32_t>& ids = written_ids[static_cast<size_t>(t)];
        if (ids.empty()) {
            continue;
        }
        layout = t <= TrackLayout::kLastTrack && static_cast<int32_t>(ids.size()) <= TrackLayout::kSectors;
        for (size_t k = 0; k < ids.size() && layout; ++k) {
            const uint32_t id = ids[k];
            // The ID packs C, H, R and N from the high byte down, the same way the layout IDs are
            // built below.
            const int32_t r = static_cast<int32_t>((id >> 8) & 0xFF);
            layout = (id >> 24) == static_cast<uint32_t>(TrackLayout::cylinder(t)) &&
                     ((id >> 16) & 0xFF) == static_cast<uint32_t>(TrackLayout::head(t)) &&
                     r >= TrackLayout::kFirstSector && r <= TrackLayout::kLastSector &&
                     (id & 0xFF) == static_cast<uint32_t>(TrackLayout::size_code(r)) &&
                     std::count(ids.begin(), ids.end(), id) == 1;
        }
    }
    disk.layout = layout;
    const size_t count = dumps.size();
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const std::vector<uint32_t>& ids = written_ids[static_cast<size_t>(t)];
        int32_t lacking = 0;
        // The places of the fixed layout that no dump holds.
        for (int32_t r = TrackLayout::kFirstSector;
             layout && t <= TrackLayout::kLastTrack && r <= TrackLayout::kLastSector; ++r) {
            PlaceNote note;
            note.track = t;
            note.key.id = static_cast<uint32_t>(TrackLayout::cylinder(t)) << 24 |
                          static_cast<uint32_t>(TrackLayout::head(t)) << 16 | static_cast<uint32_t>(r) << 8 |
                          static_cast<uint32_t>(TrackLayout::size_code(r));
            if (std::find(ids.begin(), ids.end(), note.key.id) != ids.end()) {
                continue;
            }
            note.from = PlaceFrom::Missing;
            note.copies.assign(count, CopyNote{});
            disk.still_bad.push_back(note);
            ++lacking;
        }
        // Records the headers count beyond them.
        const int32_t beyond = counted[static_cast<size_t>(t)] - static_cast<int32_t>(ids.size()) - lacking;
        if (beyond > 0) {
            PlaceNote note;
            note.track = t;
            note.id_known = false;
            note.missing = beyond;
            note.from = PlaceFrom::Missing;
            note.copies.assign(count, CopyNote{});
            disk.still_bad.push_back(note);
            lacking += beyond;
        }
        // Missing places count in places and not_whole, just as places that were written but are
        // not whole do.
        disk.places += lacking;
        disk.not_whole += lacking;
    }
    // Missing notes were added after every track's notes. The stable sort moves them into their
    // own track while keeping the order within each track.
    std::stable_sort(disk.still_bad.begin(), disk.still_bad.end(),
                     [](const PlaceNote& x, const PlaceNote& y) { return x.track < y.track; });
}

// Builds one FileNote per directory entry that any holding dump lists, kept sorted by entry and
// named by the first dump that lists it. A dump that lacks the entry keeps kNoFile, and a dump
// whose run did not reach this disk gets kNotReached.
void Merger::Impl::merge_files(DiskMerge& disk)
{
    const size_t count = dumps.size();
    for (const int32_t k : disk.dumps) {
        const DumpSide& side = *dumps[static_cast<size_t>(k)];
        for (const FileSurvey& file : side.disk.files) {
            auto at = std::find_if(disk.files.begin(), disk.files.end(),
                                   [&](const FileNote& note) { return note.entry == file.entry_index; });
            if (at == disk.files.end()) {
                FileNote note;
                note.entry = file.entry_index;
                note.name = file.name;
                note.states.assign(count, kNoFile);
                at = disk.files.insert(
                    std::upper_bound(disk.files.begin(), disk.files.end(), note,
                                     [](const FileNote& x, const FileNote& y) { return x.entry < y.entry; }),
                    note);
            }
            at->states[static_cast<size_t>(k)] =
                side.disk.plan.reached ? static_cast<int32_t>(file.state) : kNotReached;
        }
    }
}

// Called after the output has been surveyed again. It adds entries found only in the output, takes
// the output's names and states, and for each file whose data lies inside the image, adds its name
// to every still_bad note of a known ID at a fixed-layout place holding its bytes. The check
// against the last name keeps one file from being added twice to the same note.
void note_output_files(DiskMerge& disk, const std::vector<FileSurvey>* out_files, bool out_reached)
{
    const size_t count = disk.places_from.size();
    if (out_files != nullptr) {
        for (const FileSurvey& file : *out_files) {
            auto at =
                std::lower_bound(disk.files.begin(), disk.files.end(), file.entry_index,
                                 [](const FileNote& note, int32_t entry) { return note.entry < entry; });
            if (at == disk.files.end() || at->entry != file.entry_index) {
                FileNote note;
                note.entry = file.entry_index;
                note.states.assign(count, kNoFile);
                at = disk.files.insert(at, note);
            }
            at->name = file.name;
            at->out_state = out_reached ? static_cast<int32_t>(file.state) : kNotReached;
            // Which places not whole hold bytes of it.
            if (!entry_data_inside(file.entry)) {
                continue;
            }
            for_each_place(entry_data_offset(file.entry), file.entry.file_size,
                           [&](int32_t track, int32_t sector, int32_t) {
                               for (PlaceNote& note : disk.still_bad) {
                                   const bool here = note.id_known && note.track == track &&
                                                     note.key.c() == TrackLayout::cylinder(track) &&
                                                     note.key.h() == TrackLayout::head(track) &&
                                                     note.key.r() == sector &&
                                                     note.key.n() == TrackLayout::size_code(sector);
                                   if (here && (note.spoils.empty() || note.spoils.back() != file.name)) {
                                       note.spoils.push_back(file.name);
                                   }
                               }
                           });
        }
    }
    // A file counts as recovered when it is Ok in the output while some dump that listed it had
    // another state.
    for (FileNote& note : disk.files) {
        const bool ok = note.out_state == static_cast<int32_t>(FileState::Ok);
        note.recovered = ok && std::any_of(note.states.begin(), note.states.end(), [](int32_t state) {
                             return state != kNoFile && state != static_cast<int32_t>(FileState::Ok);
                         });
    }
}

// For head 0 and then head 1, joins the cylinders of still_bad notes into runs of adjacent
// cylinders. For example, bad places on cylinders 3, 4, 5 and 9 give 3 to 5 and 9 to 9. This
// relies on still_bad being sorted by track, as note_missing leaves it.
void find_read_again(DiskMerge& disk)
{
    disk.read_again.clear();
    for (int32_t head = 0; head < 2; ++head) {
        // Starting at -2 keeps cylinder 0 from looking adjacent to a previous run.
        int32_t last = -2;
        for (const PlaceNote& note : disk.still_bad) {
            const int32_t track = note.track;
            if (TrackLayout::head(track) != head) {
                continue;
            }
            const int32_t cylinder = TrackLayout::cylinder(track);
            if (cylinder == last) {
                continue;
            }
            if (cylinder == last + 1 && !disk.read_again.empty() && disk.read_again.back().head == head) {
                disk.read_again.back().last_cylinder = cylinder;
            } else {
                disk.read_again.push_back(ReadAgain{cylinder, cylinder, head});
            }
            last = cylinder;
        }
    }
}
