// The ways d88info writes the comparison of two containers (compare.h): as
// text, a line for each difference and a summary line for each disk and
// for the whole, and as one JSON document on a line of its own. Each part
// is written as the comparison comes, a disk at a time: compare_head, then
// compare_disk for each disk, then compare_end.
#ifndef D88INFO_RENDER_COMPARE_H
#define D88INFO_RENDER_COMPARE_H

#include "compare.h"
#include "render.h"
#include "sink.h"

// What the text and the JSON begin with: the containers, in JSON.
void compare_head(Sink& out, const Comparison& comparison, Format format);

// A disk's differences and its summary line; with utf8, names decoded from
// Shift-JIS in the text.
void compare_disk(Sink& out, const DiskComparison& disk, Format format, bool utf8);

// What the page of a comparison takes from the text, each as the text says
// it. A disk's notes: the lines of its header fields and of its tracks that
// only one side holds, that hold their records in another order or whose
// headers count each side's records, and its summary line.
void compare_disk_notes(Sink& out, const DiskComparison& disk, bool utf8);

// A place's line without the disk and the line break: "track T sector R
// (C H R N ...): OUTCOME: ...".
void compare_place_words(Sink& out, const PlaceComparison& place);

// What became of a file, as its line says it after its name and entry.
void compare_file_words(Sink& out, const FileComparison& file, bool utf8);

// The bytes after the last disk where they differ, and the summary of the
// whole.
void compare_end(Sink& out, const Comparison& comparison, Format format);

#endif
