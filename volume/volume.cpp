#include "volume.h"

#include <cstring>

#include "cp932.h"
#include "d88_reader.h"

namespace {

constexpr uint8_t kEndMark = 0xFF;         // first name byte that ends the directory
constexpr uint8_t kEmptyMark = 0x00;       // first name byte of an empty entry
constexpr uint8_t kSpace = 0x20;           // fills names and extensions; also marks an empty entry
constexpr uint8_t kBinaryAttribute = 0x01; // attribute bit of a BIN file

// Stands for a byte that the host's file names cannot hold.
char safe_name_byte(uint8_t byte, NameHost host)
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
        // Windows' names hold no control character and no '"'. Neither is
        // ever the second byte of a Shift-JIS character.
        if (host == NameHost::Windows && (byte < 0x20 || byte == '"')) {
            return '#';
        }
        return static_cast<char>(byte);
    }
}

// Whether byte begins a character of two bytes in code page 932.
bool is_lead_byte(uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Windows' finish of a built name of length bytes: each lead byte that makes
// no character with the byte after it, or ends the name, becomes '#'. Windows'
// own conversion would take the byte after it into one stand-in (U+30FB) and
// so lose it: the dot before an extension, a '#' or a '$'. So every byte after
// it stays, and the name decodes, character by character, as it is listed.
void replace_lone_lead_bytes(char* name, size_t length)
{
    for (size_t at = 0; at < length;) {
        const auto byte = static_cast<uint8_t>(name[at]);
        if (!is_lead_byte(byte)) {
            ++at;
            continue;
        }
        if (at + 1 < length && platform::is_cp932_character(reinterpret_cast<const uint8_t*>(name + at), 2)) {
            at += 2;
        } else {
            name[at++] = '#'; // decoding goes on at the very next byte
        }
    }
}

char upper_ascii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the length bytes at name are the name of a device of Windows, in
// any case.
bool names_device(const char* name, size_t length)
{
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    char upper[8] = {};
    if (length >= sizeof upper) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        upper[i] = upper_ascii(name[i]);
    }
    for (const char* device : kDevices) {
        if (std::strcmp(upper, device) == 0) {
            return true;
        }
    }
    // COM0 to COM9 and LPT0 to LPT9.
    return length == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0) &&
           upper[3] >= '0' && upper[3] <= '9';
}

// Windows' finish of a path of length bytes in a buffer that holds one byte
// more: '#' after a device's name before the first '.', and for each dot or
// space at the end. Returns the new length.
size_t finish_for_windows(char* path, size_t length)
{
    if (names_folder(path)) {
        return length;
    }
    const char* const dot = static_cast<const char*>(std::memchr(path, '.', length));
    size_t base = dot != nullptr ? static_cast<size_t>(dot - path) : length;
    // Windows takes "NUL .BAS" for NUL too.
    while (base > 0 && path[base - 1] == ' ') {
        --base;
    }
    if (names_device(path, base)) {
        std::memmove(path + base + 1, path + base, length - base + 1);
        path[base] = '#';
        ++length;
    }
    for (size_t end = length; end > 0 && (path[end - 1] == '.' || path[end - 1] == ' '); --end) {
        path[end - 1] = '#';
    }
    return length;
}

} // namespace

NameRule host_name_rule()
{
#if defined(_WIN32)
    return NameRule{NameHost::Windows, platform::windows_name_key};
#else
    return NameRule{NameHost::Posix, nullptr};
#endif
}

void name_key(const NameRule& rule, const char* path, NameKey* key)
{
    key->length = rule.key != nullptr ? rule.key(path, key->units, kNameBufferSize) : 0;
    if (key->length == 0) {
        // The bytes; also where the system cannot make the key.
        for (; path[key->length] != '\0' && key->length < kNameBufferSize; ++key->length) {
            key->units[key->length] = static_cast<uint8_t>(path[key->length]);
        }
    }
}

bool name_rule_replaces(uint8_t byte, NameHost host)
{
    return safe_name_byte(byte, host) != static_cast<char>(byte);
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

void build_file_name(const DirEntry& entry, char* name, NameHost host)
{
    uint8_t stored[kNameBufferSize];
    const size_t length = stored_file_name(entry, stored);
    for (size_t i = 0; i < length; ++i) {
        name[i] = safe_name_byte(stored[i], host);
    }
    name[length] = '\0';
    // After the bytes' own rule: the '#' it writes for the second byte of a
    // character (0x83 0x5C, ソ) leaves its first byte alone.
    if (host == NameHost::Windows) {
        replace_lone_lead_bytes(name, length);
    }
}

bool spell_path(const char* name, int32_t dollars, char* path, NameHost host)
{
    const size_t name_length = std::strlen(name);
    size_t length = name_length + static_cast<size_t>(dollars);
    if (dollars < 0 || length > kLongestName) {
        return false;
    }
    char spelled[kNameBufferSize + 1]; // the finish adds a byte at most
    std::memcpy(spelled, name, name_length);
    std::memset(spelled + name_length, '$', static_cast<size_t>(dollars));
    spelled[length] = '\0';
    if (host == NameHost::Windows) {
        length = finish_for_windows(spelled, length);
    }
    if (length > kLongestName) {
        return false;
    }
    std::memcpy(path, spelled, length + 1);
    return true;
}

bool names_folder(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

int32_t entry_record_sector(int32_t index)
{
    const int32_t at = TrackLayout::sector_offset(kDirectoryFirstSector) + index * kEntryBytes;
    return at / TrackLayout::kLongSectorBytes + TrackLayout::kFirstSector;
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
