/*
 * Builds the shared message texts into caller buffers through Text, a small appender that cuts
 * each piece at the buffer's end and keeps the text NUL-terminated. Name formatting hands the
 * bytes to the CP932 routines, decoding to UTF-8 only for a UTF-8 terminal and escaping otherwise.
 * format_unread turns a FileCoverage into counts and sources, format_trouble gives each SectorLack
 * its wording, and format_directory_stop puts that wording into the line that ends a run.
 */
#include "volume_text.h"

#include <cstdio>
#include <cstring>

#include "cp932.h"

namespace {

// Appends to a NUL-terminated text in a buffer of fixed size, cutting what
// does not fit.
class Text {
public:
    // Starting with an empty string means the buffer holds valid text even when no add fits; a
    // size of 0 leaves the buffer untouched.
    Text(char* out, size_t size) : out(out), size(size)
    {
        if (size > 0) {
            out[0] = '\0';
        }
    }

    // Appends text as it stands.
    void add(const char* text) { add("%s", text); }

    // Appends the text that snprintf makes of format and args.
    template <typename... Args> void add(const char* format, Args... args)
    {
        // Once only the NUL's byte is left, or the size is 0, later adds do nothing.
        if (used + 1 >= size) {
            return;
        }
        const int wrote = std::snprintf(out + used, size - used, format, args...);
        if (wrote > 0) {
            // snprintf returns the length it wanted, not what it wrote, so used is clamped to stop
            // on the NUL: with size 10, used 4 and wrote 8, used becomes 9 and every later add
            // returns early.
            used += static_cast<size_t>(wrote) < size - used ? static_cast<size_t>(wrote) : size - used - 1;
        }
    }

private:
    char* out;
    size_t size;
    size_t used = 0;
};

} // namespace

void format_name(char* out, size_t size, const char* name)
{
    format_name_bytes(out, size, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
}

void format_name_bytes(char* out, size_t size, const uint8_t* name, size_t length)
{
    format_shown_name(out, size, name, length, platform::Terminal::none);
}

void format_shown_name(char* out, size_t size, const uint8_t* name, size_t length, platform::Terminal terminal)
{
    // The decoded text is kept only when decode_cp932 returns 0; any other result falls through,
    // and the escaping below rewrites out.
    if (terminal == platform::Terminal::utf8 &&
        platform::decode_cp932(name, length, platform::InvalidByte::escape, out, size, nullptr) == 0) {
        return;
    }
    platform::escape_cp932(name, length, platform::Escaping::name, platform::escaped_c1(terminal), out, size,
                           nullptr);
}

void format_shown_name(char* out, size_t size, const uint8_t* name, size_t length, bool decoded)
{
    format_shown_name(out, size, name, length, decoded ? platform::Terminal::utf8 : platform::Terminal::none);
}

void format_unread(char* out, size_t size, const FileCoverage& coverage, int32_t file_size)
{
    Text text(out, size);
    text.add("%d of %d bytes not read from this disk (first: track %d sector %d); ", coverage.unread_bytes,
             file_size, coverage.first_track, coverage.first_sector);
    // With one source, only_source names it, and the wording gives no byte count.
    if (coverage.source_count == 1) {
        const int32_t source = coverage.only_source();
        if (source == kZerosSource) {
            text.add("zeros stand there");
        } else {
            text.add("the bytes of disk %d stand there", source);
        }
        return;
    }
    int32_t listed = 0;
    coverage.for_each_source([&](int32_t source, int32_t bytes) {
        ++listed;
        // The separator comes from the source's position in the list: none before the first, " and
        // " before the last, ", " otherwise. Three sources give "100 bytes of disk 1, 200 bytes of
        // disk 0 and 50 zero bytes".
        text.add("%s%d ", listed == 1 ? "" : listed == coverage.source_count ? " and " : ", ", bytes);
        if (source == kZerosSource) {
            text.add("zero bytes");
        } else {
            text.add("bytes of disk %d", source);
        }
    });
    text.add(" stand there");
}

void format_trouble(char* out, size_t size, const SectorTrouble& trouble)
{
    Text text(out, size);
    switch (trouble.lack) {
    case SectorLack::None:
        text.add("read whole");
        break;
    case SectorLack::TrackAbsent:
        text.add("its track is absent");
        break;
    case SectorLack::BeyondReach:
        text.add("its track begins past byte %lld, %s", static_cast<long long>(D88Reader::kMaxPosition),
                 kBeyondReach);
        break;
    case SectorLack::Missing:
        text.add("missing");
        break;
    case SectorLack::SizeCode:
        text.add("stored with size code %d, not %d", trouble.size_code, TrackLayout::size_code(trouble.sector));
        break;
    case SectorLack::AfterZeroCount:
        text.add("stored after a header that counts 0 sectors, where lookups stop");
        break;
    case SectorLack::Short: {
        const int32_t bytes = TrackLayout::sector_bytes(trouble.sector);
        // The container is said to end early only when fewer bytes came than both the record
        // states and the sector's size; otherwise the record itself holds fewer.
        if (trouble.got < trouble.recorded && trouble.got < bytes) {
            text.add("the container ends after %d of its %d bytes", trouble.got, bytes);
        } else {
            text.add("recorded with %d of its %d bytes", trouble.got, bytes);
        }
        break;
    }
    case SectorLack::PastCount:
        text.add("not reached: %s", kPastCount);
        break;
    case SectorLack::NotSearched:
        text.add("not among the first %d records of its track, where the search stops", kSearchedRecords);
        break;
    case SectorLack::PastEnd:
        text.add("%s", kPastEnd);
        break;
    }
}

void format_directory_stop(char* out, size_t size, const DirectoryRead& read, int32_t disk, int32_t disks)
{
    // The reason is built in its own buffer first, because it goes into the line as a %s argument.
    char reason[kMessageBufferSize];
    format_trouble(reason, sizeof reason, read.trouble);
    // The count includes the current disk: disk 2 of 5 leaves 3 disks not extracted.
    const int32_t left = disks - disk;
    Text text(out, size);
    text.add("directory incomplete, %d of %d bytes read (first sector not read whole: track %d sector %d, %s); "
             "the run ends, %d of %d %s not extracted",
             read.bytes, kDirectoryBytes, read.trouble.track, read.trouble.sector, reason, left, disks,
             disks == 1 ? "disk" : "disks");
}
