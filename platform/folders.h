// The host services of a program that works on folders of files: listing a
// folder, making, renaming and removing folders, creating files by a path it
// made itself, and reading a whole list of names. d88info alone uses them (the
// others take nothing from the heap), so they stand in a library of their own.
// Every call answers with 0 or the system's error number, and prints nothing.
//
// Paths are byte strings as the command line gives them: bytes on POSIX,
// UTF-8 on Windows, where a folder's UTF-16 names come back in the UTF-8 of
// the command line's arguments, so that a path made of them is a path of the
// command line (PathFrom::command_line, platform.h) wherever it goes.
#ifndef D88_PLATFORM_FOLDERS_H
#define D88_PLATFORM_FOLDERS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum class EntryKind : uint8_t {
    file,   // a regular file, or a symbolic link that leads to one
    folder, // a folder itself, not a link to one
    other,  // anything else: a link to a folder (not followed, so no walk loops), a device, a link to nothing
};

struct FolderEntry {
    std::string name; // the entry's name, without the folder's path
    EntryKind kind = EntryKind::other;
};

// The entries of the folder at path, but "." and "..", in the order the
// system gives them: 0, or the error number (ENOTDIR for a file).
int list_folder(const char* path, std::vector<FolderEntry>& entries);

// What path names, following a symbolic link as list_folder does not for a
// folder: 0 and its kind, or the error number.
int path_kind(const char* path, EntryKind* kind);

// The path of entry name in folder: folder, a '/' where it has no separator
// at its end, and name.
std::string join_path(const std::string& folder, const std::string& name);

// Creates the folder path; EEXIST when something has that name.
int make_folder(const char* path);

// Renames from to to, which must not exist (a folder or a file); on one
// file system the name changes at once.
int rename_new(const char* from, const char* to);

// Removes the file, or the folder and everything in it; symbolic links are
// removed, never followed.
int remove_tree(const char* path);

// Creates the file path, new, for writing bytes as they are: the stream, or
// null with errno set (EEXIST when the name is taken).
FILE* create_file(const char* path);

// Reads every byte of the file at path, or of standard input for "-", into
// bytes: 0, or the error number.
int read_whole(const char* path, std::string& bytes);

} // namespace platform

#endif
