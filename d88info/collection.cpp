/*
 * Gathers container paths from command-line paths and from a NUL-separated names list, walking
 * folders when asked. find_containers hands each name to take, which keeps a path as given or, for
 * a folder under walk, calls walk_folder to collect matching files below it, sorted. Failures are
 * printed through say and make the result false without stopping the collection.
 */
#include "collection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "folders.h"
#include "platform.h"
#include "render.h"
#include "sink.h"

// Compares each extension with the name's tail, lowering only ASCII A to Z: "GAME.D88" ends in
// ".D88", which folds to ".d88" and matches. Names shorter than an extension skip it.
bool has_container_extension(const std::string& name)
{
    for (const char* extension : kContainerExtensions) {
        const size_t length = std::strlen(extension);
        if (name.size() < length) {
            continue;
        }
        bool same = true;
        for (size_t k = 0; k < length && same; ++k) {
            char byte = name[name.size() - length + k];
            if (byte >= 'A' && byte <= 'Z') {
                byte = static_cast<char>(byte - 'A' + 'a');
            }
            same = byte == extension[k];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

// Goes through print_path into a StringSink, so error lines escape a path as d88info's other
// output does.
std::string shown_path(const std::string& path)
{
    StringSink shown;
    print_path(shown, path.c_str());
    return shown.bytes();
}

namespace {

void say(const std::string& path, int error)
{
    platform::error_line("d88info: %s: %s\n", shown_path(path).c_str(), std::strerror(error));
}

// The containers under folder root, every folder below it walked, in byte
// order of their paths; false when a folder cannot be read.
bool walk_folder(const std::string& root, std::vector<std::string>& containers)
{
    bool whole = true;
    std::vector<std::string> found;
    std::vector<std::string> folders{root};
    std::vector<platform::FolderEntry> entries;
    while (!folders.empty()) {
        // Popping from the back walks depth first; the visiting order is irrelevant because found
        // is sorted afterwards.
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        const int error = platform::list_folder(folder.c_str(), entries);
        // A folder that cannot be listed is reported and makes the result false, but the walk
        // continues with the remaining folders.
        if (error != 0) {
            say(folder, error);
            whole = false;
        }
        for (const platform::FolderEntry& entry : entries) {
            if (entry.kind == platform::EntryKind::folder) {
                folders.push_back(platform::join_path(folder, entry.name));
            } else if (entry.kind == platform::EntryKind::file && has_container_extension(entry.name)) {
                found.push_back(platform::join_path(folder, entry.name));
            }
        }
    }
    // std::string compares as unsigned bytes.
    std::sort(found.begin(), found.end());
    // Appended after earlier sources' paths, so containers keeps the order of the sources.
    for (std::string& path : found) {
        containers.push_back(std::move(path));
    }
    return whole;
}

// Takes path: the folders among them walked with walk.
bool take(const std::string& path, bool walk, std::vector<std::string>& containers)
{
    platform::EntryKind kind = platform::EntryKind::other;
    // Any path not confirmed to be a folder, including one path_kind fails on, is kept as given.
    if (walk && platform::path_kind(path.c_str(), &kind) == 0 && kind == platform::EntryKind::folder) {
        return walk_folder(path, containers);
    }
    containers.push_back(path);
    return true;
}

} // namespace

bool find_containers(const CollectionSources& sources, std::vector<std::string>& containers)
{
    bool whole = true;
    for (const char* path : sources.paths) {
        // take comes first so every path is still taken after an earlier failure.
        whole = take(path, sources.walk, containers) && whole;
    }
    if (sources.names_list == nullptr) {
        return whole;
    }
    std::string names;
    const int error = platform::read_whole(sources.names_list, names);
    if (error != 0) {
        say(std::strcmp(sources.names_list, "-") == 0 ? "standard input" : sources.names_list, error);
        return false;
    }
    // Names ended by NUL bytes; the last may lack its NUL.
    size_t start = 0;
    int32_t number = 0;
    // For "a\0\0b", "a" is taken, name 2 is reported empty, and "b" is taken; a final NUL ends the
    // loop without an extra empty name.
    while (start < names.size()) {
        size_t end = names.find('\0', start);
        if (end == std::string::npos) {
            end = names.size();
        }
        ++number;
        if (end == start) {
            platform::error_line("d88info: %s: name %d of the list is empty\n",
                                 shown_path(sources.names_list).c_str(), number);
            whole = false;
        } else {
            const std::string name = names.substr(start, end - start);
            whole = take(name, sources.walk, containers) && whole;
        }
        start = end + 1;
    }
    return whole;
}
