#include "platform.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace platform {

namespace {

// One line of ours: a program name, a file name shown in at most about a
// kilobyte, and a sentence.
char line[4096];

// The reason of the first write to standard output that failed, or 0.
int first_output_error = 0;

} // namespace

void flush_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && first_output_error == 0) {
        first_output_error = write_error(errno);
    }
}

bool output_written(const char* program)
{
    flush_output();
    if (std::ferror(stdout) == 0) {
        return true;
    }
    const int error = first_output_error != 0 ? first_output_error : write_error(0);
    if (error != EPIPE) {
        error_line("%s: standard output: %s\n", program, std::strerror(error));
    }
    return false;
}

void error_line(const char* format, ...)
{
    flush_output();
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // va_start above sets args; clang-tidy 14's analyzer loses that when it
    // checks several files in one run, and only then.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    const int length = std::vsnprintf(line, sizeof line, format, args);
    if (length >= 0 && static_cast<size_t>(length) < sizeof line) {
        std::fputs(line, stderr);
    } else {
        // Longer than the buffer (a very long path): written whole all the
        // same, in the pieces the C library makes of it.
        std::vfprintf(stderr, format, again);
    }
    va_end(again);
    va_end(args);
    std::fflush(stderr);
}

} // namespace platform
