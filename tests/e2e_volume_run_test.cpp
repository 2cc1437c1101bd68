// The run of the volume as both programs tell it, byte by byte: disks that
// share one directory and give a sector whole, short or not at all; a short
// record with a status byte under a file; the names "." and ".."; and a
// container on a FIFO, which cannot be opened.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "d88info_support.h"
#include "e2e_support.h"
#include "messages.h"
#include "strict_json.h"

using namespace d88test;

namespace {

const std::string kD88info = program_under_test("d88info", D88INFO_EXE);

// A file of the three-disk run: its name, what dirpull writes for it on each
// disk, and what stands in its unread bytes there (none when all are the
// disk's own).
struct RunFile {
    const char* name;
    int size;
    Bytes written[3];
    std::vector<StandIn> stands_in[3];
};

// dirpull's listing line of a BIN file loaded at 0xC000 from unit 1 of track 1.
std::string listing_line(const std::string& name, int size)
{
    char line[100];
    std::snprintf(line, sizeof line, "%-10s : [BIN] trk=01 sec=01 trkofs=0000 adr=C000 size=%04X\n",
                  name.c_str(), size);
    return line;
}

// d88info -l's line of the same file, with its state.
std::string info_line(int entry, const std::string& name, int size, const std::string& state, int unit = 1)
{
    char line[100];
    std::snprintf(line, sizeof line, "     %5d %-10s [BIN]     1 %4d C000 %5d ", entry, name.c_str(), unit,
                  size);
    return line + state;
}

// What an unread file's state says after "unread: ": dirpull's line without
// its program and file name.
std::string unread_state(const std::string& name, int bytes, int size, int t, int r,
                         const std::vector<StandIn>& sources)
{
    const std::string line = file_unread(name, bytes, size, t, r, sources);
    const std::string head = "dirpull: " + name + ": ";
    return "unread: " + line.substr(head.size(), line.size() - head.size() - 1);
}

// Empty when every line stands in text, in this order; otherwise the first
// line that does not.
std::string missing_in_order(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find("\n" + line + "\n", at);
        if (found == std::string::npos) {
            return line;
        }
        at = found + line.size() + 1;
    }
    return {};
}

// d88info -l on c.d88 in dir: it exits 0 and writes every line, in order.
void expect_info_lines(const ScratchDir& dir, const std::vector<std::string>& lines)
{
    const RunResult text = run_program({kD88info, "c.d88", "-l"}, dir.path());
    EXPECT_EQ(text.exit_code, 0);
    EXPECT_EQ(missing_in_order(text.out, lines), "") << text.out;
}

// d88info -l -j on c.d88 in dir, which exits 0.
Json info_json(const ScratchDir& dir)
{
    const RunResult json = run_program({kD88info, "c.d88", "-l", "-j"}, dir.path());
    EXPECT_EQ(json.exit_code, 0);
    return parse_json(json.out);
}

int total(const std::vector<StandIn>& sources)
{
    int sum = 0;
    for (const StandIn& s : sources) {
        sum += s.bytes;
    }
    return sum;
}

} // namespace

