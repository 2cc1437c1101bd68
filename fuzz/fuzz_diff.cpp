// Fuzz target for d88info's comparison of two containers (Comparer) and its
// text and JSON, written into memory: the input's container against a copy
// with one byte changed, cut short, or both. None may read out of bounds,
// hang or crash; the document is one line and the text ends whole. The
// container against itself differs in nothing, and the shortcut for
// byte-identical containers writes what the full comparison writes; the
// copy against the container finds what the container against the copy
// finds, the sides swapped; a copy whose bytes are the container's differs
// in nothing.
//
// Input: a byte of how the copy is made (bit 0: cut short at the position),
// a 32-bit position, the byte to exclusive-or there, then the container.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compare.h"
#include "fuzz_support.h"
#include "render_compare.h"
#include "sink.h"

namespace {

d88fuzz::ScratchContainer scratch_a("a");
d88fuzz::ScratchContainer scratch_b("b");

struct Outcome {
    Comparison comparison;
    std::string text;
    std::string json;
};

Outcome compare(const char* a, const char* b, bool shortcut)
{
    static const auto comparer = std::make_unique<Comparer>();
    Outcome outcome;
    CompareTrouble trouble;
    FUZZ_CHECK(comparer->begin(a, b, outcome.comparison, trouble, shortcut));
    StringSink text;
    StringSink json;
    compare_head(text, outcome.comparison, Format::Text);
    compare_head(json, outcome.comparison, Format::Json);
    DiskComparison disk;
    while (comparer->next_disk(outcome.comparison, disk)) {
        compare_disk(text, disk, Format::Text, false);
        compare_disk(json, disk, Format::Json, false);
    }
    compare_end(text, outcome.comparison, Format::Text);
    compare_end(json, outcome.comparison, Format::Json);
    outcome.text = text.bytes();
    outcome.json = json.bytes();
    const std::string& document = outcome.json;
    FUZZ_CHECK(!document.empty() && document.find('\n') == document.size() - 1);
    FUZZ_CHECK(!outcome.text.empty() && outcome.text.back() == '\n');
    return outcome;
}

// What one comparison's A is the other's B: the same counts, the sides
// swapped.
void check_swapped(const CompareCounts& ab, const CompareCounts& ba)
{
    const auto places = [](const CompareCounts& c, PlaceOutcome o) {
        return c.places[static_cast<size_t>(o)];
    };
    const auto files = [](const CompareCounts& c, FileOutcome o) {
        return c.files[static_cast<size_t>(o)];
    };
    for (const PlaceOutcome o :
         {PlaceOutcome::Same, PlaceOutcome::Data, PlaceOutcome::Marks, PlaceOutcome::Size}) {
        FUZZ_CHECK(places(ab, o) == places(ba, o));
    }
    FUZZ_CHECK(places(ab, PlaceOutcome::OnlyA) == places(ba, PlaceOutcome::OnlyB));
    FUZZ_CHECK(places(ab, PlaceOutcome::OnlyB) == places(ba, PlaceOutcome::OnlyA));
    for (const FileOutcome o :
         {FileOutcome::Same, FileOutcome::Bytes, FileOutcome::State, FileOutcome::Entry}) {
        FUZZ_CHECK(files(ab, o) == files(ba, o));
    }
    FUZZ_CHECK(files(ab, FileOutcome::OnlyA) == files(ba, FileOutcome::OnlyB));
    FUZZ_CHECK(ab.tracks_only_a == ba.tracks_only_b && ab.tracks_other_order == ba.tracks_other_order &&
               ab.tracks_own_counts == ba.tracks_own_counts);
    FUZZ_CHECK(ab.disks_only_a == ba.disks_only_b && ab.headers_differ == ba.headers_differ);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    d88fuzz::Cursor cursor(data, size);
    const bool cut = (cursor.u8() & 1) != 0;
    const auto position = static_cast<uint32_t>(cursor.i32());
    const uint8_t change = cursor.u8();
    const std::vector<uint8_t> a(cursor.rest(), cursor.rest() + cursor.rest_size());
    std::vector<uint8_t> b = a;
    if (!b.empty()) {
        b[position % b.size()] ^= change;
    }
    if (cut) {
        b.resize(position % (b.size() + 1));
    }
    const char* path_a = scratch_a.write(a.data(), a.size());
    const char* path_b = scratch_b.write(b.data(), b.size());

    const Outcome itself = compare(path_a, path_a, true);
    FUZZ_CHECK(!itself.comparison.differ() && itself.comparison.same_bytes);
    const Outcome full = compare(path_a, path_a, false);
    FUZZ_CHECK(full.text == itself.text && full.json == itself.json);

    const Outcome ab = compare(path_a, path_b, true);
    const Outcome ba = compare(path_b, path_a, true);
    FUZZ_CHECK(ab.comparison.differ() == ba.comparison.differ());
    FUZZ_CHECK(ab.comparison.same_bytes == (a == b));
    if (a == b) {
        FUZZ_CHECK(!ab.comparison.differ());
    }
    check_swapped(ab.comparison.total, ba.comparison.total);
    d88fuzz::written_checksum =
        d88fuzz::written_checksum + static_cast<uint32_t>(ab.text.size() + ab.json.size() + ba.json.size());
    return 0;
}
