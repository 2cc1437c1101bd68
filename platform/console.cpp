#include "console.h"

#include "cp932.h"

#include <cstdint>
#include <cstring>

namespace platform {

const char* shown_text(Stream stream, const char* sjis, char* buffer, size_t size)
{
    const Terminal terminal = terminal_of(stream);
    if (terminal == Terminal::other) {
        // Cut to the buffer's whole characters rather than give the terminal a byte it acts on.
        escape_cp932(reinterpret_cast<const uint8_t*>(sjis), std::strlen(sjis), Escaping::text,
                     escaped_c1(terminal), buffer, size, nullptr);
        return size > 0 ? buffer : sjis;
    }
    if (terminal != Terminal::utf8) {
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
