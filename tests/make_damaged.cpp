// Writes a damaged container for the tests of d88info's page: three disks of
// the fixed layout. Disk 0 holds files over sectors in every state a sector
// of the layout can be in (flagged by status or deleted-data byte, missing,
// short, of another size code, on an absent track), its directory in a
// record with deleted data, and names with bytes
// that a page must escape; disk 1's directory lacks a sector, so that
// dirpull's run ends there; disk 2 is whole but not reached. And a container
// whose disk and file names are markup and a character reference, which the
// page must show as the text they are: the disk <b>"><i&amp; and the file
// stored as &amp;" with the extension <b> (built as &amp;".#b#). And two
// containers that end inside a disk, one of the fixed layout and one of
// another geometry (16 records of 256 bytes a track), whose maps must agree:
// the record cut short is short, the places the container lacks lie past its
// end. And a container whose first disk ends dirpull's run, so that no
// later disk is reached, while those disks carry every damage: disk 1 that
// of the damaged disk, with records stored past the headers' count and
// after a header that counts 0; disk 2 of another geometry with the same
// two; disk 3 cut short inside track 59 by the container's end.
//
//   make_damaged DAMAGED.d88 NAMES.d88 TRUNCATED_FIXED.d88 TRUNCATED_OTHER.d88 UNREACHED.d88
#include <cstdio>
#include <string>
#include <vector>

#include "d88_builder.h"

using namespace d88test;

namespace {

Disk damaged_disk()
{
    Volume v;
    v.add_file("HELLO", "BAS", 0x00, 1, 1, 0, pattern_bytes(69, 1)); // track 1 sector 1: data CRC error
    v.add_file("LOADER", "BIN", 0x01, 1, 3, 0xC000,
               pattern_bytes(3000, 2)); // over the missing track 1 sector 3
    v.add_file("TITLE", "BIN", 0x01, 2, 11, 0x8000,
               pattern_bytes(2000, 3));                                // on into the short track 3 sector 1
    v.add_file("GONE", "DAT", 0x00, 5, 1, 0, pattern_bytes(1500, 4));  // deleted data at track 5 sector 1
    v.add_file("SIZE", "DAT", 0x00, 10, 3, 0, pattern_bytes(1024, 5)); // track 10 sector 2: size code 2
    v.add_file("HOLE", "DAT", 0x00, 12, 1, 0, pattern_bytes(6000, 6)); // track 12 is absent
    v.add_file("ID", "DAT", 0x00, 14, 7, 0, pattern_bytes(700, 7));    // track 14 sector 4: ID CRC error
    // Bytes a page must escape: '<', '&', a control byte, a Shift-JIS
    // character (0x83 0x5C), a quote, and bytes that do not decode.
    v.add_file(std::string("<&\x01\x83\x5C", 5), "\"'\xFF", 0x00, 20, 1, 0, pattern_bytes(100, 8));
    v.add_file("OK", "BAS", 0x00, 21, 1, 0, pattern_bytes(2500, 9));
    Disk disk = v.to_disk("DAMAGED <&>");
    find_sector(disk, 1, 1)->status = 0xB0;
    drop_sector(disk, 1, 3);
    find_sector(disk, 3, 1)->data.resize(100);
    find_sector(disk, 5, 1)->deleted = 0x10;
    Sector* other = find_sector(disk, 10, 2);
    other->n = 2;
    other->data.resize(512);
    disk.tracks.erase(12);
    find_sector(disk, 14, 4)->status = 0xA0;
    // The directory's record of entries 0 to 63 holds deleted data: every
    // file listed is flagged for its entry.
    find_sector(disk, 37, 3)->deleted = 0x10;
    return disk;
}

Disk broken_directory_disk()
{
    Volume v;
    v.add_file("FIRST", "BAS", 0x00, 1, 1, 0, pattern_bytes(300, 10));
    Disk disk = v.to_disk("BROKEN DIR");
    drop_sector(disk, 37, 4);
    return disk;
}

Disk later_disk()
{
    Volume v;
    v.add_file("LATER", "BIN", 0x01, 2, 1, 0x9000, pattern_bytes(4000, 11));
    return v.to_disk("LATER");
}

Disk markup_names_disk()
{
    Volume v;
    v.add_file("&amp;\"", "<b>", 0x01, 1, 1, 0x9000, pattern_bytes(600, 12));
    return v.to_disk("<b>\"><i&amp;", {1, 37});
}

// The container of the disks, cut after keep bytes of the data of sector r
// of track t of the last disk: the tracks after it lie past the container's
// end.
Bytes cut_inside(const std::vector<Disk>& disks, int t, int r, size_t keep)
{
    Bytes bytes = build(disks);
    const Disk& disk = disks.back();
    // The disk's header; the tracks follow in the order of their index.
    size_t at = bytes.size() - build({disk}).size() + 688;
    for (const auto& [index, track] : disk.tracks) {
        for (const Sector& k : track.sectors) {
            at += 16;
            if (index == t && k.r == r) {
                bytes.resize(at + keep);
                return bytes;
            }
            at += k.data.size();
        }
    }
    return bytes;
}

// A disk of the fixed layout with a file over track 50, cut inside sector 3
// of that track.
Bytes truncated_fixed()
{
    Volume v;
    v.add_file("CUT", "BIN", 0x01, 50, 1, 0x8000, pattern_bytes(5000, 13));
    return cut_inside({v.to_disk("CUT FIXED")}, 50, 3, 300);
}

// Eleven tracks of 16 records of 256 bytes (size code 1), cut inside record
// 2 of track 9: track 10 begins past the container's end.
Bytes truncated_other()
{
    constexpr int kTracks = 11;
    constexpr int kRecords = 16;
    Disk disk;
    disk.name = "CUT OTHER";
    for (int t = 0; t < kTracks; ++t) {
        for (int r = 1; r <= kRecords; ++r) {
            disk.tracks[t].sectors.push_back(sector(static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2),
                                                    static_cast<uint8_t>(r), 1, kRecords, 256,
                                                    static_cast<uint8_t>(t * kRecords + r)));
        }
    }
    return cut_inside({disk}, 9, 2, 100);
}

