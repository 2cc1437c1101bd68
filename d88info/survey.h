// What d88info finds in a container: the disks as the reader indexes them, and
// on each disk every track table entry, the sector records of every present
// track, how each track departs from the fixed track layout, and whether the
// directory of the volume layout is complete; and what dirpull's run over the
// disks would make of their files. Everything comes from the reader. The
// renderers (render.h) write these facts as text or JSON.
#ifndef D88INFO_SURVEY_H
#define D88INFO_SURVEY_H

#include <cstdint>
#include <iterator>

#include "d88_reader.h"
#include "marks.h"
#include "run_plan.h"
#include "sector_place.h"
#include "sha256.h"
#include "track_layout.h"
#include "volume.h"
#include "volume_run.h"

// The SHA-256 of a run of bytes, and how many bytes it covers.
struct ByteHash {
    bool known = false; // false when the bytes could not all be read or hashed
    int64_t bytes = 0;  // bytes hashed
    platform::Sha256Digest digest;
};

struct TrackFacts {
    int32_t entry = 0;
    EntryState state = EntryState::Absent;
    int32_t records = 0;        // records listed, at most kSearchedRecords: those the lookups see
    int32_t zero_count_at = -1; // the first record (from 0) whose header counts 0 sectors, or -1
    bool more_records = false;  // records follow the kSearchedRecords listed
    int32_t data_bytes = 0;     // data bytes of the records listed whose size code gives their size
    uint32_t marks = 0;
    SectorRecord record[kSearchedRecords]; // in stored order
};

// A file of the directory: what dirpull's plan makes of it, and how d88info
// shows its name and hashes its bytes.
struct FileFacts {
    PlannedFile planned;
    uint8_t stored_name[kNameBufferSize] = {}; // the name's bytes as stored, joined as the built name is
    int32_t stored_length = 0;
    bool name_split = false; // the name rule's '#' stands for the second byte of a Shift-JIS character
    ByteHash data_hash;      // of the bytes dirpull writes; not known for a file it does not write
};

// Every field is zero until survey_disk fills it in, so that the program's one
// static instance takes no room in the executable.
struct DiskFacts {
    int32_t index = 0;
    int32_t offset = 0;
    bool readable = false;
    char name[D88Reader::kNameLength + 1] = {};
    int32_t media = 0; // -1 when the header cannot be read
    int32_t header_end = 0; // where the header ends: 688, or 672 when the first track begins there
    // What the present tracks look like, as a media-type byte, or -1 when
    // they do not tell: their cylinders, heads (0 when they do not tell) and
    // the most data bytes of a track.
    int32_t media_by_tracks = 0;
    int32_t cylinders = 0;
    int32_t heads = 0;
    int32_t largest_track_bytes = 0;
    int32_t ends_track = 0; // the track inside which the container ends, or -1
    int32_t size = 0;
    uint32_t marks = 0;
    int32_t tracks_present = 0;
    int32_t departing_tracks = 0;      // present tracks with a mark
    int32_t first_departing_track = 0; // -1 when no track departs
    DiskPlan plan;                     // dirpull's run at the disk: reached, directory read
    ByteHash stored_hash;              // of the disk's bytes as stored, filled in by hash_disk
    TrackFacts tracks[D88Reader::kTrackCount];
    // Filled in by survey_files.
    int32_t file_count = 0;
    FileFacts files[kDirectoryEntries];

    bool fixed_layout() const
    {
        return tracks_present > 0 && departing_tracks == 0 && (marks & kMarkEntryInHeader) == 0;
    }
    bool directory_complete() const { return plan.directory.complete(); }
};

struct ContainerFacts {
    int64_t length = 0;       // bytes of the container
    int32_t disks = 0;        // disks indexed by the reader
    int64_t after_last = -1;  // bytes after the last disk's end; -1 when it has none
    int64_t unreachable = -1;  // offset of the first disk the reader does not index, or -1
    bool beyond_reach = false; // it begins past the reader's 32-bit positions; else it follows the 64th
    ByteHash hash;             // of every byte, filled in by hash_container
    ByteHash disk_hash[D88Reader::kMaxDisks]; // of each disk's stored bytes, filled in by hash_container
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

// Facts of disk index of the container that reader has open, length bytes
// long; plan begins the disk and reads its directory.
void survey_disk(D88Reader& reader, RunPlan& plan, int64_t length, int32_t index, DiskFacts& facts);

// The files of the surveyed disk's directory, after survey_disk, as dirpull's
// plan has them: the plan loads the disk over what the disks before it left;
// with hashes, the SHA-256 of each file's bytes too. Nothing when the
// directory is incomplete.
void survey_files(RunPlan& plan, bool hashes, DiskFacts& facts);

// The hash of the container's length bytes and of every disk's bytes as the
// container stores them, after survey_container, from one pass over the
// container. A disk's bytes run from its offset for as many bytes as its size
// field gives, and no further than the container's end; none for a size of 0
// or less. A hash is not known when its bytes cannot all be read (past the
// reader's 32-bit positions), nor a disk's when its header cannot be read.
void hash_container(D88Reader& reader, ContainerFacts& facts);

// The surveyed disk's hash, from hash_container.
void hash_disk(const ContainerFacts& container, DiskFacts& facts);

// Counts the surveyed disk's files into dirpull's run, after survey_files.
void account(RunFacts& run, const DiskFacts& disk);

// The first track of the disk whose entry is in state, or -1; count is set to
// the number of such tracks.
int32_t first_track_in(const DiskFacts& disk, EntryState state, int32_t* count);

// Facts of the whole container of length bytes, after the reader indexed it;
// selects the last disk.
ContainerFacts survey_container(D88Reader& reader, int64_t length);

// Whether the tracks look other than the media-type byte says.
inline bool media_disagrees(const DiskFacts& disk)
{
    return disk.media >= 0 && disk.media_by_tracks >= 0 && disk.media_by_tracks != disk.media;
}

// The usual meaning of a media-type byte: "2D", "2DD", "2HD", "1D", "1DD" or
// "unknown".
const char* media_meaning(int32_t media);

#endif
