#include "folder_index.h"

#include <cstring>

namespace {

uint32_t path_hash(const char* path)
{
    uint32_t hash = 2166136261U; // FNV-1a
    for (const char* p = path; *p != '\0'; ++p) {
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619U;
    }
    return hash;
}

} // namespace

void FolderIndex::clear()
{
    // Every slot at once: a slot that a path's search passed through must not
    // keep an old path that a later search would take for its own.
    std::memset(slots, 0, sizeof slots);
    count = 0;
}

uint32_t FolderIndex::slot_of(const char* path) const
{
    char held[kNameBufferSize];
    uint32_t slot = path_hash(path) & (kSlots - 1);
    while (slots[slot] != 0) {
        this->path(slots[slot] - 1, held);
        if (std::strcmp(held, path) == 0) {
            break;
        }
        slot = (slot + 1) & (kSlots - 1);
    }
    return slot;
}

int32_t FolderIndex::find(const char* path) const
{
    return slots[slot_of(path)] - 1;
}

int32_t FolderIndex::add(const char* name, int32_t dollars, int32_t disk, int32_t entry)
{
    Path& added = paths[count];
    std::strncpy(added.name, name, sizeof added.name - 1);
    added.name[sizeof added.name - 1] = '\0';
    added.dollars = static_cast<uint16_t>(dollars);
    added.disk = disk;
    added.entry = entry;
    char spelled[kNameBufferSize];
    path(count, spelled);
    slots[slot_of(spelled)] = static_cast<uint16_t>(++count);
    return count - 1;
}

void FolderIndex::write_over(int32_t k, int32_t disk, int32_t entry)
{
    paths[k].disk = disk;
    paths[k].entry = entry;
}

void FolderIndex::path(int32_t k, char* out) const
{
    spell_path(paths[k].name, paths[k].dollars, out);
}
