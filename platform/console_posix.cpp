#include "console.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

namespace platform {

namespace {
bool Decodes[2] = {false, false}; // standard output, standard error
} // namespace

void start_program(int* /*argc*/, char*** /*argv*/)
{
    // The environment's locale is asked for its character set alone: the
    // programs themselves run in the "C" locale.
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }
    std::setlocale(LC_CTYPE, "C");
    Decodes[0] = utf8 && isatty(STDOUT_FILENO) == 1;
    Decodes[1] = utf8 && isatty(STDERR_FILENO) == 1;
}

bool decodes_text(Stream stream)
{
    return Decodes[stream == Stream::output ? 0 : 1];
}

} // namespace platform
