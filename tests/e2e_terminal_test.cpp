// What a person reads at a terminal: the programs' Shift-JIS text decoded to
// UTF-8 when the terminal's locale reads UTF-8 (also one named so that the
// system lacks); in another locale the bytes, but those that the terminal
// would act on as \xNN, of a disk's names and of the programs' own messages;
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

// Whether a reader of Shift-JIS that has read text holds its last byte as a
// lead byte (0x81 to 0x9F, 0xE0 to 0xFC) that waits for its second byte.
bool waits_for_second(const std::string& text)
{
    bool waiting = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        waiting = !waiting && ((byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0) && byte <= 0xFC;
    }
    return waiting;
}

// The bytes a name or a message shows as on a terminal that does not read
// UTF-8 or Shift-JIS: 0x80 to 0x9F, which it may take for controls, as \xNN,
// and, so that no escape follows a lead byte as its second byte, the byte
// before such an escape that a reader of Shift-JIS holds as a lead byte.
std::string c1_escaped(const std::string& text)
{
    const auto escape = [](unsigned char byte) {
        char piece[5];
        std::snprintf(piece, sizeof piece, "\\x%02X", byte);
        return std::string(piece);
    };
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 || byte > 0x9F) {
            shown += c;
            continue;
        }
        if (waits_for_second(shown)) {
            const auto lead = static_cast<unsigned char>(shown.back());
            shown.pop_back();
            shown += escape(lead);
        }
        shown += escape(byte);
    }
    return shown;
}

struct Case {
    const char* what;
    std::vector<std::string> argv; // run in a folder holding c.d88
    std::string bytes;             // standard output and standard error, as bytes
    std::string utf8;              // the same read on a UTF-8 terminal; on
                                   // one of LANG=C, the bytes as c1_escaped
                                   // gives them
};

std::vector<Case> cases()
{
    const std::string listing_tail = " : [BAS] trk=01 sec=01 trkofs=0000          size=0064\n";
    const std::string soft_tail = " : [BAS] trk=01 sec=01 trkofs=0200          size=0064\n";
    return {
        {"dirpull: the open failure",
         {kDirpull, "missing.d88"},
         kDirpullCannotOpen,
         "ファイルをオープンできません\n"},
        {"sectorcut: no such disk",
         {kSectorcut, "c.d88", "x.bin", "3", "0", "1"},
         kSectorcutNoSuchDisk,
         "指定のディスクがありません.\n"},
        {"dirpull: the disk's header and listing lines",
         {kDirpull, "c.d88"},
         "\n[" + kDiskName + "] -> 000\n" + kGame + ".BAS" + listing_tail + kSoftListed + ".BAS" + soft_tail,
         "\n[日本語ディスク] -> 000\nゲーム.BAS" + listing_tail + "\\x83#フト.BAS" + soft_tail},
        {"sectorcut: the usage's note, whose 0x90 is C1",
         {kSectorcut},
         "       size\x96\xa2\x8ew\x92\xe8\x8e\x9e\x82\xcd"
         "1sector\x95\xaa\x82\xf0\x90\xd8\x82\xe8\x8fo\x82\xb5\x82\xdc"
         "\x82\xb7.\n",
         "       size未指定時は1sector分を切り出します.\n"},
        {"dirpull: the usage",
         {kDirpull},
         "       -d  : \x83T\x83u\x83"
         "f\x83"
         "B\x83\x8c\x83N\x83g\x83\x8a\x82\xf0\x8d\xec\x90\xac\x82\xb5\x82\xc8"
         "\x82\xa2\n",
         "       -d  : サブディレクトリを作成しない\n"},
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
        EXPECT_TRUE(contains(piped.out, k.bytes)) << piped.out;
        EXPECT_EQ(c_terminal.out, c1_escaped(piped.out));
        EXPECT_EQ(c_terminal.exit_code, piped.exit_code);
        // ja_JP.UTF-8, which a system often lacks, reads as UTF-8 by its name.
        for (const char* locale : {"C.UTF-8", "ja_JP.UTF-8"}) {
            SCOPED_TRACE(locale);
            const RunResult utf8_terminal = run(k, locale, true);
            EXPECT_TRUE(contains(utf8_terminal.out, k.utf8)) << utf8_terminal.out;
            EXPECT_EQ(utf8_terminal.exit_code, piped.exit_code);
        }
    }
}

