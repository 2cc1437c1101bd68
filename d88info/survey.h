// What d88info finds in a container, in one pass over it: the disks as the
// reader indexes them, and on each disk every track table entry, the sector
// records of every present track, what each sector's place of the fixed
// layout holds, how each track departs from the layout, and whether the
// directory of the volume layout is complete; what dirpull's run over the
// disks would make of their files; and the SHA-256 of the container, of each
// disk's stored bytes and of each file dirpull writes. Everything comes from
// the reader. Every renderer (render.h, page.h) reads one ContainerSurvey;
// two of them, of two containers, stand side by side as well as one.
#ifndef D88INFO_SURVEY_H
#define D88INFO_SURVEY_H

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "d88_reader.h"
#include "marks.h"
#include "run_plan.h"
#include "sector_place.h"
#include "sha256.h"
#include "track_layout.h"
#include "volume.h"
#include "volume_run.h"
#include "volume_text.h"

// The SHA-256 of a run of bytes, and how many bytes it covers.
struct ByteHash {
    bool known = false; // false when the bytes could not all be read or hashed
    int64_t bytes = 0;  // bytes hashed
    platform::Sha256Digest digest;
};

struct TrackSurvey {
    int32_t entry = 0;
    EntryState state = EntryState::Absent;
    int32_t zero_count_at = -1; // the first record (from 0) whose header counts 0 sectors, or -1
    // The sector count of the track's first header, which says how many
    // records the track holds; -1 when the container ends before that
    // header is whole.
    int32_t first_count = -1;
    bool more_records = false; // records follow the kSearchedRecords listed
    int32_t data_bytes = 0;    // data bytes of the records listed whose size code gives their size
    uint32_t marks = 0;
    // The records listed, in stored order: at most kSearchedRecords, those
    // the lookups see.
    std::vector<SectorRecord> records;
    // The records stored after them that no lookup reaches, in stored order,
    // from a header that counts 0 sectors on or past the end the headers'
    // counts set, up to where the next track or the disk begins: at most
    // kSearchedRecords records in all with those listed.
    std::vector<SectorRecord> stored_after;
};

// A file of the directory: what dirpull's plan makes of it, and how d88info
// shows its name and hashes its bytes.
struct FileSurvey {
    int32_t entry_index = 0; // place in the directory, from 0
    DirEntry entry{};
    std::string name; // as the name rule builds it
    FileState state = FileState::Ok;
    bool written = false;              // dirpull writes a file for it (without -f)
    FileCoverage coverage;             // where its bytes come from
    std::vector<FlaggedPlace> flagged; // the places whose records gave bytes of it and carry marks
    int32_t replaces_entry = -1;       // the entry of the same disk's folder it replaces, or -1
    std::string stored_name;           // the name's bytes as stored, joined as the built name is
    bool name_split = false; // the name rule's '#' stands for the second byte of a Shift-JIS character
    ByteHash data_hash;      // of the bytes dirpull writes; not known for a file it does not write
};

struct DiskSurvey {
    int32_t index = 0;
    int32_t offset = 0;
    bool readable = false;
    std::string name;          // the name field's bytes up to its first 0x00
    int32_t media = 0;         // -1 when the header cannot be read
    int32_t write_protect = 0; // the header's write-protect byte; -1 when it cannot be read
    int32_t header_end = 0;    // where the header ends: 688, or 672 when the first track begins there
    // What the present tracks look like, as a media-type byte, or -1 when
    // they do not tell: their cylinders, heads (0 when they do not tell) and
    // the most data bytes of a track.
    int32_t media_by_tracks = 0;
    int32_t cylinders = 0;
    int32_t heads = 0;
    int32_t largest_track_bytes = 0;
    int32_t ends_track = -1; // the track inside which the container ends, or -1
    int32_t size = 0;
    uint32_t marks = 0;
    int32_t tracks_present = 0;
    int32_t departing_tracks = 0;       // present tracks with a mark
    int32_t first_departing_track = -1; // -1 when no track departs
    DiskPlan plan;                      // dirpull's run at the disk: reached, directory read
    ByteHash stored_hash;               // of the disk's bytes as stored
    std::vector<TrackSurvey> tracks;    // one per track table entry
    // What each sector's place holds, sectors 1 to 6 of every track of the
    // table as the fixed layout looks them up, track after track: the one
    // classification of each place that every renderer and the plan ask.
    std::vector<SectorTrouble> places;
    std::vector<FileSurvey> files; // with SurveyOptions::files

    bool fixed_layout() const
    {
        return tracks_present > 0 && departing_tracks == 0 && (marks & kMarkEntryInHeader) == 0;
    }
    bool directory_complete() const { return plan.directory.complete(); }
    // Whether the tracks look other than the media-type byte says.
    bool media_disagrees() const { return media >= 0 && media_by_tracks >= 0 && media_by_tracks != media; }
    const SectorTrouble& place(int32_t track, int32_t sector) const
    {
        return places[static_cast<size_t>(track * TrackLayout::kSectors + sector -
                                          TrackLayout::kFirstSector)];
    }
    // The first track whose entry is in state, or -1; count is set to the
    // number of such tracks.
    int32_t first_track_in(EntryState state, int32_t* count) const;
};

