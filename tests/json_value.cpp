/*
 * Parses JSON text into JsonValue trees, writes trees back out in one fixed layout, and reports
 * where two trees first differ. Parser is a recursive descent over the document with a single byte
 * cursor; each method consumes from that cursor and throws at the first fault with its position.
 * render and difference_at both recurse on the Kind tag, and difference_at calls render_json to
 * show the values it reports, cut to 200 characters. json_golden_difference chains them: it parses
 * the output, re-renders it, parses the golden file and compares the two trees, returning every
 * outcome through keep_actual.
 */
#include "json_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "d88_builder.h"

namespace d88test {

namespace {

// The UTF-8 bytes of a code point.
void append_utf8(std::string& out, unsigned code)
{
    // One to four bytes, chosen by range. For example 0xE9 becomes 0xC0|(0xE9>>6) = 0xC3, then
    // 0x80|(0xE9&0x3F) = 0xA9.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace


namespace {

class Parser {
public:
    // Only a reference is kept, so the text must outlive the Parser; parse_json uses it within a
    // single call.
    explicit Parser(const std::string& document) : s(document) {}

    // One value, then only whitespace may follow. "1 2" fails with "text after the document at
    // byte 2".
    JsonValue document()
    {
        JsonValue v = value();
        space();
        if (i != s.size()) {
            fail("text after the document");
        }
        return v;
    }

private:
    // i is the byte at which the fault was found, e.g. "JSON: expected ':' at byte 7".
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(i));
    }

    void space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) {
            ++i;
        }
    }

    // Skips whitespace itself, so callers need not. On a mismatch nothing is consumed and false
    // comes back.
    bool take(char c)
    {
        space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!take(c)) {
            fail(std::string("expected '") + c + "'");
        }
    }

    // No whitespace is skipped here, because value() has just done so. compare clamps its count at
    // the end of s, so a short tail simply fails to match.
    bool word(const char* w)
    {
        const std::string text(w);
        if (s.compare(i, text.size(), text) == 0) {
            i += text.size();
            return true;
        }
        return false;
    }

    // The first byte picks the kind. Anything that is not a bracket, a quote or a keyword falls to
    // number(), which reports "expected a value" when no digit is found. An object keeps duplicate
    // names, and operator[] returns the first of them.
    JsonValue value()
    {
        space();
        if (i >= s.size()) {
            fail("unexpected end");
        }
        JsonValue v;
        const char c = s[i];
        if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            ++i;
            if (!take('}')) {
                // After each ',' a full member must follow, so a trailing comma is rejected:
                // {"a":1,} fails in string() with "expected a string".
                do {
                    space();
                    std::string name = string();
                    expect(':');
                    v.names.push_back(std::move(name));
                    v.values.push_back(value());
                } while (take(','));
                expect('}');
            }
        } else if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++i;
            if (!take(']')) {
                do {
                    v.items.push_back(value());
                } while (take(','));
                expect(']');
            }
        } else if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = string();
        } else if (word("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
        } else if (word("false")) {
            v.kind = JsonValue::Kind::Bool;
        } else if (word("null")) {
            v.kind = JsonValue::Kind::Null;
        } else {
            v.kind = JsonValue::Kind::Number;
            v.number = number();
        }
        return v;
    }

    // Control bytes and every byte of 0x80 or above are refused raw. They can enter the result
    // only through escapes.
    std::string string()
    {
        if (i >= s.size() || s[i] != '"') {
            fail("expected a string");
        }
        ++i;
        std::string out;
        while (true) {
            if (i >= s.size()) {
                fail("unterminated string");
            }
            const auto c = static_cast<unsigned char>(s[i++]);
            if (c == '"') {
                return out;
            }
            if (c < 0x20 || c >= 0x80) {
                fail("raw byte " + std::to_string(c) + " in a string");
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i >= s.size()) {
                fail("unterminated escape");
            }
            const char e = s[i++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (i + 4 > s.size()) {
                    fail("short \\u escape");
                }
                unsigned code = 0;
                for (int k = 0; k < 4; ++k) {
                    const char h = s[i++];
                    code <<= 4;
                    if (h >= '0' && h <= '9') {
                        code |= static_cast<unsigned>(h - '0');
                    } else if (h >= 'a' && h <= 'f') {
                        code |= static_cast<unsigned>(h - 'a' + 10);
                    } else if (h >= 'A' && h <= 'F') {
                        code |= static_cast<unsigned>(h - 'A' + 10);
                    } else {
                        fail("bad hex digit in \\u escape");
                    }
                }
                if (code >= 0xD800 && code < 0xDC00) {
                    // The first of a pair of surrogates: its second follows.
                    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') {
                        fail("lone surrogate in a \\u escape");
                    }
                    const unsigned low = static_cast<unsigned>(std::stoul(s.substr(i + 2, 4), nullptr, 16));
                    if (low < 0xDC00 || low > 0xDFFF) {
                        fail("bad second surrogate");
                    }
                    i += 6;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, code);
                break;
            }
            default:
                fail("bad escape");
            }
        }
    }

    // Checks the JSON number grammar (optional '-', then a lone 0 or a run of digits, an optional
    // fraction and an optional exponent), then lets strtod convert exactly that span. "01" yields
    // 0 and leaves the "1" for the caller to reject, and "-" fails with "expected a value".
    double number()
    {
        const size_t start = i;
        auto digits = [&] {
            const size_t from = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                ++i;
            }
            return i - from;
        };
        if (i < s.size() && s[i] == '-') {
            ++i;
        }
        if (i < s.size() && s[i] == '0') {
            ++i;
        } else if (digits() == 0) {
            fail("expected a value");
        }
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (digits() == 0) {
                fail("expected digits after '.'");
            }
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
                ++i;
            }
            if (digits() == 0) {
                fail("expected an exponent");
            }
        }
        return std::strtod(s.substr(start, i - start).c_str(), nullptr);
    }

    // i is the one cursor that every method reads and advances.
    const std::string& s;
    size_t i = 0;
};

} // namespace