namespace {

// The first byte of text that a terminal would act on: C0 but the line end,
// DEL, and C1, as bytes where the terminal does not read UTF-8 and as
// characters (U+0080 to U+009F, C2 80 to C2 9F) where it does; -1 when none.
long first_control(const std::string& text, bool utf8)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = utf8 ? byte == 0xC2 && i + 1 < text.size() &&
                                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                                   static_cast<unsigned char>(text[i + 1]) <= 0x9F
                             : byte >= 0x80 && byte <= 0x9F;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

} // namespace

TEST(Terminal, NoControlByteOfADiskReachesATerminalRaw)
{
    // A disk name that would clear the screen and retitle the window, and
    // file names with ESC, BEL, BS, CR, DEL and CSI (0x9B).
    const std::string disk_name = "\x1b[2J\x1b]2;P\x07\x08\r\x9b";
    const std::string shown_disk = "\\x1B[2J\\x1B]2;P\\x07\\x08\\x0D\\x9B";
    const std::string file = "A\x1b\x07\x08\r\x9b";
    const std::string shown_file = "A\\x1B\\x07\\x08\\x0D\\x9B.BAS";
    const std::string other = "B\x7f";
    const std::string shown_other = "B\\x7F.\\x1B";
    Volume v;
    v.add_file(file, "BAS", 0, 1, 1, 0, Bytes(10, 0x41));
    v.add_file(other, "\x1b  ", 0, 1, 2, 0, Bytes(10, 0x42));
    ScratchDir dir;
    const Bytes c = build({v.to_disk(disk_name, {1, 37})});
    struct Program {
        std::vector<std::string> argv;
        std::string piped; // exact bytes that a pipe gets
        std::string shown; // on every terminal
    };
    const std::vector<Program> programs = {
        {{kDirpull, "c.d88"}, "[" + disk_name + "] -> 000\n" + file + ".BAS ", "[" + shown_disk + "] -> 000\n" + shown_file},
        {{kDirpull, "c.d88"}, other + ".\x1b", shown_other},
        {{kD88info, "c.d88", "-l"}, "", "[" + shown_disk + "]"},
        {{kD88info, "c.d88", "-l"}, "", shown_file},
        // sha256sum's own escape of the CR, after the backslash that begins the line.
        {{kD88info, "c.d88", "-s"}, "  000/A\x1b\x07\x08\\r\x9b.BAS", "  000/" + shown_file},
        {{kD88info, "c.d88", "-s"}, "  000/" + other + ".\x1b\n", "  000/" + shown_other + "\n"},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.argv[0] + " " + p.argv.back() + ": " + p.shown);
        const bool manifest = p.argv.back() == "-s";
        {
            ScratchDir run_dir;
            write_file(run_dir / "c.d88", c);
            RunOptions options;
            options.locale = "C";
            const RunResult piped = run_program(p.argv, run_dir.path(), options);
            EXPECT_TRUE(contains(piped.out, p.piped)) << piped.out;
            EXPECT_EQ(piped.err, "");
        }
        for (const char* locale : {"C", "C.UTF-8", "ja_JP.UTF-8"}) {
            SCOPED_TRACE(locale);
            ScratchDir run_dir;
            write_file(run_dir / "c.d88", c);
            RunOptions options;
            options.locale = locale;
            options.terminal = true;
            const RunResult shown = run_program(p.argv, run_dir.path(), options);
            EXPECT_EQ(shown.exit_code, 0);
            EXPECT_EQ(first_control(shown.out, std::string(locale) != "C"), -1) << shown.out;
            EXPECT_TRUE(contains(shown.out, p.shown)) << shown.out;
            // The manifest says once that it escaped names for the terminal.
            const std::string note = "d88info: c.d88: names escaped for the terminal";
            const size_t at = shown.out.find(note);
            EXPECT_EQ(at != std::string::npos, manifest) << shown.out;
            if (at != std::string::npos) {
                EXPECT_EQ(shown.out.find(note, at + 1), std::string::npos) << shown.out;
            }
        }
    }
}

