/*
 * Runs a program under test in a child made with vfork. Standard input comes from /dev/null;
 * standard output and error go to capture files in a ScratchDir, to /dev/full, to a pipe with no
 * reader, or to one pseudo-terminal. The exit status and output are gathered into a RunResult.
 * Descriptors, argument and environment arrays are all built before vfork, since the child shares
 * the parent's memory until execve and only calls dup2, apply_options, chdir and execve. Helpers
 * also resolve program paths from the environment, make scratch folders and list folders sorted.
 */
#include "run_program.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ; // NOLINT: the C library's

namespace d88test {

namespace {

std::string slurp(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Applies options in the child; false when one cannot be applied.
bool apply_options(const RunOptions& options)
{
    if (options.file_size_limit >= 0) {
        // Soft and hard limits are the same. SIGXFSZ is ignored first, so a write past the limit
        // fails with EFBIG instead of killing the program.
        const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                           static_cast<rlim_t>(options.file_size_limit)};
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return false;
        }
    }
    // Groups are changed before the user, because after setuid to an unprivileged user setgroups
    // and setgid would be refused.
    if (options.gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.gid)) != 0)) {
        return false;
    }
    if (options.uid >= 0 && setuid(static_cast<uid_t>(options.uid)) != 0) {
        return false;
    }
    if (options.output == RunOptions::Output::closed_pipe) {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        // The disposition and the mask are both set explicitly, because an ignored or blocked
        // SIGPIPE inherited from the test would survive exec and change the outcome.
        if (std::signal(SIGPIPE, options.ignore_pipe_signal ? SIG_IGN : SIG_DFL) == SIG_ERR ||
            sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr) != 0) {
            return false;
        }
    }
    // An alarm stays set across exec and, not handled, ends the program.
    alarm(options.time_limit_seconds);
    return true;
}

// The environment for a program: the test's own, or with the locale given.
std::vector<std::string> environment_for(const RunOptions& options)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Locale variables are dropped only when a locale is given. LC_ALL and LC_CTYPE would
        // otherwise override the LANG added below.
        if (options.locale.empty() ||
            (name != "LANG" && name != "LC_ALL" && name != "LC_CTYPE" && name != "LANGUAGE")) {
            entries.push_back(text);
        }
    }
    if (!options.locale.empty()) {
        entries.push_back("LANG=" + options.locale);
    }
    return entries;
}

int open_capture(const std::string& path)
{
    // Each descriptor is close-on-exec; dup2 clears the flag on the copies at 0, 1 and 2, so the
    // program inherits only those.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// Standard output as the options have it, other than a terminal.
int open_output(const RunOptions& options, const std::string& capture)
{
    switch (options.output) {
    case RunOptions::Output::full_device:
        return open("/dev/full", O_WRONLY | O_CLOEXEC);
    case RunOptions::Output::closed_pipe: {
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            return -1;
        }
        // The read end is closed at once, so the pipe has no reader from the program's first
        // write.
        close(ends[0]); // the reader is gone
        return ends[1];
    }
    case RunOptions::Output::captured:
        break;
    }
    // Reached for captured output: a fresh file, truncated, readable only by the owner.
    return open_capture(capture);
}

// A pseudo-terminal: the side the program writes on, which passes bytes on
// unchanged (no CR added to a line end), and the side the test reads.
struct Terminal {
    int reader = -1;
    int writer = -1;
};

Terminal open_terminal()
{
    Terminal t;
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    t.reader = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.reader < 0 || grantpt(t.reader) != 0 || unlockpt(t.reader) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const char* name = ptsname(t.reader);
    t.writer = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    termios mode{};
    if (t.writer < 0 || tcgetattr(t.writer, &mode) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // Clearing OPOST turns off output processing such as "\n" becoming "\r\n", so the test reads
    // the exact bytes written.
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(t.writer, TCSANOW, &mode);
    return t;
}

// What the program wrote on the terminal, up to its last close of it.
std::string read_terminal(int reader)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(reader, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text; // EIO: no writer is left
        }
    }
}

} // namespace

