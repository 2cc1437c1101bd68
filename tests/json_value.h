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

// The value as JSON text, two spaces of indent a level, a member or item a
// line (strings as they were parsed: UTF-8, with '"', '\\' and control
// characters escaped).
std::string pretty_json(const JsonValue& value);

// Where the document actual differs from the JSON golden file at path, as
// values (whatever the spacing of either): "" when they are the same, else
// the place of the first difference (disks[0].files[3].state) and both
// values. With D88_UPDATE_GOLDEN=1 in the environment it writes actual's
// pretty_json into the file instead.
std::string json_golden_difference(const std::string& path, const std::string& actual);

} // namespace d88test

#endif
