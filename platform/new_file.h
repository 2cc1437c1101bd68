// A file that is written whole or not at all. Its bytes go to a temporary
// file in the folder of the path it is to have, created new; only when they
// are all written, flushed to the storage and the file closed does the
// temporary file take the path's name, in one rename. A failure at any step,
// or abandon_new_file, removes the temporary file, so that the path keeps
// what it held before, or stays free, and nothing half-written is left.
// One such file is written at a time; its path is one of the command line
// (PathFrom::command_line, platform.h).
#ifndef D88_PLATFORM_NEW_FILE_H
#define D88_PLATFORM_NEW_FILE_H

#include <cstdio>

namespace platform {

// Creates the temporary file beside path: 0 and the stream for writing
// bytes as they are in *out, or the error number (EBUSY when another new
// file is being written).
int begin_new_file(const char* path, FILE** out);

// Flushes the stream that begin_new_file gave to the storage, closes it and
// renames the temporary file to the path: over a file of that name with
// replace, else EEXIST when the path names something by then. 0, or the
// error number of the first failure, the temporary file then removed.
int finish_new_file(bool replace);

// Closes the stream and removes the temporary file, if one is being
// written.
void abandon_new_file();

// Whether anything, a file, a folder or a link, has the name path.
bool path_taken(const char* path);

} // namespace platform

#endif
