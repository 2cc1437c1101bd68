// The name rule for each file system the programs write into: the bytes it
// replaces, the names it finishes (Windows' devices and trailing dots), the
// paths it takes for one name, and a plan of dirpull's run under it. The
// Windows rule is held here on any host; its key comes from the platform
// layer, which scripts/windows_check.sh holds against Windows' own.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cp932.h"
#include "d88_builder.h"
#include "folder_index.h"
#include "platform.h"
#include "run_plan.h"
#include "run_program.h"
#include "volume.h"
#include "volume_run.h"

using namespace d88test;

namespace {

const NameRule kPosix{NameHost::Posix, nullptr};
const NameRule kWindows{NameHost::Windows, platform::windows_name_key};

DirEntry entry_of(const std::string& name, const std::string& ext)
{
    Bytes e(16, ' ');
    std::copy(name.begin(), name.end(), e.begin());
    std::copy(ext.begin(), ext.end(), e.begin() + 6);
    return dir_entry(e.data());
}

std::string built(const std::string& name, const std::string& ext, NameHost host)
{
    char out[kNameBufferSize];
    build_file_name(entry_of(name, ext), out, host);
    return out;
}

std::string spelled(const std::string& name, int dollars, NameHost host)
{
    char out[kNameBufferSize];
    return spell_path(name.c_str(), dollars, out, host) ? std::string(out) : std::string("<too long>");
}

bool one_name(const NameRule& rule, const std::string& a, const std::string& b)
{
    NameKey ka{};
    NameKey kb{};
    name_key(rule, a.c_str(), &ka);
    name_key(rule, b.c_str(), &kb);
    return ka.length == kb.length && std::equal(ka.units, ka.units + ka.length, kb.units);
}

} // namespace

TEST(NameRule, ReplacesWhatEachFileSystemCannotHold)
{
    using namespace std::string_literals;
    struct Case {
        std::string name, ext, posix, windows;
    };
    const Case cases[] = {
        {"GAME  ", "BIN", "GAME.BIN", "GAME.BIN"},
        {"A?B*  ", "<|>", "A#B#.###", "A#B#.###"},
        {"\x1b[2J\x07 "s, "\r\n\t"s, "\x1b[2J\x07.\r\n\t"s, "#[2J#.###"},
        {"\x01\x1f\"\x7f  "s, "\0 "s, "\x01\x1f\"\x7f.#"s, "###\x7f.#"},
        // The second byte of ソ (0x83 0x5C) is a backslash on both; 0x80 and
        // 0xFF stay. On Windows the first byte, then alone, is '#' too.
        {"\x83\x5c\x80\xff  ", "BAS", "\x83#\x80\xff.BAS", "##\x80\xff.BAS"},
        // A first byte alone keeps the byte after it on Windows: the dot, a
        // '#', a '$', DEL, a byte that could be a second byte but makes no
        // character with it (0x85 0x40), and another first byte.
        {"GAME\x81", "BAS", "GAME\x81.BAS", "GAME#.BAS"},
        {"R\x81\x7f   ", "   ", "R\x81\x7f", "R#\x7f"},
        {"A\x81#\x81$ ", "\x81  ", "A\x81#\x81$.\x81", "A###$.#"},
        {"Z\x81    ", "   ", "Z\x81", "Z#"},
        {"\x85\x40\x85\x85\x40 ", "   ", "\x85\x40\x85\x85\x40", "#@##@"},
        // Whole characters stay: ゲー, ＝ (0x81 0x81), ソ before a '$'.
        {"\x83Q\x81[\x81\x81", "\x83\x5c$", "\x83Q\x81[\x81\x81.\x83#$", "\x83Q\x81[\x81\x81.##$"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.posix);
        EXPECT_EQ(built(k.name, k.ext, NameHost::Posix), k.posix);
        EXPECT_EQ(built(k.name, k.ext, NameHost::Windows), k.windows);
    }
    for (int byte = 0; byte < 0x100; ++byte) {
        const bool posix = byte == 0 || std::string("?*/\\:<>|").find(static_cast<char>(byte)) != std::string::npos;
        const bool windows = posix || byte < 0x20 || byte == '"';
        EXPECT_EQ(name_rule_replaces(static_cast<uint8_t>(byte), NameHost::Posix), posix) << byte;
        EXPECT_EQ(name_rule_replaces(static_cast<uint8_t>(byte), NameHost::Windows), windows) << byte;
    }
}

