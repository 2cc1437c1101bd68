// d88info --html: one page, with no file beside it and nothing to fetch, that
// shows one or more containers: first an index of every container and disk,
// then for each disk its facts as the text gives them, a map of its sector
// places (or of its records, on a disk of another geometry) with each
// place's state, a legend that counts the states, and its files; for each
// container the -t -l -j JSON document, packed; and the bytes of the places,
// as far as the page carries them. Past the page's first kDrawnDisks disks,
// a disk's facts, map, legend and files wait packed until the page's script
// draws them. The page's style and script are map.css, hexdump.js and
// map.js, carried in the program, and the style of the cell states
// (cell_states.h); the page writes the data and the markup, and takes the
// text and the document from their renderers (render.h), through sinks that
// escape and pack them.
#ifndef D88INFO_PAGE_H
#define D88INFO_PAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sink.h"
#include "survey.h"

// What every page of d88info begins with: the document's head and its
// style, map.css and the cell states' (cell_states.h), and more_style's
// rules where it is given; the body is open after it. With shared, the style
// is not carried but linked: the file kSharedStyle, shared (a path's prefix
// such as "../") leading to it from the page.
void begin_page(Sink& out, const char* title, void (*more_style)(Sink&), const char* shared = nullptr);

// What every page ends with: the detail panel, hexdump.js and the page's
// own script, the size bytes at script; with shared, the files
// kSharedHexdump and script_file beside the style, linked instead.
void end_page(Sink& out, const uint8_t* script, size_t size, const char* shared = nullptr,
              const char* script_file = nullptr);

// The files of style and script that the pages of a report share
// (report.h), and the style's bytes: map.css and the cell states'.
inline constexpr char kSharedStyle[] = "d88info.css";
inline constexpr char kSharedHexdump[] = "hexdump.js";
inline constexpr char kSharedMap[] = "map.js";
void write_page_style(Sink& out);

class Page {
public:
    // The page carries every byte of its containers when they hold at most
    // this many bytes in all; otherwise the data of the records that are not
    // whole, at most kSpoiledBytes of them, so that the page of a full
    // container of 64 disks stays within 4 MiB.
    static constexpr int64_t kEveryByte = int64_t{2} << 20;
    static constexpr int64_t kSpoiledBytes = int64_t{192} << 10;

    // The disks of the first kDrawnDisks disks are in the page as written,
    // every cell of their maps an element; each later disk's facts, map,
    // legend and files wait in the page as their markup, packed, in a
    // script element of class d88info-disk, and the page's script draws
    // them when the disk comes into view or is chosen.
    static constexpr size_t kDrawnDisks = 64;
    // The containers of a part of the index of a page whose later disks wait.
    static constexpr size_t kIndexPart = 32;

    // A page of more containers than this does not open in a browser in
    // reasonable time even so: d88info --html refuses them and names
    // --report.
    static constexpr size_t kMostContainers = 2000;

    // Starts the page in out; with shared, a page of a report, whose style
    // and scripts are the files the report's pages share, shared leading
    // to them (begin_page), and whose head leads back to the report's
    // index there.
    explicit Page(Sink& out, const char* shared = nullptr);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // What the next container is to be surveyed with: its files, hashes and
    // the bytes the page may still carry.
    SurveyOptions survey_options() const;

    // The section of a container, surveyed with survey_options().
    void add(const ContainerSurvey& container);

    // A container that cannot be opened (error: the system's error number):
    // named in the index.
    void add_unopened(const char* path, int error);

    // The places of the k-th disk added, counted by state as its legend
    // counts them (cell_states.h: StateCounts).
    const int32_t* place_counts(size_t k) const;

    // Writes the index, then the sections held until now, the bytes and the
    // script: 0, or the error number of the first failure to pack a
    // container's document or bytes or to hold the sections.
    int end();

private:
    // What the index tells of a container and of each of its disks.
    struct IndexDisk;
    struct IndexContainer;

    void add_disk(const ContainerSurvey& container, const DiskSurvey& disk, IndexDisk& index);
    void print_index();
    void print_bytes();

    Sink& out;
    const char* shared;
    HoldingSink body; // the sections, which follow the index
    std::vector<IndexContainer> containers;
    std::vector<IndexDisk> disks;
    int64_t container_bytes = 0; // bytes of the containers added
    int64_t spoiled_bytes = 0;   // bytes of records not whole that the containers added keep
    int failure = 0;
};

#endif