// dirpull's run over the disks, counted: it ends at the first disk whose
// directory is incomplete, and reaches none after it.
struct RunFacts {
    int32_t end_disk = -1; // the disk that ends the run, or -1
    int32_t files = 0;     // files on the disks the run extracts
    int32_t by_state[std::size(kFileStates)] = {};
    int32_t disks_not_reached = 0;
    int32_t files_not_reached = 0;
};

// Bytes of the container kept for a person to see: count bytes from offset
// on, as the container holds them.
struct ByteSpan {
    int64_t offset = 0;
    std::vector<uint8_t> bytes;
};

struct ContainerSurvey {
    std::string path;              // as the command line names it
    int64_t length = 0;            // bytes of the container
    int64_t after_last = -1;       // bytes after the last disk's end; -1 when it has none
    int64_t unreachable = -1;      // offset of the first disk the reader does not index, or -1
    bool beyond_reach = false;     // it begins past the reader's 32-bit positions; else it follows the 64th
    ByteHash hash;                 // of every byte, with SurveyOptions::hashes
    std::vector<DiskSurvey> disks; // the disks the reader indexes
    RunFacts run;                  // with SurveyOptions::files
    // With SurveyOptions::keep_every_byte (and hashes, whose pass reads
    // them): every byte of the container, or none when it is longer.
    std::vector<uint8_t> bytes;
    // With SurveyOptions::keep_spoiled: the data of the records listed that
    // are not whole (held_whole), each as far as the container holds it, in the
    // order of the disks and their tracks, while they fit in the room given.
    std::vector<ByteSpan> spoiled;
    int64_t spoiled_bytes = 0; // bytes in spoiled
    bool spoiled_left = false; // some records' data did not fit

    int32_t disk_count() const { return static_cast<int32_t>(disks.size()); }
};

// The data bytes of a record that the container holds: its data size, cut
// at the container's end (length bytes).
int32_t held_bytes(const SectorRecord& record, int64_t length);

// Whether a record holds fewer bytes than it should: its header gives fewer
// than its size code (one of 0 to 7) says, or the container ends inside its
// data.
bool held_short(const SectorRecord& record, int64_t length);

// Whether a record holds its bytes whole, with no status or deleted-data
// byte.
bool held_whole(const SectorRecord& record, int64_t length);

// What a survey gathers beyond the disks and their tracks.
struct SurveyOptions {
    bool files = false;  // each directory's files and dirpull's run over them
    bool hashes = false; // every SHA-256: the container's, each disk's, each written file's
    // Keeps every byte of a container of at most this many bytes; -1 keeps
    // none.
    int64_t keep_every_byte = -1;
    // Keeps the data of records that are not whole, this many bytes at
    // most.
    int64_t keep_spoiled = 0;
};

// What a pass over a container holds while it goes from disk to disk:
// dirpull's run and plan, and the room for a track's records.
struct SurveyPass;

// Surveys containers one after another, with one reader and the buffers of
// its pass; too large for a stack, it lives on the heap.
class Surveyor {
public:
    Surveyor();
    ~Surveyor();
    Surveyor(const Surveyor&) = delete;
    Surveyor& operator=(const Surveyor&) = delete;

    // Opens the container at path and surveys it into survey, which is
    // replaced whole: 0, or the error number when the container cannot be
    // opened (a pipe, FIFO or terminal: ESPIPE) or its length told.
    int survey(const char* path, const SurveyOptions& options, ContainerSurvey& survey);

    // The same a disk at a time, so that only one disk's survey is held:
    // begin opens the container and gathers its own facts into survey, whose
    // disks stay empty (0, or the error number as survey gives it; no hashes
    // are taken); next_disk then surveys each disk in order into disk, which
    // is replaced whole, and answers false after the last one. The reader
    // keeps that disk selected, and file_data gives the bytes dirpull writes
    // for one of its files, until the next disk.
    int begin(const char* path, const SurveyOptions& options, ContainerSurvey& survey);
    bool next_disk(DiskSurvey& disk);
    // The file's bytes in the image of dirpull's run, entry.file_size of
    // them; nullptr for a file whose data lie outside the image.
    const uint8_t* file_data(const FileSurvey& file) const;
    // The files of the directory of the disk last surveyed, as many as its
    // files would list (0 when the directory is incomplete), whether or not
    // the survey takes them.
    int32_t file_count() const;

    // Opens the container at path for a reader of its own: 0 and the length
    // in *length, or the error number as survey gives it.
    int open(const char* path, int64_t* length);
    D88Reader& reader() { return *container; }

private:
    // One pass over the container's bytes for their SHA-256s; with keep,
    // every byte kept too.
    void hash_bytes(ContainerSurvey& survey, bool keep);

    std::unique_ptr<D88Reader> container;
    std::vector<uint8_t> piece;       // container bytes on their way into their hashes
    std::unique_ptr<SurveyPass> pass; // from begin to the next begin
};

// The usual meaning of a media-type byte: "2D", "2DD", "2HD", "1D", "1DD" or
// "unknown".
const char* media_meaning(int32_t media);

#endif
