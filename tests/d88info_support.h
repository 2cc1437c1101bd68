// Pieces of the tests that run d88info on a container built in code and read
// its text line by line or its JSON.
#ifndef TESTS_D88INFO_SUPPORT_H
#define TESTS_D88INFO_SUPPORT_H

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "d88_builder.h"
#include "messages.h"
#include "run_program.h"
#include "strict_json.h"

namespace d88test {

// Runs program on the container, written as c.d88 into a fresh folder, with
// the options after it.
inline RunResult run_on_container(const std::string& program, const Bytes& container,
                                  std::vector<std::string> options)
{
    ScratchDir dir;
    write_file(dir / "c.d88", container);
    options.insert(options.begin(), {program, "c.d88"});
    return run_program(options, dir.path());
}

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline bool has_line(const std::string& text, const std::string& line)
{
    const std::vector<std::string> lines = lines_of(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What a file's stands_in_for says stands in its unread bytes: a disk or
// "zeros" (-1) for all of them, or a list of sources with their bytes; empty
// when nothing is unread.
inline std::vector<StandIn> stands_in_of(const Json& file)
{
    const auto source_of = [](const Json& v) {
        return v.is_string() && v.get<std::string>() == "zeros" ? -1 : static_cast<int>(integer(v));
    };
    const Json& stands = file.at("stands_in_for");
    if (stands.is_null()) {
        return {};
    }
    if (!stands.is_array()) {
        return {{source_of(stands), static_cast<int>(integer(file.at("unread_bytes")))}};
    }
    std::vector<StandIn> sources;
    for (size_t i = 0; i < stands.size(); ++i) {
        sources.push_back(
            {source_of(stands.at(i).at("source")), static_cast<int>(integer(stands.at(i).at("bytes")))});
    }
    return sources;
}

// Sources as (source, bytes) pairs, which a test can compare and print.
inline std::vector<std::pair<int, int>> as_pairs(const std::vector<StandIn>& sources)
{
    std::vector<std::pair<int, int>> pairs;
    for (const StandIn& s : sources) {
        pairs.emplace_back(s.source, s.bytes);
    }
    return pairs;
}

// The track and sector of each place a file's flags name.
inline std::vector<std::pair<int, int>> flagged_places(const Json& file)
{
    std::vector<std::pair<int, int>> places;
    for (const Json& flag : file.at("flags")) {
        places.emplace_back(static_cast<int>(integer(flag.at("track"))),
                            static_cast<int>(integer(flag.at("sector"))));
    }
    return places;
}

} // namespace d88test

#endif
