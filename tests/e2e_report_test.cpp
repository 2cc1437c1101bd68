// d88info over a collection: the containers found under folders (-r) and in
// a list of names (--files0-from), and the report folder (--report) of them,
// its spreadsheet held against -l -j and each page's legend, and every link
// of its index against the files the folder holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <pwd.h>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "d88_builder.h"
#include "d88info_support.h"
#include "run_program.h"
#include "strict_json.h"

using namespace d88test;
namespace fs = std::filesystem;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);

// "日本" in UTF-8, for a folder's and a file's name, and in Shift-JIS, for a
// disk's name.
const std::string kJapaneseUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC";
const std::string kJapaneseSjis = "\x93\xFA\x96\x7B";

std::string text_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A disk of the fixed layout on a few tracks, with a file on track 1; broken
// drops a sector of the file, so that it is unread, and gives another sector a
// status byte.
Disk small_disk(const std::string& name, bool broken)
{
    Volume v;
    v.add_file("A", "BIN", 0x01, 1, 1, 0xC000, pattern_bytes(3000, 7));
    Disk d = v.to_disk(name, {0, 1, 2, 37});
    if (broken) {
        drop_sector(d, 1, 2);
        find_sector(d, 2, 4)->status = 0xB0;
    }
    return d;
}

// The folder tree of a collection: nested folders, extensions in either
// case, a file that is no container, a folder named as a container, an empty
// container, a container that cannot be read, and a Japanese path.
struct Collection {
    ScratchDir dir;
    std::string root = dir / "archive";
    // The containers as d88info is to find them with -r archive: their
    // paths in byte order.
    std::vector<std::string> expected;
    std::string unreadable; // the container that cannot be read, if any

    // What d88info says on standard error of the collection, and its exit code.
    std::string complaint() const
    {
        return unreadable.empty() ? "" : "d88info: " + unreadable + ": Permission denied\n";
    }
    int exit_code() const { return unreadable.empty() ? 0 : 1; }

    Collection()
    {
        fs::permissions(dir.path(), fs::perms(0755));
        const std::string japanese = "archive/" + kJapaneseUtf8 + "/" + kJapaneseUtf8 + ".D88";
        const std::map<std::string, Bytes> files = {
            {"archive/a.d88", build({small_disk("GOOD", false), small_disk("BAD", true)})},
            {"archive/B.D77", build({small_disk("UPPER", true)})},
            {"archive/sub/c.d68", build({small_disk("NESTED", false)})},
            {"archive/sub/deeper/e.88d", build({small_disk("DEEP", true)})},
            {"archive/sub/deeper/f.D8u", build({small_disk("MIXED", false)})},
            {"archive/sub/g.1DD", Bytes{}},
            {"archive/h.d98", build({small_disk("LOCKED", false)})},
            {japanese, build({small_disk(kJapaneseSjis, true)})},
            {"archive/notes.txt", Bytes{'n', 'o'}},
            {"archive/image.d88.bak", build({small_disk("BACKUP", false)})},
            {"archive/folder.d88/inner.d77", build({small_disk("INNER", false)})},
        };
        for (const auto& [name, bytes] : files) {
            fs::create_directories(fs::path(dir / name).parent_path());
            write_file(dir / name, bytes);
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
        }
        // The Windows build runs under Wine as the superuser, whom no
        // permission keeps out: there every container can be read.
        if (!programs_write_windows_names()) {
            unreadable = "archive/h.d98";
            fs::permissions(dir / unreadable, fs::perms::none);
        }
        expected = {"archive/B.D77",
                    "archive/a.d88",
                    "archive/folder.d88/inner.d77",
                    "archive/h.d98",
                    "archive/sub/c.d68",
                    "archive/sub/deeper/e.88d",
                    "archive/sub/deeper/f.D8u",
                    "archive/sub/g.1DD",
                    japanese};
    }
};

// Runs d88info in folder cwd; as the superuser, who reads every file, as
// the user nobody, so that a file without permissions cannot be read, from a
// copy of the program that the user can reach.
RunResult run_info(const std::vector<std::string>& args, const std::string& cwd)
{
    RunOptions options;
    options.time_limit_seconds = 120;
    ScratchDir copy;
    std::string program = kD88info;
    if (geteuid() == 0 && !programs_write_windows_names()) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            ADD_FAILURE() << "no user nobody to run as";
            return {};
        }
        options.uid = static_cast<int>(nobody->pw_uid);
        options.gid = static_cast<int>(nobody->pw_gid);
        fs::permissions(copy.path(), fs::perms(0755));
        program = copy / "d88info";
        fs::copy_file(kD88info, program);
    }
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, cwd, options);
}

