// dirpull: writes out every file listed in the volume directory of every disk
// of a D88 container, by default into one numbered folder per disk.
//
//   dirpull d88file [-d] [-f]
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "d88_reader.h"
#include "platform.h"
#include "run_plan.h"
#include "volume.h"
#include "volume_run.h"
#include "volume_text.h"

namespace {

// The program's one reader; its destruction at process exit closes the
// container.
D88Reader reader;

// The run of the volume over the disks, and its image.
VolumeRun Run{reader};

// Shift-JIS texts.
constexpr char kUsage[] = "Usage: dirpull.exe [d88file] [-d][-f]\n";
constexpr char kUsageNoFolders[] =
    "       -d  : \x83T\x83u\x83"
    "f\x83"
    "B\x83\x8c\x83N\x83g\x83\x8a\x82\xf0\x8d\xec\x90\xac\x82\xb5\x82\xc8\x82\xa2\n";
constexpr char kUsageRename[] =
    "       -f  : \x8f"
    "d\x95\xa1\x83t\x83@\x83"
    "C\x83\x8b\x96\xbc\x82\xc9 $ \x82\xf0\x95t\x89\xc1\x82\xb5\x82\xc4\x8fo\x97\xcd\n";
constexpr char kCannotOpen[] =
    "\x83t\x83@\x83"
    "C\x83\x8b\x82\xf0\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\n";
constexpr char kWriteError[] = "** write error **\n";

[[noreturn]] void print_usage(int exit_code)
{
    using platform::ShownText;
    using platform::Stream;
    platform::error_line("%s%s%s", kUsage, ShownText(Stream::error, kUsageNoFolders).text,
                         ShownText(Stream::error, kUsageRename).text);
    std::exit(exit_code);
}

// A name as our own messages show it, on one line, and for a person at a
// terminal as that terminal reads it: decoded where it reads UTF-8.
struct ShownName {
    char text[kNameBufferSize * 4 + 1];
    explicit ShownName(const char* name)
    {
        format_shown_name(text, sizeof text, reinterpret_cast<const uint8_t*>(name), std::strlen(name),
                          platform::terminal_of(platform::Stream::error));
    }
};

// A name in the listing on standard output: its bytes as they are, but for a
// person at a terminal shown as in our own messages.
struct ListedName {
    char shown[kNameBufferSize * 4 + 1];
    const char* text;
    explicit ListedName(const char* name) : shown(), text(name)
    {
        const platform::Terminal terminal = platform::terminal_of(platform::Stream::output);
        if (terminal != platform::Terminal::none) {
            format_shown_name(shown, sizeof shown, reinterpret_cast<const uint8_t*>(name), std::strlen(name),
                              terminal);
            text = shown;
        }
    }
    ListedName(const ListedName&) = delete;
    ListedName& operator=(const ListedName&) = delete;
};

void complain_errno(const char* name, int error)
{
    platform::error_line("dirpull: %s: %s\n", ShownName(name).text, std::strerror(error));
}

// Writes file_size bytes of data to out, the freshly created output file
// name, in one write and closes it. False, after "** write error **" and the
// system's reason, when the file was not written whole.
bool write_output(FILE* out, const char* name, const uint8_t* data, int32_t file_size)
{
    const int error = platform::write_and_close(out, data, static_cast<size_t>(file_size));
    if (error != 0) {
        platform::error_line("%s", kWriteError);
        complain_errno(name, error);
        return false;
    }
    return true;
}

void print_listing_line(const char* name, const DirEntry& entry)
{
    // The name fills ten columns as its bytes do: decoded for a person, as
    // many as it fills on a terminal of code page 932.
    const ListedName listed(name);
    const int pad = 10 - static_cast<int>(std::strlen(name));
    std::printf("%s%*s : [%s] trk=%02d sec=%02d trkofs=%04X ", listed.text, pad > 0 ? pad : 0, "",
                entry_type(entry), entry.start_track, entry_sector(entry),
                static_cast<unsigned>(track_offset(entry)));
    if (entry_is_binary(entry)) {
        std::printf("adr=%04X", entry.load_address);
    } else {
        std::fputs("        ", stdout);
    }
    std::printf(" size=%04X\n", entry.file_size);
}

// Names a written file whose bytes this disk's load did not all place, and
// what stands in for them.
void report_unread(const char* name, const PlannedFile& file)
{
    const FileCoverage& coverage = file.coverage;
    if (coverage.unread_bytes == 0) {
        return;
    }
    char text[kMessageBufferSize];
    format_unread(text, sizeof text, coverage, file.entry.file_size);
    platform::error_line("dirpull: %s: %s\n", ShownName(name).text, text);
}

// Names the disk whose incomplete directory ends the run, and what the run
// leaves.
void report_directory_stop(const char* path, int32_t disk, const DirectoryRead& directory)
{
    char text[kMessageBufferSize];
    format_directory_stop(text, sizeof text, directory, disk, reader.disk_count());
    platform::error_line("dirpull: %s: disk %d [%s]: %s\n", path, disk, ShownName(reader.disk_name()).text,
                         text);
}

// Names what the container holds after the disks that the reader indexes.
void report_unindexed(const char* path)
{
    const int64_t offset = reader.unindexed_offset();
    if (offset < 0) {
        return;
    }
    const long long left = static_cast<long long>(reader.container_size() - offset);
    if (reader.index_limit() == IndexLimit::DiskCount) {
        platform::error_line(
            "dirpull: %s: the disks after the %dth are not read: the next begins at offset %lld, "
            "%lld bytes from the end; they are not extracted\n",
            path, D88Reader::kMaxDisks, static_cast<long long>(offset), left);
    } else {
        platform::error_line("dirpull: %s: the disk at offset %lld lies past byte %lld, %s, "
                             "%lld bytes from the end; it and any after it are not extracted\n",
                             path, static_cast<long long>(offset),
                             static_cast<long long>(D88Reader::kMaxPosition), kBeyondReach, left);
    }
}

// The plan asks at the moment it plans a file whether its path is free (with
// -f) or names the container being read (without), and the answer comes from
// an attempt to create the file new by that path: a free path costs nothing
// beyond the file's own open, and only a path in use is looked at for the
// container's identity. The stream waits here for extract_entry. Nothing is
// created while the disk's folder could not be entered.
struct Creation {
    bool allowed = false;                              // the current folder is the disk's
    const platform::FileIdentity* container = nullptr; // of the container being read, when known
    FILE* out = nullptr;                               // the file created by the path last tried
    int error = 0;                                     // or why it could not be created
};

bool taken_by_creating(void* user, const char* name)
{
    Creation& created = *static_cast<Creation*>(user);
    if (!created.allowed) {
        return false;
    }
    created.error = platform::create_new_file(name, &created.out);
    return created.error == EEXIST;
}

// The disk's folder is the current folder whenever the plan asks.
bool container_by_creating(void* user, const char* /*folder*/, const char* path)
{
    const Creation& created = *static_cast<const Creation*>(user);
    return taken_by_creating(user, path) &&
           platform::names_file(path, platform::PathFrom::disk, created.container);
}

// Opens the planned file's path for writing: the file created as the plan
// tried its path, or else, without -f, the file already there, written over.
// Null, after saying why, when there is no file to write.
FILE* open_output(const char* name, Creation* created)
{
    FILE* out = created->out;
    int error = created->error;
    created->out = nullptr;
    if (out == nullptr && error == EEXIST) {
        out = platform::open_file(name, platform::PathFrom::disk, "wb");
        error = out == nullptr ? errno : 0;
    }
    if (out == nullptr) {
        complain_errno(name, error);
    }
    return out;
}

// Writes one file of the plan into the current folder. False when the file
// was not written whole.
bool extract_entry(const RunPlan& plan, const PlannedFile& file, Creation* created)
{
    const DirEntry& entry = file.entry;
    const char* name = file.path;
    if (file.not_written == NotWritten::Outside) {
        platform::error_line(
            "dirpull: %s: data lies outside the disk (track %d, unit %d, %d bytes); not written\n",
            ShownName(name).text, entry.start_track, entry.start_unit, entry.file_size);
        return false;
    }
    if (file.not_written == NotWritten::NoFreeName) {
        platform::error_line("dirpull: %s: no free name of up to %zu bytes; not written\n",
                             ShownName(name).text, kLongestName);
        return false;
    }
    if (file.not_written == NotWritten::Container) {
        platform::error_line("dirpull: %s: %s\n", ShownName(name).text, kIsTheContainer);
        return false;
    }
    if (file.not_written == NotWritten::FolderName) {
        // The plan tried no file by a folder's own name: the system says why
        // none can be made.
        created->error = platform::create_new_file(name, &created->out);
    }
    // The probe: creating the file must succeed before the entry is listed.
    // The same stream then writes the data. A folder's own name fails here,
    // as the plan foresees, with the system's reason.
    FILE* out = open_output(name, created);
    if (out == nullptr) {
        return false;
    }
    print_listing_line(name, entry);
    if (!write_output(out, name, plan.data(file), entry.file_size)) {
        return false;
    }
    report_unread(name, file);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    platform::start_program(&argc, &argv);
    PlanOptions options;
    bool use_subdirectories = true;
    if (argc < 2) {
        print_usage(1);
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-?") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_usage(1);
        }
        if (std::strcmp(argv[i], "-d") == 0) {
            use_subdirectories = false;
        } else if (std::strcmp(argv[i], "-f") == 0) {
            options.rename_duplicates = true;
        }
    }

