#include "wide_path.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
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
// Whether the arguments are the UTF-8 of the command line as typed.
bool ArgumentsInUtf8 = false;

bool is_high_surrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The UTF-16 of to_utf8's text, into out (count units, the NUL too): 0,
// ENAMETOOLONG when it does not fit, EILSEQ when it is no such text.
int from_utf8(const char* text, wchar_t* out, size_t count)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t used = 0;
    for (size_t at = 0;;) {
        const uint8_t lead = bytes[at];
        uint32_t code = lead;
        size_t size = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07U;
            size = 4;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0FU;
            size = 3;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1FU;
            size = 2;
        } else if (lead >= 0x80) {
            return EILSEQ;
        }
        for (size_t k = 1; k < size; ++k) {
            if ((bytes[at + k] & 0xC0U) != 0x80) {
                return EILSEQ; // a NUL among them too
            }
            code = (code << 6) | (bytes[at + k] & 0x3FU);
        }
        at += size;
        const size_t units = code >= 0x10000 ? 2 : 1;
        if (units > count - used) {
            return ENAMETOOLONG;
        }
        if (units == 2) {
            out[used++] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            out[used++] = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out[used++] = static_cast<wchar_t>(code);
        }
        if (code == 0) {
            return 0;
        }
    }
}

} // namespace

size_t to_utf8(const wchar_t* text, char* out, size_t capacity)
{
    size_t used = 0;
    for (size_t i = 0;; ++i) {
        uint32_t code = static_cast<uint16_t>(text[i]);
        if (is_high_surrogate(code) && is_low_surrogate(static_cast<uint16_t>(text[i + 1]))) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00U);
            ++i;
        }
        uint8_t piece[4];
        size_t size = 0;
        if (code < 0x80) {
            piece[size++] = static_cast<uint8_t>(code);
        } else if (code < 0x800) {
            piece[size++] = static_cast<uint8_t>(0xC0 | (code >> 6));
            piece[size++] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            piece[size++] = static_cast<uint8_t>(0xE0 | (code >> 12));
            piece[size++] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
            piece[size++] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        } else {
            piece[size++] = static_cast<uint8_t>(0xF0 | (code >> 18));
            piece[size++] = static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F));
            piece[size++] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
            piece[size++] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        }
        if (size > capacity - used) {
            return 0;
        }
        std::memcpy(out + used, piece, size);
        used += size;
        if (code == 0) {
            return used;
        }
    }
}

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
        const size_t size = to_utf8(wide[taken], NarrowText + used, sizeof NarrowText - used);
        if (size == 0) {
            return; // cannot be: the C library's arguments stay
        }
        Narrow[taken] = NarrowText + used;
        used += size;
    }
    Narrow[taken] = nullptr;
    ArgumentsInUtf8 = true;
    *argc = taken;
    *argv = Narrow;
}

int wide_path(const char* path, PathFrom from, wchar_t* out, size_t count)
{
    if (from == PathFrom::command_line && ArgumentsInUtf8) {
        return from_utf8(path, out, count);
    }
    // Flags 0: the conversion the system's code page applies to a name.
    const UINT code_page = from == PathFrom::disk ? kShiftJis : CP_ACP;
    const int units = MultiByteToWideChar(code_page, 0, path, -1, out, static_cast<int>(count));
    return units > 0 ? 0 : ENAMETOOLONG;
}

} // namespace platform::host