// The records of RFC 4180 text: fields split at commas outside quotes,
// records at CR LF, doubled quotes undone.
std::vector<std::vector<std::string>> parse_csv(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
                field += '"';
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            ++k;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.empty() && record.empty()) << "the text ends inside a record";
    return records;
}

// The counts of a disk's legend in its page: state -> cells.
std::vector<std::map<std::string, long long>> page_legends(const std::string& page)
{
    std::vector<std::map<std::string, long long>> legends;
    const std::regex side("<div class=\"side\">\\n<h4>Legend</h4><ul class=\"legend\">(.*?)</ul>");
    // A chip: the state's name, then its words and its count in <b>.
    const std::regex chip("<li data-s=([a-z_]+)>(?:(?!</li>).)*?<b>([0-9]+)</b>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), side); it != std::sregex_iterator(); ++it) {
        std::map<std::string, long long> counts;
        const std::string chips = (*it)[1];
        for (auto c = std::sregex_iterator(chips.begin(), chips.end(), chip); c != std::sregex_iterator();
             ++c) {
            counts[(*c)[1]] = std::stoll((*c)[2]);
        }
        legends.push_back(counts);
    }
    return legends;
}

// The text of the script element of the given id.
std::string script_of(const std::string& page, const std::string& id)
{
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const size_t start = page.find(open);
    if (start == std::string::npos) {
        return "";
    }
    const size_t from = start + open.size();
    return page.substr(from, page.find("</script>", from) - from);
}

TEST(Collection, WalkFindsTheContainersInByteOrder)
{
    Collection c;
    const RunResult result = run_info({"-r", "archive", "-j"}, c.dir.path());
    EXPECT_EQ(result.exit_code, c.exit_code()) << result.err;
    EXPECT_EQ(result.err, c.complaint());
    std::vector<std::string> paths;
    for (const std::string& line : lines_of(result.out)) {
        paths.push_back(parse_json(line).at("path").get<std::string>());
    }
    EXPECT_EQ(paths, c.expected);

    // A file named on the command line is taken whatever its name; without
    // -r a folder is a path that cannot be read.
    const RunResult named = run_info({"archive/notes.txt", "archive/sub"}, c.dir.path());
    EXPECT_EQ(named.exit_code, 1);
    EXPECT_NE(named.err.find("d88info: archive/sub: "), std::string::npos) << named.err;
}

