// d88info: shows what a D88 container holds: one line per disk, with -t the
// sector IDs of every present track, and with -l the files of every disk's
// directory and what dirpull would make of each, as text or as one JSON
// document; with -s the manifest of the files dirpull writes (manifest.h).
// Here are the options, the loop over the disks and the exit codes; survey.h
// gathers the facts, render.h writes them.
//
//   d88info CONTAINER [-t] [-l] [-j] [-u]
//   d88info CONTAINER -s [-d] [-f]
//   d88info --version | --help
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "d88_reader.h"
#include "manifest.h"
#include "platform.h"
#include "render.h"
#include "run_plan.h"
#include "survey.h"
#include "volume_run.h"

namespace {

// The program's one reader; its destruction at process exit closes the
// container.
D88Reader reader;

// The facts of one disk at a time: too large for the stack.
DiskFacts Survey;

// The run of the volume that dirpull makes, disk after disk.
VolumeRun Run{reader};

constexpr char kUsage[] = "Usage: d88info CONTAINER [-t] [-l] [-j] [-u]\n"
                          "       d88info CONTAINER -s [-d] [-f]\n"
                          "       d88info --version | --help\n"
                          "       -t  : list the sector IDs of every present track\n"
                          "       -l  : list the files of every directory and their state\n"
                          "       -j  : write one JSON document instead of text\n"
                          "       -u  : show names decoded from Shift-JIS as UTF-8\n"
                          "       -s  : write the SHA-256 manifest of the files dirpull writes,\n"
                          "             for sha256sum -c; -d and -f as dirpull's\n"
                          "       -h  : show this text\n";

struct Options {
    const char* path = nullptr;
    bool tracks = false;
    bool files = false;
    bool json = false;
    bool utf8 = false;
    bool version = false;
    bool manifest = false;
    PlanOptions dirpull; // -d and -f, for the manifest
    bool help = false;
};

void report(const char* path, int error)
{
    platform::error_line("d88info: %s: %s\n", path, std::strerror(error));
}

// Reads the command line; false when the usage text is to be shown (after a
// complaint for an unknown option or a second container).
bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
            return true;
        }
        if (std::strcmp(arg, "--help") == 0) {
            options.help = true;
            return true;
        }
        if (arg[0] != '-' || arg[1] == '\0') {
            if (options.path != nullptr) {
                platform::error_line("d88info: %s: only one container is read\n", arg);
                return false;
            }
            options.path = arg;
            continue;
        }
        for (const char* letter = arg + 1; *letter != '\0'; ++letter) {
            if (*letter == 't') {
                options.tracks = true;
            } else if (*letter == 'l') {
                options.files = true;
            } else if (*letter == 'j') {
                options.json = true;
            } else if (*letter == 's') {
                options.manifest = true;
            } else if (*letter == 'd') {
                options.dirpull.one_folder = true;
            } else if (*letter == 'f') {
                options.dirpull.rename_duplicates = true;
            } else if (*letter == 'u') {
                options.utf8 = true;
            } else if (*letter == 'h' || *letter == '?') {
                options.help = true;
                return true;
            } else {
                platform::error_line("d88info: %s: unknown option\n", arg);
                return false;
            }
        }
    }
    return options.path != nullptr;
}

// Flushes standard output: 0, or 1 after a complaint when it cannot be written.
int flush_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        platform::error_line("d88info: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    platform::start_program(&argc, &argv);
    Options options;
    if (!parse_options(argc, argv, options)) {
        platform::error_line("%s", kUsage);
        return 1;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return flush_output();
    }
    if (options.version) {
        std::printf("d88info %s\n", D88TOOLS_VERSION);
        return flush_output();
    }
    if (!reader.open_stream(platform::open_file(options.path, "rb"))) {
        report(options.path, errno);
        return 1;
    }
    const int64_t length = reader.container_size();
    if (length < 0) {
        report(options.path, errno != 0 ? errno : EIO);
        return 1;
    }

    if (options.manifest) {
        const bool written = write_manifest(options.path, reader, Run, options.dirpull);
        return flush_output() != 0 || !written ? 1 : 0;
    }

    const bool hashes = options.json && options.files;
    const Renderer& render = options.json ? kJsonRenderer : kTextRenderer;
    // A person at a terminal that reads UTF-8 reads the names decoded, as -u shows them.
    const Shown shown{options.tracks, options.files,
                      options.utf8 || platform::decodes_text(platform::Stream::output)};
    ContainerFacts container = survey_container(reader, length);
    if (hashes) {
        hash_container(reader, container);
    }
    render.begin(container, shown);
    RunFacts run;
    RunPlan plan(reader, Run, PlanOptions{});
    for (int32_t d = 0; d < container.disks; ++d) {
        survey_disk(reader, plan, length, d, Survey);
        if (options.files) {
            survey_files(plan, Survey);
            account(run, Survey);
        }
        if (hashes) {
            hash_disk(container, Survey);
        }
        render.disk(Survey, container, run, shown);
    }
    render.end(container, run, shown);

    return flush_output();
}
