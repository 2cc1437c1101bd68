#include "console.h"

#include "cp932.h"
#include "wide_path.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

// Standard output and standard error, when they are a console, write into
// one pipe; a thread reads it, decodes the bytes from code page 932 and
// writes them to the console as UTF-16. One pipe for both keeps their order.
HANDLE Console = nullptr; // where the text goes
HANDLE ReadEnd = nullptr;
HANDLE Relay = nullptr; // the thread
bool Relayed[2] = {false, false};

constexpr size_t kChunk = 4096;
uint8_t Bytes[kChunk + 1]; // what was read, and a lead byte held from the read before
char Utf8[(kChunk + 1) * cp932_utf8_per_byte + 1];
wchar_t Utf16[(kChunk + 1) * cp932_utf8_per_byte + 1];

void write_console(const char* text, size_t length)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), Utf16,
                                          static_cast<int>(sizeof Utf16 / sizeof Utf16[0]));
    for (int done = 0; done < units;) {
        DWORD written = 0;
        if (WriteConsoleW(Console, Utf16 + done, static_cast<DWORD>(units - done), &written, nullptr) == 0 ||
            written == 0) {
            return;
        }
        done += static_cast<int>(written);
    }
}

// Decodes and writes size bytes of Bytes; what is left undecoded (a lead
// byte whose second byte is still to come) moves to the front. The held count.
size_t pass_on(size_t size, bool more_follows)
{
    size_t length = 0;
    size_t taken = 0;
    if (decode_cp932_text(Bytes, size, more_follows, Utf8, sizeof Utf8, &length, &taken) != 0) {
        // No converter: the bytes as they are, in the console's code page.
        DWORD written = 0;
        WriteFile(Console, Bytes, static_cast<DWORD>(size), &written, nullptr);
        return 0;
    }
    write_console(Utf8, length);
    std::memmove(Bytes, Bytes + taken, size - taken);
    return size - taken;
}

DWORD WINAPI relay(void* /*unused*/)
{
    size_t held = 0;
    for (;;) {
        DWORD got = 0;
        if (ReadFile(ReadEnd, Bytes + held, static_cast<DWORD>(kChunk), &got, nullptr) == 0 || got == 0) {
            break; // every writer closed: the program ends
        }
        held = pass_on(held + got, true);
    }
    if (held > 0) {
        pass_on(held, false);
    }
    return 0;
}

// At exit: the last text into the pipe, the pipe closed, and the thread let
// finish writing it.
void finish_relay()
{
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 1; fd <= 2; ++fd) {
        if (Relayed[fd - 1]) {
            _close(fd);
        }
    }
    WaitForSingleObject(Relay, INFINITE);
}

bool is_console(DWORD which)
{
    DWORD mode = 0;
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void start_relay()
{
    const bool output = is_console(STD_OUTPUT_HANDLE);
    const bool error = is_console(STD_ERROR_HANDLE);
    if (!output && !error) {
        return;
    }
    HANDLE write_end = nullptr;
    if (CreatePipe(&ReadEnd, &write_end, nullptr, 0) == 0) {
        return;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        CloseHandle(write_end);
        CloseHandle(ReadEnd);
        return;
    }
    // A handle of our own: moving the streams onto the pipe closes theirs.
    HANDLE process = GetCurrentProcess();
    if (DuplicateHandle(process, GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), process,
                        &Console, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        _close(fd);
        CloseHandle(ReadEnd);
        return;
    }
    Relay = CreateThread(nullptr, 0, relay, nullptr, 0, nullptr);
    if (Relay == nullptr) {
        _close(fd);
        CloseHandle(ReadEnd);
        CloseHandle(Console);
        return;
    }
    if (output && _dup2(fd, 1) == 0) {
        Relayed[0] = true;
        // What is printed reaches the console as it is printed, not when a
        // buffer for a pipe is full.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    if (error && _dup2(fd, 2) == 0) {
        Relayed[1] = true;
    }
    _close(fd);
    std::atexit(finish_relay);
}

} // namespace

void start_program(int* argc, char*** argv)
{
    host::take_command_line(argc, argv);
    start_relay();
}

bool decodes_text(Stream /*stream*/)
{
    return false;
}

} // namespace platform