// Three disks list F.BIN (50 bytes) and G.BIN (300 bytes) at unit 1 of track
// 1. Disk 0 gives track 1 sector 1 whole ("A"s), disk 1 records it with 100
// bytes ("B"s), disk 2 has no track 1: each disk's files are made of what the
// disks so far placed, and both programs say byte for byte whose bytes stand
// where.
TEST(VolumeRun, ThreeDisksSharingOneDirectory)
{
    Volume v;
    v.add_file("F", "BIN", 0x01, 1, 1, 0xC000, Bytes(50, 0));
    v.add_file("G", "BIN", 0x01, 1, 1, 0xC000, Bytes(300, 0));
    v.end_directory_at(2);
    std::vector<Disk> disks = {v.to_disk("D0", {1, 37}), v.to_disk("D1", {1, 37}), v.to_disk("D2", {37})};
    disks[0].tracks[1].sectors[0].data = Bytes(1024, 'A');
    disks[1].tracks[1].sectors[0].data = Bytes(100, 'B');
    const Bytes a(300, 'A');
    const Bytes b(100, 'B');
    const Bytes g_mixed = cat({b, slice(a, 0, 200)});
    const std::vector<RunFile> files = {
        {"F.BIN", 50, {slice(a, 0, 50), slice(b, 0, 50), slice(b, 0, 50)}, {{}, {}, {{1, 50}}}},
        {"G.BIN", 300, {a, g_mixed, g_mixed}, {{}, {{0, 200}}, {{1, 100}, {0, 200}}}},
    };

    ScratchDir dir;
    write_file(dir / "c.d88", build(disks));
    const RunResult pulled = run_program({kDirpull, "c.d88"}, dir.path());
    EXPECT_EQ(pulled.exit_code, 0);
    std::string listing;
    std::string said;
    std::vector<std::string> info_lines;
    for (int d = 0; d < 3; ++d) {
        listing += "\n[D" + std::to_string(d) + "] -> 00" + std::to_string(d) + "\n";
        for (size_t k = 0; k < files.size(); ++k) {
            const RunFile& f = files[k];
            SCOPED_TRACE(std::string(f.name) + " of disk " + std::to_string(d));
            listing += listing_line(f.name, f.size);
            expect_file(dir / ("00" + std::to_string(d) + "/" + f.name), f.written[d]);
            const std::vector<StandIn>& stands = f.stands_in[d];
            if (stands.empty()) {
                info_lines.push_back(info_line(static_cast<int>(k), f.name, f.size, "ok"));
            } else {
                said += file_unread(f.name, total(stands), f.size, 1, 1, stands);
                info_lines.push_back(info_line(static_cast<int>(k), f.name, f.size,
                                               unread_state(f.name, total(stands), f.size, 1, 1, stands)));
            }
        }
    }
    EXPECT_EQ(pulled.out, listing);
    EXPECT_EQ(pulled.err, file_unread("G.BIN", 200, 300, 1, 1, 0) + file_unread("F.BIN", 50, 50, 1, 1, 1) +
                              file_unread("G.BIN", 300, 300, 1, 1, {{1, 100}, {0, 200}}));
    EXPECT_EQ(said, pulled.err) << "the table above and the line spelled out disagree";

    info_lines.push_back("6 files dirpull extracts: 3 ok, 0 flagged, 3 unread, 0 outside, 0 reserved");
    expect_info_lines(dir, info_lines);

    const Json doc = info_json(dir);
    ASSERT_EQ(doc.at("disks").size(), 3U);
    for (int d = 0; d < 3; ++d) {
        const Json& listed = doc.at("disks").at(static_cast<size_t>(d)).at("files");
        ASSERT_EQ(listed.size(), files.size());
        for (size_t k = 0; k < files.size(); ++k) {
            const RunFile& f = files[k];
            SCOPED_TRACE(std::string(f.name) + " of disk " + std::to_string(d));
            const Json& file = listed.at(k);
            const std::vector<StandIn>& stands = f.stands_in[d];
            EXPECT_EQ(file.at("name").get<std::string>(), f.name);
            EXPECT_EQ(file.at("state").get<std::string>(), stands.empty() ? "ok" : "unread");
            EXPECT_EQ(integer(file.at("unread_bytes")), total(stands));
            if (stands.empty()) {
                EXPECT_TRUE(file.at("first_unread").is_null());
                EXPECT_TRUE(file.at("stands_in_for").is_null());
                continue;
            }
            EXPECT_EQ(integer(file.at("first_unread").at("track")), 1);
            EXPECT_EQ(integer(file.at("first_unread").at("sector")), 1);
            // One source is a bare disk number, several a list.
            const Json& stands_in_for = file.at("stands_in_for");
            EXPECT_TRUE(stands.size() == 1 ? stands_in_for.is_number() : stands_in_for.is_array())
                << stands_in_for.dump();
            const std::vector<StandIn> got = stands_in_of(file);
            ASSERT_EQ(got.size(), stands.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].source, stands[i].source) << "source " << i;
                EXPECT_EQ(got[i].bytes, stands[i].bytes) << "source " << i;
            }
        }
    }
    const Json& run = doc.at("dirpull");
    EXPECT_EQ(integer(run.at("files")), 6);
    EXPECT_EQ(integer(run.at("ok")), 3);
    EXPECT_EQ(integer(run.at("unread")), 3);
    EXPECT_EQ(integer(run.at("reserved")), 0);
}