// The damaged disk, and on track 30 every header counting 5 sectors, so
// that sector 6 is stored past the end the count sets; on track 31 sector
// 3's header counts 0, so that lookups stop there and sectors 3 to 6 lie
// after it.
Disk unreached_damaged_disk()
{
    Disk disk = damaged_disk();
    for (Sector& k : disk.tracks[30].sectors) {
        k.count = 5;
    }
    find_sector(disk, 31, 3)->count = 0;
    return disk;
}

// Three tracks of 16 records of 256 bytes: track 1's headers count 14
// records, so that records 15 and 16 are stored past the count; track 2's
// fifth header counts 0.
Disk unreached_other_disk()
{
    constexpr int kRecords = 16;
    Disk disk;
    disk.name = "OTHER UNREACHED";
    for (int t = 0; t < 3; ++t) {
        for (int r = 1; r <= kRecords; ++r) {
            disk.tracks[t].sectors.push_back(sector(static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2),
                                                    static_cast<uint8_t>(r), 1, t == 1 ? 14 : kRecords, 256,
                                                    static_cast<uint8_t>(0x40 + t * kRecords + r)));
        }
    }
    disk.tracks[2].sectors[4].count = 0;
    disk.tracks[0].sectors[7].status = 0xB0;
    return disk;
}

Bytes unreached()
{
    return cut_inside(
        {broken_directory_disk(), unreached_damaged_disk(), unreached_other_disk(), later_disk()}, 59, 3,
        300);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: make_damaged DAMAGED.d88 NAMES.d88 TRUNCATED_FIXED.d88 TRUNCATED_OTHER.d88 "
                   "UNREACHED.d88\n",
                   stderr);
        return 1;
    }
    write_file(argv[1], build({damaged_disk(), broken_directory_disk(), later_disk()}));
    write_file(argv[2], build({markup_names_disk()}));
    write_file(argv[3], truncated_fixed());
    write_file(argv[4], truncated_other());
    write_file(argv[5], unreached());
    return 0;
}
