// d88info --html: one page, with no file beside it and nothing to fetch, that
// shows one or more containers: for each disk its facts as the text gives
// them, a map of its sector places with each place's state, a legend that
// counts the states, and its files; for each container the -t -l -j JSON
// document; and an index of every container and disk. The page's style and
// script are map.css and map.js, carried in the program; this renderer
// writes the data and the markup.
#ifndef D88INFO_HTML_H
#define D88INFO_HTML_H

#include <cstdint>

#include "d88_reader.h"
#include "survey.h"

// The containers one page shows at most.
constexpr int32_t kMaxPageContainers = 256;

// Starts the page.
void html_begin();

// A container that cannot be opened (error: the system's error number):
// named in the index.
void html_unopened(const char* path, int error);

// The container that reader has open, length bytes long: its disks surveyed
// with survey. The page takes the JSON document and the text's lines from
// those renderers, by standard output set aside into a temporary file: 0, or
// the error number when that could not be done (the page then lacks them).
int html_container(const char* path, D88Reader& reader, int64_t length, DiskFacts& survey);

// Ends the page with the index.
void html_end();

#endif
