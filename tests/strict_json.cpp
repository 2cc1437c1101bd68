/*
 * Parses the programs' JSON strictly and compares it with golden files. parse_json rejects any raw
 * byte of 0x80 or above, then parses with a callback that rejects a member named twice in one
 * object. integer and names_of read checked values out of a parsed document.
 * json_golden_difference parses the output, renders it canonically and passes every outcome to
 * keep_actual with a message, which is empty only when output and golden file are equal.
 */
#include "strict_json.h"

#include <fstream>
#include <limits>
#include <set>
#include <stdexcept>

#include "d88_builder.h"

namespace d88test {

Json parse_json(const std::string& document)
{
    // The scan runs before parsing, so a raw byte is reported with its offset, for example "raw
    // byte 195 at byte 7", instead of being taken as UTF-8.
    for (size_t i = 0; i < document.size(); ++i) {
        const auto byte = static_cast<unsigned char>(document[i]);
        if (byte >= 0x80) {
            throw std::runtime_error("JSON: raw byte " + std::to_string(byte) + " at byte " +
                                     std::to_string(i));
        }
    }
    // The names already read in each object that is open, innermost last.
    std::vector<std::set<std::string>> open;
    // Events come in document order: each object_start pushes an empty name set and object_end
    // pops it. A key must be new to the innermost set. Returning true keeps every value.
    const Json::parser_callback_t no_twice = [&open](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            open.pop_back();
        } else if (event == Json::parse_event_t::key &&
                   !open.back().insert(parsed.get<std::string>()).second) {
            throw std::runtime_error("JSON: the member \"" + parsed.get<std::string>() +
                                     "\" twice in an object");
        }
        return true;
    };
    try {
        return Json::parse(document, no_twice);
    } catch (const Json::exception& e) {
        throw std::runtime_error(std::string("JSON: ") + e.what());
    }
}

long long integer(const Json& value)
{
    // An unsigned value above the long long maximum, such as 9223372036854775808, is rejected; any
    // smaller one converts without loss.
    if (value.is_number_unsigned()) {
        const auto number = value.get<unsigned long long>();
        if (number > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            throw std::runtime_error("JSON: " + value.dump() + " is too large");
        }
        return static_cast<long long>(number);
    }
    // A number with a fraction or an exponent, even 1.0, is stored as a float and fails here.
    if (!value.is_number_integer()) {
        throw std::runtime_error("JSON: " + value.dump() + " is not a whole number");
    }
    return value.get<long long>();
}

std::vector<std::string> names_of(const Json& object)
{
    if (!object.is_object()) {
        throw std::runtime_error("JSON: " + object.dump() + " is not an object");
    }
    std::vector<std::string> names;
    for (const auto& member : object.items()) {
        names.push_back(member.key());
    }
    return names;
}

namespace {

std::string shown(const Json& document, const std::string& pointer)
{
    const Json::json_pointer at(pointer);
    // A path that is present in only one of the two documents is shown as "nothing".
    if (!document.contains(at)) {
        return "nothing";
    }
    const std::string text = document.at(at).dump(-1, ' ', true);
    return text.size() > 200 ? text.substr(0, 200) + "..." : text;
}

} // namespace

std::string json_golden_difference(const std::string& path, const std::string& actual)
{
    Json document;
    try {
        document = parse_json(actual);
    } catch (const std::exception& e) {
        return keep_actual(path, actual, std::string("the output is no JSON: ") + e.what());
    }
    // The output is rendered with two spaces a level and escaped characters, so the kept copy has
    // the same layout whatever the input's layout was.
    const std::string rendered = document.dump(2, ' ', true) + "\n";
    if (!std::ifstream(path).good()) {
        return keep_actual(path, rendered, "no golden file");
    }
    const Bytes golden = read_file(path);
    Json expected;
    try {
        expected = parse_json(std::string(golden.begin(), golden.end()));
    } catch (const std::exception& e) {
        return keep_actual(path, rendered, std::string("the golden file is no JSON: ") + e.what());
    }
    // An object's members are compared by name, in any order.
    const Json changes = Json::diff(expected, document);
    if (changes.empty()) {
        return keep_actual(path, rendered, "");
    }
    // Only the first patch operation is described; an empty pointer means the documents differ at
    // their root.
    const std::string pointer = changes[0].at("path").get<std::string>();
    return keep_actual(path, rendered,
                       (pointer.empty() ? "the document" : pointer) + ": expected " +
                           shown(expected, pointer) + ", got " + shown(document, pointer));
}

} // namespace d88test
