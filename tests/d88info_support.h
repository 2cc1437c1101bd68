// Pieces of the tests that run d88info on a container built in code and read
// its text line by line.
#ifndef TESTS_D88INFO_SUPPORT_H
#define TESTS_D88INFO_SUPPORT_H

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "run_program.h"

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

} // namespace d88test

#endif
