#include "console.h"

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
// one pipe; a thread reads it and writes the UTF-8 text to the console as
// UTF-16. One pipe for both keeps their order.
HANDLE Console = nullptr; // where the text goes
HANDLE ReadEnd = nullptr;
HANDLE Relay = nullptr; // the thread
bool Relayed[2] = {false, false};

constexpr size_t kChunk = 4096;
char Utf8[kChunk + 4]; // what was read, after the start of a character held from the read before
wchar_t Utf16[kChunk + 4];

// How many of the size bytes of text end in whole UTF-8 characters: a lead
// byte among the last three whose character goes on past the end is held.
size_t whole_characters(const char* text, size_t size)
{
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0U) == 0x80U) {
            continue; // a continuation byte: its lead byte is further back
        }
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

void write_console(size_t size)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, Utf8, static_cast<int>(size), Utf16,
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

DWORD WINAPI relay(void* /*unused*/)
{
    size_t held = 0;
    for (;;) {
        DWORD got = 0;
        if (ReadFile(ReadEnd, Utf8 + held, static_cast<DWORD>(kChunk), &got, nullptr) == 0 || got == 0) {
            break; // every writer closed: the program ends
        }
        const size_t size = held + got;
        const size_t whole = whole_characters(Utf8, size);
        write_console(whole);
        held = size - whole;
        std::memmove(Utf8, Utf8 + whole, held);
    }
    if (held > 0) {
        write_console(held);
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

Terminal terminal_of(Stream stream)
{
    return Relayed[stream == Stream::output ? 0 : 1] ? Terminal::utf8 : Terminal::none;
}

} // namespace platform
