// A strict JSON parser for checking what the programs write: it rejects
// anything that is not JSON, and also raw bytes of 0x80 and above in strings,
// so that a test sees every non-ASCII character escaped. \uXXXX escapes (and
// pairs of surrogates) come back as the character's UTF-8 bytes.
#ifndef TESTS_JSON_VALUE_H
#define TESTS_JSON_VALUE_H

#include <string>
#include <vector>

namespace d88test {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::string> names; // of an object's members, in document order
    std::vector<JsonValue> values;  // of an object's members

    bool is_null() const { return kind == Kind::Null; }
    // The member of that name; throws when there is none.
    const JsonValue& operator[](const std::string& name) const;
    const JsonValue& operator[](size_t index) const;
    size_t size() const { return kind == Kind::Array ? items.size() : values.size(); }
    long long integer() const; // throws unless a whole number
    // The strings of an array of strings.
    std::vector<std::string> strings() const;
};

// Parses a whole document; throws std::runtime_error with the position of the
// first fault.
JsonValue parse_json(const std::string& document);

// The value as JSON in the tests' own layout, two spaces a level and a member
// or an item a line, but an object or array of scalars on one line; in
// strings every character outside printable ASCII as \uXXXX.
std::string render_json(const JsonValue& value);

// Where two values first differ: the path to it ("disks[1].files[0].state")
// and both values there; empty when they are equal. An object's members are
// compared by name, in any order.
std::string json_difference(const JsonValue& expected, const JsonValue& actual);

// Holds a JSON document against the golden file at path by their values,
// whatever their layouts: empty when equal, otherwise the first difference.
// The document, in render_json's layout, goes beside the golden file as
// PATH.actual (golden_difference in d88_builder.h).
std::string json_golden_difference(const std::string& path, const std::string& actual);

} // namespace d88test

#endif
