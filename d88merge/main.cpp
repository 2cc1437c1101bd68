// d88merge: merges several dumps of the same disks into one container, each
// place from a dump that read it whole, and reports what is still missing
// (merge.h, merge_report.h). Here are the options, the checks on the paths,
// the safe writing of the output and the exit codes.
//
//   d88merge DUMP1 DUMP2 [DUMP...] -o OUT [-f] [-j] [-u] [--vote]
//   d88merge --version | --help
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "collection.h"
#include "console.h"
#include "merge.h"
#include "merge_report.h"
#include "names.h"
#include "new_file.h"
#include "platform.h"
#include "sink.h"
#include "survey.h"

namespace {

// Printed to standard output by --help and -h, and to standard error after a command line that
// parse_options refuses.
constexpr char kUsage[] = "Usage: d88merge DUMP1 DUMP2 [DUMP...] -o OUT [-f] [-j] [-u] [--vote]\n"
                          "       d88merge --version | --help\n"
                          "       -o OUT : write the merged container to OUT, never one of the dumps\n"
                          "       -f     : write over an existing OUT\n"
                          "       -j     : write the report as one JSON document\n"
                          "       -u     : show names decoded from Shift-JIS as UTF-8\n"
                          "   --vote     : where three or more dumps hold a place and none reads it whole,\n"
                          "                take the bytes a strict majority of them holds\n"
                          "       -h     : show this text\n"
                          "exit code 0 every place of OUT reads whole, 1 some place does not or a\n"
                          "conflict was settled, 2 trouble: then nothing is written\n";

// Exit codes 0 and 2 are set here; the code 1 that the usage text names is never set in this file,
// and only comes back from MergeTotals::exit_code.
constexpr int kWhole = 0;
constexpr int kTrouble = 2;

// Filled by parse_options. out points into argv rather than holding a copy, so it stays valid for
// as long as argv does.
struct Options {
    std::vector<std::string> dumps;
    const char* out = nullptr;
    bool force = false;
    bool json = false;
    bool utf8 = false;
    bool vote = false;
    bool help = false;
    bool version = false;
};

// Reads argv left to right. --version and --help, and -h or -? inside a group, return at once and
// leave the rest unread. Any argument not starting with '-', and a lone "-", is taken as a dump.
// Letters may be grouped, so "-fjoOUT a b" sets force and json, takes out as "OUT" and takes the
// dumps a and b. The checks for -o and for two or more dumps come only after the loop, so -o may
// appear anywhere on the line.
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
        if (std::strcmp(arg, "--vote") == 0) {
            options.vote = true;
            continue;
        }
        // arg[1] == '\0' catches a lone "-", which is kept as a dump's path rather than read as an
        // empty group of letters.
        if (arg[0] != '-' || arg[1] == '\0') {
            options.dumps.emplace_back(arg);
            continue;
        }
        for (const char* letter = arg + 1; *letter != '\0'; ++letter) {
            if (*letter == 'f') {
                options.force = true;
            } else if (*letter == 'j') {
                options.json = true;
            } else if (*letter == 'u') {
                options.utf8 = true;
            } else if (*letter == 'h' || *letter == '?') {
                options.help = true;
                return true;
            } else if (*letter == 'o') {
                // -o OUT, or -oOUT.
                if (letter[1] != '\0') {
                    options.out = letter + 1;
                } else if (i + 1 < argc) {
                    options.out = argv[++i];
                } else {
                    platform::error_line("d88merge: -o: the output's path is missing\n");
                    return false;
                }
                // The break ends the group, because whatever followed the o, or the next argument,
                // was the path, not more letters.
                break;
            } else {
                platform::error_line("d88merge: %s: unknown option\n", arg);
                return false;
            }
        }
    }
    if (options.out == nullptr) {
        platform::error_line("d88merge: -o OUT is needed: the merged container is written there\n");
        return false;
    }
    if (options.dumps.size() < 2) {
        platform::error_line("d88merge: two or more dumps are merged, %d given\n",
                             static_cast<int>(options.dumps.size()));
        return false;
    }
    return true;
}

// Refuses an output that is one of the dumps (the same file by any path,
// hard links and case folding included) or, without -f, that exists.
bool output_allowed(const Options& options)
{
    // Identity is compared only when the output path can be looked up, since a file that does not
    // exist cannot be one of the dumps. The comparison goes through names_file, so another path to
    // the same file is caught too.
    platform::FileIdentity out{};
    const bool exists = platform::file_identity(options.out, platform::PathFrom::command_line, &out) == 0;
    for (size_t k = 0; k < options.dumps.size() && exists; ++k) {
        if (platform::names_file(options.dumps[k].c_str(), platform::PathFrom::command_line, &out)) {
            platform::error_line("d88merge: %s: is dump %zu (%s); a dump is never written over\n",
                                 shown_path(options.out).c_str(), k + 1,
                                 shown_path(options.dumps[k]).c_str());
            return false;
        }
    }
    // Existence is checked separately with path_taken, so a path whose identity could not be read
    // is still refused without -f.
    if (!options.force && platform::path_taken(options.out)) {
        platform::error_line("d88merge: %s: already exists; -f writes over it\n",
                             shown_path(options.out).c_str());
        return false;
    }
    return true;
}

