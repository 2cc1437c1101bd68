#include "platform.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

namespace {

#if defined(_WIN32)
int duplicate(int fd)
{
    return _dup(fd);
}
int duplicate_onto(int fd, int onto)
{
    return _dup2(fd, onto);
}
int close_descriptor(int fd)
{
    return _close(fd);
}
#else
int duplicate(int fd)
{
    return dup(fd);
}
int duplicate_onto(int fd, int onto)
{
    return dup2(fd, onto);
}
int close_descriptor(int fd)
{
    return close(fd);
}
#endif

} // namespace

int begin_capture(OutputCapture* capture)
{
    capture->file = nullptr;
    capture->saved = -1;
    if (std::fflush(stdout) != 0) {
        return errno != 0 ? errno : EIO;
    }
    FILE* file = std::tmpfile();
    if (file == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    const int saved = duplicate(fileno(stdout));
    if (saved < 0 || duplicate_onto(fileno(file), fileno(stdout)) < 0) {
        const int error = errno != 0 ? errno : EIO;
        if (saved >= 0) {
            close_descriptor(saved);
        }
        std::fclose(file);
        return error;
    }
    capture->file = file;
    capture->saved = saved;
    return 0;
}

FILE* end_capture(OutputCapture* capture)
{
    FILE* file = capture->file;
    if (file == nullptr) {
        return nullptr;
    }
    const bool flushed = std::fflush(stdout) == 0;
    const bool restored = duplicate_onto(capture->saved, fileno(stdout)) >= 0;
    close_descriptor(capture->saved);
    capture->file = nullptr;
    capture->saved = -1;
    if (!flushed || !restored || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

} // namespace platform