TEST(Collection, ListOfNamesTakesAnyByte)
{
    ScratchDir dir;
    const std::vector<std::string> names = {"with space.d88", "new\nline.d88", "tab\tand \"quote\".d88"};
    for (size_t k = 0; k < names.size(); ++k) {
        write_file(dir / names[k], build({small_disk("D" + std::to_string(k), false)}));
    }
    std::string list;
    for (const std::string& name : {names[1], names[0], names[2]}) {
        list += name;
        list += '\0';
    }
    write_text(dir / "list", list);
    const std::vector<std::string> expected = {names[1], names[0], names[2]};

    struct Way {
        const char* what;
        std::vector<std::string> argv;
    };
    const std::vector<Way> ways = {
        {"a file, =", {kD88info, "--files0-from=list", "-j"}},
        {"a file, apart", {kD88info, "-j", "--files0-from", "list"}},
        {"standard input", {"/bin/sh", "-c", "\"$0\" --files0-from=- -j <list", kD88info}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const RunResult result = run_program(way.argv, dir.path());
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::vector<std::string> paths;
        for (const std::string& line : lines_of(result.out)) {
            paths.push_back(parse_json(line).at("path").get<std::string>());
        }
        EXPECT_EQ(paths, expected);
    }

    // An empty name is said, the others taken; the last name may lack its NUL.
    write_text(dir / "gaps", names[0] + std::string(1, '\0') + std::string(1, '\0') + names[2]);
    const RunResult gaps = run_program({kD88info, "--files0-from=gaps", "-j"}, dir.path());
    EXPECT_EQ(gaps.exit_code, 1);
    EXPECT_EQ(gaps.err, "d88info: gaps: name 2 of the list is empty\n");
    EXPECT_EQ(lines_of(gaps.out).size(), 2U);
}

TEST(Report, RowsAgreeWithTheSurveyAndEveryLinkLeadsToAFile)
{
    Collection c;
    fs::create_directories(c.dir / "out");
    fs::permissions(c.dir / "out", fs::perms(0777));
    const RunResult result = run_info({"-r", "archive", "--report", "out/report"}, c.dir.path());
    ASSERT_EQ(result.exit_code, c.exit_code()) << result.err;
    EXPECT_EQ(result.err, c.complaint());
    EXPECT_EQ(result.out, "");
    // Made whole under another name and renamed: nothing else is left.
    EXPECT_EQ(list_dir(c.dir / "out"), std::vector<std::string>{"report/"});
    const std::string report = c.dir / "out/report";

    const RunResult survey = run_info({"-r", "archive", "-l", "-j"}, c.dir.path());
    std::vector<Json> documents;
    for (const std::string& line : lines_of(survey.out)) {
        documents.push_back(parse_json(line));
    }
    ASSERT_EQ(documents.size(), c.expected.size());

    // The spreadsheet: a byte-order mark, the header, a row per disk.
    const std::string csv = text_of(report + "/index.csv");
    ASSERT_EQ(csv.compare(0, 3, "\xEF\xBB\xBF"), 0);
    const std::vector<std::vector<std::string>> records = parse_csv(csv.substr(3));
    ASSERT_GE(records.size(), 1U);
    const std::vector<std::string>& head = records[0];
    ASSERT_GE(head.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 3),
              (std::vector<std::string>{"path", "disk", "name"}));
    std::map<std::string, size_t> column;
    for (size_t k = 0; k < head.size(); ++k) {
        column[head[k]] = k;
    }
    for (const char* name : {"media", "tracks", "places", "places_whole", "files", "files_ok", "files_unread",
                             "sha256", "note"}) {
        ASSERT_EQ(column.count(name), 1U) << name;
    }
    std::vector<std::vector<std::string>> rows;
    for (size_t k = 1; k < records.size(); ++k) {
        ASSERT_EQ(records[k].size(), head.size()) << "row " << k;
        rows.push_back(records[k]);
    }

    // The index's data: a row a container, in the order found.
    const std::string index = text_of(report + "/index.html");
    const Json data = parse_json(script_of(index, "containers"));
    const Json legend = parse_json(script_of(index, "legend"));
    ASSERT_EQ(data.size(), documents.size());

    size_t row = 0;
    for (size_t k = 0; k < documents.size(); ++k) {
        const Json& document = documents.at(k);
        const std::string path = document.at("path").get<std::string>();
        SCOPED_TRACE(path);
        EXPECT_EQ(path, c.expected[k]);
        EXPECT_EQ(data.at(k).at(0).get<std::string>(), path);
        const bool unopened = names_of(document) == std::vector<std::string>{"path", "error"};
        if (unopened || document.at("disks").size() == 0) {
            ASSERT_LT(row, rows.size());
            const std::vector<std::string>& r = rows[row++];
            EXPECT_EQ(r[column["path"]], path);
            EXPECT_EQ(r[column["disk"]], "");
            EXPECT_EQ(r[column["note"]], unopened ? document.at("error").get<std::string>() : "no disk");
            EXPECT_EQ(data.at(k).at(3).get<std::string>(),
                      unopened ? document.at("error").get<std::string>() : "");
            EXPECT_EQ(integer(data.at(k).at(1)), unopened ? 0 : static_cast<long long>(k + 1));
            continue;
        }
        // The page the index leads to, and the legend of each disk in it.
        char name[32];
        std::snprintf(name, sizeof name, "%s/%05lld.html", legend.at("pages").get<std::string>().c_str(),
                      integer(data.at(k).at(1)));
        const std::string page = text_of(report + "/" + name);
        ASSERT_FALSE(page.empty()) << name;
        const std::vector<std::map<std::string, long long>> legends = page_legends(page);
        ASSERT_EQ(legends.size(), document.at("disks").size());
        for (size_t d = 0; d < document.at("disks").size(); ++d) {
            const Json& disk = document.at("disks").at(d);
            SCOPED_TRACE("disk " + std::to_string(d));
            EXPECT_NE(page.find("id=\"c0-d" + std::to_string(d) + "\""), std::string::npos);
            ASSERT_LT(row, rows.size());
            const std::vector<std::string>& r = rows[row++];
            EXPECT_EQ(r[column["path"]], path);
            EXPECT_EQ(r[column["disk"]], std::to_string(integer(disk.at("index"))));
            EXPECT_EQ(r[column["name"]], disk.at("name").get<std::string>());
            EXPECT_EQ(r[column["media"]],
                      disk.at("media").is_null() ? "" : disk.at("media").get<std::string>());
            EXPECT_EQ(r[column["tracks"]], std::to_string(integer(disk.at("tracks_present"))));
            EXPECT_EQ(r[column["sha256"]], document.at("sha256").get<std::string>());
            EXPECT_EQ(r[column["note"]], "");
            std::map<std::string, long long> files;
            for (const Json& file : disk.at("files")) {
                ++files[file.at("state").get<std::string>()];
            }
            long long all_files = 0;
            for (const Json& state : legend.at("files")) {
                const std::string id = state.at(0).get<std::string>();
                EXPECT_EQ(r[column["files_" + id]], std::to_string(files[id])) << id;
                all_files += files[id];
            }
            EXPECT_EQ(r[column["files"]], std::to_string(all_files));
            long long places = 0;
            for (size_t s = 0; s < legend.at("states").size(); ++s) {
                const std::string id = legend.at("states").at(s).at(0).get<std::string>();
                const long long cells = legends[d].count(id) != 0 ? legends[d].at(id) : 0;
                EXPECT_EQ(r[column["places_" + id]], std::to_string(cells)) << id;
                EXPECT_EQ(integer(data.at(k).at(4).at(d).at(1).at(s)), cells) << id;
                places += cells;
            }
            EXPECT_EQ(r[column["places"]], std::to_string(places));
            EXPECT_GT(places, 0);
        }
    }
    EXPECT_EQ(row, rows.size());
    // The Japanese disk's name reads in the spreadsheet.
    EXPECT_NE(csv.find("," + kJapaneseUtf8 + ","), std::string::npos);

    // Every file the pages and the index link, relative and in the folder.
    const std::regex link("(?:href|src)=\"([^\"#]*)(#[^\"]*)?\"");
    std::set<std::string> linked;
    for (const auto& entry : fs::recursive_directory_iterator(report)) {
        if (entry.path().extension() != ".html") {
            continue;
        }
        const std::string page = text_of(entry.path().string());
        const fs::path base = entry.path().parent_path();
        for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator();
             ++it) {
            const std::string target = (*it)[1];
            if (target.empty() || target.rfind("data:", 0) == 0) {
                continue;
            }
            EXPECT_EQ(target.find(':'), std::string::npos) << entry.path() << " links " << target;
            const fs::path file = fs::weakly_canonical(base / target);
            EXPECT_TRUE(fs::is_regular_file(file)) << entry.path() << " links " << target;
            EXPECT_EQ(file.string().rfind(fs::weakly_canonical(report).string(), 0), 0U) << target;
            linked.insert(file.lexically_relative(fs::weakly_canonical(report)).generic_string());
        }
    }
    for (const char* file : {"d88info.css", "hexdump.js", "map.js", "index.js", "index.csv", "index.html"}) {
        EXPECT_EQ(linked.count(file), 1U) << file;
    }
}

