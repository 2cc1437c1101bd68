/*
 * Writes a report of many containers as a folder. Each container gets its own page under c/,
 * numbered in order, plus one JSON row in index.html's script element and a row per disk in
 * index.csv; the shared style, the scripts and a mark file sit beside them. The report is built in
 * a fresh partial folder beside the target and takes the target's name only once every file is
 * written. A folder already there is replaced only if it holds the mark: it is moved aside first
 * and removed last. A container that cannot be read still gets rows that give the reason, and the
 * result is then 1.
 */
#include "report.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "cell_states.h"
#include "collection.h"
#include "cp932.h"
#include "folders.h"
#include "hexdump_js.h"
#include "html_text.h"
#include "map_js.h"
#include "names.h"
#include "page.h"
#include "page_sinks.h"
#include "platform.h"
#include "render.h"
#include "report_css.h"
#include "report_index_js.h"
#include "sink.h"
#include "survey.h"
#include "volume_text.h"

namespace {

// The folder of the containers' pages, and the index's script.
constexpr char kPages[] = "c";
constexpr char kIndexScript[] = "index.js";

using FileCounts = int32_t[std::size(kFileStates)];

// What the index and the spreadsheet tell of a disk.
struct DiskRow {
    // The disk's index as the survey gives it, written to the csv's disk column.
    int32_t index = 0;
    std::string name; // its bytes
    // Null when the survey has no media byte (negative); the csv then leaves the column empty.
    const char* media = nullptr;
    int32_t tracks = 0;
    // From the disk's plan; the index's data gives it as 1 or 0.
    bool reached = true;
    // The sum of the counts in states.
    int32_t places = 0;
    StateCounts states = {};
    FileCounts files = {};
};

// A file of the report being written: its stream and the sink on it.
class ReportFile {
public:
    // Creates path, new; error() says whether that failed.
    explicit ReportFile(const std::string& path)
        : file(platform::create_file(path.c_str())), opened(file != nullptr ? 0 : errno), sink(file)
    {
    }
    // Closes the file even on an early return, but the error number is then lost; callers that
    // need it call close themselves.
    ~ReportFile() { close(); }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    Sink& out() { return sink; }
    int error() const { return opened; }

