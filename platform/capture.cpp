/*
 * Redirects standard output into a temporary file at the descriptor level, so that text written
 * through stdout or straight to its descriptor lands in the file. `begin_capture` saves a
 * duplicate of the descriptor and puts the file's descriptor in its place. `end_capture` puts the
 * saved descriptor back and hands over the file, rewound for reading.
 */
#include "platform.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

namespace {

#if defined(_WIN32)
int duplicate(int fd)
{
    return _dup(fd);
}
int duplicate_onto(int fd, int onto)
{
    return _dup2(fd, onto);
}
int close_descriptor(int fd)
{
    return _close(fd);
}
// A file in the user's folder for temporary files, removed when it is
// closed: the C library's tmpfile would make it in the root folder of the
// drive, where a user may not write.
FILE* temporary_file()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    wchar_t path[MAX_PATH + 1];
    // A length above MAX_PATH means the folder did not fit the buffer. Unique 0 makes
    // GetTempFileNameW create the file, so a failed open deletes it.
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"d88", 0, path) == 0) {
        errno = EACCES;
        return nullptr;
    }
    FILE* file = _wfopen(path, L"w+bTD");
    if (file == nullptr) {
        DeleteFileW(path);
    }
    return file;
}
#else
int duplicate(int fd)
{
    return dup(fd);
}
int duplicate_onto(int fd, int onto)
{
    return dup2(fd, onto);
}
int close_descriptor(int fd)
{
    return close(fd);
}
FILE* temporary_file()
{
    return std::tmpfile();
}
#endif

} // namespace

int begin_capture(OutputCapture* capture)
{
    // These are reset first, so `end_capture` after a failed begin returns nullptr.
    capture->file = nullptr;
    capture->saved = -1;
    // Text buffered before the capture goes to the real output, not the file.
    if (std::fflush(stdout) != 0) {
        return errno != 0 ? errno : EIO;
    }
    FILE* file = temporary_file();
    if (file == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    const int saved = duplicate(fileno(stdout));
    if (saved < 0 || duplicate_onto(fileno(file), fileno(stdout)) < 0) {
        const int error = errno != 0 ? errno : EIO;
        // On failure the duplicate and the file are closed, and stdout stays as it was.
        if (saved >= 0) {
            close_descriptor(saved);
        }
        std::fclose(file);
        return error;
    }
    capture->file = file;
    capture->saved = saved;
    return 0;
}

FILE* end_capture(OutputCapture* capture)
{
    FILE* file = capture->file;
    if (file == nullptr) {
        return nullptr;
    }
    // Buffered captured text reaches the file before the descriptor is switched back.
    const bool flushed = std::fflush(stdout) == 0;
    const bool restored = duplicate_onto(capture->saved, fileno(stdout)) >= 0;
    close_descriptor(capture->saved);
    capture->file = nullptr;
    capture->saved = -1;
    // On any failure the file is closed and nullptr returned; otherwise the caller gets the file.
    if (!flushed || !restored || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

} // namespace platform
