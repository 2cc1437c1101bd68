#include "cp932.h"
#include "cp932_character.h"

#include <cerrno>
#include <cstring>
#include <windows.h>

namespace platform::host {

int cp932_character(const uint8_t* bytes, size_t size, char* utf8, size_t* utf8_size)
{
    const UINT shift_jis = 932;
    wchar_t wide[2];
    const int units = MultiByteToWideChar(shift_jis, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                          static_cast<int>(size), wide, 2);
    if (units == 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
        return EINVAL; // the system has no code page 932
    }
    if (units != 1) {
        return EILSEQ;
    }
    const int written = WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, static_cast<int>(cp932_character_utf8_size),
                                            nullptr, nullptr);
    if (written <= 0) {
        return EILSEQ;
    }
    *utf8_size = static_cast<size_t>(written);
    return 0;
}

} // namespace platform::host

namespace platform {

size_t windows_name_key(const char* name, uint16_t* key, size_t capacity)
{
    // Decoded as wide_path decodes a name of a disk. The invariant locale's
    // upper case, not a linguistic one, is the system's own table, by which
    // CompareStringOrdinal and the file systems compare names case-blind.
    const UINT shift_jis = 932;
    constexpr int kUnits = 1024;
    wchar_t wide[kUnits];
    wchar_t upper[kUnits];
    const size_t length = std::strlen(name);
    if (length == 0 || length > static_cast<size_t>(kUnits)) {
        return 0;
    }
    const int units = MultiByteToWideChar(shift_jis, 0, name, static_cast<int>(length), wide, kUnits);
    const int folded =
        units > 0 ? LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide, units, upper, kUnits, nullptr, nullptr, 0)
                  : 0;
    if (folded <= 0 || static_cast<size_t>(folded) > capacity) {
        return 0;
    }
    for (int i = 0; i < folded; ++i) {
        key[i] = static_cast<uint16_t>(upper[i]);
    }
    return static_cast<size_t>(folded);
}

} // namespace platform