    // Writes out what is held and closes the file: 0, or the error number
    // of the first failure since it was created.
    int close()
    {
        // A file already closed, or never opened, returns the error that was kept.
        if (file == nullptr) {
            return opened;
        }
        int error = sink.flush();
        if (std::fclose(file) != 0 && error == 0) {
            // fclose may leave errno at zero; EIO stands in then.
            error = errno != 0 ? errno : EIO;
        }
        file = nullptr;
        // The first failure wins: an open failure outranks a later flush or close failure.
        opened = opened != 0 ? opened : error;
        return opened;
    }

private:
    FILE* file;
    int opened;
    FileSink sink;
};

// Writes a file of the given bytes: 0, or the error number.
int write_file(const std::string& path, const std::string& bytes)
{
    FILE* file = platform::create_file(path.c_str());
    if (file == nullptr) {
        return errno;
    }
    return platform::write_and_close(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A field of the spreadsheet, quoted where it holds a comma, a quote or a
// line break (RFC 4180), quotes doubled.
void csv_field(Sink& out, const std::string& text)
{
    // A field holding none of those bytes goes out as it is; a"b goes out as "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out.write(text.data(), text.size());
        return;
    }
    out.put('"');
    for (const char byte : text) {
        if (byte == '"') {
            out.put('"');
        }
        out.put(byte);
    }
    out.put('"');
}

// A disk's name decoded from Shift-JIS as UTF-8, U+FFFD for a byte that
// starts no character, as the JSON's "name" gives it.
std::string utf8_name(const std::string& name)
{
    // Room for the longest name at the most UTF-8 bytes each Shift-JIS byte can become.
    char decoded[D88Reader::kNameLength * platform::cp932_utf8_per_byte + 1];
    size_t length = 0;
    if (platform::decode_cp932(reinterpret_cast<const uint8_t*>(name.data()), name.size(),
                               platform::InvalidByte::replacement, decoded, sizeof decoded, &length) != 0) {
        // If decoding fails, the name's own bytes are used.
        return name;
    }
    return std::string(decoded, length);
}

// A JSON string of text, for the index's data in its script element.
void json_text(Sink& out, const std::string& text)
{
    EscapingSink script(out, HtmlText::ScriptJson);
    print_json_text(script, text.data(), text.size());
}

void json_counts(Sink& out, const int32_t* counts, size_t size)
{
    out.put('[');
    for (size_t k = 0; k < size; ++k) {
        // As in [3,0,12], with no separator before the first count.
        out.format(k == 0 ? "%d" : ",%d", counts[k]);
    }
    out.put(']');
}

void write_csv_head(Sink& out)
{
    // The three bytes are UTF-8's byte order mark, which spreadsheet programs take as a sign of
    // UTF-8 text.
    out.text("\xEF\xBB\xBF"
             "path,disk,name,media,tracks,places");
    // One column per cell state, then the total of files, then one per file state, in the order
    // write_csv_disk writes them.
    for (const CellRow& row : kCellStates) {
        out.format(",places_%s", id_of(row));
    }
    out.text(",files");
    for (const FileStateWords& state : kFileStates) {
        out.format(",files_%s", state.json);
    }
    out.text(",sha256,note\r\n");
}

// The row of a container with no disk to show: note says why.
void write_csv_note(Sink& out, const std::string& path, const std::string& hash, const char* note)
{
    csv_field(out, path);
    // Five commas leave disk through places empty, and the loop leaves the state, files and
    // file-state columns empty, so the hash and the note fall under sha256 and note.
    out.text(",,,,,");
    for (size_t k = 0; k < kCellStateCount + std::size(kFileStates) + 1; ++k) {
        out.put(',');
    }
    out.format(",%s,", hash.c_str());
    csv_field(out, note);
    out.text("\r\n");
}

void write_csv_disk(Sink& out, const std::string& path, const std::string& hash, const DiskRow& disk)
{
    csv_field(out, path);
    out.format(",%d,", disk.index);
    csv_field(out, utf8_name(disk.name));
    out.put(',');
    csv_field(out, disk.media != nullptr ? disk.media : "");
    out.format(",%d,%d", disk.tracks, disk.places);
    for (const int32_t count : disk.states) {
        out.format(",%d", count);
    }
    // The files column is the sum of the counts per file state.
    int32_t files = 0;
    for (const int32_t count : disk.files) {
        files += count;
    }
    out.format(",%d", files);
    for (const int32_t count : disk.files) {
        out.format(",%d", count);
    }
    // A disk's row leaves the note empty.
    out.format(",%s,\r\n", hash.c_str());
}

// The index's head, up to its data, which follows a container at a time.
void write_index_head(Sink& out)
{
    // The policy lets the page load style and script only from its own origin, allows inline
    // style, and allows images only as data URIs.
    out.format(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'self' "
        "'unsafe-inline'; script-src 'self'; img-src data:\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"d88info %s\">\n<link rel=\"icon\" href=\"data:,\">\n"
        "<title>d88info: report of a collection</title>\n<link rel=\"stylesheet\" href=\"%s\">\n"
        "</head>\n<body class=\"report\">\n"
        "<header><h1>Report of a collection</h1><p>by d88info %s &middot; <a href=\"index.csv\">index.csv"
        "</a>: a row per disk, for a spreadsheet</p></header>\n<main>\n"
        "<p id=\"summary\" aria-live=\"polite\"></p>\n<div class=\"controls\" role=\"search\">\n"
        "<label>Sort <select id=\"sort\"><option value=\"path\">by path</option>"
        "<option value=\"damage\">damaged first (whole share, lowest first)</option>"
        "<option value=\"lacking\">most places not whole</option>"
        "<option value=\"files\">most files not ok</option></select></label>\n"
        "<label>Show <select id=\"show\"><option value=\"\">every container</option></select></label>\n"
        "<label>Find <input type=\"search\" id=\"find\" placeholder=\"path or disk name\" "
        "autocomplete=\"off\"></label>\n<span class=\"keys\">In the list: arrow keys, Page Up and Down, "
        "Home, End; Enter opens; <kbd>/</kbd> finds</span>\n</div>\n"
        "<div class=\"columns\" aria-hidden=\"true\"><span>container, disk</span><span>whole</span>"
        "<span>places not whole</span><span>files by state</span></div>\n"
        "<div id=\"rows\" role=\"listbox\" tabindex=\"0\" aria-label=\"Containers and disks\">"
        "<div id=\"space\"></div></div>\n"
        "<noscript><p>The list is drawn by index.js. Without it, index.csv holds every disk, and the "
        "folder %s a page for each container.</p></noscript>\n</main>\n"
        "<script type=\"application/json\" id=\"legend\">{\"states\":[",
        D88TOOLS_VERSION, kSharedStyle, D88TOOLS_VERSION, kPages);
    // The legend gives each cell state as [id, word], with the word escaped for the script, and
    // each file state as [json, word], written as they stand.
    const char* separator = "";
    for (const CellRow& row : kCellStates) {
        out.format("%s[\"%s\",", separator, id_of(row));
        json_text(out, word_of(row));
        out.put(']');
        separator = ",";
    }
    out.text("],\"files\":[");
    separator = "";
    for (const FileStateWords& state : kFileStates) {
        out.format("%s[\"%s\",\"%s\"]", separator, state.json, state.word);
        separator = ",";
    }
    // The containers array stays open here: write_index_row adds its elements, and write_index_end
    // closes it.
    out.format("],\"pages\":\"%s\"}</script>\n<script type=\"application/json\" id=\"containers\">[", kPages);
}

void write_index_end(Sink& out)
{
    out.format("\n]</script>\n<script src=\"%s\"></script>\n</body>\n</html>\n", kIndexScript);
}

// A container's row of the index's data: [path, page, bytes, reason,
// [[name, places by state, files by state, reached], ...]], the page's
// number 0 where it has none.
void write_index_row(Sink& out, bool first, const std::string& path, size_t page, int64_t bytes,
                     const char* reason, const std::vector<DiskRow>& disks)
{
    // The first row takes no leading comma.
    out.text(first ? "\n[" : ",\n[");
    json_text(out, path);
    // An unread container comes with page 0 and bytes -1 (ReportWriter::add).
    out.format(",%zu,%" PRId64 ",", page, bytes);
    json_text(out, reason != nullptr ? reason : "");
    out.text(",[");
    for (size_t d = 0; d < disks.size(); ++d) {
        const DiskRow& disk = disks[d];
        out.text(d == 0 ? "[" : ",[");
        {
            EscapingSink script(out, HtmlText::ScriptJson);
            // The name is decoded from its bytes into a JSON string and escaped for the script
            // element.
            print_json_decoded(script, reinterpret_cast<const uint8_t*>(disk.name.data()), disk.name.size());
        }
        out.put(',');
        json_counts(out, disk.states, kCellStateCount);
        out.put(',');
        json_counts(out, disk.files, std::size(kFileStates));
        out.format(",%d]", disk.reached ? 1 : 0);
    }
    out.text("]]");
}

std::string hash_hex(const ByteHash& hash)
{
    // An unknown hash gives an empty sha256 column.
    if (!hash.known) {
        return "";
    }
    char hex[platform::sha256_hex_size];
    platform::sha256_hex(hash.digest, hex);
    return hex;
}

// A name beside folder that nothing has: folder, then suffix, then a number
// where that is taken.
std::string free_name(const std::string& folder, const char* suffix)
{
    // Counts up until a name is free: "out/" with ".d88info-partial" gives out.d88info-partial,
    // then out.d88info-partial-1 if that is taken.
    for (int32_t n = 0;; ++n) {
        std::string name = folder;
        // Trailing separators are dropped, but one character always stays, so "/" is kept.
        while (name.size() > 1 && (name.back() == '/'
#ifdef _WIN32
                                   || name.back() == '\\'
#endif
                                   )) {
            name.pop_back();
        }
        name += suffix;
        if (n > 0) {
            name += "-" + std::to_string(n);
        }
        platform::EntryKind kind = platform::EntryKind::other;
        // Only ENOENT counts as free; anything else, an entry found or an error, moves on to the
        // next number.
        if (platform::path_kind(name.c_str(), &kind) == ENOENT) {
            return name;
        }
    }
}

// Whether the folder holds the mark of a report.
bool holds_mark(const std::string& folder)
{
    std::string mark;
    // A mark that cannot be read means the folder is not a report.
    if (platform::read_whole(platform::join_path(folder, kReportMark).c_str(), mark) != 0) {
        return false;
    }
    // Only the start of the mark is compared, so the version written after the line does not
    // matter.
    return mark.compare(0, std::strlen(kReportMarkLine), kReportMarkLine) == 0;
}

// Writes the report into the new folder temp: 0, or the error number of the
// first failure to write it; failed set when a container cannot be read.
class ReportWriter {
public:
    explicit ReportWriter(std::string temp) : temp(std::move(temp)) {}

    int write(const std::vector<std::string>& containers, bool& failed);

private:
    int write_shared_files();
    // One container: its page, its rows; the error number of a failure to
    // write.
    int add(const std::string& path, size_t order, bool& failed, Sink& index, Sink& csv);

    std::string temp;
    // One surveyor serves every container in turn.
    std::unique_ptr<Surveyor> surveyor = std::make_unique<Surveyor>();
};

int ReportWriter::write_shared_files()
{
    std::string mark = kReportMarkLine;
    mark += " (d88info " D88TOOLS_VERSION "). d88info --report --force replaces it whole.\n";
    // The shared style is the pages' style followed by the report's own.
    StringSink style;
    write_page_style(style);
    // The size less one drops the array's terminating zero.
    style.write(kReportCSS, sizeof kReportCSS - 1);
    const std::pair<const char*, std::string> files[] = {
        {kReportMark, mark},
        {kSharedStyle, style.bytes()},
        {kSharedHexdump, std::string(reinterpret_cast<const char*>(kHexdumpJS), sizeof kHexdumpJS - 1)},
        {kSharedMap, std::string(reinterpret_cast<const char*>(kMapJS), sizeof kMapJS - 1)},
        {kIndexScript, std::string(reinterpret_cast<const char*>(kReportIndexJS), sizeof kReportIndexJS - 1)},
    };
    // Stops at the first file that cannot be written.
    for (const auto& [name, bytes] : files) {
        const int error = write_file(platform::join_path(temp, name), bytes);
        if (error != 0) {
            return error;
        }
    }
    // The folder of pages is made last, after every shared file.
    return platform::make_folder(platform::join_path(temp, kPages).c_str());
}

int ReportWriter::add(const std::string& path, size_t order, bool& failed, Sink& index, Sink& csv)
{
    char page_name[32];
    // Pages are named by their order in five digits, so container 7's page is c/00007.html and the
    // names sort in the containers' order.
    std::snprintf(page_name, sizeof page_name, "%05zu.html", order);
    const std::string page_path = platform::join_path(platform::join_path(temp, kPages), page_name);
    std::vector<DiskRow> disks;
    ContainerSurvey survey;
    int error = 0;
    {
        // The file and the page go out of scope before the failure handling below, so the page is
        // closed before a failed survey removes it.
        ReportFile file(page_path);
        if (file.error() != 0) {
            return file.error();
        }
        // The pages sit one folder below the shared files.
        Page page(file.out(), "../");
        // The options come from the page, so the survey gathers only what the page can carry.
        error = surveyor->survey(path.c_str(), page.survey_options(), survey);
        if (error == 0) {
            page.add(survey);
            // end runs before place_counts is read, and its error is returned only after the rows
            // are built and the file is closed.
            const int written = page.end();
            for (const DiskSurvey& disk : survey.disks) {
                DiskRow& row = disks.emplace_back();
                row.index = disk.index;
                row.name = disk.name;
                row.media = disk.media >= 0 ? media_meaning(disk.media) : nullptr;
                row.tracks = disk.tracks_present;
                row.reached = disk.plan.reached;
                // Each row is built just after its disk's emplace_back, so disks.size() - 1 is the
                // same k-th disk that page.add took from this survey.
                const int32_t* counts = page.place_counts(disks.size() - 1);
                for (size_t k = 0; k < kCellStateCount; ++k) {
                    row.states[k] = counts[k];
                    row.places += counts[k];
                }
                for (const FileSurvey& file_survey : disk.files) {
                    // A file's state is its column among the file counts.
                    ++row.files[static_cast<size_t>(file_survey.state)];
                }
            }
            const int closed = file.close();
            // A page that cannot be written or closed stops the whole report, unlike a container
            // that cannot be read.
            if (written != 0 || closed != 0) {
                return written != 0 ? written : closed;
            }
        }
    }
    if (error != 0) {
        // A failed survey removes its page, prints the error, sets failed and returns 0, so the
        // report goes on with the next container.
        platform::remove_tree(page_path.c_str());
        platform::error_line("d88info: %s: %s\n", shown_path(path).c_str(), std::strerror(error));
        failed = true;
        const char* reason = std::strerror(error);
        // The page's number is 0 and the bytes are -1; disks is still empty here.
        write_index_row(index, order == 1, path, 0, -1, reason, disks);
        write_csv_note(csv, path, "", reason);
        return 0;
    }
    const std::string hash = hash_hex(survey.hash);
    write_index_row(index, order == 1, path, order, survey.length, nullptr, disks);
    if (disks.empty()) {
        // A container with no disk still gets one csv row, which says so.
        write_csv_note(csv, path, hash, "no disk");
    }
    for (const DiskRow& disk : disks) {
        write_csv_disk(csv, path, hash, disk);
    }
    return 0;
}

int ReportWriter::write(const std::vector<std::string>& containers, bool& failed)
{
    int error = write_shared_files();
    if (error != 0) {
        return error;
    }
    // The index and the csv are opened only after the shared files are written.
    ReportFile index(platform::join_path(temp, "index.html"));
    ReportFile csv(platform::join_path(temp, "index.csv"));
    if (index.error() != 0 || csv.error() != 0) {
        return index.error() != 0 ? index.error() : csv.error();
    }
    write_index_head(index.out());
    write_csv_head(csv.out());
    // The loop stops at the first write failure that add or either sink reports.
    for (size_t k = 0; k < containers.size() && error == 0; ++k) {
        error = add(containers[k], k + 1, failed, index.out(), csv.out());
        if (error == 0) {
            error = index.out().error() != 0 ? index.out().error() : csv.out().error();
        }
    }
    // The index is ended and both files closed even after a failure, so each close's error is
    // known.
    write_index_end(index.out());
    const int index_closed = index.close();
    const int csv_closed = csv.close();
    // The first failure wins: the containers', then the index's close, then the csv's.
    return error != 0 ? error : index_closed != 0 ? index_closed : csv_closed;
}

} // namespace

int write_report(const char* folder, bool replace, const std::vector<std::string>& containers)
{
    const std::string shown = shown_path(folder);
    platform::EntryKind kind = platform::EntryKind::other;
    // Anything but ENOENT counts as something already there.
    const bool exists = platform::path_kind(folder, &kind) != ENOENT;
    if (exists && !replace) {
        platform::error_line(
            "d88info: %s: already exists; --report writes a new folder (--force replaces one "
            "that d88info --report wrote)\n",
            shown.c_str());
        return 1;
    }
    // Only a folder that holds the mark is replaced.
    if (exists && (kind != platform::EntryKind::folder || !holds_mark(folder))) {
        platform::error_line("d88info: %s: not replaced: it is not a folder that d88info --report wrote "
                             "(it holds no %s)\n",
                             shown.c_str(), kReportMark);
        return 1;
    }
    const std::string temp = free_name(folder, ".d88info-partial");
    int error = platform::make_folder(temp.c_str());
    if (error != 0) {
        platform::error_line("d88info: %s: %s\n", shown_path(temp).c_str(), std::strerror(error));
        return 1;
    }
    bool failed = false;
    error = ReportWriter(temp).write(containers, failed);
    if (error != 0) {
        platform::error_line("d88info: %s: the report cannot be written whole: %s\n", shown.c_str(),
                             std::strerror(error));
        // A report that cannot be written whole takes its partial folder with it.
        platform::remove_tree(temp.c_str());
        return 1;
    }
    // The report takes the folder's name only now that it is whole; one it
    // replaces goes only once the new one is in its place.
    std::string old;
    // The old report is moved aside before the new one takes its name.
    if (exists) {
        old = free_name(folder, ".d88info-old");
        error = platform::rename_new(folder, old.c_str());
    }
    if (error == 0) {
        error = platform::rename_new(temp.c_str(), folder);
        if (error != 0 && exists) {
            // If the new report cannot take the name, the old one goes back to it.
            platform::rename_new(old.c_str(), folder);
        }
    }
    if (error != 0) {
        // The whole report is kept in its partial folder, and the message names that folder.
        platform::error_line("d88info: %s: the report cannot take this name: %s; it stays in %s\n",
                             shown.c_str(), std::strerror(error), shown_path(temp).c_str());
        return 1;
    }
    if (exists) {
        // The old report is removed only once the new one is in its place.
        error = platform::remove_tree(old.c_str());
        if (error != 0) {
            platform::error_line("d88info: %s: the report it replaced cannot be removed whole: %s\n",
                                 shown_path(old).c_str(), std::strerror(error));
            return 1;
        }
    }
    // A container that could not be read gives 1 even though the report is whole.
    return failed ? 1 : 0;
}