// Linear search that returns the first matching name. On a non-object, names is empty, so this
// throws.
const JsonValue& JsonValue::operator[](const std::string& name) const
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return values[i];
        }
    }
    throw std::runtime_error("JSON: no member \"" + name + "\"");
}

const JsonValue& JsonValue::operator[](size_t index) const
{
    if (kind != Kind::Array || index >= items.size()) {
        throw std::runtime_error("JSON: no item " + std::to_string(index));
    }
    return items[index];
}

// floor(n) == n accepts any whole value: 1e3 gives 1000, while 3.5 throws.
long long JsonValue::integer() const
{
    if (kind != Kind::Number || std::floor(number) != number) {
        throw std::runtime_error("JSON: not a whole number");
    }
    return static_cast<long long>(number);
}

// For a parsed value that is not an array, items is empty, so the result is empty instead of an
// error.
std::vector<std::string> JsonValue::strings() const
{
    std::vector<std::string> out;
    for (const JsonValue& item : items) {
        if (item.kind != Kind::String) {
            throw std::runtime_error("JSON: not an array of strings");
        }
        out.push_back(item.text);
    }
    return out;
}

JsonValue parse_json(const std::string& document)
{
    return Parser(document).document();
}

namespace {

bool scalar(const JsonValue& v)
{
    return v.kind != JsonValue::Kind::Object && v.kind != JsonValue::Kind::Array;
}

// The code points of UTF-8 text, as the parser leaves strings.
std::vector<unsigned> code_points(const std::string& text)
{
    std::vector<unsigned> codes;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        unsigned code = more == 0 ? lead : lead & (0x3Fu >> more);
        for (int k = 1; k <= more && i + static_cast<size_t>(k) < text.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3Fu);
        }
        codes.push_back(code);
        i += static_cast<size_t>(more) + 1;
    }
    return codes;
}

void render_string(std::string& out, const std::string& text)
{
    out += '"';
    char escape[16];
    for (const unsigned code : code_points(text)) {
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code >= 0x20 && code < 0x7F) {
            out += static_cast<char>(code);
        } else if (code < 0x10000) {
            std::snprintf(escape, sizeof escape, "\\u%04X", code);
            out += escape;
        } else {
            const unsigned high = 0xD800 + ((code - 0x10000) >> 10);
            const unsigned low = 0xDC00 + ((code - 0x10000) & 0x3FF);
            std::snprintf(escape, sizeof escape, "\\u%04X\\u%04X", high, low);
            out += escape;
        }
    }
    out += '"';
}

void render(std::string& out, const JsonValue& v, int depth)
{
    switch (v.kind) {
    case JsonValue::Kind::Null:
        out += "null";
        return;
    case JsonValue::Kind::Bool:
        out += v.boolean ? "true" : "false";
        return;
    case JsonValue::Kind::Number: {
        char number[32];
        // Whole values below 1e15 are printed as integers, so 3.0 renders as "3". Any other value
        // gets %.17g, which carries enough digits to read back the same double.
        if (std::floor(v.number) == v.number && std::fabs(v.number) < 1e15) {
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(v.number));
        } else {
            std::snprintf(number, sizeof number, "%.17g", v.number);
        }
        out += number;
        return;
    }
    case JsonValue::Kind::String:
        render_string(out, v.text);
        return;
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object:
        break;
    }
    const bool object = v.kind == JsonValue::Kind::Object;
    const std::vector<JsonValue>& members = object ? v.values : v.items;
    // An empty container also counts as one line, so it renders as {} or [] with nothing between
    // the brackets.
    const bool one_line = std::all_of(members.begin(), members.end(), scalar);
    const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
    out += object ? '{' : '[';
    for (size_t k = 0; k < members.size(); ++k) {
        out += k == 0 ? "" : ",";
        // On one line, items are separated by ", ", as in [1, 2]. Otherwise each member starts a
        // new line, indented one level deeper than the bracket.
        out += one_line ? (k == 0 ? "" : " ") : "\n" + indent;
        if (object) {
            render_string(out, v.names[k]);
            out += ": ";
        }
        render(out, members[k], depth + 1);
    }
    // The closing bracket goes back to the parent's indent.
    if (!one_line && !members.empty()) {
        out += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ');
    }
    out += object ? '}' : ']';
}