std::string program_under_test(const std::string& name, const char* built)
{
    const char* folder = std::getenv("D88_PROGRAM_DIR");
    // An empty D88_PROGRAM_DIR counts as unset.
    return folder != nullptr && *folder != '\0' ? std::string(folder) + "/" + name : built;
}

bool programs_write_windows_names()
{
    const char* host = std::getenv("D88_PROGRAM_HOST");
    return host != nullptr && std::string(host) == "windows";
}

RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd, const RunOptions& options)
{
    // Holds the stdout and stderr files; the folder is removed when the run returns.
    ScratchDir capture;
    const std::string out_path = capture / "stdout";
    const std::string err_path = capture / "stderr";
    Terminal terminal;
    if (options.terminal) {
        terminal = open_terminal();
    }
    // Standard input, output and error; kept in memory, where vfork leaves them.
    const std::array<int, 3> fds = {open("/dev/null", O_RDONLY | O_CLOEXEC),
                                    options.terminal ? terminal.writer : open_output(options, out_path),
                                    options.terminal ? terminal.writer : open_capture(err_path)};
    std::vector<char*> args;
    for (const std::string& a : argv) {
        // execve takes non-const pointers; the strings outlive the child's use of them, since
        // vfork holds the parent until exec or _exit.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const std::vector<std::string> environment = environment_for(options);
    std::vector<char*> env;
    for (const std::string& e : environment) {
        env.push_back(const_cast<char*>(e.c_str()));
    }
    env.push_back(nullptr);
    // The child shares the test's memory until it execs (a copy of a large,
    // sanitized test process would cost more than the run itself), so it
    // only makes system calls on what is prepared here.
    const pid_t pid = fds[0] < 0 || fds[1] < 0 || fds[2] < 0 ? -1 : vfork();
    if (pid == 0) {
        if (dup2(fds[0], 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[2], 2) < 0 || !apply_options(options) ||
            chdir(cwd.c_str()) != 0) {
            // A failure in setup or in execve gives exit code 127, which a test cannot tell apart
            // from the program itself exiting with 127.
            _exit(127);
        }
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    // On a terminal, fds[1] and fds[2] are the same descriptor, so it is closed once. The writer
    // must be closed here or read_terminal never sees the end.
    for (const int fd : {fds[0], fds[1], options.terminal ? -1 : fds[2]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    std::string on_terminal;
    if (options.terminal) {
        // The terminal is drained before waitpid so that a program filling the terminal's buffer
        // does not block forever.
        on_terminal = read_terminal(terminal.reader);
        close(terminal.reader);
    }
    if (pid < 0) {
        throw std::runtime_error("cannot start " + argv.at(0));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    // A program killed by the time limit gives an exit_code of -1 and a signal of SIGALRM.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = options.terminal ? on_terminal : slurp(out_path);
    // With a terminal, both streams are already in out, so err is empty.
    result.err = options.terminal ? "" : slurp(err_path);
    return result;
}

ScratchDir::ScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the XXXXXX and creates the folder with mode 0700.
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/d88test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir = pattern;
}

ScratchDir::~ScratchDir()
{
    // Errors are collected rather than thrown, so the destructor never throws.
    std::error_code ignored;
    // Folders a test made unwritable must become writable to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Owner permissions are added before the iterator descends, so a folder made unreadable
        // can be entered and emptied. Links are skipped so their targets stay untouched.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(dir, ignored);
}

std::vector<std::string> list_dir(const std::string& path)
{
    std::vector<std::string> names;
    // Throws std::filesystem::filesystem_error when the folder cannot be read. A link to a folder
    // gets no '/'.
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string() +
                        (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> containers_in(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload makes an unreadable folder give an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Requiring more than 4 characters excludes a bare ".d88". The match uses a lower-case
        // copy but keeps the original name.
        if (lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".d88") == 0 ||
                                 lower.compare(lower.size() - 4, 4, ".d77") == 0)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> list_tree(const std::string& root)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Throws on an unreadable folder; paths are relative to root, such as "a/b.bin".
        paths.push_back(std::filesystem::relative(entry.path(), root).string() +
                        (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace d88test