// Track 1 sector 1 is recorded with 100 bytes and a data CRC error. A file
// wholly inside those 100 bytes is flagged; one that runs one byte past them
// is unread, and its flag is still named; one that begins past them, in the
// same sector's place, has no byte of that record and so no flag. The run of
// sectors 1 to 5 stops there; sector 6, a run of its own, is read.
TEST(VolumeRun, ShortRecordWithAStatusUnderAFile)
{
    Volume v;
    v.add_file("IN", "BIN", 0x01, 1, 1, 0xC000, Bytes(100, 0));
    v.add_file("OVER", "BIN", 0x01, 1, 1, 0xC000, Bytes(101, 0));
    v.add_file("PAST", "BIN", 0x01, 1, 2, 0xC000, Bytes(10, 0));
    v.add_file("SIX", "BIN", 0x01, 1, 11, 0xC000, Bytes(20, 0));
    v.end_directory_at(4);
    Disk disk = v.to_disk("SHORT", {1, 37});
    Sector& first = disk.tracks[1].sectors[0];
    first.data = Bytes(100);
    for (size_t i = 0; i < first.data.size(); ++i) {
        first.data[i] = static_cast<uint8_t>(0x40 + i);
    }
    first.status = 0xB0;
    const Bytes six = slice(sector_data(disk, 1, 6), 0, 20);

    ScratchDir dir;
    write_file(dir / "c.d88", build({disk}));
    const RunResult pulled = run_program({kDirpull, "c.d88", "-d"}, dir.path());
    EXPECT_EQ(pulled.exit_code, 0);
    EXPECT_EQ(pulled.err,
              file_unread("OVER.BIN", 1, 101, 1, 1, -1) + file_unread("PAST.BIN", 10, 10, 1, 1, -1));
    expect_file(dir / "IN.BIN", first.data);
    expect_file(dir / "OVER.BIN", cat({first.data, Bytes(1, 0)}));
    expect_file(dir / "PAST.BIN", Bytes(10, 0));
    expect_file(dir / "SIX.BIN", six);

    const std::string crc = "track 1 sector 1 data CRC error (status 0xB0)";
    expect_info_lines(dir,
                      {info_line(0, "IN.BIN", 100, "flagged: " + crc),
                       info_line(1, "OVER.BIN", 101,
                                 unread_state("OVER.BIN", 1, 101, 1, 1, {{-1, 1}}) + "; flagged: " + crc),
                       info_line(2, "PAST.BIN", 10, unread_state("PAST.BIN", 10, 10, 1, 1, {{-1, 10}}), 2),
                       info_line(3, "SIX.BIN", 20, "ok", 11),
                       "4 files dirpull extracts: 1 ok, 1 flagged, 2 unread, 0 outside, 0 reserved"});

    const Json doc = info_json(dir);
    const Json& listed = doc.at("disks").at(0).at("files");
    ASSERT_EQ(listed.size(), 4U);
    const struct {
        const char* state;
        int unread;
        bool flag;
    } expected[] = {{"flagged", 0, true}, {"unread", 1, true}, {"unread", 10, false}, {"ok", 0, false}};
    for (size_t k = 0; k < listed.size(); ++k) {
        const Json& file = listed.at(k);
        SCOPED_TRACE(file.at("name").get<std::string>());
        EXPECT_EQ(file.at("state").get<std::string>(), expected[k].state);
        EXPECT_EQ(integer(file.at("unread_bytes")), expected[k].unread);
        const Json& flags = file.at("flags");
        ASSERT_EQ(flags.size(), expected[k].flag ? 1U : 0U);
        if (expected[k].flag) {
            EXPECT_EQ(integer(flags.at(0).at("track")), 1);
            EXPECT_EQ(integer(flags.at(0).at("sector")), 1);
            EXPECT_EQ(integer(flags.at(0).at("status")), 0xB0);
        }
        if (expected[k].unread > 0) {
            EXPECT_EQ(file.at("stands_in_for").get<std::string>(), "zeros");
        }
    }
}

