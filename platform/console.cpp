#include "console.h"

#include "cp932.h"

#include <cstdint>
#include <cstring>

namespace platform {

const char* shown_text(Stream stream, const char* sjis, char* buffer, size_t size)
{
    if (!decodes_text(stream)) {
        return sjis;
    }
    size_t length = 0;
    size_t taken = 0;
    if (decode_cp932_text(reinterpret_cast<const uint8_t*>(sjis), std::strlen(sjis), false, buffer, size,
                          &length, &taken) != 0) {
        return sjis;
    }
    return buffer;
}

} // namespace platform
