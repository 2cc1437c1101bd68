// The lines the programs print on standard error about data that is missing
// or not what the disk holds, made from their facts, so that a test states
// the facts and not the wording.
#ifndef TESTS_MESSAGES_H
#define TESTS_MESSAGES_H

#include <string>
#include <vector>

#include "volume_model.h"

namespace d88test {

// The Japanese lines, in Shift-JIS: dirpull's container that cannot be
// opened, sectorcut's disk that is not there.
inline const std::string kDirpullCannotOpen =
    "\x83t\x83@\x83"
    "C\x83\x8b\x82\xf0\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\n";
inline const std::string kSectorcutNoSuchDisk = "\x8ew\x92\xe8\x82\xcc\x83"
                                                "f\x83"
                                                "B\x83X\x83N\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1.\n";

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

// What stands in a file's unread bytes, as the programs word it: one source
// alone, or each with its bytes in the order given.
inline std::string stand_there(const std::vector<StandIn>& sources)
{
    if (sources.size() == 1) {
        return (sources[0].source < 0 ? std::string("zeros")
                                      : "the bytes of disk " + std::to_string(sources[0].source)) +
               " stand there";
    }
    std::string text;
    for (size_t k = 0; k < sources.size(); ++k) {
        text += k == 0 ? "" : k + 1 == sources.size() ? " and " : ", ";
        text += std::to_string(sources[k].bytes) +
                (sources[k].source < 0 ? " zero bytes" : " bytes of disk " + std::to_string(sources[k].source));
    }
    return text + " stand there";
}

// dirpull wrote a file with bytes this disk did not give, from sector r of
// track t on; the sources stand in for them.
inline std::string file_unread(const std::string& name, int bytes, int size, int t, int r,
                               const std::vector<StandIn>& sources)
{
    return "dirpull: " + name + ": " + std::to_string(bytes) + " of " + std::to_string(size) +
           " bytes not read from this disk (first: track " + std::to_string(t) + " sector " +
           std::to_string(r) + "); " + stand_there(sources) + "\n";
}

// The same with one source alone: a disk, or -1 for zeros.
inline std::string file_unread(const std::string& name, int bytes, int size, int t, int r, int stands_in)
{
    return file_unread(name, bytes, size, t, r, {{stands_in, bytes}});
}

// dirpull ends its run at a disk whose directory it read bytes of; reason
// tells why the first directory sector not read whole was not.
inline std::string directory_stop(const std::string& container, int disk, const std::string& name, int bytes,
                                  int disks, const std::string& reason)
{
    return "dirpull: " + container + ": disk " + std::to_string(disk) + " [" + name +
           "]: directory incomplete, " + std::to_string(bytes) +
           " of 3584 bytes read (first sector not read whole: track 37 sector " +
           std::to_string(3 + bytes / 1024) + ", " + reason + "); the run ends, " + std::to_string(disks - disk) + " of " +
           std::to_string(disks) + (disks == 1 ? " disk" : " disks") + " not extracted\n";
}

// dirpull read 64 disks, and the container goes on with another at offset,
// left bytes before its end.
inline std::string disks_not_read(const std::string& container, size_t offset, size_t left)
{
    return "dirpull: " + container + ": the disks after the 64th are not read: the next begins at offset " +
           std::to_string(offset) + ", " + std::to_string(left) + " bytes from the end; they are not extracted\n";
}

} // namespace d88test

#endif