    if (!reader.open_stream(platform::open_file(argv[1], platform::PathFrom::command_line, "rb"))) {
        platform::error_line("%s", platform::ShownText(platform::Stream::error, kCannotOpen).text);
        return 1;
    }
    platform::FileIdentity identity;
    const bool known = platform::file_identity(argv[1], platform::PathFrom::command_line, &identity) == 0;
    options.one_folder = !use_subdirectories;
    options.record_marks = false;
    if (use_subdirectories) {
        platform::remember_start_directory();
    }

    bool failed = false;
    // With -f, a name is taken by anything the folder holds, from before the
    // run or from it; without, only the container's own path is not written.
    Creation created;
    created.container = known ? &identity : nullptr;
    static RunPlan plan(reader, Run, options, NameCheck{taken_by_creating, &created}, PlaceCheck{},
                        ContainerCheck{container_by_creating, &created});
    while (plan.next_disk()) {
        const DiskPlan& disk = plan.disk();
        if (disk.ends_run()) {
            report_directory_stop(argv[1], disk.disk, disk.directory);
            continue;
        }
        bool entered = true;
        if (use_subdirectories) {
            const int made = platform::make_directory(disk.folder);
            const int error = platform::enter_directory(disk.folder);
            if (error != 0) {
                complain_errno(disk.folder, made != 0 && made != EEXIST ? made : error);
                failed = true;
                entered = false; // the disk's files are not written; the next disk is tried
            } else {
                std::printf("\n[%s] -> %s\n", ListedName(reader.disk_name()).text, disk.folder);
            }
        } else {
            std::printf("\n[%s]\n", ListedName(reader.disk_name()).text);
        }
        // The disk is loaded all the same: the disks after it find its bytes
        // in the image, as the plan has them.
        created.allowed = entered;
        plan.for_each_file([&](const PlannedFile& file) {
            if (entered) {
                failed = !extract_entry(plan, file, &created) || failed;
            }
        });
        if (use_subdirectories && entered) {
            const int error = platform::return_to_start();
            if (error != 0) {
                complain_errno("..", error);
                platform::output_written("dirpull");
                return 1;
            }
        }
    }
    report_unindexed(argv[1]);
    // The listing is part of the run: one that did not reach standard output
    // whole fails it.
    const bool listed = platform::output_written("dirpull");
    return failed || !listed ? 1 : 0;
}
