// d88info --html: one page, with no file beside it and nothing to fetch, that
// shows one or more containers: for each disk its facts as the text gives
// them, a map of its sector places with each place's state, a legend that
// counts the states, and its files; for each container the -t -l -j JSON
// document, packed; and an index of every container and disk. The page's
// style and script are map.css and map.js, carried in the program; the page
// writes the data and the markup, and takes the text and the document from
// their renderers (render.h), through sinks that escape and pack them.
#ifndef D88INFO_PAGE_H
#define D88INFO_PAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "sink.h"
#include "survey.h"

class Page {
public:
    // Starts the page in out.
    explicit Page(Sink& out);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The section of a container, surveyed with its files and hashes.
    void add(const ContainerSurvey& container);

    // A container that cannot be opened (error: the system's error number):
    // named in the index.
    void add_unopened(const char* path, int error);

    // Ends the page with the index: 0, or the error number of the first
    // failure to pack a container's document.
    int end();

private:
    // What the index tells of a container and of each of its disks.
    struct IndexDisk;
    struct IndexContainer;

    void add_disk(const ContainerSurvey& container, const DiskSurvey& disk, IndexDisk& index);

    Sink& out;
    std::vector<IndexContainer> containers;
    std::vector<IndexDisk> disks;
    int failure = 0;
};

#endif
