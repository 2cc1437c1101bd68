// The lines the programs print on standard error about data that is missing
// or not what the disk holds, made from their facts, so that a test states
// the facts and not the wording.
#ifndef TESTS_MESSAGES_H
#define TESTS_MESSAGES_H

#include <string>

namespace d88test {

// sectorcut wrote fewer bytes than asked: sector r of track t of the disk was
// not found.
inline std::string cut_not_found(const std::string& out, int written, int asked, int disk, int t, int r)
{
    char line[200];
    std::snprintf(
        line, sizeof line,
        "sectorcut: %s: %d of %d bytes written; disk %d track %d sector %d (C H R N %02X %02X %02X %02X) "
        "not found\n",
        out.c_str(), written, asked, disk, t, r, t / 2 & 0xFF, t % 2 & 0xFF, r & 0xFF, r == 6 ? 2 : 3);
    return line;
}

// sectorcut wrote fewer bytes than asked: the run ended with track t, above 83.
inline std::string cut_past_last_track(const std::string& out, int written, int asked, int t)
{
    return "sectorcut: " + out + ": " + std::to_string(written) + " of " + std::to_string(asked) +
           " bytes written; the run ends with track " + std::to_string(t) + ", above 83\n";
}

// A sector of sectorcut's run gave fewer bytes than its slot; zeros of them
// fall in the output.
inline std::string cut_short_sector(const std::string& out, int t, int r, int gave, int slot, int zeros)
{
    return "sectorcut: " + out + ": track " + std::to_string(t) + " sector " + std::to_string(r) + " gave " +
           std::to_string(gave) + " of its " + std::to_string(slot) + " bytes; " + std::to_string(zeros) +
           " zero bytes stand in the output\n";
}

// dirpull wrote a file with bytes this disk did not give, from sector r of
// track t on; stands_in is the disk whose bytes stand there, -1 for zeros.
inline std::string file_unread(const std::string& name, int bytes, int size, int t, int r, int stands_in)
{
    return "dirpull: " + name + ": " + std::to_string(bytes) + " of " + std::to_string(size) +
           " bytes not read from this disk (first: track " + std::to_string(t) + " sector " +
           std::to_string(r) + "); " +
           (stands_in < 0 ? std::string("zeros") : "the bytes of disk " + std::to_string(stands_in)) +
           " stand there\n";
}

// dirpull ends its run at a disk whose directory it read bytes of.
inline std::string directory_stop(const std::string& container, int disk, const std::string& name, int bytes,
                                  int disks)
{
    return "dirpull: " + container + ": disk " + std::to_string(disk) + " [" + name +
           "]: directory incomplete, " + std::to_string(bytes) +
           " of 3584 bytes read (first sector not read whole: track 37 sector " +
           std::to_string(3 + bytes / 1024) + "); the run ends, " + std::to_string(disks - disk) + " of " +
           std::to_string(disks) + (disks == 1 ? " disk" : " disks") + " not extracted\n";
}

} // namespace d88test

#endif
