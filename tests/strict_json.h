// The JSON the programs write, read with nlohmann's parser and held to two
// rules beyond JSON's own: no raw byte of 0x80 and above anywhere, so that a
// test sees every non-ASCII character escaped, and no member named twice in
// one object. \uXXXX escapes (and pairs of surrogates) come back as the
// character's UTF-8 bytes; an object's members stay in document order.
#ifndef TESTS_STRICT_JSON_H
#define TESTS_STRICT_JSON_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace d88test {

using Json = nlohmann::ordered_json;

// Parses a whole document; throws std::runtime_error naming the first fault.
Json parse_json(const std::string& document);

// A number written as a whole number (no fraction, no exponent) that fits a
// long long; throws std::runtime_error for anything else.
long long integer(const Json& value);

// The names of an object's members, in document order.
std::vector<std::string> names_of(const Json& object);

// Holds a JSON document against the golden file at path by their values,
// whatever their layouts: empty when equal, otherwise the first difference.
// The document, two spaces a level and every non-ASCII character escaped,
// goes beside the golden file as PATH.actual (golden_difference in
// d88_builder.h).
std::string json_golden_difference(const std::string& path, const std::string& actual);

} // namespace d88test

#endif