TEST(Report, RefusesAFolderItDidNotWrite)
{
    ScratchDir dir;
    write_file(dir / "c.d88", build({small_disk("ONE", false)}));
    fs::create_directories(dir / "mine/keep");
    write_text(dir / "mine/keep/letter.txt", "mine");
    write_text(dir / "file", "a file");
    fs::create_directories(dir / "fake");
    write_text(dir / "fake/.d88info-report", "someone else's\n");

    struct Refusal {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Refusal> refusals = {
        {"a folder",
         {"c.d88", "--report", "mine"},
         "d88info: mine: already exists; --report writes a new folder (--force replaces one that d88info "
         "--report wrote)\n"},
        {"a folder, forced",
         {"c.d88", "--report", "mine", "--force"},
         "d88info: mine: not replaced: it is not a folder that d88info --report wrote (it holds no "
         ".d88info-report)\n"},
        {"a file, forced",
         {"c.d88", "--report=file", "--force"},
         "d88info: file: not replaced: it is not a folder that d88info --report wrote (it holds no "
         ".d88info-report)\n"},
        {"a mark not ours",
         {"c.d88", "--report", "fake", "--force"},
         "d88info: fake: not replaced: it is not a folder that d88info --report wrote (it holds no "
         ".d88info-report)\n"},
    };
    const std::vector<std::string> before = list_dir(dir.path());
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        std::vector<std::string> argv = {kD88info};
        argv.insert(argv.end(), refusal.args.begin(), refusal.args.end());
        const RunResult result = run_program(argv, dir.path());
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, refusal.err);
        EXPECT_EQ(list_dir(dir.path()), before);
    }
    EXPECT_EQ(text_of(dir / "mine/keep/letter.txt"), "mine");

    // A report of ours is replaced with --force, and only then.
    write_file(dir / "two.d88", build({small_disk("TWO", false)}));
    ASSERT_EQ(run_program({kD88info, "c.d88", "--report", "r"}, dir.path()).exit_code, 0);
    EXPECT_EQ(run_program({kD88info, "two.d88", "--report", "r"}, dir.path()).exit_code, 1);
    EXPECT_NE(text_of(dir / "r/index.csv").find("c.d88,"), std::string::npos);
    const RunResult again = run_program({kD88info, "two.d88", "--report", "r", "--force"}, dir.path());
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err, "");
    const std::string csv = text_of(dir / "r/index.csv");
    EXPECT_EQ(csv.find("c.d88,"), std::string::npos);
    EXPECT_NE(csv.find("two.d88,"), std::string::npos);
    std::vector<std::string> after = before;
    after.push_back("r/");
    after.push_back("two.d88");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(list_dir(dir.path()), after);
}

