// d88info: shows what D88 containers hold: one line per disk, with -t the
// sector IDs of every present track, and with -l the files of every disk's
// directory and what dirpull would make of each, as text or as JSON, for any
// number of containers; with -s the manifest of the files dirpull writes
// (manifest.h); with --html one page of them all (page.h); with --diff the
// comparison of two (compare.h). Here are the options, the dispatch and the
// exit codes: collection.h finds the containers, survey.h gathers the facts
// of a container, render.h, render_compare.h, page.h and report.h write them.
//
//   d88info CONTAINER... [-t] [-l] [-j] [-u]
//   d88info CONTAINER -s [-d] [-f]
//   d88info CONTAINER... --html
//   d88info CONTAINER... --report DIR [--force]
//   (CONTAINER... with -r walks folders, and --files0-from=F adds F's names)
//   d88info A B --diff [-j] [-u] [--html]
//   d88info --version | --help
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "collection.h"
#include "compare_page.h"
#include "console.h"
#include "manifest.h"
#include "names.h"
#include "page.h"
#include "platform.h"
#include "render.h"
#include "render_compare.h"
#include "report.h"
#include "run_plan.h"
#include "sink.h"
#include "survey.h"

namespace {

constexpr char kUsage[] = "Usage: d88info CONTAINER... [-t] [-l] [-j] [-u]\n"
                          "       d88info CONTAINER -s [-d] [-f]\n"
                          "       d88info CONTAINER... --html\n"
                          "       d88info CONTAINER... --report DIR [--force]\n"
                          "       d88info A B --diff [-j] [-u] [--html]\n"
                          "       d88info --version | --help\n"
                          "       -t  : list the sector IDs of every present track\n"
                          "       -l  : list the files of every directory and their state\n"
                          "       -j  : write JSON, one document a line for each container\n"
                          "       -u  : show names decoded from Shift-JIS as UTF-8\n"
                          "       -s  : write the SHA-256 manifest of the files dirpull writes,\n"
                          "             for sha256sum -c; -d and -f as dirpull's\n"
                          "   --html  : write one HTML page with a sector map of every disk\n"
                          " --report  : write the folder DIR: index.html of every container and disk,\n"
                          "             a page for each container, index.csv of every disk; --force\n"
                          "             replaces a folder that --report wrote\n"
                          "       -r  : take the containers found in the folders named, walked\n"
                          "             recursively: .d88 .d77 .d68 .d98 .88d .d8u .1dd, any case\n"
                          "   --files0-from=F : take the containers named in F (- standard input),\n"
                          "             each name ended by a NUL byte\n"
                          "   --diff  : compare container A with B, disk by disk: headers, sectors, files;\n"
                          "             with --html as one page; exit code 0 the same, 1 they differ,\n"
                          "             2 trouble\n"
                          "       -h  : show this text\n";

struct Options {
    std::vector<const char*> paths; // the containers, in order
    bool tracks = false;
    bool files = false;
    bool json = false;
    bool utf8 = false;
    bool version = false;
    bool manifest = false;
    PlanOptions dirpull; // -d and -f, for the manifest
    bool help = false;
    bool html = false;                   // --html: every container in one page
    bool diff = false;                   // --diff: two containers compared
    bool walk = false;                   // -r: folders walked for containers
    const char* names_list = nullptr;    // --files0-from
    const char* report = nullptr;        // --report: the folder
    bool force = false;                  // --force: a report replaced
    std::vector<std::string> containers; // what paths and the list name, folders walked
};

// The value of a long option given as --name=VALUE or --name VALUE: null
// when arg is not the option, or when its value is missing (then *missing).
const char* long_value(int argc, char** argv, int& i, const char* name, bool* missing)
{
    const char* arg = argv[i];
    const size_t length = std::strlen(name);
    if (arg == nullptr || std::strncmp(arg, name, length) != 0) {
        return nullptr;
    }
    if (arg[length] == '=') {
        return arg + length + 1;
    }
    if (arg[length] != '\0') {
        return nullptr;
    }
    if (i + 1 >= argc) {
        *missing = true;
        return nullptr;
    }
    return argv[++i];
}

// The exit codes of --diff, as cmp's.
constexpr int kDiffSame = 0;
constexpr int kDiffDiffer = 1;
constexpr int kDiffTrouble = 2;

// Reads the command line; false when the usage text is to be shown (after a
// complaint for an unknown option, or a second container for -s).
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
        if (std::strcmp(arg, "--html") == 0) {
            options.html = true;
            continue;
        }
        if (std::strcmp(arg, "--diff") == 0) {
            options.diff = true;
            continue;
        }
        if (std::strcmp(arg, "--force") == 0) {
            options.force = true;
            continue;
        }
        bool missing = false;
        if (const char* list = long_value(argc, argv, i, "--files0-from", &missing)) {
            options.names_list = list;
            continue;
        }
        if (const char* folder = long_value(argc, argv, i, "--report", &missing)) {
            options.report = folder;
            continue;
        }
        if (missing) {
            platform::error_line("d88info: %s: a value is missing\n", arg);
            return false;
        }
        if (arg[0] != '-' || arg[1] == '\0') {
            options.paths.push_back(arg);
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
            } else if (*letter == 'r') {
                options.walk = true;
            } else if (*letter == 'h' || *letter == '?') {
                options.help = true;
                return true;
            } else {
                platform::error_line("d88info: %s: unknown option\n", arg);
                return false;
            }
        }
    }
    if (options.diff) {
        // The comparison takes its tracks and files always; -d and -f are
        // the manifest's.
        const bool others[] = {options.tracks, options.files, options.manifest, options.dirpull.one_folder,
                               options.dirpull.rename_duplicates};
        const char* const names[] = {"-t", "-l", "-s", "-d", "-f"};
        for (size_t k = 0; k < std::size(others); ++k) {
            if (others[k]) {
                platform::error_line("d88info: --diff: not with %s\n", names[k]);
                return false;
            }
        }
        if (options.paths.size() != 2) {
            platform::error_line("d88info: --diff: two containers are compared, %d given\n",
                                 static_cast<int>(options.paths.size()));
            return false;
        }
    }
    // -d and -f say where dirpull puts its files, which only the manifest asks.
    if (!options.manifest && (options.dirpull.one_folder || options.dirpull.rename_duplicates)) {
        platform::error_line("d88info: %s: only with -s\n", options.dirpull.one_folder ? "-d" : "-f");
        return false;
    }
    const bool collection = options.walk || options.names_list != nullptr;
    if (collection && (options.diff || options.manifest)) {
        platform::error_line("d88info: %s: not with %s\n", options.walk ? "-r" : "--files0-from",
                             options.diff ? "--diff" : "-s");
        return false;
    }
    if (options.force && options.report == nullptr) {
        platform::error_line("d88info: --force: only with --report\n");
        return false;
    }
    if (options.report != nullptr) {
        const bool others[] = {options.tracks,   options.files, options.json, options.utf8,
                               options.manifest, options.html,  options.diff};
        const char* const names[] = {"-t", "-l", "-j", "-u", "-s", "--html", "--diff"};
        for (size_t k = 0; k < std::size(others); ++k) {
            if (others[k]) {
                platform::error_line("d88info: --report: not with %s\n", names[k]);
                return false;
            }
        }
    }
    if (options.html && options.manifest) {
        platform::error_line("d88info: --html: not with -s\n");
        return false;
    }
    if (options.manifest && options.paths.size() > 1) {
        platform::error_line("d88info: %s: only one container is read\n", options.paths[1]);
        return false;
    }
    return !options.paths.empty() || options.names_list != nullptr;
}

