#include "new_file.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "wide_path.h"

namespace platform {

namespace {

// The file being written: its stream, the temporary path and the path it
// is to have, as the wide API takes them.
FILE* Stream = nullptr;
wchar_t Temporary[host::kWidePathUnits + 64];
wchar_t Target[host::kWidePathUnits];
// Whether Temporary names a file this run made, for the console's handler,
// which runs on a thread of its own; the lock keeps the handler out while
// the file is made and while it is forgotten.
volatile LONG Armed = 0;
SRWLOCK Guard = SRWLOCK_INIT;

// Ctrl-C, Ctrl-Break or the console closed: the temporary file goes (it is
// open to deletion, and leaves when the process's handle closes), then the
// next handler, the system's, ends the process.
BOOL WINAPI remove_and_end(DWORD /*event*/)
{
    AcquireSRWLockExclusive(&Guard);
    if (InterlockedCompareExchange(&Armed, 0, 0) != 0) {
        DeleteFileW(Temporary);
    }
    ReleaseSRWLockExclusive(&Guard);
    return FALSE;
}

// Creates path new, open to writing and to deletion by the console's
// handler: 0 and the stream in *out, or the error number.
int create_temporary(const wchar_t* path, FILE** out)
{
    HANDLE handle = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return host::error_number(GetLastError());
    }
    const int file = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (file < 0) {
        CloseHandle(handle);
        DeleteFileW(path);
        return EIO;
    }
    *out = _fdopen(file, "wb");
    if (*out == nullptr) {
        const int error = errno != 0 ? errno : EIO;
        _close(file);
        DeleteFileW(path);
        return error;
    }
    return 0;
}

void forget()
{
    AcquireSRWLockExclusive(&Guard);
    InterlockedExchange(&Armed, 0);
    Stream = nullptr;
    Temporary[0] = L'\0';
    Target[0] = L'\0';
    ReleaseSRWLockExclusive(&Guard);
    SetConsoleCtrlHandler(remove_and_end, FALSE);
}

} // namespace

bool path_taken(const char* path)
{
    wchar_t wide[host::kWidePathUnits];
    return host::wide_path(path, PathFrom::command_line, wide, host::kWidePathUnits) == 0 &&
           GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

int begin_new_file(const char* path, FILE** out)
{
    *out = nullptr;
    if (Stream != nullptr) {
        return EBUSY;
    }
    const int converted = host::wide_path(path, PathFrom::command_line, Target, host::kWidePathUnits);
    if (converted != 0) {
        return converted;
    }
    // The handler is in place first and waits while the file is made, so
    // that no Ctrl-C ends the process between the two and leaves the file.
    SetConsoleCtrlHandler(remove_and_end, TRUE);
    AcquireSRWLockExclusive(&Guard);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::swprintf(Temporary, sizeof Temporary / sizeof Temporary[0], L"%ls.%lu-%d.part", Target,
                      static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        error = create_temporary(Temporary, &Stream);
    }
    if (error == 0) {
        InterlockedExchange(&Armed, 1);
    }
    ReleaseSRWLockExclusive(&Guard);
    if (error != 0) {
        forget();
        return error;
    }
    *out = Stream;
    return 0;
}

int finish_new_file(bool replace)
{
    if (Stream == nullptr) {
        return EBADF;
    }
    int error = 0;
    if (std::fflush(Stream) != 0 || std::ferror(Stream) != 0) {
        error = errno != 0 ? errno : EIO;
    } else if (_commit(_fileno(Stream)) != 0) {
        error = errno;
    }
    if (std::fclose(Stream) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    Stream = nullptr;
    if (error == 0) {
        // Without MOVEFILE_REPLACE_EXISTING the move fails where the name is
        // taken; with MOVEFILE_WRITE_THROUGH it returns once it is on the
        // storage.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (MoveFileExW(Temporary, Target, flags) == 0) {
            error = host::error_number(GetLastError());
        }
    }
    if (error != 0) {
        _wremove(Temporary);
    }
    forget();
    return error;
}

void abandon_new_file()
{
    if (Stream == nullptr) {
        return;
    }
    std::fclose(Stream);
    _wremove(Temporary);
    forget();
}

} // namespace platform
