// Text for d88info's page (--html): names and the program's own lines as a
// browser must get them to show them as they are, taking none of their
// bytes for markup; and the JSON document as a script element may hold it.
#ifndef D88INFO_HTML_TEXT_H
#define D88INFO_HTML_TEXT_H

#include <cstddef>
#include <cstdint>

// Where escaped text stands in the page.
enum class HtmlText : uint8_t {
    Inline,        // in an element or an attribute's quotes: a line break is a control byte too
    Preformatted,  // in a <pre>: line breaks stay
    ScriptJson,    // JSON in a <script> element: '<', '>' and '&' as \u003C, \u003E, \u0026
};

// The length bytes of text escaped for where they stand: in HTML, '&', '<',
// '>', '"' and '\'' as character references and every other control byte
// (0x00 to 0x1F, 0x7F) as \xNN; in JSON, the three bytes that could end the
// script element as \uXXXX, every other byte as it is. Written into out, of
// size bytes, NUL-terminated and cut before a piece that does not fit;
// returns the bytes written without the NUL.
size_t escape_html(char* out, size_t size, const char* text, size_t length, HtmlText where);

// Room for any name that html_name writes.
constexpr size_t kHtmlNameSize = 2048;

// A name's length bytes as the page shows them: decoded from Shift-JIS as
// UTF-8, a byte that does not decode as \xNN, and escaped as text inline.
void html_name(char* out, size_t size, const uint8_t* name, size_t length);

// A name's length bytes in hex, two digits a byte, separated by spaces.
void html_name_bytes(char* out, size_t size, const uint8_t* name, size_t length);

#endif
