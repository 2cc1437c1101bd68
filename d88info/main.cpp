// d88info: shows what a D88 container holds: one line per disk, with -t the
// sector IDs of every present track, and with -l the files of every disk's
// directory and what dirpull would make of each, as text or as one JSON
// document; with -s the manifest of the files dirpull writes (manifest.h).
// Here are the options, the loop over the disks and the exit codes; survey.h
// gathers the facts, render.h writes them.
//
//   d88info CONTAINER [-t] [-l] [-j] [-u]
//   d88info CONTAINER -s [-d] [-f]
//   d88info CONTAINER... --html
//   d88info --version | --help
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "console.h"
#include "d88_reader.h"
#include "html.h"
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
                          "       d88info CONTAINER... --html\n"
                          "       d88info --version | --help\n"
                          "       -t  : list the sector IDs of every present track\n"
                          "       -l  : list the files of every directory and their state\n"
                          "       -j  : write one JSON document instead of text\n"
                          "       -u  : show names decoded from Shift-JIS as UTF-8\n"
                          "       -s  : write the SHA-256 manifest of the files dirpull writes,\n"
                          "             for sha256sum -c; -d and -f as dirpull's\n"
                          "   --html  : write one HTML page with a sector map of every disk\n"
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
    bool html = false;                          // --html: every container in one page
    const char* paths[kMaxPageContainers] = {}; // the containers of --html, path the first
    int32_t path_count = 0;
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
        options.html = options.html || std::strcmp(argv[i], "--html") == 0;
    }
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
        if (std::strcmp(arg, "--html") == 0) {
            continue;
        }
        if ((arg[0] != '-' || arg[1] == '\0') && options.html) {
            if (options.path_count == kMaxPageContainers) {
                platform::error_line("d88info: %s: one page shows %d containers at most\n", arg, kMaxPageContainers);
                return false;
            }
            options.paths[options.path_count++] = arg;
            options.path = options.paths[0];
            continue;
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
    if (options.html && options.manifest) {
        platform::error_line("d88info: --html: not with -s\n");
        return false;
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

// --html: every container in one page; 1 when one cannot be opened or the
// page cannot be written whole.
int write_page(const Options& options)
{
    bool failed = false;
    html_begin();
    for (int32_t k = 0; k < options.path_count; ++k) {
        const char* path = options.paths[k];
        errno = 0;
        const int64_t length = reader.open_stream(platform::open_file(path, "rb")) ? reader.container_size() : -1;
        if (length < 0) {
            const int error = errno != 0 ? errno : EIO;
            report(path, error);
            html_unopened(path, error);
            failed = true;
            continue;
        }
        const int error = html_container(path, reader, length, Survey);
        if (error != 0) {
            platform::error_line("d88info: %s: the page lacks its JSON document or text lines: %s\n", path,
                                 std::strerror(error));
            failed = true;
        }
    }
    html_end();
    return flush_output() != 0 || failed ? 1 : 0;
}

} // namespace

void render_container(D88Reader& reader, VolumeRun& run, const ContainerFacts& container, const Renderer& render,
                      const Shown& shown, bool hashes, DiskFacts& survey)
{
    render.begin(container, shown);
    RunFacts account_of_run;
    const auto plan = std::make_unique<RunPlan>(reader, run, PlanOptions{});
    for (int32_t d = 0; d < container.disks; ++d) {
        survey_disk(reader, *plan, container.length, d, survey);
        if (shown.files) {
            survey_files(*plan, hashes, survey);
            account(account_of_run, survey);
        }
        if (hashes) {
            hash_disk(container, survey);
        }
        render.disk(survey, container, account_of_run, shown);
    }
    render.end(container, account_of_run, shown);
}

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
    if (options.html) {
        return write_page(options);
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
    render_container(reader, Run, container, render, shown, hashes, Survey);
    return flush_output();
}
