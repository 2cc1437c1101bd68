#include "folder_index.h"

#include <cstring>

namespace {

uint32_t key_hash(const NameKey& key)
{
    uint32_t hash = 2166136261U; // FNV-1a, a unit at a time
    for (size_t i = 0; i < key.length; ++i) {
        hash = (hash ^ key.units[i]) * 16777619U;
    }
    return hash;
}

bool same_key(const NameKey& a, const NameKey& b)
{
    return a.length == b.length && std::memcmp(a.units, b.units, a.length * sizeof a.units[0]) == 0;
}

} // namespace

void FolderIndex::clear()
{
    // Every slot at once: a slot that a path's search passed through must not
    // keep an old path that a later search would take for its own.
    std::memset(slots, 0, sizeof slots);
    count = 0;
}

uint32_t FolderIndex::slot_of(const NameKey& key) const
{
    char held[kNameBufferSize];
    NameKey held_key;
    uint32_t slot = key_hash(key) & (kSlots - 1);
    while (slots[slot] != 0) {
        this->path(slots[slot] - 1, held);
        name_key(rule, held, &held_key);
        if (same_key(held_key, key)) {
            break;
        }
        slot = (slot + 1) & (kSlots - 1);
    }
    return slot;
}

int32_t FolderIndex::find(const char* path) const
{
    NameKey key;
    name_key(rule, path, &key);
    return slots[slot_of(key)] - 1;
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
    NameKey key;
    name_key(rule, spelled, &key);
    slots[slot_of(key)] = static_cast<uint16_t>(++count);
    return count - 1;
}

void FolderIndex::write_over(int32_t k, int32_t disk, int32_t entry)
{
    paths[k].disk = disk;
    paths[k].entry = entry;
}

void FolderIndex::path(int32_t k, char* out) const
{
    // A path of the index fits: it was spelled so when it was added.
    spell_path(paths[k].name, paths[k].dollars, out, rule.host);
}
