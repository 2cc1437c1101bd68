// Two containers compared, A against B: are they the same dump, and if not,
// where do they differ and which files does that change. Disk i of A is
// compared with disk i of B: the header fields that tell the disk (name,
// media, write protect, size, tracks present); every sector place, a record
// of a track matched by the track and its C, H, R and N (records of one ID
// paired in stored order), with what became of it; and every file of
// dirpull's plan, matched by its directory entry, with its bytes, its state
// and its entry. A Comparer goes a disk at a time over the two surveys
// (survey.h), so that only one disk of each is held; the renderers
// (render_compare.h) write each disk's comparison as it comes.
#ifndef D88INFO_COMPARE_H
#define D88INFO_COMPARE_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "marks.h"
#include "survey.h"

// What became of a sector place.
enum class PlaceOutcome : uint8_t {
    Same,  // the same header fields and data bytes
    Data,  // data bytes differ
    Marks, // the same data, but the status, deleted-data, density or sector count byte differs
    Size,  // stored with another number of data bytes
    OnlyA, // no record of B matches it
    OnlyB, // no record of A matches it
};

inline constexpr MarkRow<PlaceOutcome> kPlaceOutcomes[] = {
    {PlaceOutcome::Same, '\0', "same", "same"},
    {PlaceOutcome::Data, '\0', "data differ", "data"},
    {PlaceOutcome::Marks, '\0', "status or marks differ", "marks"},
    {PlaceOutcome::Size, '\0', "stored in another size", "size"},
    {PlaceOutcome::OnlyA, '\0', "only in A", "only_a"},
    {PlaceOutcome::OnlyB, '\0', "only in B", "only_b"},
};
static_assert(states_in_order(kPlaceOutcomes, PlaceOutcome::OnlyB),
              "one row of kPlaceOutcomes per PlaceOutcome, in order");

// What became of a file of dirpull's plan.
enum class FileOutcome : uint8_t {
    Same,  // the same bytes, state and directory entry
    Bytes, // its bytes differ (its size among them)
    State, // the same bytes, or none to compare, but another state: ok, flagged, unread, ...
    Entry, // the same bytes and state, but the entry differs: its name, type, load address or start
    OnlyA, // B's directory has no file at its entry
    OnlyB, // A's directory has no file at its entry
};

inline constexpr MarkRow<FileOutcome> kFileOutcomes[] = {
    {FileOutcome::Same, '\0', "same", "same"},
    {FileOutcome::Bytes, '\0', "different bytes", "bytes"},
    {FileOutcome::State, '\0', "state changed", "state"},
    {FileOutcome::Entry, '\0', "entry changed", "entry"},
    {FileOutcome::OnlyA, '\0', "only in A", "only_a"},
    {FileOutcome::OnlyB, '\0', "only in B", "only_b"},
};
static_assert(states_in_order(kFileOutcomes, FileOutcome::OnlyB),
              "one row of kFileOutcomes per FileOutcome, in order");

// The fields of a disk header that are compared, one bit each.
enum HeaderField : uint32_t {
    kHeaderName = 1U << 0,
    kHeaderMedia = 1U << 1,
    kHeaderWriteProtect = 1U << 2,
    kHeaderSize = 1U << 3,
    kHeaderTracks = 1U << 4, // tracks present
};

inline constexpr MarkRow<HeaderField> kHeaderFields[] = {
    {kHeaderName, '\0', "name", "name"},
    {kHeaderMedia, '\0', "media", "media_type"},
    {kHeaderWriteProtect, '\0', "write protect", "write_protect"},
    {kHeaderSize, '\0', "size", "size"},
    {kHeaderTracks, '\0', "tracks", "tracks_present"},
};
static_assert(bits_in_order(kHeaderFields, kHeaderTracks),
              "one row of kHeaderFields per HeaderField, in bit order");

// The bytes of a record's header besides its ID and data size that are
// compared, one bit each: the dumping tool's notes of how the sector read,
// and the track's sector count.
enum RecordField : uint32_t {
    kRecordStatus = 1U << 0,
    kRecordDeleted = 1U << 1,
    kRecordDensity = 1U << 2,
    kRecordCount = 1U << 3,
};

inline constexpr MarkRow<RecordField> kRecordFields[] = {
    {kRecordStatus, '\0', "status", "status"},
    {kRecordDeleted, '\0', "deleted-data byte", "deleted"},
    {kRecordDensity, '\0', "density", "density"},
    {kRecordCount, '\0', "sector count", "count"},
};
static_assert(bits_in_order(kRecordFields, kRecordCount),
              "one row of kRecordFields per RecordField, in bit order");

// The fields of a directory entry that are compared besides its bytes, one
// bit each.
enum EntryField : uint32_t {
    kEntryName = 1U << 0, // the name's bytes as stored
    kEntryType = 1U << 1,
    kEntryLoad = 1U << 2,  // the load address, of a BIN file
    kEntryStart = 1U << 3, // the start track and unit
    kEntrySize = 1U << 4,
};

