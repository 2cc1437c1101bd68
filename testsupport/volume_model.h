// A model of the volume run, written from the container's bytes alone, with
// nothing of the programs' code: which disks the chain of disk sizes gives,
// which disk's directory ends the run and why, and for every file of every
// disk it reaches, the bytes the image holds for it, the bytes another disk
// or none placed (their count, the place of the first, and each source's
// share) and its state; and, given dirpull's options and the host's name
// rule, the folder and the path each file is written under, the file it
// replaces, and what every folder holds at the end. The property test holds
// the programs' reports against it on random containers, the volume fuzz
// target the run's account on any input.
#ifndef TESTSUPPORT_VOLUME_MODEL_H
#define TESTSUPPORT_VOLUME_MODEL_H

#include <cstdint>
#include <functional>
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

constexpr int kZeros = -1;           // the image's first zeros, placed by no disk
constexpr size_t kLongestPath = 259; // -f lets a name grow to this many bytes

// dirpull's options that decide where files go.
struct Options {
    bool one_folder = false;        // -d: every disk's files in the starting folder
    bool rename_duplicates = false; // -f: '$' appended to a name until it is free
};

// The host's rule for the names dirpull writes: the name the file system is
// handed for a built name, the key under which two names are one file of a
// folder, and whether a name is one that no file can have.
struct NameRule {
    std::function<std::string(const std::string&)> written;
    std::function<std::string(const std::string&)> same_file;
    std::function<bool(const std::string&)> names_no_file;
};

// Linux and the other POSIX systems: a name's bytes are the file's name, two
// names are one file when their bytes are equal, and "." and ".." name
// folders.
NameRule posix_names();

// A file of a disk's directory as the run leaves it.
struct File {
    int entry = 0; // place in the directory, from 0
    std::string name;
    std::string state; // "ok", "flagged", "unread", "outside" or "reserved"
    int unread = 0;
    int first_track = -1;
    int first_sector = -1;
    std::vector<StandIn> stands; // the latest disk first, the zeros last
    // Track and sector of each flagged place: the record that holds its
    // directory entry first (entry_flagged), then those that gave its bytes.
    std::vector<std::pair<int, int>> flags;
    bool entry_flagged = false;
    Bytes bytes; // what the image holds for it
    int size = 0;
    // The entry's fields that dirpull's listing shows.
    bool binary = false; // bit 0 of the attributes
    int start_track = 0;
    int start_unit = 0;
    int load_address = 0;

    // Where it goes, by place_paths: its folder ("000", ... or "" with -d),
    // the path it is written under there ("" when none), why none ("" when
    // written, else "outside", "folder_name" or "no_free_name"), the file of
    // the same path written before in the folder, which it replaces (disk
    // and entry, -1 when none), and the path's place in the folder.
    std::string folder;
    std::string path;
    std::string not_written;
    int replaces_disk = -1;
    int replaces_entry = -1;
    int folder_index = -1;
};

// A path of a folder, in the order paths were first written there, and the
// file last written by it.
struct Written {
    std::string path;
    int disk = 0;
    int entry = 0;
    Bytes bytes;
};

struct Folder {
    std::string name; // "000", ... or "" with -d
    std::vector<Written> files;
};

// What the run does with the disks: the files of each disk that it extracts,
// the disk whose directory ends it (-1 when none does), with the bytes of the
// directory read there and the first sector not read whole and why, in the
// programs' words; and, by place_paths, what each folder holds.
struct Run {
    int disks = 0;
    std::vector<std::string> disk_names; // of every disk the chain gives, up to the first NUL
    std::vector<std::vector<File>> files;
    int stop = -1;
    int stop_bytes = 0;
    int stop_sector = 0;
    std::string stop_reason;
    std::vector<Folder> folders;
};

// The folders and paths of the run's files under options and the host's
// name rule, into empty folders.
void place_paths(Run& run, const Options& options, const NameRule& rule = posix_names());

// The run over the container bytes, which must outlive it.
class Container {
public:
    explicit Container(const Bytes& bytes);
    // With the files' paths placed under options on a POSIX system.
    Run run(const Options& options = {}) const;

private:
    struct Found {
        int64_t data = 0;     // where the record's data begin
        int size = 0;         // its data-size field
        bool flagged = false; // its status or deleted-data byte is not 0
    };
    // A record's header as a walk over a track lists it.
    struct Record {
        int64_t at = 0; // where its header begins
        int c = 0, h = 0, r = 0, n = 0;
        int count = 0;
        int size = 0;
    };
    struct Walk {
        std::vector<Record> records;
        bool container_ends = false; // the walk ended where no whole header was left
    };

    int64_t track_start(int disk, int t) const; // -1 when absent or beyond reach
    std::optional<Found> lookup(int disk, int t, int r) const;
    Bytes gives(int disk, int t, int r) const;
    Walk walk(int disk, int t, bool counted) const;
    std::string why_not_whole(int disk, int t, int r) const;
    bool read_directory(int disk, Bytes& directory, Run& run) const;
    std::vector<File> files_of(int disk, const Bytes& directory, const Bytes& image,
                               const std::vector<int8_t>& source) const;

    const Bytes& bytes;
    std::vector<int64_t> disks; // where each disk begins
};

} // namespace model
} // namespace d88test

#endif
