/*
 * Gives tests of the real programs their shared checks: the executables' paths, a verdict on how a
 * run ended, and a diff of a folder tree. snapshot records each path below a root as a state
 * string from folder_state, file_state or link_state. changes diffs two snapshots.
 * describe_changes compares an expected diff with the actual one, reading the leading kind letter
 * back through show and bytes_of. A test snapshots, runs a program, snapshots again, and compares
 * changes(before, after) with what it expected.
 */
#include "program_checks.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "d88_builder.h"

namespace d88test {

namespace fs = std::filesystem;

const std::string& sectorcut_path()
{
    // A function-local static is built on the first call and then reused; the two functions below
    // work the same way.
    static const std::string path = program_under_test("sectorcut", SECTORCUT_EXE);
    return path;
}

const std::string& dirpull_path()
{
    static const std::string path = program_under_test("dirpull", DIRPULL_EXE);
    return path;
}

const std::string& d88info_path()
{
    static const std::string path = program_under_test("d88info", D88INFO_EXE);
    return path;
}

std::string abnormal_end(const RunResult& result)
{
    std::string what;
    // SIGALRM is tested first because a run cut off at kRunTimeLimit ends by that signal. Any
    // other signal is named with strsignal, and only exit codes other than 0 and 1 count as
    // abnormal.
    if (result.signal == SIGALRM) {
        what = "killed after " + std::to_string(kRunTimeLimit) + " s (time limit)";
    } else if (result.signal != 0) {
        what = std::string("ended by signal ") + strsignal(result.signal);
    } else if (result.exit_code != 0 && result.exit_code != 1) {
        what = "exit code " + std::to_string(result.exit_code);
    }
    // Standard error is searched even after a normal exit, so a sanitizer report on its own still
    // makes the result non-empty; each marker found is joined on with '; '.
    for (const char* report :
         {"AddressSanitizer", "LeakSanitizer", "runtime error", "UndefinedBehaviorSanitizer"}) {
        if (result.err.find(report) != std::string::npos) {
            what += (what.empty() ? "" : "; ") + std::string("sanitizer report (") + report + ")";
        }
    }
    return what.empty() ? what : what + "\nstandard error:\n" + result.err;
}

Tree snapshot(const std::string& root)
{
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        // is_symlink is asked first because is_directory follows the link, so a link to a folder
        // would otherwise be stored as a folder.
        if (entry.is_symlink()) {
            tree[path] = link_state(fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            tree[path + "/"] = folder_state();
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[path] = file_state(std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    return tree;
}

Tree changes(const Tree& before, const Tree& after)
{
    Tree changed;
    for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        if (was == before.end() || was->second != state) {
            changed[path] = state;
        }
    }
    for (const auto& [path, state] : before) {
        if (after.count(path) == 0) {
            // The marker has no kind letter, so show prints it unchanged.
            changed[path] = "(removed)";
        }
    }
    return changed;
}

// A state is a kind letter followed by what the kind carries.
std::string folder_state()
{
    return "D";
}

std::string file_state(const std::string& bytes)
{
    return "F" + bytes;
}

std::string link_state(const std::string& target)
{
    return "L" + target;
}

namespace {

std::string show(const std::string& state)
{
    switch (state.empty() ? '?' : state[0]) {
    case 'D':
        return "a folder";
    case 'L':
        return "a link to " + state.substr(1);
    case 'F':
        return "a file of " + std::to_string(state.size() - 1) + " bytes";
    default:
        return state;
    }
}

Bytes bytes_of(const std::string& state)
{
    return Bytes(state.begin() + 1, state.end());
}

} // namespace

std::string describe_changes(const Tree& expected, const Tree& actual)
{
    std::string out;
    for (const auto& [path, state] : actual) {
        const auto want = expected.find(path);
        if (want == expected.end()) {
            out += path + ": changed unexpectedly, now " + show(state) + "\n";
        } else if (want->second != state) {
            out += path + ": expected " + show(want->second) + ", got " + show(state) + "\n";
            if (state[0] == 'F' && want->second[0] == 'F') {
                out += describe_difference(bytes_of(want->second), bytes_of(state));
            }
        }
    }
    for (const auto& [path, state] : expected) {
        if (actual.count(path) == 0) {
            out += path + ": expected " + show(state) + ", left unchanged\n";
        }
    }
    return out;
}

} // namespace d88test
