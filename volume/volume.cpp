#include "volume.h"

#include <cstring>

#include "d88_reader.h"

namespace {

constexpr uint8_t kEndMark = 0xFF;         // first name byte that ends the directory
constexpr uint8_t kEmptyMark = 0x00;       // first name byte of an empty entry
constexpr uint8_t kSpace = 0x20;           // fills names and extensions; also marks an empty entry
constexpr uint8_t kBinaryAttribute = 0x01; // attribute bit of a BIN file

// Stands for a byte that the host's file names cannot hold.
char safe_name_byte(uint8_t byte)
{
    switch (byte) {
    case 0x00:
    case '?':
    case '*':
    case '/':
    case '\\':
    case ':':
    case '<':
    case '>':
    case '|':
        return '#';
    default:
        return static_cast<char>(byte);
    }
}

} // namespace

bool name_rule_replaces(uint8_t byte)
{
    return safe_name_byte(byte) != static_cast<char>(byte);
}

DirEntry dir_entry(const uint8_t* bytes)
{
    DirEntry entry{};
    for (int i = 0; i < 6; ++i) {
        entry.name[i] = bytes[i];
    }
    for (int i = 0; i < 3; ++i) {
        entry.extension[i] = bytes[6 + i];
    }
    entry.attributes = bytes[9];
    entry.start_track = bytes[10];
    entry.start_unit = bytes[11];
    entry.load_address = static_cast<uint16_t>(le16(bytes + 12));
    entry.file_size = static_cast<uint16_t>(le16(bytes + 14));
    return entry;
}

bool entry_is_binary(const DirEntry& entry)
{
    return (entry.attributes & kBinaryAttribute) != 0;
}

const char* entry_type(const DirEntry& entry)
{
    return entry_is_binary(entry) ? "BIN" : "BAS";
}

EntryKind entry_kind(const DirEntry& entry)
{
    if (entry.name[0] == kEndMark) {
        return EntryKind::End;
    }
    if (entry.name[0] == kEmptyMark || entry.name[0] == kSpace) {
        return EntryKind::Empty;
    }
    return EntryKind::File;
}

size_t stored_file_name(const DirEntry& entry, uint8_t* name)
{
    size_t length = 0;
    for (int i = 0; i < 6 && entry.name[i] != kSpace; ++i) {
        name[length++] = entry.name[i];
    }
    if (entry.extension[0] != kSpace) {
        name[length++] = '.';
        for (int i = 0; i < 3 && entry.extension[i] != kSpace; ++i) {
            name[length++] = entry.extension[i];
        }
    }
    return length;
}

void build_file_name(const DirEntry& entry, char* name)
{
    uint8_t stored[kNameBufferSize];
    const size_t length = stored_file_name(entry, stored);
    for (size_t i = 0; i < length; ++i) {
        name[i] = safe_name_byte(stored[i]);
    }
    name[length] = '\0';
}

void spell_path(const char* name, int32_t dollars, char* path)
{
    const size_t length = std::strlen(name);
    std::memmove(path, name, length);
    std::memset(path + length, '$', static_cast<size_t>(dollars));
    path[length + static_cast<size_t>(dollars)] = '\0';
}

bool names_folder(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

int32_t track_offset(const DirEntry& entry)
{
    return (entry.start_unit - 1) * kUnitBytes;
}

int32_t entry_sector(const DirEntry& entry)
{
    return track_offset(entry) / TrackLayout::kLongSectorBytes + 1;
}

int32_t entry_data_offset(const DirEntry& entry)
{
    return entry.start_track * TrackLayout::kTrackBytes + track_offset(entry);
}

bool entry_data_inside(const DirEntry& entry)
{
    const int32_t offset = entry_data_offset(entry);
    return offset >= 0 && offset + entry.file_size <= kVolumeBytes;
}
