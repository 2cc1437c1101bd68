// The paths that dirpull's run writes into one folder, in the order they were
// first written, and for each the file written by it last. A folder holds at
// most every file of every disk (with -d, one folder takes them all).
//
// A path is the name that the name rule builds (1 to 10 bytes) and the count
// of '$' that -f appended after it; the index keeps those two and spells the
// path out when asked, so it stays small whatever the paths' lengths. Paths
// are told apart as the file system tells names apart (NameRule): on Windows
// abc and ABC are one path, held as it was first written.
#ifndef VOLUME_FOLDER_INDEX_H
#define VOLUME_FOLDER_INDEX_H

#include <cstddef>
#include <cstdint>

#include "d88_reader.h"
#include "volume.h"

class FolderIndex {
public:
    static constexpr int32_t kMaxPaths = D88Reader::kMaxDisks * kDirectoryEntries;

    explicit FolderIndex(const NameRule& rule = host_name_rule()) : rule(rule) {}

    // The folder holds no path.
    void clear();

    int32_t size() const { return count; }

    // The place of the path among the folder's paths, or of the one that the
    // file system takes for the same name; -1 when none.
    int32_t find(const char* path) const;

    // Adds the path that name with dollars '$' after it spells, which the
    // folder does not hold yet, as written by entry of disk; its place.
    int32_t add(const char* name, int32_t dollars, int32_t disk, int32_t entry);

    // The file last written by the path at place k, and marks that the file
    // entry of disk writes over it.
    int32_t disk_of(int32_t k) const { return paths[k].disk; }
    int32_t entry_of(int32_t k) const { return paths[k].entry; }
    void write_over(int32_t k, int32_t disk, int32_t entry);

    // The path at place k, spelled into out (kNameBufferSize bytes).
    void path(int32_t k, char* out) const;

private:
    static constexpr size_t kBuiltName = 11; // the longest built name, 10 bytes, and its NUL
    struct Path {
        char name[kBuiltName];
        uint16_t dollars;
        int32_t disk;
        int32_t entry;
    };
    // Open addressing, at most half full: each slot holds a path's place plus
    // one, or 0 when free.
    static constexpr uint32_t kSlots = 32768;
    static_assert(kSlots >= 2U * kMaxPaths, "the slots stay at most half full");
    static_assert(kMaxPaths < UINT16_MAX, "a slot holds a place plus one");

    uint32_t slot_of(const NameKey& key) const;

    NameRule rule;
    Path paths[kMaxPaths] = {};
    int32_t count = 0;
    uint16_t slots[kSlots] = {};
};

#endif