// Entries named "." and ".." name folders: dirpull cannot write them and says
// so, with -f it writes ".$" and "..$"; d88info calls them reserved and counts
// them apart, so that the one-look check of a run is not 0.
TEST(VolumeRun, EntriesNamedLikeFolders)
{
    Volume v;
    const Bytes dot(30, 0x11), dotdot(40, 0x22), plain(50, 0x33);
    v.add_file(".", "", 0x00, 1, 1, 0, dot);
    v.add_file("..", "", 0x00, 2, 1, 0, dotdot);
    v.add_file("A", "BAS", 0x00, 3, 1, 0, plain);
    v.end_directory_at(3);
    const Bytes container = build({v.to_disk("DOTS", {1, 2, 3, 37})});
    const std::string listing_head = "\n[DOTS]\n";
    const std::string plain_line = "A.BAS      : [BAS] trk=03 sec=01 trkofs=0000          size=0032\n";

    ScratchDir dir;
    write_file(dir / "c.d88", container);
    const RunResult pulled = run_program({kDirpull, "c.d88", "-d"}, dir.path());
    EXPECT_EQ(pulled.exit_code, 1);
    EXPECT_EQ(pulled.out, listing_head + plain_line);
    EXPECT_EQ(pulled.err, "dirpull: .: Is a directory\ndirpull: ..: Is a directory\n");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"A.BAS", "c.d88"}));

    ScratchDir renamed;
    write_file(renamed / "c.d88", container);
    const RunResult with_f = run_program({kDirpull, "c.d88", "-d", "-f"}, renamed.path());
    EXPECT_EQ(with_f.exit_code, 0);
    EXPECT_EQ(with_f.err, "");
    EXPECT_EQ(with_f.out, listing_head + ".$         : [BAS] trk=01 sec=01 trkofs=0000          size=001E\n" +
                              "..$        : [BAS] trk=02 sec=01 trkofs=0000          size=0028\n" +
                              plain_line);
    expect_file(renamed / ".$", dot);
    expect_file(renamed / "..$", dotdot);
    expect_file(renamed / "A.BAS", plain);

    expect_info_lines(
        dir,
        {"         0 .          [BAS]     1    1    -    30 reserved: the name . names a folder; dirpull "
         "writes no file by it, with -f it writes .$",
         "         1 ..         [BAS]     2    1    -    40 reserved: the name .. names a folder; dirpull "
         "writes no file by it, with -f it writes ..$",
         "         2 A.BAS      [BAS]     3    1    -    50 ok",
         "3 files dirpull extracts: 1 ok, 0 flagged, 0 unread, 0 outside, 2 reserved"});

    const Json doc = info_json(dir);
    const Json& listed = doc.at("disks").at(0).at("files");
    ASSERT_EQ(listed.size(), 3U);
    EXPECT_EQ(listed.at(0).at("state").get<std::string>(), "reserved");
    EXPECT_EQ(listed.at(1).at("state").get<std::string>(), "reserved");
    EXPECT_EQ(listed.at(2).at("state").get<std::string>(), "ok");
    const Json& run = doc.at("dirpull");
    EXPECT_EQ(integer(run.at("files")), 3);
    EXPECT_EQ(integer(run.at("ok")), 1);
    EXPECT_EQ(integer(run.at("reserved")), 2);
    // The README's one-look check: not every file is a true copy.
    EXPECT_EQ(integer(run.at("flagged")) + integer(run.at("unread")) + integer(run.at("outside")) +
                  integer(run.at("reserved")) + integer(run.at("disks_not_reached")),
              2);
}

namespace {

// Feeds bytes into a FIFO from a thread of its own while a program reads
// it, as "cat c.d88 > fifo &" would; a program that closes the FIFO early
// ends the feed (SIGPIPE is blocked in the feeding thread, so the write fails
// with EPIPE instead).
class FifoFeed {
public:
    FifoFeed(const std::string& path, const Bytes& bytes) : path(path)
    {
        feeder = std::thread([path, bytes] {
            sigset_t pipe_signal;
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            const int fd = open(path.c_str(), O_WRONLY);
            if (fd < 0) {
                return;
            }
            size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<size_t>(n);
            }
            close(fd);
        });
    }
    // A reader that comes and goes frees a feeder still waiting for one, when
    // the program never opened the FIFO.
    ~FifoFeed()
    {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) {
            close(fd);
        }
        feeder.join();
    }
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;

private:
    std::string path;
    std::thread feeder;
};

} // namespace