inline constexpr MarkRow<EntryField> kEntryFields[] = {
    {kEntryName, '\0', "name", "name"},
    {kEntryType, '\0', "type", "type"},
    {kEntryLoad, '\0', "load address", "load_address"},
    {kEntryStart, '\0', "start", "start"},
    {kEntrySize, '\0', "size", "size"},
};
static_assert(bits_in_order(kEntryFields, kEntrySize),
              "one row of kEntryFields per EntryField, in bit order");

// A record of a place as one side stores it.
struct PlaceSide {
    int32_t index = -1; // its place in the track's stored order, from 0; -1 when the side has none
    SectorRecord record;
    int32_t held = 0; // data bytes the container holds: the data size, or fewer where the container ends
};

struct PlaceComparison {
    int32_t track = 0;
    uint8_t c = 0; // the ID the records share
    uint8_t h = 0;
    uint8_t r = 0;
    uint8_t n = 0;
    int32_t occurrence = 0; // records of the same ID stored before it in the track
    PlaceOutcome outcome = PlaceOutcome::Same;
    uint32_t fields = 0;           // the RecordFields that differ
    int32_t differing = 0;         // of the data bytes both hold, those that differ
    int32_t first_difference = -1; // the first of them, from 0; -1 when none
    PlaceSide a;
    PlaceSide b;
    // Of a record both sides hold: its place among the records both hold
    // differs between A's stored order and B's.
    bool moved = false;
};

// The most records of a track that are compared: those a lookup searches.
constexpr int32_t kComparedRecords = kSearchedRecords;

struct TrackComparison {
    int32_t track = 0;
    int32_t records_a = 0; // records stored, up to where the next track begins, at most kComparedRecords
    int32_t records_b = 0;
    bool other_order = false;  // the records both sides hold are stored in another order
    bool more_records = false; // a side stores more than kComparedRecords: those after are not compared
    // Each side's headers count that side's records of the track, and the
    // two counts differ: the sector count is said once for the track, and
    // is not a difference of the records both hold.
    bool own_counts = false;
    // The places: A's records in stored order, then B's that A lacks, in
    // B's stored order; of a track only one side holds, its records.
    std::vector<PlaceComparison> places;

    bool only_a() const { return records_a > 0 && records_b == 0; }
    bool only_b() const { return records_b > 0 && records_a == 0; }
    // Whether the track itself has something to say: only one side holds
    // it, its records are in another order, its headers count each side's
    // records, or not all are compared.
    bool noted() const { return only_a() || only_b() || other_order || own_counts || more_records; }

    // Calls visit(place) for each place that is not the same, in order:
    // what the renderers list of the places. A track only one side holds
    // says so once, in its note, and lists none.
    template <typename Visit> void for_each_differing_place(Visit&& visit) const
    {
        if (only_a() || only_b()) {
            return;
        }
        for (const PlaceComparison& place : places) {
            if (place.outcome != PlaceOutcome::Same) {
                visit(place);
            }
        }
    }
};

// A place of the layout that holds bytes of a file that differ.
struct FilePlace {
    int32_t track = 0;
    int32_t sector = 0;
    int32_t bytes = 0; // the file's differing bytes there
};

// A place of the layout that a file's data fill, and that is not the same:
// a place of its track whose R is the sector's number.
struct FileChange {
    int32_t track = 0;
    int32_t sector = 0;
    PlaceOutcome outcome = PlaceOutcome::Same;
};

// A file as one side's plan has it.
struct FileSide {
    bool present = false;
    bool reached = false; // dirpull's run reaches its disk
    FileSurvey file;
    bool has_data = false;         // its data lie inside the image
    ByteHash hash;                 // of its bytes, for a file that is not the same
    std::vector<FilePlace> places; // the places of its bytes that differ from the other side's
};

struct FileComparison {
    int32_t entry = 0;
    FileOutcome outcome = FileOutcome::Same;
    uint32_t fields = 0;        // the EntryFields that differ
    bool state_changed = false; // the state, or whether the run reaches the file, differs
    // With data on both sides: the bytes that differ, those only the larger
    // one holds among them, and the first of them; -1 when none.
    int32_t differing = 0;
    int32_t first_difference = -1;
    FileSide a;
    FileSide b;
    // Of a file that is not the same: the places its data fill, by either
    // side's entry, that are not the same, by track and sector and then in
    // the order of the track's places.
    std::vector<FileChange> changes;
};

// What a header tells of a disk, as a side stores it.
struct DiskSide {
    bool present = false;
    bool readable = false;
    std::string name;
    int32_t media = -1;
    int32_t write_protect = -1;
    int32_t size = 0;
    int32_t tracks_present = 0;
};

