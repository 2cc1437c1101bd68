// The few host services the programs need beyond standard C streams: the
// identity of a file, and creating and entering directories. Every call
// answers with 0 or the system's error number, and prints nothing, but for
// error_line, which writes the programs' own lines to standard error.
#ifndef D88_PLATFORM_H
#define D88_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// What tells one file from another whatever the path that names it: the same
// file reached through a symbolic or a hard link has the same identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Where a path comes from, which says how its bytes are encoded. On POSIX a
// path is its bytes, whatever its source. On Windows a path of the command
// line holds what was typed (UTF-16) as UTF-8 (start_program, console.h), and
// a name from a disk, and the disk folders 000, 001, ... of the run, are
// Shift-JIS, which reach the file system decoded through code page 932 as a
// Japanese Windows decodes them. A path is never taken for the other kind by
// its bytes: a name on a disk whose bytes are an argument's UTF-8 is still
// Shift-JIS.
enum class PathFrom : uint8_t {
    command_line,
    disk,
};

// Opens the file at path as std::fopen does with mode ("rb", "wb"); null,
// with errno set, when it cannot.
FILE* open_file(const char* path, PathFrom from, const char* mode);

// The name of a file created by name (a name of a disk) as the system's
// tools read it back: on POSIX its bytes; on Windows the UTF-8 of its code
// page 932 decoding, the UTF-16 name that Windows stores. Written into out
// (at most size bytes with the NUL; 3 bytes a byte of name always fit): 0, or
// E2BIG when it does not fit.
int stored_name(const char* name, char* out, size_t size);

// 0 and the identity of the file at path, or the error number.
int file_identity(const char* path, PathFrom from, FileIdentity* identity);

// Whether path names the file of the given identity; a path that names no
// file, or a null identity, answers no.
bool names_file(const char* path, PathFrom from, const FileIdentity* identity);

// Creates the file path (a name from a disk), new, for writing bytes as they
// are: 0 and the stream in *out, or the error number; EEXIST when anything
// already has that name (a symbolic link too, even one that leads nowhere),
// which is then left as it is. The creation is one system call: a name that is free costs
// nothing more than the file's own open, write and close.
int create_new_file(const char* path, FILE** out);

// Creates directory name (a name of the run: PathFrom::disk) in the current
// directory; 0, or the error number
// (EEXIST when something of that name is already there).
int make_directory(const char* name);

// Remembers the current directory, so that return_to_start can come back to
// it whatever directory was entered since, without needing to read (list) it.
// Where the system offers no way to hold it, return_to_start goes to ".."
// instead.
void remember_start_directory();

// Makes name (as make_directory takes it), relative to the current
// directory, the current directory.
int enter_directory(const char* name);

// Makes the remembered directory current again, or else "..".
int return_to_start();

// Writes size bytes of data to out in one write and closes out, whatever
// happens; out must be freshly opened, with nothing done on it yet. 0 when
// every byte was written and the close succeeded, otherwise the error number
// of the first failure (the write count, the stream's error indicator and the
// close are all checked).
int write_and_close(FILE* out, const uint8_t* data, size_t size);

#if defined(__MINGW_PRINTF_FORMAT)
#define D88_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define D88_PRINTF_FORMAT printf
#endif

// Writes the programs' own lines (as printf formats them) to standard error
// in one call to the C library, after flushing standard output, so that they
// follow the output they belong to when both streams go to one file. Standard
// error is flushed behind them: the Windows C library buffers it when it is a
// file or a pipe, and would otherwise write the lines only while the process
// exits.
void error_line(const char* format, ...) __attribute__((format(D88_PRINTF_FORMAT, 1, 2)));

// The reason a write to a stream failed, from the C library's error number
// after it (0 when it kept none): EPIPE for a pipe whose reader has gone,
// which Windows' C library gives as EINVAL and the system as its own codes;
// EIO where nothing more is known.
int write_error(int error);

// Flushes standard output, keeping the reason of the first write to it that
// failed: the C library lets the buffer go after a failed write, and with it
// the reason, so that a later flush succeeds with nothing left to write.
void flush_output();

// At the end of a run: whether everything written to standard output reached
// it. When not, says so on standard error, "PROGRAM: standard output: REASON"
// (a full disk, an I/O error), but for a pipe whose reader has gone (EPIPE,
// `| head`), which ends a run quietly. The reason is that of the first
// failed write (EIO where the C library kept none).
bool output_written(const char* program);

} // namespace platform

#endif