// The fields of trouble pick the message. A dump index of 0 or more means that dump failed, either
// because it reaches past kMaxPosition or with an error number. Otherwise too_large means the
// output would grow past kMaxPosition. Anything else is an error writing the output.
void report_trouble(const Options& options, const MergeTrouble& trouble)
{
    if (trouble.dump >= 0) {
        const std::string path = shown_path(options.dumps[static_cast<size_t>(trouble.dump)]);
        if (trouble.beyond_reach) {
            platform::error_line("d88merge: %s: cannot be merged: it holds bytes past byte %lld, %s\n",
                                 path.c_str(), static_cast<long long>(D88Reader::kMaxPosition), kBeyondReach);
        } else {
            platform::error_line("d88merge: %s: %s\n", path.c_str(), std::strerror(trouble.error));
        }
    } else if (trouble.too_large) {
        platform::error_line("d88merge: %s: not written: it would hold more than %lld bytes, more than a "
                             "container can\n",
                             shown_path(options.out).c_str(),
                             static_cast<long long>(D88Reader::kMaxPosition));
    } else {
        platform::error_line("d88merge: %s: cannot be written: %s\n", shown_path(options.out).c_str(),
                             std::strerror(trouble.error));
    }
}

// The order matters. The output is checked before any dump is opened. The new file is created only
// after every dump has opened. Disks are streamed into it one by one and the file is abandoned on
// any trouble, so nothing is left written. The finished file is then surveyed again, so the report
// describes the bytes as they were actually written.
int merge(const Options& options)
{
    if (!output_allowed(options)) {
        return kTrouble;
    }
    const auto merger = std::make_unique<Merger>();
    std::vector<DumpFacts> facts;
    MergeTrouble trouble;
    if (!merger->begin(options.dumps, MergeOptions{options.vote}, facts, trouble)) {
        report_trouble(options, trouble);
        return kTrouble;
    }
    std::FILE* stream = nullptr;
    const int created = platform::begin_new_file(options.out, &stream);
    if (created != 0) {
        platform::error_line("d88merge: %s: cannot be written: %s\n", shown_path(options.out).c_str(),
                             std::strerror(created));
        return kTrouble;
    }
    // Each disk merged and written as it comes; what the report tells of
    // it kept for after the output is whole.
    std::vector<DiskMerge> disks;
    // One DiskMerge is reused for every disk: next_disk resets it, and each filled one is moved
    // into disks.
    DiskMerge disk;
    while (merger->next_disk(disk, stream, trouble)) {
        disks.push_back(std::move(disk));
    }
    // next_disk answers false both at the end and on trouble, and trouble has been cleared at its
    // start. So any field that is set here means the loop stopped early.
    if (trouble.error != 0 || trouble.too_large || trouble.dump >= 0) {
        platform::abandon_new_file();
        report_trouble(options, trouble);
        return kTrouble;
    }
    // force is passed along so that finishing may replace an existing file only when -f allowed
    // it.
    const int finished = platform::finish_new_file(options.force);
    if (finished != 0) {
        trouble.error = finished;
        report_trouble(options, trouble);
        return kTrouble;
    }
    // The output as the programs read it: its survey gives each file's state.
    const auto surveyor = std::make_unique<Surveyor>();
    ContainerSurvey head;
    // Files are surveyed and no hashes are taken, which is enough to learn each file's state in
    // the output.
    const int opened = surveyor->begin(options.out, SurveyOptions{true, false}, head);
    if (opened != 0) {
        platform::error_line("d88merge: %s: written, but cannot be read back: %s\n",
                             shown_path(options.out).c_str(), std::strerror(opened));
        return kTrouble;
    }
    FileSink out(stdout);
    MergeReport report(out, options.json ? ReportFormat::Json : ReportFormat::Text,
                       name_reader(options.utf8) == platform::Terminal::utf8);
    MergeTotals totals;
    report.begin(facts, options.out);
    DiskSurvey surveyed;
    // The merged disks and the output's surveyed disks are walked in the same order. When the
    // output has no readable disk at that point, found is false and the output's file states are
    // left unset.
    for (DiskMerge& merged : disks) {
        const bool found = surveyor->next_disk(surveyed) && surveyed.readable;
        merged.out_readable = found;
        // When the output's run did not reach this disk, its files are noted as not reached rather
        // than given their surveyed state.
        note_output_files(merged, found ? &surveyed.files : nullptr, found && surveyed.plan.reached);
        find_read_again(merged);
        totals.add(merged);
        report.disk(merged);
    }
    report.end(totals, options.out);
    const int flushed = out.flush();
    if (flushed != 0) {
        platform::error_line("d88merge: standard output: %s\n", std::strerror(flushed));
        return kTrouble;
    }
    // A non-zero total is returned exactly as exit_code gives it.
    return totals.exit_code() == 0 ? kWhole : totals.exit_code();
}

} // namespace

// start_program may rewrite argc and argv before they are parsed. A bad command line prints the
// usage to standard error and exits with kTrouble. Help and version text succeed only if standard
// output was actually written.
int main(int argc, char** argv)
{
    platform::start_program(&argc, &argv);
    Options options;
    if (!parse_options(argc, argv, options)) {
        platform::error_line("%s", kUsage);
        return kTrouble;
    }
    if (options.help || options.version) {
        if (options.help) {
            std::fputs(kUsage, stdout);
        } else {
            std::printf("d88merge %s\n", D88TOOLS_VERSION);
        }
        return platform::output_written("d88merge") ? 0 : kTrouble;
    }
    return merge(options);
}