// Counts of outcomes: of one disk, or of the whole.
struct CompareCounts {
    int64_t places[std::size(kPlaceOutcomes)] = {};
    int64_t files[std::size(kFileOutcomes)] = {};
    int32_t tracks_only_a = 0;
    int32_t tracks_only_b = 0;
    int32_t tracks_other_order = 0;
    int32_t tracks_not_all_compared = 0; // with records after the first kComparedRecords
    int32_t tracks_own_counts = 0;       // whose headers count each side's records (TrackComparison)
    int32_t disks_both = 0;
    int32_t disks_only_a = 0;
    int32_t disks_only_b = 0;
    int32_t headers_differ = 0; // disks whose compared header fields differ

    int64_t place_count() const;
    int64_t file_count() const;
    // Whether anything counted differs.
    bool differ() const;
    void add(const CompareCounts& other);
};

struct DiskComparison {
    int32_t index = 0;
    DiskSide a;
    DiskSide b;
    uint32_t header_fields = 0; // the HeaderFields that differ
    // The tracks where either side stores records, in table order; none for
    // a disk only one side has, whose places and files are counted alone.
    std::vector<TrackComparison> tracks;
    // By entry; none for a disk only one side has, nor for byte-identical
    // containers, whose files are all the same: those are counted alone.
    std::vector<FileComparison> files;
    CompareCounts counts;

    // Calls visit(place) for each place of every track that is not the same.
    template <typename Visit> void for_each_differing_place(Visit&& visit) const
    {
        for (const TrackComparison& track : tracks) {
            track.for_each_differing_place(visit);
        }
    }
    // Calls visit(file) for each file that is not the same, in order.
    template <typename Visit> void for_each_differing_file(Visit&& visit) const
    {
        for (const FileComparison& file : files) {
            if (file.outcome != FileOutcome::Same) {
                visit(file);
            }
        }
    }
};

// A container as the command line names it, and its facts.
struct ContainerSide {
    std::string path;
    int64_t length = 0;
    int32_t disks = 0;
    int64_t after_last = 0;   // bytes after the last disk's end (a disk after the 64th among them)
    int64_t unreachable = -1; // the first disk the reader does not index, or -1
};

struct Comparison {
    ContainerSide a;
    ContainerSide b;
    bool same_bytes = false;           // the two are byte for byte the same
    int64_t first_different_byte = -1; // where they first differ, as cmp says; -1 when the same
    bool after_last_differ = false;    // the bytes after the last disk differ, in number or value
    CompareCounts total;               // every disk's, as next_disk adds them

    // Whether anything compared differs: a header field, the order of a
    // track, a place, a file, a disk or the bytes after the last disk.
    bool differ() const { return total.differ() || after_last_differ; }
};

// Why two containers cannot be compared.
struct CompareTrouble {
    bool side_b = false;       // which of the two
    int error = 0;             // the system's error number when it cannot be opened, else 0
    int64_t read = 0;          // the bytes read before a read came short
    bool beyond_reach = false; // it holds bytes past the reader's positions
};

struct SurveyedSide;

// Compares two containers a disk at a time. Too large for a stack, it lives
// on the heap.
class Comparer {
public:
    Comparer();
    ~Comparer();
    Comparer(const Comparer&) = delete;
    Comparer& operator=(const Comparer&) = delete;

    // Opens a and b, reads both whole, compares their bytes and the bytes
    // after their last disks, and fills comparison's container facts: true,
    // or false with trouble set. Byte-identical containers are compared as
    // one survey against itself unless shortcut is false; the comparison is
    // the same either way.
    bool begin(const char* a, const char* b, Comparison& comparison, CompareTrouble& trouble,
               bool shortcut = true);

    // Compares the next disk into disk, replaced whole, and adds its counts
    // to comparison's; false after the last disk either side has.
    bool next_disk(Comparison& comparison, DiskComparison& disk);

    // The data bytes one side holds of a place of the disk next_disk gave
    // last, into bytes: its held bytes, or fewer where a read comes short.
    void place_bytes(const PlaceSide& side, bool of_b, std::vector<uint8_t>& bytes);

private:
    bool compare_bytes(Comparison& comparison, CompareTrouble& trouble);
    void compare_after_last(Comparison& comparison);
    // The tracks of the disk on the sides that have it.
    void compare_tracks(DiskComparison& disk, bool on_a, bool on_b);
    // Pairs the records of a track both sides hold, listed by each side.
    void pair_records(TrackComparison& track);
    // Compares the records of a place, their header bytes but the ignored
    // RecordFields.
    void compare_place(PlaceComparison& place, uint32_t ignored);
    void compare_files(DiskComparison& disk);
    void compare_file(FileComparison& file);
    // The places of the file's data that are not the same, of the disk's
    // tracks.
    static void find_changes(const DiskComparison& disk, FileComparison& file);

    std::unique_ptr<SurveyedSide> side_a;
    std::unique_ptr<SurveyedSide> side_b;
    bool one_survey = false; // the bytes are the same: B is A's survey
    int32_t next = 0;        // the disk to compare next
    int32_t disks = 0;       // the disks of the side that has more
};

#endif
