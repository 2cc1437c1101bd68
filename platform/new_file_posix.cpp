#include "new_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace platform {

namespace {

// The file being written: its stream, the temporary path and the path it
// is to have.
FILE* Stream = nullptr;
char Temporary[PATH_MAX + 64];
char Target[PATH_MAX + 1];

// Flushes the folder that holds path, so that a rename in it is on the
// storage too; where the folder cannot be opened, the rename stands as the
// system keeps it.
void sync_folder(const char* path)
{
    char folder[sizeof Target];
    std::snprintf(folder, sizeof folder, "%s", path);
    char* slash = std::strrchr(folder, '/');
    if (slash == nullptr) {
        std::snprintf(folder, sizeof folder, ".");
    } else if (slash == folder) {
        slash[1] = '\0';
    } else {
        *slash = '\0';
    }
    const int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// The signals that end a process the user stops: the temporary file goes
// with it, then the signal does what it would have done.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void remove_and_end(int signal_number)
{
    unlink(Temporary); // async-signal-safe, as are the calls below
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    raise(signal_number);
}

void watch_signals(bool on)
{
    struct sigaction action {};
    action.sa_handler = on ? remove_and_end : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : kEndingSignals) {
        sigaction(signal_number, &action, nullptr);
    }
}

void forget()
{
    watch_signals(false);
    Stream = nullptr;
    Temporary[0] = '\0';
    Target[0] = '\0';
}

} // namespace

bool path_taken(const char* path)
{
    struct stat info {};
    return lstat(path, &info) == 0;
}

int begin_new_file(const char* path, FILE** out)
{
    *out = nullptr;
    if (Stream != nullptr) {
        return EBUSY;
    }
    if (std::strlen(path) >= sizeof Target) {
        return ENAMETOOLONG;
    }
    std::snprintf(Target, sizeof Target, "%s", path);
    // The ending signals wait while the file is made and their handler set,
    // so that none ends the process between the two and leaves the file.
    sigset_t ending;
    sigset_t before;
    sigemptyset(&ending);
    for (const int signal_number : kEndingSignals) {
        sigaddset(&ending, signal_number);
    }
    sigprocmask(SIG_BLOCK, &ending, &before);
    // A name of its own beside the path: the path, the process and a number.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::snprintf(Temporary, sizeof Temporary, "%s.%ld-%d.part", path, static_cast<long>(getpid()),
                      attempt);
        error = create_new_file(Temporary, &Stream);
    }
    if (error != 0) {
        forget();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return error;
    }
    watch_signals(true);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    *out = Stream;
    return 0;
}

int finish_new_file(bool replace)
{
    if (Stream == nullptr) {
        return EBADF;
    }
    int error = 0;
    if (std::fflush(Stream) != 0 || std::ferror(Stream) != 0) {
        error = errno != 0 ? errno : EIO;
    } else if (fsync(fileno(Stream)) != 0) {
        error = errno;
    }
    if (std::fclose(Stream) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    Stream = nullptr;
    if (error == 0 && replace) {
        error = std::rename(Temporary, Target) == 0 ? 0 : errno;
    } else if (error == 0) {
        // A hard link takes the name only while it is free; the temporary
        // name goes after it. A file system without hard links gets the
        // rename, after a look that the name is free.
        if (link(Temporary, Target) == 0) {
            unlink(Temporary);
        } else if (errno == EEXIST || path_taken(Target)) {
            error = EEXIST;
        } else {
            error = std::rename(Temporary, Target) == 0 ? 0 : errno;
        }
    }
    if (error != 0) {
        unlink(Temporary);
    } else {
        sync_folder(Target);
    }
    forget();
    return error;
}

void abandon_new_file()
{
    if (Stream == nullptr) {
        return;
    }
    std::fclose(Stream);
    unlink(Temporary);
    forget();
}

} // namespace platform