void report(const char* path, int error)
{
    platform::error_line("d88info: %s: %s\n", path, std::strerror(error));
}

// Flushes standard output: 0, or 1 when it cannot be written, after a
// complaint (none for a pipe whose reader has gone).
int flush_output()
{
    return platform::output_written("d88info") ? 0 : 1;
}

// Says that the page was not written whole, but for a pipe whose reader has
// gone, which ends a run quietly.
void report_unwritten_page(int error)
{
    if (error != EPIPE) {
        platform::error_line("d88info: the page cannot be written whole: %s\n", std::strerror(error));
    }
}

// -s: the manifest of the one container.
int print_manifest(FileSink& out, const Options& options)
{
    const auto surveyor = std::make_unique<Surveyor>();
    const char* path = options.paths[0];
    int64_t length = 0;
    const int error = surveyor->open(path, &length);
    if (error != 0) {
        report(path, error);
        return 1;
    }
    const bool written = write_manifest(out, path, surveyor->reader(), options.dirpull);
    return flush_output() != 0 || !written ? 1 : 0;
}

// --html: every container in one page; 1 when one cannot be opened or the
// page cannot be written whole.
int write_page(FileSink& out, const Options& options)
{
    // Beyond this many containers the page would not open in a browser in
    // reasonable time, maps drawn late or not: the report is the way.
    if (options.containers.size() > Page::kMostContainers) {
        platform::error_line("d88info: --html: %s containers are more than one page opens well (at most %s); "
                             "--report DIR writes a page for each with an index of them all\n",
                             std::to_string(options.containers.size()).c_str(),
                             std::to_string(Page::kMostContainers).c_str());
        return 1;
    }
    const auto surveyor = std::make_unique<Surveyor>();
    bool failed = false;
    Page page(out);
    ContainerSurvey survey;
    for (const std::string& name : options.containers) {
        const char* path = name.c_str();
        const int error = surveyor->survey(path, page.survey_options(), survey);
        if (error != 0) {
            report(path, error);
            page.add_unopened(path, error);
            failed = true;
            continue;
        }
        page.add(survey);
    }
    const int error = page.end();
    if (error != 0) {
        report_unwritten_page(error);
        failed = true;
    }
    return flush_output() != 0 || failed ? 1 : 0;
}