// A container on a FIFO cannot be set to a position: no program takes it as a
// container of no disks. sectorcut and dirpull print their fixed open-failure
// line, d88info the reason; all exit 1 and write nothing.
TEST(VolumeRun, AContainerOnAFifoCannotBeOpened)
{
    Volume v;
    v.add_file("A", "BAS", 0x00, 1, 1, 0, Bytes(10, 7));
    const Bytes container = build({v.to_disk("PIPE", {1, 37})});
    const std::string cannot_open =
        "\x83t\x83@\x83"
        "C\x83\x8b\x82\xf0\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";
    const struct {
        const char* what;
        std::vector<std::string> argv;
        std::string err;
    } cases[] = {
        {"sectorcut", {kSectorcut, "fifo", "o.bin", "0", "1", "1"}, cannot_open + ".\n"},
        {"dirpull", {kDirpull, "fifo"}, cannot_open + "\n"},
        {"d88info", {kD88info, "fifo", "-l"}, "d88info: fifo: Illegal seek\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ScratchDir dir;
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        RunOptions options;
        options.time_limit_seconds = 10;
        RunResult run;
        {
            const FifoFeed feed(dir / "fifo", container);
            run = run_program(k.argv, dir.path(), options);
        }
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, k.err);
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"fifo"});
    }
}

namespace {

// The records of a track, sector r's among them.
std::vector<Sector>::iterator record_of(Track& track, int r)
{
    return std::find_if(track.sectors.begin(), track.sectors.end(),
                        [&](const Sector& s) { return s.r == r; });
}

// A defect of sector r of a track, and what every report says of it: the
// reason of the directory's stop when it is sector 3 of track 37, the track's
// marks and whether -t lists all its records, the directory bytes read, and
// whether the record, flagged, counts for a file whose bytes run through it
// (it gave some of them).
struct SectorDefect {
    const char* what;
    void (*damage)(Track& track, int t, int r);
    const char* reason;
    std::vector<std::string> marks;
    bool more_records;
    int directory_bytes;
    bool gives_bytes;
};

const SectorDefect kSectorDefects[] = {
    {"0 data bytes",
     [](Track& k, int, int r) { record_of(k, r)->data.clear(); },
     "recorded with 0 of its 1024 bytes",
     {"data_size"},
     false,
     512,
     false},
    {"100 data bytes",
     [](Track& k, int, int r) { record_of(k, r)->data.resize(100); },
     "recorded with 100 of its 1024 bytes",
     {"data_size"},
     false,
     512,
     true},
    {"size code 2",
     [](Track& k, int, int r) { record_of(k, r)->n = 2; },
     "stored with size code 2, not 3",
     {"missing", "size_code"},
     false,
     512,
     false},
    {"size code 2 after 300 records",
     [](Track& k, int t, int r) {
         record_of(k, r)->n = 2;
         k.sectors.insert(record_of(k, r), 300,
                          sector(static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2), 9, 3, 0, 16, 0));
         for (Sector& s : k.sectors) {
             s.count = static_cast<uint16_t>(k.sectors.size());
         }
     },
     "not among the first 256 records of its track, where the search stops",
     {"missing", "count"},
     true,
     512,
     false},
    {"after a header that counts 0",
     [](Track& k, int t, int r) {
         k.sectors.insert(record_of(k, r),
                          sector(static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2), 9, 3, 0, 16, 0));
         for (Sector& s : k.sectors) {
             s.count = s.r == 9 ? 0 : 7;
         }
     },
     "stored after a header that counts 0 sectors, where lookups stop",
     {"missing", "count", "zero_count"},
     false,
     0,
     false},
    // Lookups stop at the count of 0: however many records follow, the
    // sector is missing, not beyond the search.
    {"gone, a header that counts 0 and 300 records where it was",
     [](Track& k, int t, int r) {
         const auto at = k.sectors.erase(record_of(k, r));
         k.sectors.insert(at, 301,
                          sector(static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2), 9, 3, 0, 16, 0));
         for (Sector& s : k.sectors) {
             s.count = s.r == 9 ? 0 : 6;
         }
     },
     "missing",
     {"missing", "count", "zero_count"},
     false,
     0,
     false},
};

std::vector<std::string> texts_of(const Json& array)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < array.size(); ++i) {
        texts.push_back(array.at(i).get<std::string>());
    }
    return texts;
}

} // namespace

