/*
 * Implements the folder services with the Windows wide-character calls. Each UTF-8 path goes
 * through wide_of into UTF-16 before any system call, and each name found comes back through
 * to_utf8, so listed names can be joined and passed in again. System errors become error numbers
 * through host::error_number. remove_tree descends only into real folders; a folder that is a
 * reparse point is removed without being entered.
 */
#include "folders.h"

#include "wide_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

namespace platform {

namespace {

// A path of ours in UTF-16: the command line's arguments, the names of
// folders and what is made of them are all held as take_command_line holds
// an argument (wide_path.h).
int wide_of(const char* path, std::wstring& wide)
{
    // wide_path fills a buffer of kWidePathUnits units; the string is then cut at the NUL it
    // wrote.
    wide.resize(host::kWidePathUnits);
    const int error = host::wide_path(path, PathFrom::command_line, wide.data(), wide.size());
    if (error != 0) {
        return error;
    }
    wide.resize(std::wcslen(wide.c_str()));
    return 0;
}

bool to_utf8(const wchar_t* wide, std::string& text)
{
    // Three bytes a unit at most, and the NUL.
    text.resize(std::wcslen(wide) * 3 + 1);
    // A return of 0 means the conversion failed; otherwise the size is taken to count the NUL,
    // which the resize below drops.
    const size_t size = host::to_utf8(wide, text.data(), text.size());
    if (size == 0) {
        return false;
    }
    text.resize(size - 1);
    return true;
}

// Classifies an entry from the attributes the search reports; path, the entry's full wide path, is
// needed only to look through a link.
EntryKind kind_of(DWORD attributes, const std::wstring& path)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link: followed to a file, never to a folder.
        const DWORD target = GetFileAttributesW(path.c_str());
        // A target that cannot be read (a link to nothing) counts as other, like a link to a
        // folder.
        if (target == INVALID_FILE_ATTRIBUTES || (target & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return EntryKind::other;
        }
        return EntryKind::file;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::folder;
    }
    // Devices are other; every remaining non-folder is a file.
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryKind::other : EntryKind::file;
}

} // namespace

int list_folder(const char* path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    std::wstring folder;
    const int converted = wide_of(path, folder);
    if (converted != 0) {
        return converted;
    }
    // The trailing backslash lets both the search pattern folder\* and each entry's full path be
    // made by appending.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L'*').c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // The search also fails for a file; with the added backslash stripped, its attributes show
        // a non-folder, which gets ENOTDIR as on POSIX.
        const DWORD attributes = GetFileAttributesW(folder.substr(0, folder.size() - 1).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return ENOTDIR;
        }
        return host::error_number(GetLastError());
    }
    do {
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) {
            continue;
        }
        FolderEntry entry;
        // A name that cannot be made UTF-8 is left out rather than failing the listing.
        if (!to_utf8(found.cFileName, entry.name)) {
            continue;
        }
        entry.kind = kind_of(found.dwFileAttributes, folder + found.cFileName);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found) != 0);
    // The reason is read before FindClose can change it; ERROR_NO_MORE_FILES is the normal end.
    const DWORD ended = GetLastError();
    FindClose(search);
    return ended == ERROR_NO_MORE_FILES ? 0 : host::error_number(ended);
}

int path_kind(const char* path, EntryKind* kind)
{
    std::wstring wide;
    const int converted = wide_of(path, wide);
    if (converted != 0) {
        return converted;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return host::error_number(GetLastError());
    }
    *kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder
            : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? EntryKind::other
                                                         : EntryKind::file;
    return 0;
}

int make_folder(const char* path)
{
    std::wstring wide;
    const int converted = wide_of(path, wide);
    if (converted != 0) {
        return converted;
    }
    return CreateDirectoryW(wide.c_str(), nullptr) != 0 ? 0 : host::error_number(GetLastError());
}

int rename_new(const char* from, const char* to)
{
    std::wstring wide_from;
    std::wstring wide_to;
    const int converted = wide_of(from, wide_from);
    if (converted != 0) {
        return converted;
    }
    const int other = wide_of(to, wide_to);
    if (other != 0) {
        return other;
    }
    // No MOVEFILE_REPLACE_EXISTING: a name that is taken stays as it is.
    return MoveFileExW(wide_from.c_str(), wide_to.c_str(), 0) != 0 ? 0 : host::error_number(GetLastError());
}

int remove_tree(const char* path)
{
    std::wstring wide;
    const int converted = wide_of(path, wide);
    if (converted != 0) {
        return converted;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return host::error_number(GetLastError());
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder that is a reparse point is not entered, so RemoveDirectoryW below removes the link
    // alone, never what it leads to.
    if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        std::vector<FolderEntry> entries;
        const int listed = list_folder(path, entries);
        if (listed != 0) {
            return listed;
        }
        for (const FolderEntry& entry : entries) {
            // The joined path is UTF-8 again, so each recursive call converts it anew through
            // wide_of.
            const int error = remove_tree(join_path(path, entry.name).c_str());
            if (error != 0) {
                return error;
            }
        }
    }
    if (folder) {
        return RemoveDirectoryW(wide.c_str()) != 0 ? 0 : host::error_number(GetLastError());
    }
    return DeleteFileW(wide.c_str()) != 0 ? 0 : host::error_number(GetLastError());
}

FILE* create_file(const char* path)
{
    std::wstring wide;
    const int converted = wide_of(path, wide);
    if (converted != 0) {
        errno = converted;
        return nullptr;
    }
    // _O_EXCL with _O_CREAT fails when the name is taken, as fopen's x mode does on POSIX.
    const int file = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0) {
        return nullptr;
    }
    FILE* out = _fdopen(file, "wb");
    // When no stream can be made, the descriptor is closed, with _fdopen's errno saved across
    // _close.
    if (out == nullptr) {
        const int error = errno;
        _close(file);
        errno = error;
    }
    return out;
}

int read_whole(const char* path, std::string& bytes)
{
    bytes.clear();
    const bool standard_input = std::strcmp(path, "-") == 0;
    FILE* in = nullptr;
    if (standard_input) {
        // The names' bytes as they come: no CR LF turned into LF.
        _setmode(_fileno(stdin), _O_BINARY);
        in = stdin;
    } else {
        std::wstring wide;
        const int converted = wide_of(path, wide);
        if (converted != 0) {
            return converted;
        }
        in = _wfopen(wide.c_str(), L"rb");
        if (in == nullptr) {
            return errno;
        }
    }
    char block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        bytes.append(block, got);
    }
    // A read error that left errno at 0 is reported as EIO.
    const int error = std::ferror(in) != 0 ? (errno != 0 ? errno : EIO) : 0;
    if (!standard_input) {
        std::fclose(in);
    }
    return error;
}

} // namespace platform
