#include "cp932_character.h"

#include <cerrno>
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