// Each defect of a sector, told alike by -t's marks, the reason of the
// directory's stop (dirpull's and d88info's) and a file's flags. Disk 0 has
// it in sector 2 of track 5, under F.BIN (sectors 1 to 3, 2 and 3 flagged);
// disk 1 in sector 3 of the directory, which ends the run.
TEST(VolumeRun, SectorDefectsToldAlikeByEveryReport)
{
    for (const SectorDefect& k : kSectorDefects) {
        SCOPED_TRACE(k.what);
        Volume v;
        v.add_file("F", "BIN", 0x01, 5, 1, 0xC000, pattern_bytes(3 * 1024, 5));
        v.end_directory_at(1);
        Disk file_disk = v.to_disk("FILE", {5, 37});
        record_of(file_disk.tracks[5], 2)->status = 0xB0;
        record_of(file_disk.tracks[5], 3)->deleted = 0x10;
        k.damage(file_disk.tracks[5], 5, 2);
        Disk directory_disk = v.to_disk("DIRECTORY", {5, 37});
        k.damage(directory_disk.tracks[37], 37, 3);
        ScratchDir dir;
        write_file(dir / "c.d88", build({file_disk, directory_disk}));

        const RunResult pulled = run_program({kDirpull, "c.d88"}, dir.path());
        EXPECT_EQ(pulled.exit_code, 0);
        const std::string stop = directory_stop("c.d88", 1, "DIRECTORY", k.directory_bytes, 2, k.reason);
        EXPECT_NE(pulled.err.find(stop), std::string::npos) << pulled.err;

        // d88info says what dirpull says after the disk's name.
        const size_t said = stop.find("]: ") + 3;
        const RunResult text = run_program({kD88info, "c.d88", "-l"}, dir.path());
        EXPECT_TRUE(has_line(text.out, "     ! dirpull ends its run here: " +
                                           stop.substr(said, stop.size() - said - 1)))
            << text.out;

        const RunResult json = run_program({kD88info, "c.d88", "-t", "-l", "-j"}, dir.path());
        EXPECT_EQ(json.exit_code, 0);
        const Json doc = parse_json(json.out);
        for (const auto& [disk, t] : {std::pair<size_t, int>{0, 5}, {1, 37}}) {
            const Json& tracks = doc.at("disks").at(disk).at("tracks");
            bool listed = false;
            for (size_t i = 0; i < tracks.size(); ++i) {
                if (integer(tracks.at(i).at("track")) == t) {
                    listed = true;
                    EXPECT_EQ(texts_of(tracks.at(i).at("marks")), k.marks) << "track " << t;
                }
            }
            EXPECT_TRUE(listed) << "no track " << t << " of disk " << disk;
        }
        EXPECT_EQ(integer(doc.at("disks").at(1).at("directory_bytes")), k.directory_bytes);
        const RunResult tracks = run_program({kD88info, "c.d88", "-t"}, dir.path());
        EXPECT_EQ(tracks.out.find("; records after the first 256 not listed\n") != std::string::npos,
                  k.more_records);
        const Json& flags = doc.at("disks").at(0).at("files").at(0).at("flags");
        EXPECT_EQ(flags.size(), k.gives_bytes ? 1U : 0U);
        if (k.gives_bytes && flags.size() == 1) {
            EXPECT_EQ(integer(flags.at(0).at("sector")), 2);
            EXPECT_EQ(doc.at("disks").at(0).at("files").at(0).at("state").get<std::string>(), "unread");
        }
    }
}

namespace {

// The header of a record of the directory's track (cylinder 18, head 1) with
// sector r's C, H and R, size code n, a count of 6 and no data.
Bytes directory_header(uint8_t r, uint8_t n)
{
    Bytes header(16, 0);
    header[0] = 18;
    header[1] = 1;
    header[2] = r;
    header[3] = n;
    header[4] = 6;
    return header;
}

// A place of the directory at an edge of the classification, and what every
// report says of it: the reason of the directory's stop (dirpull's and
// d88info's; none when the directory is whole), -t's marks of the track and
// the page's cell.
struct PlaceEdge {
    const char* what;
    void (*damage)(Disk& disk); // to track 37, the disk's last
    int size_more;              // bytes the disk-size field gives past the disk's records
    Bytes after;                // bytes after the disk
    int sector;
    const char* reason; // why it is not read whole; nullptr when it is
    int directory_bytes;
    std::vector<std::string> marks;
    const char* cell;
};

const PlaceEdge kPlaceEdges[] = {
    {"sector 5 recorded one byte short",
     [](Disk& d) { find_sector(d, 37, 5)->data.resize(1023); },
     0,
     {},
     5,
     "recorded with 1023 of its 1024 bytes",
     2048 + 512,
     {"data_size"},
     "short"},
    // Its header gives 512 bytes; the container ends one byte before them.
    {"sector 6 one byte short at the container's end",
     [](Disk& d) {
         Sector* six = find_sector(d, 37, 6);
         six->data_size = 512;
         six->data.resize(511);
     },
     0,
     {},
     6,
     "the container ends after 511 of its 512 bytes",
     3072,
     {"ends"},
     "short"},
    {"sector 6 ending exactly at the container's end", [](Disk&) {}, 0, {}, 6, nullptr, 3584, {}, "whole"},
    // The sixth record the headers count lies past the disk: it is not the
    // disk's, whatever it holds, and tells nothing of why sector 6 is
    // missing.
    {"sector 6 missing, a header of size code 3 exactly at the disk's end",
     [](Disk& d) { drop_sector(d, 37, 6); },
     0,
     directory_header(6, 3),
     6,
     "missing",
     3072,
     {"missing", "size_code"},
     "missing"},
    {"sector 6 missing, a header of size code 3 one byte before the disk's end",
     [](Disk& d) { drop_sector(d, 37, 6); },
     1,
     directory_header(6, 3),
     6,
     "stored with size code 3, not 2",
     3072,
     {"missing", "size_code"},
     "size_code"},
};

} // namespace

