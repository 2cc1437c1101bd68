// Windows: the command line as typed, and the paths handed to the wide
// (UTF-16) file API.
#ifndef D88_PLATFORM_WIDE_PATH_H
#define D88_PLATFORM_WIDE_PATH_H

#include <cstddef>

#include "platform.h"

namespace platform::host {

// Replaces argc and argv by the command line as typed, each argument's UTF-16
// held in UTF-8 (a surrogate that pairs with none as the three bytes of its
// code, so that wide_path gives back the very units typed). Leaves them as
// they are, in the system's ANSI code page, when the system does not give the
// command line.
void take_command_line(int* argc, char*** argv);

// The UTF-16 path (NUL-terminated, at most count units) by which path reaches
// the file system, decoded as where it comes from says: a path of the command
// line from the UTF-8 of take_command_line (or the ANSI code page of the
// arguments it left), a name from a disk from code page 932 as a Japanese
// Windows decodes it. 0; ENAMETOOLONG when it does not fit; EILSEQ when a
// path of the command line is not what take_command_line makes.
int wide_path(const char* path, PathFrom from, wchar_t* out, size_t count);

// Writes the UTF-8 of the NUL-terminated UTF-16 text into out (capacity
// bytes), the NUL too, as take_command_line holds an argument: a surrogate
// that pairs with none as the three bytes of its code. The bytes written, or
// 0 when they do not fit. The names of a folder's entries (folders.h) are held
// so, and reach the file system as a path of the command line does.
size_t to_utf8(const wchar_t* text, char* out, size_t capacity);

// The error number of a failed Windows call's code (GetLastError), for the
// callers' messages.
int error_number(unsigned long error);

// Room for any path of the wide API.
constexpr size_t kWidePathUnits = 32768;

} // namespace platform::host

#endif
