// A container of the command line's as text or JSON, and the one that cannot
// be opened.
#include <cstring>

#include "cp932.h"
#include "names.h"
#include "render.h"

// Writes the path byte by byte: control bytes go through platform::escape_byte into a piece of at
// most kEscapedByteSize characters, and every other byte is put as it is.
void print_path(Sink& out, const char* path)
{
    for (const char* p = path; *p != '\0'; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (platform::is_control_byte(byte)) {
            char piece[platform::kEscapedByteSize];
            out.write(piece, platform::escape_byte(byte, piece));
        } else {
            out.put(*p);
        }
    }
}

void render_container(Sink& out, const ContainerSurvey& container, const Shown& shown, Format format,
                      Title title)
{
    if (format == Format::Json) {
        render_json(out, container, shown);
        return;
    }
    if (title != Title::None) {
        // With Title::After a line break parts the path from the output before it; with the other
        // titles nothing is put ahead of the path.
        out.text(title == Title::After ? "\n" : "");
        print_path(out, container.path.c_str());
        out.text(":\n");
    }
    render_text(out, container, shown);
}

void render_unopened(Sink& out, const char* path, int error, Format format)
{
    // Text output shows nothing for a container that cannot be opened; only JSON gets a line, with
    // its path and the strerror words for error.
    if (format != Format::Json) {
        return;
    }
    out.text("{\"path\":");
    print_json_text(out, path, std::strlen(path));
    out.text(",\"error\":");
    const char* reason = std::strerror(error);
    print_json_text(out, reason, std::strlen(reason));
    out.text("}\n");
}