// The edges of what a sector's place holds: a record one byte short of its
// size, by its header or by the container's end, is short; a record whose
// header begins at the disk's end is not the disk's, one a byte before it
// is. Told alike by dirpull's stop, d88info's, -t's marks and the page's
// cell.
TEST(VolumeRun, PlacesAtTheEdgesToldAlikeByEveryReport)
{
    for (const PlaceEdge& k : kPlaceEdges) {
        SCOPED_TRACE(k.what);
        Volume v;
        v.add_file("F", "BIN", 0x01, 36, 1, 0xC000, pattern_bytes(100, 3));
        v.end_directory_at(1);
        Disk disk = v.to_disk("EDGE", {36, 37});
        k.damage(disk);
        Bytes container = build({disk});
        if (k.size_more != 0) {
            disk.size = static_cast<int32_t>(container.size()) + k.size_more;
            container = build({disk});
        }
        container.insert(container.end(), k.after.begin(), k.after.end());
        ScratchDir dir;
        write_file(dir / "c.d88", container);

        const RunResult pulled = run_program({kDirpull, "c.d88"}, dir.path());
        EXPECT_EQ(pulled.exit_code, 0);
        const RunResult text = run_program({kD88info, "c.d88", "-l"}, dir.path());
        EXPECT_EQ(text.exit_code, 0);
        if (k.reason != nullptr) {
            ASSERT_EQ(3 + k.directory_bytes / 1024, k.sector);
            const std::string stop = directory_stop("c.d88", 0, "EDGE", k.directory_bytes, 1, k.reason);
            EXPECT_EQ(pulled.err, stop);
            const size_t said = stop.find("]: ") + 3;
            EXPECT_TRUE(has_line(text.out, "     ! dirpull ends its run here: " +
                                               stop.substr(said, stop.size() - said - 1)))
                << text.out;
        } else {
            EXPECT_EQ(pulled.err, "");
            EXPECT_EQ(text.out.find("dirpull ends its run here"), std::string::npos) << text.out;
        }

        const RunResult json = run_program({kD88info, "c.d88", "-t", "-j"}, dir.path());
        EXPECT_EQ(json.exit_code, 0);
        const Json doc = parse_json(json.out);
        EXPECT_EQ(integer(doc.at("disks").at(0).at("directory_bytes")), k.directory_bytes);
        const Json& tracks = doc.at("disks").at(0).at("tracks");
        ASSERT_EQ(tracks.size(), 2U);
        EXPECT_EQ(integer(tracks.at(1).at("track")), 37);
        EXPECT_EQ(texts_of(tracks.at(1).at("marks")), k.marks);

        const RunResult page = run_program({kD88info, "c.d88", "--html"}, dir.path());
        EXPECT_EQ(page.exit_code, 0);
        const std::string cell =
            std::string("<i data-s=") + k.cell + " data-t=37 data-r=" + std::to_string(k.sector);
        EXPECT_NE(page.out.find(cell), std::string::npos) << cell;
        if (k.reason != nullptr) {
            EXPECT_NE(page.out.find(cell + " data-why=\"" + k.reason + "\">"), std::string::npos) << cell;
        }
    }
}
