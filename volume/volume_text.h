// The wordings that dirpull and d88info share: what stands in a file's bytes
// that its disk did not give, why a directory ends the run, and a name shown
// on one line. Each writes NUL-terminated text into a buffer of the caller,
// cut to its size; they print nothing.
#ifndef VOLUME_VOLUME_TEXT_H
#define VOLUME_VOLUME_TEXT_H

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "run_plan.h"
#include "volume_run.h"

// Where a position past the reader's 32-bit positions stands, in every text
// that tells of one.
inline constexpr char kBeyondReach[] = "beyond the reader's reach";

// Where a sector's record is stored after the end that its track's headers
// set, in every text that tells of one.
inline constexpr char kPastCount[] = "stored after the end that the headers' sector count sets";

// Where the container ends before a sector's record, in every text that
// tells of one.
inline constexpr char kPastEnd[] = "the container ends before it";

// Why dirpull writes no file by a path that names the container it reads
// (NotWritten::Container), in each program's line about that path.
inline constexpr char kIsTheContainer[] = "is the container being read; not overwritten";

// What dirpull makes of a file (run_plan.h), in words for people and as a
// name for programs (JSON, the page's data-state), one row a state in the
// order of FileState.
struct FileStateWords {
    FileState key;
    const char* word;
    const char* json;
};

inline constexpr FileStateWords kFileStates[] = {
    {FileState::Ok, "ok", "ok"},
    {FileState::Flagged, "flagged", "flagged"},
    {FileState::Unread, "unread", "unread"},
    {FileState::Outside, "outside", "outside"},
    {FileState::Reserved, "reserved", "reserved"},
};

constexpr bool file_states_in_order()
{
    for (size_t k = 0; k < sizeof kFileStates / sizeof kFileStates[0]; ++k) {
        if (static_cast<size_t>(kFileStates[k].key) != k) {
            return false;
        }
    }
    return kFileStates[sizeof kFileStates / sizeof kFileStates[0] - 1].key == FileState::Reserved;
}
static_assert(file_states_in_order(), "one row of kFileStates per FileState, in order");

constexpr const FileStateWords& state_words(FileState state)
{
    return kFileStates[static_cast<size_t>(state)];
}

// Room for any of the texts below.
constexpr size_t kMessageBufferSize = 4096;

// name with each control byte (platform::is_control_byte) written as \xNN, so that
// a message that shows it stays one line and a terminal takes no byte of it
// as a command, and each backslash as \x5C, so that \xNN in a message means
// one thing only: a character of Shift-JIS whose second byte is 0x5C (ソ) as
// \x83\x5C, and a lead byte of its own before an escape as \xNN too, so that
// no escape follows a lead byte (platform::escape_cp932).
void format_name(char* out, size_t size, const char* name);

// The same for the length bytes of a name that may hold a 0x00 byte.
void format_name_bytes(char* out, size_t size, const uint8_t* name, size_t length);

// The length bytes of a name as a person reads them where terminal reads the
// text: for a terminal that reads UTF-8, decoded from Shift-JIS to UTF-8,
// control bytes, a backslash of its own and bytes that do not decode as \xNN;
// otherwise, or where the system has no converter, as format_name_bytes
// writes them, and also the bytes of 0x80 to 0x9F that the terminal may take
// for controls (platform::escaped_c1: on LANG=C's all of them, on a Shift-JIS
// one those that begin no whole character).
void format_shown_name(char* out, size_t size, const uint8_t* name, size_t length, platform::Terminal terminal);

// The same, decoded for a terminal that reads UTF-8 or escaped for a file.
void format_shown_name(char* out, size_t size, const uint8_t* name, size_t length, bool decoded);

// "N of M bytes not read from this disk (first: track T sector R); " and what
// stands there: "zeros stand there", "the bytes of disk K stand there", or,
// when several sources share them, "100 bytes of disk 1, 200 bytes of disk 0
// and 50 zero bytes stand there" (the latest disk first, the zeros last).
void format_unread(char* out, size_t size, const FileCoverage& coverage, int32_t file_size);

// Why a sector did not give its place whole: "missing", "stored with size code
// 3, not 2", "recorded with 100 of its 512 bytes", "the container ends after
// 904 of its 1024 bytes", ...
void format_trouble(char* out, size_t size, const SectorTrouble& trouble);

// "directory incomplete, N of 3584 bytes read (first sector not read whole:
// track 37 sector R, REASON); the run ends, L of D disks not extracted", for
// disk of a container of disks indexed disks.
void format_directory_stop(char* out, size_t size, const DirectoryRead& read, int32_t disk, int32_t disks);

#endif
