// What a person reads at a terminal: the programs' Shift-JIS text decoded to
// UTF-8 when the terminal's locale reads UTF-8; in another locale, and
// through pipes, the bytes as they always are.
#include "e2e_support.h"
#include "messages.h"

using namespace d88test;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);

// 日本語ディスク, ゲーム and ソフト in Shift-JIS; the name rule writes '#'
// for the 0x5C that is the second byte of ソ.
const std::string kDiskName = "\x93\xfa\x96\x7b\x8c\xea\x83\x66\x83\x42\x83\x58\x83\x4e";
const std::string kGame = "\x83\x51\x81\x5b\x83\x80";
const std::string kSoft = "\x83\x5c\x83\x74\x83\x67";
const std::string kSoftListed = "\x83#\x83\x74\x83\x67";

struct Case {
    const char* what;
    std::vector<std::string> argv; // run in a folder holding c.d88
    std::string bytes;             // standard output and standard error, as bytes
    std::string utf8;              // the same read on a UTF-8 terminal
};

std::vector<Case> cases()
{
    const std::string listing_tail = " : [BAS] trk=01 sec=01 trkofs=0000          size=0064\n";
    const std::string soft_tail = " : [BAS] trk=01 sec=01 trkofs=0200          size=0064\n";
    return {
        {"dirpull: the open failure", {kDirpull, "missing.d88"}, kDirpullCannotOpen, "ファイルをオープンできません\n"},
        {"sectorcut: no such disk", {kSectorcut, "c.d88", "x.bin", "3", "0", "1"}, kSectorcutNoSuchDisk,
         "指定のディスクがありません.\n"},
        {"dirpull: the disk's header and listing lines",
         {kDirpull, "c.d88"},
         "\n[" + kDiskName + "] -> 000\n" + kGame + ".BAS" + listing_tail + kSoftListed + ".BAS" + soft_tail,
         "\n[日本語ディスク] -> 000\nゲーム.BAS" + listing_tail + "\\x83#フト.BAS" + soft_tail},
        {"d88info: the disk's line",
         {kD88info, "c.d88"},
         "   0          0       12144 0x00 2D           2 yes    yes       [" + kDiskName + "]\n",
         "   0          0       12144 0x00 2D           2 yes    yes       [日本語ディスク]\n"},
    };
}

Bytes container()
{
    Volume v;
    v.add_file(kGame, "BAS", 0, 1, 1, 0, Bytes(100, 0x41));
    v.add_file(kSoft, "BAS", 0, 1, 2, 0, Bytes(100, 0x42));
    return build({v.to_disk(kDiskName, {1, 37})});
}

RunResult run(const Case& k, const std::string& locale, bool terminal)
{
    ScratchDir dir;
    write_file(dir / "c.d88", container());
    RunOptions options;
    options.locale = locale;
    options.terminal = terminal;
    RunResult result = run_program(k.argv, dir.path(), options);
    result.out += result.err;
    return result;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(Terminal, ReadsAsUtf8OnlyWhereTheTerminalReadsUtf8)
{
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.what);
        const RunResult piped = run(k, "C.UTF-8", false);
        const RunResult c_terminal = run(k, "C", true);
        const RunResult utf8_terminal = run(k, "C.UTF-8", true);
        EXPECT_TRUE(contains(piped.out, k.bytes)) << piped.out;
        EXPECT_EQ(c_terminal.out, piped.out);
        EXPECT_EQ(c_terminal.exit_code, piped.exit_code);
        EXPECT_TRUE(contains(utf8_terminal.out, k.utf8)) << utf8_terminal.out;
        EXPECT_EQ(utf8_terminal.exit_code, piped.exit_code);
    }
}
