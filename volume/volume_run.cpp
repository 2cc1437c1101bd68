#include "volume_run.h"

#include <cstddef>
#include <cstring>

namespace {

// The place (track * 6 + sector - 1) of a byte of the image, and where that
// place begins in the image.
struct PlaceOf {
    int32_t index;
    int32_t start;
    int32_t bytes;
};

PlaceOf place_of(int32_t offset)
{
    const int32_t track = offset / TrackLayout::kTrackBytes;
    const int32_t sector =
        offset % TrackLayout::kTrackBytes / TrackLayout::kLongSectorBytes + TrackLayout::kFirstSector;
    return {track * TrackLayout::kSectors + sector - TrackLayout::kFirstSector,
            track * TrackLayout::kTrackBytes + TrackLayout::sector_offset(sector), TrackLayout::sector_bytes(sector)};
}

} // namespace

int32_t FileCoverage::only_source() const
{
    int32_t first = kZerosSource;
    bool named = false;
    for_each_source([&](int32_t source, int32_t) {
        if (!named) {
            first = source;
            named = true;
        }
    });
    return first;
}

DirectoryRead VolumeRun::begin_disk(int32_t index)
{
    disk = index;
    reader.select_disk(index);
    reader.set_sector_range(TrackLayout::kFirstSector, TrackLayout::kLastSector);

    // Sectors 3 to 5 in the run of the long size code, then sector 6; a run
    // counts whole sectors only.
    const int32_t t = kDirectoryTrack;
    const int32_t c = TrackLayout::cylinder(t);
    const int32_t h = TrackLayout::head(t);
    const TrackLayout::Run& last = TrackLayout::kRuns[1];
    const int32_t head_bytes = last.offset - TrackLayout::sector_offset(kDirectoryFirstSector);
    DirectoryRead read;
    read.bytes = reader.read_sectors(t, c, h, kDirectoryFirstSector, TrackLayout::size_code(kDirectoryFirstSector),
                                     VolumeDirectory, head_bytes) +
                 reader.read_sectors(t, c, h, last.first_sector, last.size_code, VolumeDirectory + head_bytes,
                                     last.bytes);
    if (!read.complete()) {
        // Sectors 3 to 5 come whole or stop the first run; sector 6 adds half
        // a long sector.
        read.trouble =
            classify_sector(reader, t, kDirectoryFirstSector + read.bytes / TrackLayout::kLongSectorBytes);
    }
    return read;
}

void VolumeRun::load()
{
    for (int32_t t = TrackLayout::kFirstTrack; t <= TrackLayout::kLastTrack; ++t) {
        const ptrdiff_t track = static_cast<ptrdiff_t>(t) * TrackLayout::kTrackBytes;
        for (const TrackLayout::Run& run : TrackLayout::kRuns) {
            int32_t placed = 0;
            reader.read_sectors(t, TrackLayout::cylinder(t), TrackLayout::head(t), run.first_sector, run.size_code,
                                VolumeImage + track + run.offset, run.bytes, &placed);
            // The placed bytes fill the run's sectors one after another.
            const int32_t piece = TrackLayout::code_bytes(run.size_code);
            for (int32_t r = run.first_sector; placed > 0; ++r, placed -= piece) {
                note_placed(t * TrackLayout::kSectors + r - TrackLayout::kFirstSector,
                            placed < piece ? placed : piece);
            }
        }
    }
}

void VolumeRun::note_placed(int32_t place, int32_t bytes)
{
    // The new prefix covers every layer that is not longer.
    PlaceLayers& layers = Layers[place];
    while (layers.count > 0 && layers.layer[layers.count - 1].length <= bytes) {
        --layers.count;
    }
    // A disk adds one layer to a place at most, and a container holds 64
    // disks at most: the stack never overflows in a run; a disk loaded again
    // takes the newest layer's slot.
    if (layers.count == D88Reader::kMaxDisks) {
        --layers.count;
    }
    layers.layer[layers.count++] = Layer{static_cast<uint16_t>(bytes), static_cast<uint8_t>(disk)};
}

int32_t VolumeRun::source(int32_t offset) const
{
    const PlaceOf place = place_of(offset);
    const PlaceLayers& layers = Layers[place.index];
    for (int32_t k = layers.count; k-- > 0;) {
        if (offset - place.start < layers.layer[k].length) {
            return layers.layer[k].disk;
        }
    }
    return kZerosSource;
}

FileCoverage VolumeRun::coverage(const DirEntry& entry) const
{
    FileCoverage coverage;
    // Each part [from, to) of a place, counted from the start of that place,
    // that a source other than this disk holds.
    const auto count = [&](int32_t source, int32_t from, int32_t to, int32_t place) {
        if (source == disk || from >= to) {
            return;
        }
        if (coverage.unread_bytes == 0) {
            coverage.first_track = place / TrackLayout::kSectors;
            coverage.first_sector = place % TrackLayout::kSectors + TrackLayout::kFirstSector;
        }
        coverage.unread_bytes += to - from;
        if (coverage.source_bytes[source + 1] == 0) {
            ++coverage.source_count;
        }
        coverage.source_bytes[source + 1] += to - from;
    };
    const int32_t end = entry_data_offset(entry) + entry.file_size;
    for (int32_t at = entry_data_offset(entry); at < end;) {
        const PlaceOf place = place_of(at);
        const int32_t first = at - place.start;
        const int32_t last = (end < place.start + place.bytes ? end : place.start + place.bytes) - place.start;
        // The layers from the newest down, each covering from where the
        // newer ones end.
        const PlaceLayers& layers = Layers[place.index];
        int32_t covered = 0;
        for (int32_t k = layers.count; k-- > 0 && covered < last;) {
            const int32_t length = layers.layer[k].length;
            count(layers.layer[k].disk, first > covered ? first : covered, last < length ? last : length,
                  place.index);
            covered = length;
        }
        count(kZerosSource, first > covered ? first : covered, last, place.index);
        at = place.start + last;
    }
    return coverage;
}
