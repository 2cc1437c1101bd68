// The two ways d88info writes what the survey finds, on standard output: as
// text, and as one JSON document. The program calls begin once, disk for each
// disk after its survey and the run's account of it, and end once.
#ifndef D88INFO_RENDER_H
#define D88INFO_RENDER_H

#include "survey.h"

// What the command line asks to be shown besides the disks.
struct Shown {
    bool tracks = false; // -t: the sector records of every present track
    bool files = false;  // -l: the files of every directory and dirpull's run
    bool utf8 = false;   // -u: names decoded from Shift-JIS to UTF-8 in the text
};

struct Renderer {
    void (*begin)(const ContainerFacts& container, const Shown& shown);
    void (*disk)(const DiskFacts& disk, const ContainerFacts& container, const RunFacts& run, const Shown& shown);
    void (*end)(const ContainerFacts& container, const RunFacts& run, const Shown& shown);
};

extern const Renderer kTextRenderer;
extern const Renderer kJsonRenderer;

// Surveys each disk of the container that reader has open (facts) and hands
// it to render between begin and end: with shown.files its files and
// dirpull's run over them (run, fresh), and with hashes every SHA-256 too
// (hash_container having been called before). survey holds one disk's facts
// at a time.
void render_container(D88Reader& reader, VolumeRun& run, const ContainerFacts& container, const Renderer& render,
                      const Shown& shown, bool hashes, DiskFacts& survey);

#endif
