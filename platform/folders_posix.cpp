/*
 * Implements the folder services with POSIX calls, each answering 0 or errno. list_folder reads a
 * DIR stream and classifies each entry with fstatat against the open folder's descriptor,
 * following a link only to see whether it reaches a regular file. remove_tree walks depth first
 * through list_folder and join_path, unlinking whatever is not a real folder (links included,
 * since lstat does not follow them) before rmdir removes the emptied folder.
 */
#include "folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

EntryKind kind_of(const struct stat& info)
{
    if (S_ISREG(info.st_mode)) {
        return EntryKind::file;
    }
    return S_ISDIR(info.st_mode) ? EntryKind::folder : EntryKind::other;
}

// The kind of entry name of the folder open as folder: a link to a file is
// a file, a link to a folder other.
EntryKind entry_kind(int folder, const char* name)
{
    struct stat info {};
    // The link itself is looked at first, so a link to a folder is told apart from a real folder;
    // an entry that cannot be examined becomes other rather than failing the whole listing.
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::other;
    }
    if (!S_ISLNK(info.st_mode)) {
        return kind_of(info);
    }
    // This second call follows the link: only a regular target counts as a file, so a link to a
    // folder, or to nothing, stays other.
    if (fstatat(folder, name, &info, 0) != 0) {
        return EntryKind::other;
    }
    return S_ISREG(info.st_mode) ? EntryKind::file : EntryKind::other;
}

} // namespace

int list_folder(const char* path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* folder = opendir(path);
    if (folder == nullptr) {
        return errno;
    }
    // Kinds are looked up relative to this descriptor, so entry names need no joining with path.
    const int descriptor = dirfd(folder);
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; errno cleared beforehand tells the
        // two apart, 0 meaning the end.
        errno = 0;
        const struct dirent* entry = readdir(folder);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        entries.push_back(FolderEntry{entry->d_name, entry_kind(descriptor, entry->d_name)});
    }
    closedir(folder);
    return error;
}

int path_kind(const char* path, EntryKind* kind)
{
    struct stat info {};
    if (stat(path, &info) != 0) {
        return errno;
    }
    *kind = kind_of(info);
    return 0;
}

int make_folder(const char* path)
{
    return mkdir(path, 0777) == 0 ? 0 : errno;
}

int rename_new(const char* from, const char* to)
{
    struct stat info {};
    // rename alone would replace a file at to, so a taken name, even a dangling link that lstat
    // still sees, is refused first.
    if (lstat(to, &info) == 0) {
        return EEXIST;
    }
    return std::rename(from, to) == 0 ? 0 : errno;
}

int remove_tree(const char* path)
{
    struct stat info {};
    if (lstat(path, &info) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return unlink(path) == 0 ? 0 : errno;
    }
    std::vector<FolderEntry> entries;
    const int listed = list_folder(path, entries);
    if (listed != 0) {
        return listed;
    }
    for (const FolderEntry& entry : entries) {
        const int error = remove_tree(join_path(path, entry.name).c_str());
        if (error != 0) {
            return error;
        }
    }
    return rmdir(path) == 0 ? 0 : errno;
}

FILE* create_file(const char* path)
{
    // The x mode makes fopen fail with EEXIST when the path exists, instead of truncating it.
    return std::fopen(path, "wbx");
}

int read_whole(const char* path, std::string& bytes)
{
    bytes.clear();
    const bool standard_input = std::strcmp(path, "-") == 0;
    FILE* in = standard_input ? stdin : std::fopen(path, "rb");
    if (in == nullptr) {
        return errno;
    }
    char block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        bytes.append(block, got);
    }
    // ferror tells a read error from the end of the file; EIO is given when errno was left at 0.
    const int error = std::ferror(in) != 0 ? (errno != 0 ? errno : EIO) : 0;
    // Standard input belongs to the caller and stays open.
    if (!standard_input) {
        std::fclose(in);
    }
    return error;
}

} // namespace platform
