// The system's part of decode_cp932: one character of code page 932.
#ifndef D88_PLATFORM_CP932_CHARACTER_H
#define D88_PLATFORM_CP932_CHARACTER_H

#include <cstddef>
#include <cstdint>

namespace platform::host {

// The most UTF-8 bytes of one character of code page 932 (all of them lie in
// Unicode's first plane).
constexpr size_t cp932_character_utf8_size = 3;

// When the size bytes (1 or 2) are exactly one character known to the
// system's converter: 0, and its UTF-8 in utf8 (room for
// cp932_character_utf8_size bytes, not NUL-terminated) and its length in
// *utf8_size. EILSEQ when they are not; another error number when the
// converter cannot be had.
int cp932_character(const uint8_t* bytes, size_t size, char* utf8, size_t* utf8_size);

} // namespace platform::host

#endif
