// The README's two commands on a machine where something is missing: the
// first (scripts/example.sh) where a package that the build needs is not
// installed, the second's test step (run_tests of scripts/lib.sh) where tests
// were skipped for want of the containers beside the checkout. The scripts
// run in a scratch copy of the project with stand-ins on the PATH for the
// system's tools (dpkg-query, id, apt-get, cmake, ctest), which note how they
// were called.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "run_program.h"

using namespace d88test;
namespace fs = std::filesystem;

namespace {

void write_text(const std::string& path, const std::string& text, bool executable = false)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (executable) {
        fs::permissions(path, fs::perms(0755));
    }
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch project holding the given scripts of this one, and bin/, the
// stand-ins, which append how they were called to calls.log.
class Project {
public:
    explicit Project(std::initializer_list<const char*> scripts)
    {
        for (const char* script : scripts) {
            fs::create_directories(dir / "scripts");
            fs::copy_file(std::string(SOURCE_DIR) + "/scripts/" + script,
                          dir / ("scripts/" + std::string(script)));
        }
        const std::string log = dir / "calls.log";
        // Every package is installed but the one named in HIDDEN.
        tool("dpkg-query", "[ \"${@: -1}\" = \"$HIDDEN\" ] && echo not-installed || echo installed\n");
        tool("id", "echo \"$USER_ID\"\n");
        tool("apt-get", "echo \"apt-get $*\" >>" + log + "\n");
        // The build leaves a dirpull that notes where it ran.
        tool("cmake",
             "echo \"cmake $1 $2 $3 $4\" >>" + log +
                 "\nif [ \"$1\" = --build ]; then mkdir -p \"$2/dirpull\"; printf '%s\\n' '#!/bin/bash' "
                 "'echo \"dirpull $* in ${PWD##*/}\" >>" +
                 log + "' >\"$2/dirpull/dirpull\"; chmod +x \"$2/dirpull/dirpull\"; fi\n");
    }

    // A stand-in for the tool name on the PATH, running body.
    void tool(const std::string& name, const std::string& body)
    {
        write_text(dir / ("bin/" + name), "#!/bin/bash\n" + body, true);
    }

    // Runs bash with args in the project, the stand-ins first on the PATH and
    // the given environment.
    RunResult run(const std::vector<std::string>& environment, const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "CI",
                                         "PATH=" + (dir / "bin") + ":" + std::getenv("PATH")};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.emplace_back("bash");
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, dir.path());
    }

    std::string calls() const { return read_text(dir / "calls.log"); }

    ScratchDir dir;
};

struct ExampleCase {
    std::string name;
    std::string user_id;
    int exit_code;
    std::string err;
    std::string calls; // the stand-ins' calls, the build's job count left out
};

void PrintTo(const ExampleCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExampleScript : public testing::TestWithParam<ExampleCase> {};

// cmake is among the packages that the build needs, whatever else it needs.
TEST_P(ExampleScript, InstallsOrNamesWhatTheBuildLacks)
{
    const ExampleCase& c = GetParam();
    Project project({"example.sh", "need_packages.sh"});
    write_text(project.dir / "examples/example.d88", "");
    const RunResult result = project.run({"HIDDEN=cmake", "USER_ID=" + c.user_id}, {"scripts/example.sh"});
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(result.err, c.err);
    std::string calls = project.calls();
    const size_t jobs = calls.find("cmake --build build -j ");
    if (jobs != std::string::npos) {
        calls.erase(jobs + 22, calls.find('\n', jobs) - jobs - 22);
    }
    EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Users, ExampleScript,
    testing::Values(ExampleCase{"another_user", "1000", 1,
                                "example.sh: these Debian packages are missing: cmake\n"
                                "example.sh: install them with: sudo apt-get install cmake\n",
                                ""},
                    ExampleCase{"root", "0", 0, "",
                                "apt-get update -qq\n"
                                "apt-get install -y -qq --no-install-recommends cmake\n"
                                "cmake -S . -B build\n"
                                "cmake --build build -j\n"
                                "dirpull ../examples/example.d88 in out\n"}),
    [](const testing::TestParamInfo<ExampleCase>& info) { return info.param.name; });

struct SkipCase {
    std::string name;
    std::vector<std::string> environment;
    int exit_code;
    std::string verdict; // the last line of standard error
};

void PrintTo(const SkipCase& c, std::ostream* out)
{
    *out << c.name;
}

class SkippedTests : public testing::TestWithParam<SkipCase> {};

// ctest's report of a build whose one test was skipped, as ctest writes it.
TEST_P(SkippedTests, AreNamedWithTheirReasonsAndFailOnlyInCi)
{
    const SkipCase& c = GetParam();
    Project project({"lib.sh"});
    project.tool("ctest", "cat <<'EOF'\n"
                          "1/2 Test #1: Reader.Opens ...................   Passed    0.01 sec\n"
                          "2/2 Test #2: Samples.Read ...................***Skipped   0.01 sec\n"
                          "\n100% tests passed, 0 tests failed out of 2\n\n"
                          "The following tests did not run:\n"
                          "\t  2 - Samples.Read (Skipped)\n"
                          "EOF\n");
    write_text(project.dir / "build/Testing/Temporary/LastTest.log",
               "[ RUN      ] Samples.Read\n/src/tests/reader_test.cpp:368: Skipped\n"
               "no sample containers in /src/../shared/samples\n\n[  SKIPPED ] Samples.Read (0 ms)\n");
    const RunResult result =
        project.run(c.environment, {"-c", ". scripts/lib.sh && run_tests build", "check.sh"});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_NE(
        result.err.find("  2 - Samples.Read (Skipped)\nno sample containers in /src/../shared/samples\n"),
        std::string::npos)
        << result.err;
    EXPECT_NE(read_text(project.dir / "build/skipped.txt"), ""); // for the check's summary
    const std::string last = result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
    EXPECT_EQ(last, c.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, SkippedTests,
    testing::Values(SkipCase{"newcomer", {}, 0, "no sample containers in /src/../shared/samples\n"},
                    SkipCase{"ci", {"CI=true"}, 1, "check: the tests in build did not all pass\n"}),
    [](const testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

} // namespace
