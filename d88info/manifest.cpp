#include "manifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "sha256.h"
#include "volume.h"

namespace {

constexpr int32_t kMaxFiles = D88Reader::kMaxDisks * kDirectoryEntries; // a folder holds at most these

// A file that dirpull leaves in the current folder: its name and the hash of
// the bytes last written by that name.
struct WrittenFile {
    char name[kNameBufferSize];
    platform::Sha256Digest digest;
};

// The files of the current folder in the order they were first written, and
// an index of their names: open addressing, at most half full.
WrittenFile Folder[kMaxFiles];
int32_t FolderFiles = 0;
constexpr uint32_t kSlots = 32768;
static_assert(kSlots >= 2U * kMaxFiles, "the name index stays at most half full");
int32_t Slot[kSlots]; // the file's place in Folder plus one, 0 for a free slot

uint32_t name_hash(const char* name)
{
    uint32_t hash = 2166136261U; // FNV-1a
    for (const char* p = name; *p != '\0'; ++p) {
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619U;
    }
    return hash;
}

// The slot of name in the index: the one that holds it, or the free one where
// it would go.
uint32_t find_slot(const char* name)
{
    uint32_t slot = name_hash(name) & (kSlots - 1);
    while (Slot[slot] != 0 && std::strcmp(Folder[Slot[slot] - 1].name, name) != 0) {
        slot = (slot + 1) & (kSlots - 1);
    }
    return slot;
}

void empty_folder()
{
    FolderFiles = 0;
    std::memset(Slot, 0, sizeof Slot);
}

// Whether dirpull -f finds name taken in the folder: a file it wrote there, or
// "." and "..", which every folder holds.
bool name_taken(const char* name)
{
    return names_folder(name) || Slot[find_slot(name)] != 0;
}

// dirpull writes name with the given bytes: a new file, or over the earlier
// one of that name, which keeps its place in the list.
void write_file(const char* name, const platform::Sha256Digest& digest)
{
    const uint32_t slot = find_slot(name);
    if (Slot[slot] == 0) {
        WrittenFile& file = Folder[FolderFiles++];
        std::memcpy(file.name, name, std::strlen(name) + 1);
        Slot[slot] = FolderFiles;
    }
    Folder[Slot[slot] - 1].digest = digest;
}

// The name under which dirpull writes the entry, built into name; false when
// it writes none.
bool written_name(const DirEntry& entry, const ManifestOptions& options, char* name)
{
    build_file_name(entry, name);
    if (!entry_data_inside(entry)) {
        return false;
    }
    if (!options.rename_duplicates) {
        return !names_folder(name); // a folder's name cannot be opened as a file
    }
    return make_name_free(name, name_taken);
}

// A manifest line as sha256sum writes it: a line whose path holds a
// backslash, a newline or a carriage return begins with a backslash, and
// those bytes are written as \\, \n and \r.
void print_line(const platform::Sha256Digest& digest, const char* folder, const char* written)
{
    // The name as the system stores it: on Windows the UTF-8 of its decoding
    // (three bytes a byte always fit).
    char stored[kNameBufferSize * 3];
    const char* const name = platform::stored_name(written, stored, sizeof stored) == 0 ? stored : written;
    const bool escaped = std::strpbrk(name, "\\\n\r") != nullptr;
    if (escaped) {
        std::putchar('\\');
    }
    for (const uint8_t byte : digest.bytes) {
        std::printf("%02x", byte);
    }
    std::printf("  %s", folder);
    for (const char* p = name; *p != '\0'; ++p) {
        if (escaped && *p == '\\') {
            std::fputs("\\\\", stdout);
        } else if (escaped && *p == '\n') {
            std::fputs("\\n", stdout);
        } else if (escaped && *p == '\r') {
            std::fputs("\\r", stdout);
        } else {
            std::putchar(*p);
        }
    }
    std::putchar('\n');
}

void print_folder(const char* folder)
{
    for (int32_t k = 0; k < FolderFiles; ++k) {
        print_line(Folder[k].digest, folder, Folder[k].name);
    }
}

} // namespace

bool write_manifest(const char* path, D88Reader& reader, VolumeRun& run, const ManifestOptions& options)
{
    empty_folder();
    char folder[16] = "";
    bool hashed = true;
    for (int32_t d = 0; d < reader.disk_count(); ++d) {
        if (!run.begin_disk(d).complete()) {
            break; // a disk without a complete directory ends the run
        }
        run.load();
        run.for_each_file([&](const DirEntry& entry, int32_t) {
            char name[kNameBufferSize];
            platform::Sha256Digest digest;
            if (!written_name(entry, options, name)) {
                return;
            }
            if (platform::sha256(run.data(entry), entry.file_size, &digest) != 0) {
                hashed = false;
            }
            write_file(name, digest);
        });
        if (!options.one_folder) {
            std::snprintf(folder, sizeof folder, "%03d/", d);
            print_folder(folder);
            empty_folder();
        }
    }
    print_folder(folder);
    if (!hashed) {
        platform::error_line("d88info: %s: the system's SHA-256 failed; the manifest is not true\n", path);
    }
    return hashed;
}
