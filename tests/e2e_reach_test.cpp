// A container larger than the reader's 32-bit positions: what lies past byte
// 2147483647 is named as beyond reach, not as missing sectors. The container
// is a sparse file, so it takes almost no room on the disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "d88_builder.h"
#include "run_program.h"

using namespace d88test;

namespace {

const std::string kDirpull = program_under_test("dirpull", DIRPULL_EXE);
const std::string kD88info = program_under_test("d88info", D88INFO_EXE);

constexpr int64_t kLastPosition = 0x7FFFFFFF; // the largest signed 32-bit value
constexpr int64_t kSecondDisk = 0x7FFFFFF0;   // just below it: its tracks lie above

// Writes bytes at offset of the file at path, leaving the gap before them a hole.
void write_at(const std::string& path, int64_t offset, const Bytes& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

void set_le32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k) {
        bytes[at + static_cast<size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
    }
}

} // namespace

// Disk 0 holds a volume and claims to be 0x7FFFFFF0 bytes long; disk 1 begins
// there, so its tracks begin past byte 2147483647; disk 2 begins past it.
TEST(BeyondReach, TracksAndDisksPastTheLastPositionAreNamedSo)
{
    Volume first;
    first.add_file("A", "BIN", 0x01, 1, 1, 0x1000, pattern_bytes(100, 1));
    Bytes disk0 = build({first.to_disk("FIRST", {1, 37})});
    set_le32(disk0, 0x1C, static_cast<uint32_t>(kSecondDisk));
    Volume second;
    second.add_file("B", "BIN", 0x01, 1, 1, 0x1000, pattern_bytes(100, 2));
    const Bytes disk1 = build({second.to_disk("SECOND", {1, 37})});
    const Bytes disk2 = build({Disk{"THIRD"}});

    ScratchDir dir;
    const std::string path = dir / "c.d88";
    write_at(path, 0, disk0);
    write_at(path, kSecondDisk, disk1);
    const int64_t third = kSecondDisk + static_cast<int64_t>(disk1.size());
    write_at(path, third, disk2);
    ASSERT_GT(third, kLastPosition);

    const RunResult pulled = run_program({kDirpull, "c.d88", "-d"}, dir.path());
    EXPECT_EQ(pulled.exit_code, 0);
    EXPECT_EQ(pulled.out, "\n[FIRST]\nA.BIN      : [BIN] trk=01 sec=01 trkofs=0000 adr=1000 size=0064\n");
    EXPECT_EQ(pulled.err,
              "dirpull: c.d88: disk 1 [SECOND]: directory incomplete, 0 of 3584 bytes read (first sector not "
              "read whole: track 37 sector 3, its track begins past byte 2147483647, beyond the reader's "
              "reach); the run ends, 1 of 2 disks not extracted\n"
              "dirpull: c.d88: the disk at offset " +
                  std::to_string(third) + " lies past byte 2147483647, beyond the reader's reach, " +
                  std::to_string(disk2.size()) + " bytes from the end; it and any after it are not extracted\n");

    const RunResult info = run_program({kD88info, "c.d88"}, dir.path());
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_NE(info.out.find("     ! 2 tracks begin past byte 2147483647 (first: track 1), beyond the reader's "
                            "reach: they cannot be read\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find(", a disk at offset " + std::to_string(third) +
                            " lies past byte 2147483647, beyond the reader's reach\n"),
              std::string::npos)
        << info.out;
}