// Text or JSON of every container in turn, each surveyed, written and let go
// before the next.
int write_containers(FileSink& out, const Options& options)
{
    const auto surveyor = std::make_unique<Surveyor>();
    // A person at a terminal that reads UTF-8 reads the names decoded, as -u shows them.
    const Shown shown{options.tracks, options.files, name_reader(options.utf8) == platform::Terminal::utf8};
    const SurveyOptions wanted{options.files, options.json && options.files};
    const Format format = options.json ? Format::Json : Format::Text;
    // Text tells the containers apart by a title when there are several.
    const bool titled = options.containers.size() > 1;
    bool failed = false;
    bool first = true;
    for (const std::string& name : options.containers) {
        const char* path = name.c_str();
        ContainerSurvey survey;
        const int error = surveyor->survey(path, wanted, survey);
        if (error != 0) {
            report(path, error);
            render_unopened(out, path, error, format);
            failed = true;
            continue;
        }
        render_container(out, survey, shown, format,
                         titled && !first ? Title::After
                         : titled         ? Title::First
                                          : Title::None);
        first = false;
        if (out.error() != 0) {
            break;
        }
    }
    return flush_output() != 0 || failed ? 1 : 0;
}

// --diff: A against B, a disk at a time, each disk written as it is
// compared, as text, JSON or a page: 0 when nothing differs, 1 when anything
// does, 2 when a container cannot be opened or read whole, or standard
// output or the page cannot be written whole.
int write_comparison(FileSink& out, const Options& options)
{
    const auto comparer = std::make_unique<Comparer>();
    Comparison comparison;
    CompareTrouble trouble;
    const char* a = options.paths[0];
    const char* b = options.paths[1];
    if (!comparer->begin(a, b, comparison, trouble)) {
        const char* path = trouble.side_b ? b : a;
        if (trouble.error != 0) {
            report(path, trouble.error);
        } else if (trouble.beyond_reach) {
            platform::error_line("d88info: %s: cannot be compared: it holds bytes past byte %lld, %s\n", path,
                                 static_cast<long long>(D88Reader::kMaxPosition), kBeyondReach);
        } else {
            platform::error_line("d88info: %s: cannot be read whole: a read came short at byte %lld\n", path,
                                 static_cast<long long>(trouble.read));
        }
        return kDiffTrouble;
    }
    DiskComparison disk;
    if (options.html) {
        ComparePage page(out, comparison);
        while (comparer->next_disk(comparison, disk) && out.error() == 0) {
            page.add_disk(disk, *comparer);
        }
        const int error = page.end(comparison);
        if (error != 0) {
            report_unwritten_page(error);
            return kDiffTrouble;
        }
    } else {
        const Format format = options.json ? Format::Json : Format::Text;
        const bool utf8 = name_reader(options.utf8) == platform::Terminal::utf8;
        compare_head(out, comparison, format);
        while (comparer->next_disk(comparison, disk) && out.error() == 0) {
            compare_disk(out, disk, format, utf8);
        }
        compare_end(out, comparison, format);
    }
    if (flush_output() != 0) {
        return kDiffTrouble;
    }
    return comparison.differ() ? kDiffDiffer : kDiffSame;
}

} // namespace

int main(int argc, char** argv)
{
    platform::start_program(&argc, &argv);
    FileSink out(stdout);
    Options options;
    if (!parse_options(argc, argv, options)) {
        platform::error_line("%s", kUsage);
        // A wrong command line of a comparison is trouble, as cmp has it.
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--diff") == 0) {
                return kDiffTrouble;
            }
        }
        return 1;
    }
    if (options.help) {
        out.text(kUsage);
        return flush_output();
    }
    if (options.version) {
        out.format("d88info %s\n", D88TOOLS_VERSION);
        return flush_output();
    }
    if (options.diff) {
        return write_comparison(out, options);
    }
    if (options.manifest) {
        return print_manifest(out, options);
    }
    // A folder or a list that cannot be read is said, and the containers
    // found are shown all the same; the exit code tells.
    const CollectionSources sources{options.paths, options.names_list, options.walk};
    const bool found = find_containers(sources, options.containers);
    int done = 0;
    if (options.report != nullptr) {
        done = write_report(options.report, options.force, options.containers);
    } else if (options.html) {
        done = write_page(out, options);
    } else {
        done = write_containers(out, options);
    }
    return found ? done : 1;
}
