// Runs a program as a user would, in a folder of its own, and captures what
// it prints and its exit code.
#ifndef TESTSUPPORT_RUN_PROGRAM_H
#define TESTSUPPORT_RUN_PROGRAM_H

#include <string>
#include <vector>

namespace d88test {

struct RunResult {
    int exit_code = -1; // -1 when the program did not exit normally
    int signal = 0;     // the signal that ended the program, 0 when it exited
    std::string out;
    std::string err;
};

// The path of the program name under test: built, the program of this build,
// unless D88_PROGRAM_DIR in the environment names a folder whose program name
// runs in its place (scripts/windows_check.sh names wrappers that run the
// Windows build under Wine). Every test that runs a program takes it from here.
std::string program_under_test(const std::string& name, const char* built);

// Whether the programs under test write Windows' names: D88_PROGRAM_HOST=windows
// in the environment, beside a D88_PROGRAM_DIR of the Windows build's wrappers.
// Windows' name rule writes '#' for bytes that POSIX names keep (README.md).
bool programs_write_windows_names();

// What the child gets besides its arguments, set between fork and exec.
struct RunOptions {
    // Wall-clock seconds after which the program is killed with SIGALRM; 0
    // for no limit.
    unsigned time_limit_seconds = 0;
    // Largest file the program may write, in bytes (RLIMIT_FSIZE); -1 for no
    // limit. SIGXFSZ is ignored, so a write past the limit fails with EFBIG.
    long long file_size_limit = -1;
    // Runs the program as this user and group, without supplementary groups;
    // -1 keeps the test's own.
    int uid = -1;
    int gid = -1;
    // Standard output and standard error on one pseudo-terminal (which
    // passes the bytes on as they are written; RunResult.out gets them all)
    // instead of two files.
    bool terminal = false;
    // Where standard output goes when it is not the terminal: captured into
    // RunResult.out, the device /dev/full (every write fails with ENOSPC), or
    // a pipe whose reader has gone before the program starts (a write raises
    // SIGPIPE, or fails with EPIPE where the signal is ignored).
    enum class Output { captured, full_device, closed_pipe };
    Output output = Output::captured;
    // With a closed pipe: SIGPIPE ignored, as some services start programs,
    // rather than its default, which ends the program.
    bool ignore_pipe_signal = false;
    // The locale the program finds in its environment: LANG set to it, and
    // LC_ALL, LC_CTYPE and LANGUAGE removed; empty keeps the test's own.
    std::string locale;
};

// Runs argv[0] with argv in folder cwd, standard input empty.
RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd,
                      const RunOptions& options = {});

// A fresh folder below the system's temporary folder, removed with all it
// holds when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return dir; }
    std::string operator/(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

// The names in a folder, sorted; folders get a trailing '/'.
std::vector<std::string> list_dir(const std::string& path);

// The names of the D88 containers in a folder (.d88 and .d77, in any case),
// sorted; none when the folder cannot be read.
std::vector<std::string> containers_in(const std::string& dir);

// Every path below root, relative and sorted; folders get a trailing '/'.
// Symbolic links are not followed.
std::vector<std::string> list_tree(const std::string& root);

} // namespace d88test

#endif
