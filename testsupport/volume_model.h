// A model of the volume run, written from the container's bytes alone, with
// nothing of the programs' code: which disks the chain of disk sizes gives,
// which disk's directory ends the run, and for every file of every disk it
// reaches, the bytes the image holds for it, the bytes another disk or none
// placed (their count, the place of the first, and each source's share) and
// its state. The property test holds the programs' reports against it on
// random containers, the volume fuzz target the run's account on any input.
#ifndef TESTSUPPORT_VOLUME_MODEL_H
#define TESTSUPPORT_VOLUME_MODEL_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "d88_builder.h"

namespace d88test {

// Where a file's unread bytes come from: a disk, or -1 for the image's
// zeros, and how many bytes of that source stand in the file.
struct StandIn {
    int source;
    int bytes;
};

namespace model {

constexpr int kZeros = -1; // the image's first zeros, placed by no disk

// A file of a disk's directory as the run leaves it.
struct File {
    std::string name;
    std::string state; // "ok", "flagged", "unread", "outside" or "reserved"
    int unread = 0;
    int first_track = -1;
    int first_sector = -1;
    std::vector<StandIn> stands;            // the latest disk first, the zeros last
    std::vector<std::pair<int, int>> flags; // track and sector of each flagged place
    Bytes bytes;                            // what the image holds for it
    int size = 0;
};

// What the run does with the disks: the files of each disk that it extracts,
// and the disk whose directory ends it (-1 when none does).
struct Run {
    int disks = 0;
    std::vector<std::vector<File>> files;
    int stop = -1;
};

// The run over the container bytes, which must outlive it.
class Container {
public:
    explicit Container(const Bytes& bytes);
    Run run() const;

private:
    struct Found {
        int64_t data = 0;     // where the record's data begin
        int size = 0;         // its data-size field
        bool flagged = false; // its status or deleted-data byte is not 0
    };

    std::optional<Found> lookup(int disk, int t, int r) const;
    Bytes gives(int disk, int t, int r) const;
    bool read_directory(int disk, Bytes& directory) const;
    std::vector<File> files_of(int disk, const Bytes& directory, const Bytes& image,
                               const std::vector<int8_t>& source) const;

    const Bytes& bytes;
    std::vector<int64_t> disks; // where each disk begins
};

} // namespace model
} // namespace d88test

#endif
