// What a sector's place of the layout holds on the selected disk: its record
// read whole, or why not. One answer per place, the same for the directory's
// stop, the load's flagged records, d88info's track marks and any map of a
// disk's places.
#ifndef VOLUME_SECTOR_PLACE_H
#define VOLUME_SECTOR_PLACE_H

#include <cstdint>

#include "d88_reader.h"
#include "track_layout.h"

// The records of a track that are listed and looked through, at most this
// many: a search for a sector that finds none among them says so.
constexpr int32_t kSearchedRecords = 256;

// Why a sector of the layout did not give its place whole.
enum class SectorLack : uint8_t {
    None,           // read whole
    TrackAbsent,    // its track's table entry is 0, negative or past the disk
    BeyondReach,    // its track begins past the reader's 32-bit positions
    Missing,        // no record of the track has its C, H, R and N
    SizeCode,       // a record has its C, H and R but another size code
    AfterZeroCount, // its record lies after a header whose sector count is 0, where lookups stop
    Short,          // its record holds fewer bytes than its place, perhaps none
    PastCount,      // its record is stored after the end that the headers' sector counts set
    NotSearched,    // none of the first kSearchedRecords records of its track is it; the search stopped there
    PastEnd, // the container ends before a lookup reaches its record: the track's records run past its end
};

// The header bytes of a record that tell of trouble.
struct RecordMarks {
    uint8_t status = 0;
    uint8_t deleted = 0;
    bool flagged() const { return status != 0 || deleted != 0; }
};

// A sector of the layout and what its place holds.
struct SectorTrouble {
    int32_t track = -1;
    int32_t sector = -1;
    SectorLack lack = SectorLack::None;
    int32_t size_code = 0; // SizeCode: the record's size code
    int32_t got = 0;       // None and Short: the bytes its record gave
    int32_t recorded = 0;  // None and Short: the data size its record's header gives
    RecordMarks marks;     // None and Short: the marks of its record

    // Whether a lookup finds the sector's record: it gives its place whole or
    // in part.
    bool found() const { return lack == SectorLack::None || lack == SectorLack::Short; }
};

// What sector (1 to 6) of track (0 to 83) of the disk that reader has
// selected holds in its place, the sector being looked up by the layout's C,
// H, R and N.
SectorTrouble classify_sector(D88Reader& reader, int32_t track, int32_t sector);

#endif