TEST(Report, AReportNotWrittenWholeLeavesNothing)
{
    ScratchDir dir;
    write_file(dir / "c.d88", build({small_disk("ONE", false), small_disk("TWO", true)}));
    ASSERT_EQ(run_program({kD88info, "c.d88", "--report", "old"}, dir.path()).exit_code, 0);
    const std::string old_csv = text_of(dir / "old/index.csv");
    const std::vector<std::string> before = list_dir(dir.path());

    // A file may not grow past 24 KiB: the style and scripts are written,
    // the page of the container's two maps is not, so neither a new report
    // nor the replacement of one is made.
    RunOptions options;
    options.file_size_limit = 24 << 10;
    struct Run {
        const char* what;
        std::vector<std::string> argv;
        std::string err;
    };
    const std::vector<Run> runs = {
        {"new",
         {kD88info, "c.d88", "--report", "new"},
         "d88info: new: the report cannot be written whole: File too large\n"},
        {"replacing",
         {kD88info, "c.d88", "--report", "old", "--force"},
         "d88info: old: the report cannot be written whole: File too large\n"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        const RunResult result = run_program(run.argv, dir.path(), options);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, run.err);
        EXPECT_EQ(list_dir(dir.path()), before);
        EXPECT_EQ(text_of(dir / "old/index.csv"), old_csv);
    }
}

TEST(Report, CommandLinesItRefuses)
{
    struct Refusal {
        std::vector<std::string> args;
        std::string first_line;
    };
    const std::vector<Refusal> refusals = {
        {{"c.d88", "--force"}, "d88info: --force: only with --report"},
        {{"c.d88", "--report", "r", "-j"}, "d88info: --report: not with -j"},
        {{"c.d88", "--report", "r", "--html"}, "d88info: --report: not with --html"},
        {{"c.d88", "-r", "-s"}, "d88info: -r: not with -s"},
        {{"a.d88", "b.d88", "--files0-from=x", "--diff"}, "d88info: --files0-from: not with --diff"},
        {{"c.d88", "--report"}, "d88info: --report: a value is missing"},
    };
    ScratchDir dir;
    for (const Refusal& refusal : refusals) {
        std::vector<std::string> argv = {kD88info};
        argv.insert(argv.end(), refusal.args.begin(), refusal.args.end());
        SCOPED_TRACE(refusal.first_line);
        const RunResult result = run_program(argv, dir.path());
        EXPECT_NE(result.exit_code, 0);
        EXPECT_EQ(lines_of(result.err).at(0), refusal.first_line);
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
    }
}

} // namespace
