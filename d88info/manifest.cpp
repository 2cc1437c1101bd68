#include "manifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "platform.h"
#include "run_plan.h"
#include "sha256.h"
#include "volume.h"
#include "volume_text.h"

namespace {

// The hash of the bytes last written by each path of the current folder, by
// the path's place in the plan's folder.
using Digests = std::vector<platform::Sha256Digest>;

// A manifest line as sha256sum writes it: a line whose path holds a
// backslash, a newline or a carriage return begins with a backslash, and
// those bytes are written as \\, \n and \r. At a terminal the name is shown
// as in the listing, its control bytes as \xNN; true when that escaped any.
bool print_line(Sink& out, const platform::Sha256Digest& digest, const char* folder, const char* written)
{
    // The name as the system stores it: on Windows the UTF-8 of its decoding
    // (three bytes a byte always fit).
    char stored[kNameBufferSize * 3];
    const char* name = platform::stored_name(written, stored, sizeof stored) == 0 ? stored : written;
    char shown[kNameBufferSize * 4 + 1];
    const platform::Terminal terminal = platform::terminal_of(platform::Stream::output);
    if (terminal != platform::Terminal::none) {
        format_shown_name(shown, sizeof shown, reinterpret_cast<const uint8_t*>(written), std::strlen(written),
                          terminal);
        name = shown;
    }
    const bool escaped = terminal == platform::Terminal::none && std::strpbrk(name, "\\\n\r") != nullptr;
    if (escaped) {
        out.put('\\');
    }
    char hex[platform::sha256_hex_size];
    platform::sha256_hex(digest, hex);
    out.format("%s  %s", hex, folder);
    for (const char* p = name; *p != '\0'; ++p) {
        if (escaped && *p == '\\') {
            out.text("\\\\");
        } else if (escaped && *p == '\n') {
            out.text("\\n");
        } else if (escaped && *p == '\r') {
            out.text("\\r");
        } else {
            out.put(*p);
        }
    }
    out.put('\n');
    return terminal != platform::Terminal::none && std::strstr(name, "\\x") != nullptr;
}

// The lines of the current folder; true when a name was escaped for the
// terminal.
bool print_folder(Sink& out, const RunPlan& plan, const Digests& digests, const char* folder)
{
    char path[kNameBufferSize];
    bool escaped = false;
    for (int32_t k = 0; k < plan.folder().size(); ++k) {
        plan.folder().path(k, path);
        escaped = print_line(out, digests[static_cast<size_t>(k)], folder, path) || escaped;
    }
    return escaped;
}

// The path of a file of folder ("" with -d) of the current folder.
std::string in_folder(const char* folder, const char* path)
{
    std::string joined = folder;
    if (!joined.empty()) {
        joined += '/';
    }
    return joined + path;
}

// Whether path, in folder of the current folder, names the container, as
// dirpull judges it in that folder.
bool names_container(void* user, const char* folder, const char* path)
{
    return platform::names_file(in_folder(folder, path).c_str(), platform::PathFrom::disk,
                                static_cast<const platform::FileIdentity*>(user));
}

// Says of a file that dirpull does not write over the container, as dirpull
// says it.
void report_container(const char* folder, const char* written)
{
    const std::string path = in_folder(folder, written);
    std::string shown(path.size() * 4 + 1, '\0');
    format_shown_name(shown.data(), shown.size(), reinterpret_cast<const uint8_t*>(path.data()), path.size(),
                      platform::terminal_of(platform::Stream::error));
    platform::error_line("d88info: %s: %s; the manifest leaves it out\n", shown.c_str(), kIsTheContainer);
}

} // namespace

bool write_manifest(Sink& out, const char* path, D88Reader& reader, const PlanOptions& options)
{
    // The folders are the current folder's, as dirpull's would be: a path
    // there that names the container is not written.
    platform::FileIdentity container;
    const bool known = platform::file_identity(path, platform::PathFrom::command_line, &container) == 0;
    const ContainerCheck check{known ? names_container : nullptr, &container};
    const auto run = std::make_unique<VolumeRun>(reader);
    const auto planned = std::make_unique<RunPlan>(reader, *run, options, NameCheck{}, PlaceCheck{}, check);
    RunPlan& plan = *planned;
    Digests digests(static_cast<size_t>(kMaxFolderFiles));
    bool hashed = true;
    bool escaped = false;
    while (plan.next_disk()) {
        plan.for_each_file([&](const PlannedFile& file) {
            if (file.not_written == NotWritten::Container) {
                report_container(plan.disk().folder, file.path);
            }
            if (file.written() &&
                platform::sha256(plan.data(file), file.entry.file_size,
                                 &digests[static_cast<size_t>(file.folder_index)]) != 0) {
                hashed = false;
            }
        });
        if (!options.one_folder && plan.disk().extracted()) {
            char folder[sizeof plan.disk().folder + 1];
            std::snprintf(folder, sizeof folder, "%s/", plan.disk().folder);
            escaped = print_folder(out, plan, digests, folder) || escaped;
        }
    }
    if (options.one_folder) {
        escaped = print_folder(out, plan, digests, "") || escaped;
    }
    if (escaped) {
        platform::error_line("d88info: %s: names escaped for the terminal, their control bytes as \\xNN; "
                             "written to a file or a pipe, the manifest holds their bytes\n",
                             path);
    }
    if (!hashed) {
        platform::error_line("d88info: %s: the system's SHA-256 failed; the manifest is not true\n", path);
    }
    return hashed;
}