TEST(NameRule, WindowsGivesDevicesAndTrailingDotsNamesOfTheirOwn)
{
    struct Case {
        std::string name;
        int dollars;
        std::string windows; // POSIX spells every one as name and dollars
    };
    const Case cases[] = {
        {"NUL.BAS", 0, "NUL#.BAS"}, {"nul.bas", 0, "nul#.bas"},   {"AUX.TXT", 0, "AUX#.TXT"},
        {"CON", 0, "CON#"},         {"PRN.A.B", 0, "PRN#.A.B"},   {"COM1.BIN", 0, "COM1#.BIN"},
        {"com9", 0, "com9#"},       {"LPT0", 0, "LPT0#"},         {"COM10", 0, "COM10"},
        {"NULL.BAS", 0, "NULL.BAS"}, {"XNUL", 0, "XNUL"},          {"NUL.BAS", 2, "NUL#.BAS$$"},
        // -f's '$' makes a device of CONIN and CONOUT, and none of NUL.
        {"CONIN", 0, "CONIN"},      {"CONIN", 1, "CONIN$#"},      {"conout", 1, "conout$#"},
        {"CONIN", 2, "CONIN$$"},    {"NUL", 1, "NUL$"},           {"CONIN$", 0, "CONIN$#"},
        {"AB.", 0, "AB#"},          {"AB..", 0, "AB##"},          {"AB.", 1, "AB.$"},
        {"...", 0, "###"},          {"CON.", 0, "CON##"},         {".", 0, "."},
        {"..", 0, ".."},            {"..", 1, "..$"},             {"A.B", 0, "A.B"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name + " with " + std::to_string(k.dollars) + " $");
        EXPECT_EQ(spelled(k.name, k.dollars, NameHost::Windows), k.windows);
        EXPECT_EQ(spelled(k.name, k.dollars, NameHost::Posix), k.name + std::string(k.dollars, '$'));
    }
    // A path of kLongestName bytes fits; the device's '#' may not make it longer.
    const int most = static_cast<int>(kLongestName) - 7;
    EXPECT_EQ(spelled("NUL.BAS", most, NameHost::Posix).size(), kLongestName);
    EXPECT_EQ(spelled("NUL.BAS", most - 1, NameHost::Windows).size(), kLongestName);
    EXPECT_EQ(spelled("NUL.BAS", most, NameHost::Windows), "<too long>");
    EXPECT_EQ(spelled("NUL.BAS", most + 1, NameHost::Posix), "<too long>");
}

TEST(NameRule, WindowsTakesNamesForOneAsItsFileSystemDoes)
{
    struct Case {
        const char* what;
        std::string a, b;
        bool windows; // POSIX takes only the same bytes for one name
    };
    const Case cases[] = {
        {"ASCII case", "abc.bas", "ABC.BAS", true},
        {"full-width letters", "\x82\x81\x82\x82", "\x82\x60\x82\x61", true}, // ａｂ, ＡＢ
        {"Greek letters", "\x83\xbf\x83\xc0", "\x83\x9f\x83\xa0", true},      // αβ, ΑΒ
        {"Cyrillic letters", "\x84\x70\x84\x76", "\x84\x40\x84\x46", true},  // аё, АЁ
        {"small Roman numeral one", "\xfa\x40", "\x87\x54", true},           // ⅰ (IBM), Ⅰ (NEC)
        {"one character, two codes", "\x87\x54", "\xfa\x4a", true},          // Ⅰ, NEC and IBM
        {"not sign, two codes", "\x81\xca", "\xfa\x54", true},               // ¬
        {"a lead byte takes the '$' after it", "Z\x81", "Z\x81$", true},
        {"... and no more", "Z\x81$", "Z\x81$$", false},
        {"katakana and hiragana", "\x83\x41", "\x82\xa0", false}, // ア, あ
        {"half-width and full-width", "A", "\x82\x60", false},
        {"a '$' more", "ABC", "ABC$", false},
        {"the same bytes", "\x83Q\x81[\x83\x80.BAS", "\x83Q\x81[\x83\x80.BAS", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(one_name(kWindows, k.a, k.b), k.windows);
        EXPECT_EQ(one_name(kPosix, k.a, k.b), k.a == k.b);
    }
}

TEST(FolderIndex, TakesPathsForOneAsWindowsDoes)
{
    // Names and, by hand, the name of each that Windows takes for the same:
    // every name of a line is one name to it.
    const std::vector<std::vector<std::string>> same = {
        {"abc.bas", "ABC.BAS", "Abc.Bas"},
        {"\x82\x81", "\x82\x60"},         // ａ, Ａ
        {"\x87\x54", "\xfa\x4a", "\xfa\x40"}, // Ⅰ twice, ⅰ
        {"AABOL.BIN", "aabol.bin"},
        {"AAEIA.BIN"},
        {"\x83\xbf.X", "\x83\x9f.x"}, // α, Α
    };
    std::vector<std::string> names;
    std::map<std::string, std::string> first_of; // a name -> the first of its line
    for (const auto& line : same) {
        for (const std::string& name : line) {
            names.push_back(name);
            first_of[name] = line.front();
        }
    }
    const auto index = std::make_unique<FolderIndex>(kWindows);
    index->clear();
    struct Held {
        int32_t place;
        std::string spelled; // as first written
    };
    std::map<std::string, Held> model; // first of the line and dollars -> what the folder holds
    uint32_t seed = 2024;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245U + 12345U;
        return (seed >> 16) % bound;
    };
    char path[kNameBufferSize];
    for (int step = 0; step < 5000; ++step) {
        if (next(300) == 0) {
            index->clear();
            model.clear();
        }
        const std::string& name = names[next(static_cast<uint32_t>(names.size()))];
        const auto dollars = static_cast<int32_t>(next(3));
        const std::string spelled = name + std::string(static_cast<size_t>(dollars), '$');
        const std::string one = first_of[name] + std::string(static_cast<size_t>(dollars), '$');
        const auto held = model.find(one);
        ASSERT_EQ(index->find(spelled.c_str()), held == model.end() ? -1 : held->second.place) << spelled;
        if (held == model.end()) {
            const int32_t place = index->add(name.c_str(), dollars, 0, step);
            ASSERT_EQ(place, static_cast<int32_t>(model.size()));
            model[one] = Held{place, spelled};
        }
    }
    for (const auto& [one, held] : model) {
        index->path(held.place, path);
        EXPECT_EQ(path, held.spelled);
    }
}

