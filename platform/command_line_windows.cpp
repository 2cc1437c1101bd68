#include "wide_path.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <windows.h>

// The C library's parse of the command line in UTF-16, as a wmain program
// gets it; no wildcard is expanded.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards, // NOLINT
                              int* startup);

namespace platform::host {

namespace {

constexpr UINT kShiftJis = 932;

// A command line holds at most 32767 UTF-16 units, so at most 16384
// arguments, and at most three bytes of UTF-8 a unit.
constexpr int kMaxArguments = 16384;
char NarrowText[3 * kWidePathUnits + kMaxArguments];
char* Narrow[kMaxArguments + 1];
const wchar_t* Wide[kMaxArguments];
int Arguments = 0;

bool (*Found)(const char* path) = nullptr; // paths found in folders and lists

} // namespace

void take_command_line(int* argc, char*** argv)
{
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    int startup = 0;
    if (__wgetmainargs(&count, &wide, &environment, 0, &startup) != 0 || wide == nullptr) {
        return;
    }
    size_t used = 0;
    int taken = 0;
    for (; taken < count && taken < kMaxArguments; ++taken) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[taken], -1, NarrowText + used,
                                             static_cast<int>(sizeof NarrowText - used), nullptr, nullptr);
        if (size <= 0) {
            return; // cannot be: the C library's arguments stay
        }
        Narrow[taken] = NarrowText + used;
        Wide[taken] = wide[taken];
        used += static_cast<size_t>(size);
    }
    Arguments = taken;
    Narrow[taken] = nullptr;
    *argc = taken;
    *argv = Narrow;
}

int wide_path(const char* path, wchar_t* out, size_t count)
{
    for (int i = 0; i < Arguments; ++i) {
        if (std::strcmp(path, Narrow[i]) == 0) {
            const size_t units = std::wcslen(Wide[i]) + 1;
            if (units > count) {
                return ENAMETOOLONG;
            }
            std::wmemcpy(out, Wide[i], units);
            return 0;
        }
    }
    if (Found != nullptr && Found(path)) {
        const int units = MultiByteToWideChar(CP_UTF8, 0, path, -1, out, static_cast<int>(count));
        return units > 0 ? 0 : ENAMETOOLONG;
    }
    // Flags 0: the conversion the system's code page 932 applies to a name.
    const int units = MultiByteToWideChar(kShiftJis, 0, path, -1, out, static_cast<int>(count));
    return units > 0 ? 0 : ENAMETOOLONG;
}

void take_found_paths(bool (*found)(const char* path))
{
    Found = found;
}

} // namespace platform::host
