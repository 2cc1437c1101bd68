#include "cp932_character.h"

#include <cerrno>
#include <iconv.h>

namespace platform::host {

namespace {
// The converter, opened on first use and kept for the program's run.
bool tried = false;
iconv_t converter = nullptr;
int open_error = 0; // why it could not be opened
} // namespace

int cp932_character(const uint8_t* bytes, size_t size, char* utf8, size_t* utf8_size)
{
    if (!tried) {
        tried = true;
        converter = iconv_open("UTF-8", "CP932");
        if (converter == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr): iconv_open's mark
            open_error = errno != 0 ? errno : EINVAL;
        }
    }
    if (open_error != 0) {
        return open_error;
    }
    // iconv's interface takes the input as modifiable; it does not change it.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t in_left = size;
    char* out = utf8;
    size_t out_left = cp932_character_utf8_size;
    iconv(converter, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) || in_left != 0) {
        return EILSEQ;
    }
    *utf8_size = cp932_character_utf8_size - out_left;
    return *utf8_size != 0 ? 0 : EILSEQ;
}

} // namespace platform::host
