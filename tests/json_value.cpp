#include "json_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace d88test {

namespace {

// The UTF-8 bytes of a code point.
void append_utf8(std::string& out, unsigned code)
{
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
    explicit Parser(const std::string& document) : s(document) {}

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

    bool word(const char* w)
    {
        const std::string text(w);
        if (s.compare(i, text.size(), text) == 0) {
            i += text.size();
            return true;
        }
        return false;
    }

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

    const std::string& s;
    size_t i = 0;
};

} // namespace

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

long long JsonValue::integer() const
{
    if (kind != Kind::Number || std::floor(number) != number) {
        throw std::runtime_error("JSON: not a whole number");
    }
    return static_cast<long long>(number);
}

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

} // namespace d88test

namespace d88test {

namespace {

void append_string(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_pretty(std::string& out, const JsonValue& value, int depth)
{
    const std::string indent(2 * static_cast<size_t>(depth + 1), ' ');
    switch (value.kind) {
    case JsonValue::Kind::Null:
        out += "null";
        return;
    case JsonValue::Kind::Bool:
        out += value.boolean ? "true" : "false";
        return;
    case JsonValue::Kind::Number: {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", value.number);
        out += number;
        return;
    }
    case JsonValue::Kind::String:
        append_string(out, value.text);
        return;
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object:
        break;
    }
    const bool array = value.kind == JsonValue::Kind::Array;
    const size_t size = value.size();
    out += array ? '[' : '{';
    for (size_t k = 0; k < size; ++k) {
        out += k == 0 ? "\n" : ",\n";
        out += indent;
        if (!array) {
            append_string(out, value.names[k]);
            out += ": ";
        }
        append_pretty(out, array ? value.items[k] : value.values[k], depth + 1);
    }
    if (size > 0) {
        out += "\n" + std::string(2 * static_cast<size_t>(depth), ' ');
    }
    out += array ? ']' : '}';
}

std::string short_text(const JsonValue& value)
{
    std::string text = pretty_json(value);
    return text.size() > 400 ? text.substr(0, 400) + "..." : text;
}

// The place of the first difference between expected and actual below place,
// with both values; "" when they are the same.
std::string first_difference(const JsonValue& expected, const JsonValue& actual, const std::string& place)
{
    const auto differ = [&] {
        return place + ":\nexpected: " + short_text(expected) + "\nactual:   " + short_text(actual);
    };
    if (expected.kind != actual.kind) {
        return differ();
    }
    switch (expected.kind) {
    case JsonValue::Kind::Null:
        return "";
    case JsonValue::Kind::Bool:
        return expected.boolean == actual.boolean ? "" : differ();
    case JsonValue::Kind::Number:
        return expected.number == actual.number ? "" : differ();
    case JsonValue::Kind::String:
        return expected.text == actual.text ? "" : differ();
    case JsonValue::Kind::Array:
        for (size_t k = 0; k < expected.items.size() && k < actual.items.size(); ++k) {
            const std::string found =
                first_difference(expected.items[k], actual.items[k], place + "[" + std::to_string(k) + "]");
            if (!found.empty()) {
                return found;
            }
        }
        return expected.items.size() == actual.items.size() ? "" : differ();
    case JsonValue::Kind::Object:
        if (expected.names != actual.names) {
            return differ();
        }
        for (size_t k = 0; k < expected.values.size(); ++k) {
            const std::string found =
                first_difference(expected.values[k], actual.values[k], place + "." + expected.names[k]);
            if (!found.empty()) {
                return found;
            }
        }
        return "";
    }
    return differ();
}

} // namespace

std::string pretty_json(const JsonValue& value)
{
    std::string out;
    append_pretty(out, value, 0);
    return out;
}

std::string json_golden_difference(const std::string& path, const std::string& actual)
{
    JsonValue actual_value;
    try {
        actual_value = parse_json(actual);
    } catch (const std::exception& fault) {
        return std::string("the document is not JSON: ") + fault.what();
    }
    const char* update = std::getenv("D88_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << pretty_json(actual_value) << "\n";
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "no golden file " + path + " (D88_UPDATE_GOLDEN=1 writes it)";
    }
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const std::string found = first_difference(parse_json(golden), actual_value, "document");
        return found.empty() ? "" : path + ", " + found;
    } catch (const std::exception& fault) {
        return path + " is not JSON: " + fault.what();
    }
}

} // namespace d88test