// Returns the empty string when the values are equal. Otherwise it returns one message naming the
// path, built up as where[k] for items and where.name for members.
std::string difference_at(const std::string& where, const JsonValue& expected, const JsonValue& actual)
{
    const auto shown = [](const JsonValue& v) {
        const std::string text = render_json(v);
        return text.size() > 200 ? text.substr(0, 200) + "..." : text;
    };
    const std::string differ =
        (where.empty() ? "the document" : where) + ": expected " + shown(expected) + ", got " + shown(actual);
    // A kind mismatch is reported at once, e.g. expected 1 but got "1".
    if (expected.kind != actual.kind) {
        return differ;
    }
    switch (expected.kind) {
    case JsonValue::Kind::Null:
        return {};
    case JsonValue::Kind::Bool:
        return expected.boolean == actual.boolean ? "" : differ;
    case JsonValue::Kind::Number:
        return expected.number == actual.number ? "" : differ;
    case JsonValue::Kind::String:
        return expected.text == actual.text ? "" : differ;
    case JsonValue::Kind::Array:
        // The shared leading items are compared first, so a differing item is reported before a
        // difference in length.
        for (size_t k = 0; k < expected.items.size() && k < actual.items.size(); ++k) {
            const std::string inner =
                difference_at(where + "[" + std::to_string(k) + "]", expected.items[k], actual.items[k]);
            if (!inner.empty()) {
                return inner;
            }
        }
        return expected.items.size() == actual.items.size()
                   ? ""
                   : (where.empty() ? "the document" : where) + ": expected " +
                         std::to_string(expected.items.size()) + " items, got " +
                         std::to_string(actual.items.size());
    case JsonValue::Kind::Object:
        break;
    }
    const std::string prefix = where.empty() ? "" : where + ".";
    // Members are matched by name, so their order does not matter. Missing members are reported
    // before extra ones, and with duplicate names std::find pairs the first of each.
    for (size_t k = 0; k < expected.names.size(); ++k) {
        const auto at = std::find(actual.names.begin(), actual.names.end(), expected.names[k]);
        if (at == actual.names.end()) {
            return prefix + expected.names[k] + ": expected " + shown(expected.values[k]) + ", got no member";
        }
        const std::string inner =
            difference_at(prefix + expected.names[k], expected.values[k],
                          actual.values[static_cast<size_t>(at - actual.names.begin())]);
        if (!inner.empty()) {
            return inner;
        }
    }
    for (size_t k = 0; k < actual.names.size(); ++k) {
        if (std::find(expected.names.begin(), expected.names.end(), actual.names[k]) ==
            expected.names.end()) {
            return prefix + actual.names[k] + ": expected no member, got " + shown(actual.values[k]);
        }
    }
    return {};
}

} // namespace

std::string render_json(const JsonValue& value)
{
    std::string out;
    render(out, value, 0);
    return out;
}

std::string json_difference(const JsonValue& expected, const JsonValue& actual)
{
    return difference_at("", expected, actual);
}

// Every outcome goes through keep_actual with the text to keep and the message. When the output
// does not parse, it is kept raw. Otherwise it is kept re-rendered, so the kept copy has
// render_json's layout even when no golden file exists.
std::string json_golden_difference(const std::string& path, const std::string& actual)
{
    JsonValue document;
    try {
        document = parse_json(actual);
    } catch (const std::exception& e) {
        return keep_actual(path, actual, std::string("the output is no JSON: ") + e.what());
    }
    const std::string rendered = render_json(document) + "\n";
    if (!std::ifstream(path).good()) {
        return keep_actual(path, rendered, "no golden file");
    }
    const Bytes golden = read_file(path);
    JsonValue expected;
    try {
        expected = parse_json(std::string(golden.begin(), golden.end()));
    } catch (const std::exception& e) {
        return keep_actual(path, rendered, std::string("the golden file is no JSON: ") + e.what());
    }
    // json_difference is empty when equal, so an empty message reaches keep_actual for a match.
    return keep_actual(path, rendered, json_difference(expected, document));
}

} // namespace d88test
