// Windows: the command line as typed, and the paths handed to the wide
// (UTF-16) file API.
#ifndef D88_PLATFORM_WIDE_PATH_H
#define D88_PLATFORM_WIDE_PATH_H

#include <cstddef>

namespace platform::host {

// Replaces argc and argv by the command line as typed, each argument held in
// UTF-8; the UTF-16 text of every argument is kept for wide_path. Leaves
// them as they are when the system does not give the command line.
void take_command_line(int* argc, char*** argv);

// The UTF-16 path (NUL-terminated, at most count units) by which path reaches
// the file system: an argument of the command line as it was typed, any
// other path (a name of a disk) decoded from code page 932 as a Japanese
// Windows decodes it. 0, or ENAMETOOLONG when it does not fit.
int wide_path(const char* path, wchar_t* out, size_t count);

// Lets wide_path ask found whether a path is one the program found itself
// (a folder's entry, a name from a list: folders.h), held in UTF-8 as the
// command line's arguments are, so that it reaches the file system as its
// UTF-8 decoding rather than as a name of a disk.
void take_found_paths(bool (*found)(const char* path));

// Room for any path of the wide API.
constexpr size_t kWidePathUnits = 32768;

} // namespace platform::host

#endif
