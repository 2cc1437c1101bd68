// Where d88info finds the containers of a collection: the paths of the
// command line, the names of a list (--files0-from, as du and wc take it:
// names ended by NUL bytes, "-" for standard input), and with -r the files
// of the folders among them, walked to the bottom, whose names end in an
// extension of the D88 family.
#ifndef D88INFO_COLLECTION_H
#define D88INFO_COLLECTION_H

#include <string>
#include <vector>

// The extensions of the D88 family, matched in any case.
inline constexpr const char* kContainerExtensions[] = {".d88", ".d77", ".d68", ".d98",
                                                       ".88d", ".d8u", ".1dd"};

// Whether a file's name ends in one of kContainerExtensions.
bool has_container_extension(const std::string& name);

struct CollectionSources {
    std::vector<const char*> paths;   // the command line's, in order
    const char* names_list = nullptr; // --files0-from's file, or "-"
    bool walk = false;                // -r
};

// The containers named, in order: the command line's paths, then the
// list's names; with walk, a folder among them stands for the containers
// found under it, in byte order of their paths, so that two runs find them
// in the same order. A symbolic link to a folder is not walked (no walk goes
// round in a loop); one to a file is taken. A folder or a list that cannot
// be read, and an empty name in the list, are said on standard error and
// make the answer false; every container that could be found is in
// containers all the same.
bool find_containers(const CollectionSources& sources, std::vector<std::string>& containers);

// A path as d88info's own lines show it: control bytes as \xNN.
std::string shown_path(const std::string& path);

#endif