TEST(RunPlan, UnderTheWindowsRuleNamesThatWindowsTakesForOneReplaceOrGetTheirDollar)
{
    // One disk: abc, ABC and ａ, Ａ (full-width) are pairs to Windows; NUL is
    // a device; AB. ends in a dot, next to a file named AB# already.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"abc", "   "}, {"ABC", "   "}, {"\x82\x81", "   "}, {"\x82\x60", "   "},
        {"NUL", "BAS"}, {"AB#", "   "}, {"AB.", "   "},      {"CONIN ", "   "}, {"CONIN ", "   "},
    };
    Volume v;
    for (size_t k = 0; k < names.size(); ++k) {
        v.add_file(names[k].first, names[k].second, 0, 1, static_cast<int>(k) + 1, 0, Bytes(10, static_cast<uint8_t>(k)));
    }
    ScratchDir dir;
    write_file(dir / "c.d88", build({v.to_disk("N", {1, 37})}));
    struct Expected {
        const char* name;    // without -f
        int replaces;        // entry, or -1
        const char* renamed; // with -f
    };
    const Expected windows[] = {
        {"abc", -1, "abc"},     {"ABC", 0, "ABC$"},     {"\x82\x81", -1, "\x82\x81"}, {"\x82\x60", 2, "\x82\x60$"},
        {"NUL#.BAS", -1, "NUL#.BAS"}, {"AB#", -1, "AB#"}, {"AB#", 5, "AB.$"},         {"CONIN", -1, "CONIN"},
        {"CONIN", 7, "CONIN$#"},
    };
    for (const bool rename : {false, true}) {
        for (const NameRule& rule : {kPosix, kWindows}) {
            SCOPED_TRACE(std::string(rule.host == NameHost::Windows ? "Windows" : "POSIX") + (rename ? " -f" : ""));
            D88Reader reader;
            ASSERT_TRUE(reader.open((dir / "c.d88").c_str()));
            const auto run = std::make_unique<VolumeRun>(reader);
            PlanOptions options;
            options.rename_duplicates = rename;
            options.names = rule;
            const auto plan = std::make_unique<RunPlan>(reader, *run, options);
            ASSERT_TRUE(plan->next_disk());
            size_t k = 0;
            plan->for_each_file([&](const PlannedFile& file) {
                SCOPED_TRACE(k);
                if (rule.host == NameHost::Windows) {
                    EXPECT_EQ(file.name, std::string(windows[k].name));
                    EXPECT_EQ(file.path, std::string(rename ? windows[k].renamed : windows[k].name));
                    EXPECT_EQ(file.replaces_entry, rename ? -1 : windows[k].replaces);
                } else {
                    const std::string posix = names[k].first.substr(0, names[k].first.find(' ')) +
                                              (names[k].second[0] == ' ' ? "" : "." + names[k].second);
                    EXPECT_EQ(file.name, posix);
                    EXPECT_EQ(file.path, rename && k == 8 ? posix + "$" : posix);
                    EXPECT_EQ(file.replaces_entry, !rename && k == 8 ? 7 : -1);
                }
                ++k;
            });
            EXPECT_EQ(k, names.size());
        }
    }
}
