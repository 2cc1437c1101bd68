// d88info's page escapes every name and line it shows: table-driven cases of
// html_text.h, each with the bytes in and the text out written out here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html_text.h"

namespace {

// One row of the table: input bytes, the HtmlText mode, the expected output, and the buffer size.
// Only the cut cases set the size.
struct EscapeCase {
    const char* what;
    std::string text;
    HtmlText where;
    std::string expected;
    size_t size = 256; // the room out has
};

TEST(HtmlText, EscapesWhatMarkupWouldTake)
{
    // The last two rows check cutting. With 8 bytes, the first "&amp;" fills 5 plus the
    // terminator, and the second is left out whole rather than split. With 1 byte, only the
    // terminator fits.
    const std::vector<EscapeCase> cases = {
        {"markup characters", "A<B&C\"D'E>", HtmlText::Inline, "A&lt;B&amp;C&quot;D&#39;E&gt;"},
        {"a tag", "</q><script>", HtmlText::Inline, "&lt;/q&gt;&lt;script&gt;"},
        {"control bytes inline", std::string("a\x01\x7F\n\tb\0c", 8), HtmlText::Inline,
         "a\\x01\\x7F\\x0A\\x09b\\x00c"},
        {"line breaks stay in a pre", "a\nb\x1B<", HtmlText::Preformatted, "a\nb\\x1B&lt;"},
        {"UTF-8 beyond ASCII stays", "\xE3\x82\xBD.BAS", HtmlText::Inline, "\xE3\x82\xBD.BAS"},
        {"JSON cannot end its script element", "{\"n\": \"</script><!--&\"}", HtmlText::ScriptJson,
         "{\"n\": \"\\u003C/script\\u003E\\u003C!--\\u0026\"}"},
        {"JSON keeps quotes and escapes", "\"\\\"\\n\"", HtmlText::ScriptJson, "\"\\\"\\n\""},
        {"cut before a piece that does not fit", "&&", HtmlText::Inline, "&amp;", 8},
        {"no room at all", "abc", HtmlText::Inline, "", 1},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Prefilled with 'x', so any byte before the terminator that escape_html leaves unwritten
        // shows up as an 'x' in the comparison.
        std::vector<char> out(c.size, 'x');
        const size_t length = escape_html(out.data(), out.size(), c.text.data(), c.text.size(), c.where);
        EXPECT_EQ(std::string(out.data()), c.expected);
        // The returned length must match the text actually written, so in the cut cases it counts
        // only what fit.
        EXPECT_EQ(length, c.expected.size());
    }
}

// Raw name bytes, their decoded and escaped form, and the bytes as lowercase hex pairs separated
// by spaces.
struct NameCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string shown;
    std::string hex;
};

// The second case shows the decoding: the two bytes after 0x01 come out as three UTF-8 bytes,
// while 0xFF, which does not decode, and a lead byte with no valid partner become \xNN like a
// control byte.
TEST(HtmlText, ShowsNamesDecodedAndEscapedWithTheirBytes)
{
    const std::vector<NameCase> cases = {
        {"plain", {'H', 'E', 'L', 'L', 'O', '.', 'B', 'A', 'S'}, "HELLO.BAS", "48 45 4c 4c 4f 2e 42 41 53"},
        {"markup, a control byte, Shift-JIS and a byte that does not decode",
         {'<', '&', 0x01, 0x83, 0x5C, '"', '\'', 0xFF},
         "&lt;&amp;\\x01\xE3\x82\xBD&quot;&#39;\\xFF",
         "3c 26 01 83 5c 22 27 ff"},
        {"a NUL byte", {'A', 0x00, 'B'}, "A\\x00B", "41 00 42"},
        {"a lone lead byte", {0x83, ' '}, "\\x83 ", "83 20"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        char shown[kHtmlNameSize];
        html_name(shown, sizeof shown, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(std::string(shown), c.shown);
        char hex[kHtmlNameSize];
        html_name_bytes(hex, sizeof hex, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(std::string(hex), c.hex);
    }
}

} // namespace
