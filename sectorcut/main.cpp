// sectorcut: copies a run of sectors out of one disk of a D88 container into a
// file.
//
//   sectorcut d88file outputfile diskno track Sector [size] [offset]
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "cutter.h"
#include "d88_reader.h"
#include "platform.h"

namespace {

// The program's one reader; its destruction at process exit closes the
// container.
D88Reader reader;

// Shift-JIS texts.
constexpr char kUsageNote[] = "       size\x96\xa2\x8ew\x92\xe8\x8e\x9e\x82\xcd"
                              "1sector\x95\xaa\x82\xf0\x90\xd8\x82\xe8\x8fo\x82\xb5\x82\xdc\x82\xb7.\n";
constexpr char kCannotOpen[] =
    "\x83t\x83@\x83"
    "C\x83\x8b\x82\xf0\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n";
constexpr char kNoSuchDisk[] = "\x8ew\x92\xe8\x82\xcc\x83"
                               "f\x83"
                               "B\x83X\x83N\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1.\n";

void report(const char* path, int error)
{
    platform::error_line("sectorcut: %s: %s\n", path, std::strerror(error));
}

unsigned id_byte(int32_t value)
{
    return static_cast<unsigned>(value) & 0xFFU;
}

// Names each short sector whose zeros fall in the written bytes, then why
// the run ended when fewer than size bytes were written.
void report_gaps(const char* outputfile, const CutRange& range, int32_t diskno, int32_t size)
{
    const int32_t written_end = range.start + range.length;
    for (int32_t i = 0; i < range.shorts; ++i) {
        const ShortSector& gap = CutShorts[i];
        const int32_t from =
            gap.slot_start + gap.copied > range.start ? gap.slot_start + gap.copied : range.start;
        const int32_t to =
            gap.slot_start + gap.counted < written_end ? gap.slot_start + gap.counted : written_end;
        if (to > from) {
            platform::error_line(
                "sectorcut: %s: track %d sector %d gave %d of its %d bytes; %d zero bytes stand "
                "in the output\n",
                outputfile, gap.track, gap.sector, gap.copied, TrackLayout::sector_bytes(gap.sector),
                to - from);
        }
    }
    if (range.length >= size) {
        return;
    }
    // The reason the run ended, then the line in one piece.
    char reason[160];
    if (range.end == CutEnd::PastLastTrack) {
        std::snprintf(reason, sizeof reason, "the run ends with track %d, above %d", range.end_track,
                      TrackLayout::kLastTrack);
    } else {
        // The ID sought, as header bytes.
        const int32_t t = range.end_track;
        const int32_t r = range.end_sector;
        std::snprintf(reason, sizeof reason,
                      "disk %d track %d sector %d (C H R N %02X %02X %02X %02X) not found", diskno, t, r,
                      id_byte(TrackLayout::cylinder(t)), id_byte(TrackLayout::head(t)), id_byte(r),
                      id_byte(TrackLayout::size_code(r)));
    }
    platform::error_line("sectorcut: %s: %d of %d bytes written; %s\n", outputfile, range.length, size,
                         reason);
}

// Gathers the run, prints the progress line, then creates the output file and
// writes the gathered bytes after the offset in one write. False when the
// output file could not be written whole.
bool cut_sectors(const char* outputfile, const platform::FileIdentity* container, int32_t diskno,
                 int32_t track, int32_t sector, int32_t size, int32_t offset)
{
    if (sector > TrackLayout::kLastSector) {
        platform::error_line("sectorcut: %s: sector %d above %d: nothing cut, no file made\n", outputfile,
                             sector, TrackLayout::kLastSector);
        return true;
    }
    const CutRange range = gather_sectors(reader, track, sector, size, offset);
    std::printf("cutting ... %s\n", outputfile);
    platform::flush_output();

    if (platform::names_file(outputfile, platform::PathFrom::command_line, container)) {
        platform::error_line("sectorcut: %s: is the container being read; not overwritten\n", outputfile);
        return false;
    }
    FILE* out = platform::open_file(outputfile, platform::PathFrom::command_line, "wb");
    if (out == nullptr) {
        report(outputfile, errno);
        return false;
    }
    const int error =
        platform::write_and_close(out, CutBuffer + range.start, static_cast<size_t>(range.length));
    if (error != 0) {
        report(outputfile, error);
        return false;
    }
    report_gaps(outputfile, range, diskno, size);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    platform::start_program(&argc, &argv);
    using platform::ShownText;
    using platform::Stream;
    if (argc < 6) {
        platform::error_line("Usage: %s [d88file] [outputfile] [diskno] [track] [Sector] (size) (offset)\n%s",
                             argc > 0 && argv[0] != nullptr ? argv[0] : "sectorcut",
                             ShownText(Stream::error, kUsageNote).text);
        return 1;
    }
    const int32_t diskno = parse_number(argv[3]);
    const int32_t track = parse_number(argv[4]);
    const int32_t sector = parse_number(argv[5]);
    int32_t size = TrackLayout::sector_bytes(sector); // one sector when no size is given
    int32_t offset = 0;
    if (argc >= 7) {
        size = parse_number(argv[6]);
    }
    if (argc >= 8) {
        offset = parse_number(argv[7]);
    }

    if (!reader.open_stream(platform::open_file(argv[1], platform::PathFrom::command_line, "rb"))) {
        platform::error_line("%s", ShownText(Stream::error, kCannotOpen).text);
        return 1;
    }
    if (static_cast<int64_t>(reader.disk_count()) < static_cast<int64_t>(diskno) + 1) {
        platform::error_line("%s", ShownText(Stream::error, kNoSuchDisk).text);
        return 1;
    }
    reader.select_disk(diskno);

    platform::FileIdentity container;
    const bool known = platform::file_identity(argv[1], platform::PathFrom::command_line, &container) == 0;
    const bool cut = cut_sectors(argv[2], known ? &container : nullptr, diskno, track, sector, size, offset);
    // The progress line is part of the run: one that did not reach standard
    // output fails it, the cut written all the same.
    const bool told = platform::output_written("sectorcut");
    return cut && told ? 0 : 1;
}
