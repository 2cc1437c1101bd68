// The ways d88info writes what the survey of a container finds (survey.h):
// as text, and as one JSON document. Each writes into the sink it is given,
// reading the survey only, so that the page (page.h) takes the same text and
// the same document as the command line does.
#ifndef D88INFO_RENDER_H
#define D88INFO_RENDER_H

#include <cstddef>
#include <cstdint>

#include "sink.h"
#include "survey.h"

// What the command line asks to be shown besides the disks.
struct Shown {
    bool tracks = false; // -t: the sector records of every present track
    bool files = false;  // -l: the files of every directory and dirpull's run
    bool utf8 = false;   // -u: names decoded from Shift-JIS to UTF-8 in the text
};

enum class Format : uint8_t {
    Text, // text for a person (-t, -l, -u)
    Json, // -j: a JSON document on a line of its own
};

// Whether the text of a container begins with a title line that names it,
// after a blank line when it follows another container's.
enum class Title : uint8_t { None, First, After };

// The JSON names of the marks set in marks, as an array.
template <typename Mark, std::size_t N>
void print_json_marks(Sink& out, uint32_t marks, const MarkRow<Mark> (&rows)[N])
{
    out.put('[');
    const char* separator = "";
    for (const MarkRow<Mark>& mark : rows) {
        if ((marks & mark.key) != 0) {
            out.format("%s\"%s\"", separator, mark.json);
            separator = ",";
        }
    }
    out.put(']');
}

// A hash as 64 hex digits in a JSON string, or null when it is not known.
void print_json_hash(Sink& out, const ByteHash& hash, bool known);

// A path as the program's own lines show it: its bytes, control bytes as
// \xNN, so that it stays on its line.
void print_path(Sink& out, const char* path);

// A container of the command line's in its format: render_text or
// render_json.
void render_container(Sink& out, const ContainerSurvey& container, const Shown& shown, Format format,
                      Title title);

// A container that cannot be opened (error: the system's error number): in
// JSON, {"path": PATH, "error": REASON} on a line of its own; in text,
// nothing (standard error names it).
void render_unopened(Sink& out, const char* path, int error, Format format);

// The text of the container: text_head, then text_disk for each disk, then
// text_end.
void render_text(Sink& out, const ContainerSurvey& container, const Shown& shown);

// The text's head: with -t the legend of the marks, and the columns' names.
void text_head(Sink& out, const Shown& shown);

// The line of a disk of the container, the notes of its damage, with -t its
// tracks and with -l where it stands in dirpull's run and its files.
void text_disk(Sink& out, const ContainerSurvey& container, const DiskSurvey& disk, const Shown& shown);

// The state of a file as -l gives it after its name: the state's word and
// what spoils it, the places among them, and the earlier file of disk it
// replaces; with utf8, a name in it decoded.
void text_file_state(Sink& out, const FileSurvey& file, const DiskSurvey& disk, bool utf8);

// The closing lines: the container's, and with -l dirpull's run's.
void text_end(Sink& out, const ContainerSurvey& container, const Shown& shown);

// The JSON document of the container: with -t its tracks, with -l its files,
// dirpull's run and the hashes the survey took.
void render_json(Sink& out, const ContainerSurvey& container, const Shown& shown);

#endif
