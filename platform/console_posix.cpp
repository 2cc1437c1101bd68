#include "console.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>
#include <unistd.h>

namespace platform {

namespace {

Terminal Terminals[2] = {Terminal::none, Terminal::none}; // standard output, standard error

// The kind of terminal that reads a character set by its name ("UTF-8",
// "utf8", "SHIFT_JIS", "sjis", "CP932", ...), case, '-' and '_' aside.
Terminal terminal_reading(const char* charset)
{
    char name[32] = {};
    size_t length = 0;
    for (const char* c = charset; *c != '\0' && *c != '@' && length + 1 < sizeof name; ++c) {
        if (*c != '-' && *c != '_') {
            name[length++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
    }
    if (std::strcmp(name, "utf8") == 0) {
        return Terminal::utf8;
    }
    for (const char* sjis : {"shiftjis", "sjis", "cp932", "windows31j", "mskanji", "pck"}) {
        if (std::strcmp(name, sjis) == 0) {
            return Terminal::shift_jis;
        }
    }
    return Terminal::other;
}

// The character set of the environment's locale: the system's word for it,
// or, where the system lacks the locale (LANG=ja_JP.UTF-8 with no such locale
// installed), the part of its name after the '.', which the terminal reads
// all the same.
Terminal locale_terminal()
{
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const Terminal terminal = terminal_reading(nl_langinfo(CODESET));
        std::setlocale(LC_CTYPE, "C");
        return terminal;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            const char* dot = std::strchr(value, '.');
            return dot != nullptr ? terminal_reading(dot + 1) : Terminal::other;
        }
    }
    return Terminal::other;
}

} // namespace

void start_program(int* /*argc*/, char*** /*argv*/)
{
    // The environment's locale is asked for its character set alone: the
    // programs themselves run in the "C" locale.
    const bool output = isatty(STDOUT_FILENO) == 1;
    const bool error = isatty(STDERR_FILENO) == 1;
    if (!output && !error) {
        return;
    }
    const Terminal terminal = locale_terminal();
    Terminals[0] = output ? terminal : Terminal::none;
    Terminals[1] = error ? terminal : Terminal::none;
}

Terminal terminal_of(Stream stream)
{
    return Terminals[stream == Stream::output ? 0 : 1];
}

} // namespace platform