namespace {

// A comparison of two containers whose disk names and file names hold ESC,
// CSI (0x9B) and OSC (0x9D), or in a Shift-JIS locale 0x9B 0x40, a
// character there, beside a 0x9B and a 0x80 that begin none.
struct DiffPair {
    std::string name_a, name_b, file; // the disks' names and the file's (6 bytes at most)
};

RunResult run_diff(const DiffPair& pair, const std::string& locale, bool terminal)
{
    ScratchDir dir;
    Volume a;
    a.add_file(pair.file, "BAS", 0, 1, 1, 0, Bytes(10, 0x41));
    Volume b;
    b.add_file(pair.file, "BAS", 0, 1, 1, 0, Bytes(10, 0x42));
    write_file(dir / "a.d88", build({a.to_disk(pair.name_a, {1, 37})}));
    write_file(dir / "b.d88", build({b.to_disk(pair.name_b, {1, 37})}));
    RunOptions options;
    options.locale = locale;
    options.terminal = terminal;
    RunResult result = run_program({kD88info, "a.d88", "b.d88", "--diff"}, dir.path(), options);
    result.out += result.err;
    return result;
}

// Whether text, read as a terminal of Shift-JIS reads it (a lead byte and a
// byte 0x40 to 0x7E or 0x80 to 0xFC as one character), holds a control byte
// but the line end, or a byte of 0x80 to 0x9F that begins no such character.
bool shift_jis_terminal_acts_on(const std::string& text)
{
    const auto at = [&](size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[i]));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned byte = at(i);
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        if (lead && i + 1 < text.size() &&
            ((at(i + 1) >= 0x40 && at(i + 1) <= 0x7E) || (at(i + 1) >= 0x80 && at(i + 1) <= 0xFC))) {
            ++i;
        } else if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
            return true;
        }
    }
    return false;
}

} // namespace

// --diff's text at a terminal shows names as every other mode does: no ESC,
// CSI or OSC of a disk reaches it raw, as bytes or as their UTF-8 (C2 9B,
// C2 9D); a pipe gets the bytes but the control bytes.
TEST(Terminal, TheComparisonShowsNamesAsEveryModeDoes)
{
    const DiffPair pair{"\x1b[2J\x9b"
                        "1m",
                        "B\x9d"
                        "0;T\x07",
                        "\x9b-\x1b\x9d"};
    const RunResult piped = run_diff(pair, "C", false);
    EXPECT_EQ(piped.exit_code, 1);
    EXPECT_TRUE(contains(piped.out, "[\\x1B[2J\x9b"
                                    "1m]"))
        << piped.out;
    EXPECT_TRUE(contains(piped.out, "\x9b-\\x1B\x9d.BAS")) << piped.out;
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const RunResult shown = run_diff(pair, locale, true);
        EXPECT_EQ(shown.exit_code, 1);
        EXPECT_EQ(first_control(shown.out, std::string(locale) != "C"), -1) << shown.out;
        EXPECT_TRUE(contains(shown.out, "[\\x1B[2J\\x9B1m]")) << shown.out;
        EXPECT_TRUE(contains(shown.out, "B\\x9D0;T\\x07")) << shown.out;
        EXPECT_TRUE(contains(shown.out, "\\x9B-\\x1B\\x9D.BAS")) << shown.out;
    }
}

// In a Shift-JIS locale the terminal gets the bytes: 0x9B 0x40 is a
// character there and stays; a byte of 0x80 to 0x9F that begins no whole
// character is escaped, in --diff's text as in the listing.
TEST(Terminal, AShiftJisTerminalGetsOnlyTheC1BytesThatBeginNoCharacter)
{
    const std::string kanji = "\x9b\x40";
    const DiffPair pair{kanji + " \x80"
                                "A\x9b",
                        kanji + "\x9d", kanji + "\x9b"};
    const RunResult piped = run_diff(pair, "C", false);
    const RunResult shown = run_diff(pair, "ja_JP.SJIS", true);
    EXPECT_EQ(shown.exit_code, 1);
    EXPECT_FALSE(shift_jis_terminal_acts_on(shown.out)) << shown.out;
    EXPECT_TRUE(contains(piped.out, "[" + pair.name_a + "]")) << piped.out;
    EXPECT_TRUE(contains(shown.out, "[" + kanji + " \\x80A\\x9B]")) << shown.out;
    EXPECT_TRUE(contains(shown.out, kanji + "\\x9D")) << shown.out;
    EXPECT_TRUE(contains(shown.out, kanji + "\\x9B.BAS")) << shown.out;
    // The listing of the same disk, by the same rule.
    ScratchDir dir;
    Volume v;
    v.add_file(pair.file, "BAS", 0, 1, 1, 0, Bytes(10, 0x41));
    write_file(dir / "c.d88", build({v.to_disk(pair.name_a, {1, 37})}));
    RunOptions options;
    options.locale = "ja_JP.SJIS";
    options.terminal = true;
    const RunResult listed = run_program({kD88info, "c.d88", "-l"}, dir.path(), options);
    EXPECT_FALSE(shift_jis_terminal_acts_on(listed.out)) << listed.out;
    EXPECT_TRUE(contains(listed.out, "[" + kanji + " \\x80A\\x9B]")) << listed.out;
    EXPECT_TRUE(contains(listed.out, kanji + "\\x9B.BAS")) << listed.out;
}
