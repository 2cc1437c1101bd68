// The sector cutter: number parsing and the gathering of a run of sectors.
#ifndef SECTORCUT_CUTTER_H
#define SECTORCUT_CUTTER_H

#include <cstdint>

#include "d88_reader.h"
#include "track_layout.h"

// Reads a number the way the command line gives it: "0x" followed by
// hexadecimal digits, otherwise a decimal number with an optional sign after
// any blanks. Text without a number gives 0; digits after the number are
// ignored ("12abc" gives 12). A number is taken modulo 2^32 as a 32-bit
// two's-complement pattern: 0xFFFFFFFF gives -1, 4294967296 gives 0.
int32_t parse_number(const char* text);

// The longest run a cut can gather: sector 0, which the layout lacks but a
// run may start at, and the rest of the first track, then every track that a
// run moves on to, up to the one after the last track of the layout.
constexpr int32_t kCutBufferSize =
    TrackLayout::sector_bytes(0) + TrackLayout::kTrackBytes + TrackLayout::kTracks * TrackLayout::kTrackBytes;

// The gathering store; one cut per run, so bytes of a slot that the reader did
// not fill keep the value zero.
extern uint8_t CutBuffer[kCutBufferSize];

// Sectors a run can gather at most: sector 0 and the rest of the first
// track, then every track up to the one after the last of the layout.
constexpr int32_t kMaxRunSectors = 1 + TrackLayout::kSectors + TrackLayout::kTracks * TrackLayout::kSectors;

// A sector of the run that gave fewer bytes than its slot in CutBuffer: it
// is recorded shorter, or the container ends inside its data. The rest of
// the slot stays zero.
struct ShortSector {
    int32_t track;
    int32_t sector;
    int32_t slot_start; // where its slot begins in CutBuffer
    int32_t counted;    // bytes of the slot the run counts: all of it, or what the run still asked for
    int32_t copied;     // bytes the sector gave
};

// The short sectors of the last gather, in run order.
extern ShortSector CutShorts[kMaxRunSectors];

// Why a gather ended before it counted size + offset bytes.
enum class CutEnd {
    Complete,      // every byte asked for was counted
    NotFound,      // the sector at (end_track, end_sector) was not found
    PastLastTrack, // sector 6 of end_track, a track above the layout's last, ended the run
};

// The bytes of CutBuffer that a cut writes, and how the gather went.
struct CutRange {
    int32_t start;
    int32_t length;
    CutEnd end = CutEnd::Complete;
    int32_t end_track = 0;
    int32_t end_sector = 0;
    int32_t shorts = 0; // entries of CutShorts
};

// Gathers sectors into CutBuffer from (track, sector) on, in the order of the
// track layout (sector after sector up to sector 6, then sector 1 of the next
// track), until size + offset bytes are counted or a sector is missing. A
// negative offset counts as 0. Call only with sector 6 or below.
CutRange gather_sectors(D88Reader& reader, int32_t track, int32_t sector, int32_t size, int32_t offset);

#endif
