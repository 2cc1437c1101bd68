#include "platform.h"

#include "wide_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace platform {

namespace {

// The remembered directory, by its full path.
wchar_t start_directory[host::kWidePathUnits];
bool start_remembered = false;

// A path as the wide API takes it; one at a time.
wchar_t Path[host::kWidePathUnits];

} // namespace

int host::error_number(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

int write_error(int error)
{
    // The C library keeps the system's code of its last failed call; after a
    // failed write that is the write's. A pipe whose reader has gone gives
    // ERROR_NO_DATA (ERROR_PIPE_NOT_CONNECTED under Wine), which the C
    // library makes EINVAL; a full disk leaves no error number after a flush.
    const unsigned long system_error = _doserrno;
    if (error == EPIPE || ((error == 0 || error == EINVAL) &&
                           (system_error == ERROR_BROKEN_PIPE || system_error == ERROR_NO_DATA ||
                            system_error == ERROR_PIPE_NOT_CONNECTED))) {
        return EPIPE;
    }
    if (error == 0 && (system_error == ERROR_DISK_FULL || system_error == ERROR_HANDLE_DISK_FULL)) {
        return ENOSPC;
    }
    return error != 0 ? error : EIO;
}

FILE* open_file(const char* path, PathFrom from, const char* mode)
{
    wchar_t wide_mode[8];
    size_t k = 0;
    for (; mode[k] != '\0' && k + 1 < sizeof wide_mode / sizeof wide_mode[0]; ++k) {
        wide_mode[k] = static_cast<wchar_t>(mode[k]);
    }
    wide_mode[k] = L'\0';
    const int error = host::wide_path(path, from, Path, host::kWidePathUnits);
    if (error != 0) {
        errno = error;
        return nullptr;
    }
    return _wfopen(Path, wide_mode);
}

int stored_name(const char* name, char* out, size_t size)
{
    // Decoded as every name of a disk is (wide_path).
    if (host::wide_path(name, PathFrom::disk, Path, host::kWidePathUnits) != 0 ||
        WideCharToMultiByte(CP_UTF8, 0, Path, -1, out, static_cast<int>(size), nullptr, nullptr) <= 0) {
        return E2BIG;
    }
    return 0;
}

int file_identity(const char* path, PathFrom from, FileIdentity* identity)
{
    const int converted = host::wide_path(path, from, Path, host::kWidePathUnits);
    if (converted != 0) {
        return converted;
    }
    // No access rights asked for: the handle only reads the file's attributes,
    // so it opens whatever other opens hold the file. Backup semantics let it
    // open a directory as well.
    HANDLE file = CreateFileW(Path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return host::error_number(GetLastError());
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL known = GetFileInformationByHandle(file, &info);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (known == 0) {
        return host::error_number(error);
    }
    // The volume and the file's index on it tell files apart, hard links included.
    identity->device = info.dwVolumeSerialNumber;
    identity->inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return 0;
}

int create_new_file(const char* path, FILE** out)
{
    *out = nullptr;
    const int converted = host::wide_path(path, PathFrom::disk, Path, host::kWidePathUnits);
    if (converted != 0) {
        return converted;
    }
    const int file = _wopen(Path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0) {
        return errno;
    }
    *out = _fdopen(file, "wb");
    if (*out == nullptr) {
        const int error = errno;
        _close(file);
        return error;
    }
    return 0;
}

int make_directory(const char* name)
{
    const int error = host::wide_path(name, PathFrom::disk, Path, host::kWidePathUnits);
    if (error != 0) {
        return error;
    }
    return _wmkdir(Path) == 0 ? 0 : errno;
}

void remember_start_directory()
{
    if (!start_remembered) {
        start_remembered = _wgetcwd(start_directory, host::kWidePathUnits) != nullptr;
    }
}

int enter_directory(const char* name)
{
    const int converted = host::wide_path(name, PathFrom::disk, Path, host::kWidePathUnits);
    if (converted != 0) {
        return converted;
    }
    if (_wchdir(Path) == 0) {
        return 0;
    }
    const int error = errno;
    // A plain file of that name: say so, as the reason Windows gives for it
    // (an invalid argument or a missing path) tells less.
    const DWORD attributes = GetFileAttributesW(Path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return ENOTDIR;
    }
    return error;
}

int return_to_start()
{
    return _wchdir(start_remembered ? start_directory : L"..") == 0 ? 0 : errno;
}

} // namespace platform
