// The comparison of two byte-identical containers takes a shortcut: one
// survey, compared with itself, its files counted and not gone through. Its
// text and JSON must be those of the full comparison, on well-formed and
// damaged containers alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "compare.h"
#include "d88_builder.h"
#include "render_compare.h"
#include "run_program.h"
#include "sink.h"

using namespace d88test;

namespace {

const std::string kRealWorldDir = REALWORLD_DIR;

struct Rendered {
    std::string text;
    std::string json;
    size_t files_gone_through = 0; // the files the comparison lists, the same ones among them
};

Rendered compare(const std::string& a, const std::string& b, bool shortcut)
{
    Rendered out;
    for (const Format format : {Format::Text, Format::Json}) {
        // A fresh Comparer for each format, so the text run and the JSON run each start again from
        // begin.
        const auto comparer = std::make_unique<Comparer>();
        Comparison comparison;
        CompareTrouble trouble;
        EXPECT_TRUE(comparer->begin(a.c_str(), b.c_str(), comparison, trouble, shortcut));
        StringSink sink;
        compare_head(sink, comparison, format);
        DiskComparison disk;
        while (comparer->next_disk(comparison, disk)) {
            compare_disk(sink, disk, format, false);
            // Summed over both formats, so a container with N listed files gives 2N for the full
            // comparison; the shortcut must give 0 in both.
            out.files_gone_through += disk.files.size();
        }
        compare_end(sink, comparison, format);
        // Both paths hold the same bytes, so every comparison, shortcut or not, must find no
        // difference and report same_bytes.
        EXPECT_FALSE(comparison.differ());
        EXPECT_TRUE(comparison.same_bytes);
        (format == Format::Text ? out.text : out.json) = sink.bytes();
    }
    return out;
}

// A fixed-layout volume with a file.
Disk volume_disk(const std::string& name)
{
    Volume v;
    v.add_file("FILE", "BIN", 0x01, 1, 1, 0x8000, pattern_bytes(3000, 1));
    // to_disk is given the tracks {1, 2, 37}; the cases below damage this disk's track entries and
    // sector records.
    return v.to_disk(name, {1, 2, 37});
}

} // namespace

TEST(CompareShortcut, GivesWhatTheFullComparisonGives)
{
    struct Case {
        const char* what;
        std::function<Bytes()> container;
    };
    std::vector<Case> cases = {
        {"two volumes",
         [] {
             return build({volume_disk("ONE"), volume_disk("TWO")});
         }},
        {"headers that count 0 sectors",
         [] {
             Disk d = volume_disk("ZERO");
             for (Sector& s : d.tracks[2].sectors) {
                 // Every record header of that track counts 0 sectors.
                 s.count = 0;
             }
             return build({d});
         }},
        {"a record past the counted end and a short record",
         [] {
             Disk d = volume_disk("PAST");
             d.tracks[2].sectors[5].count = 5;
             // The added record lies beyond the count of 5 that the sixth record now gives, and
             // the resize leaves the found record with 300 bytes of data.
             d.tracks[2].sectors.push_back(sector(1, 0, 7, 3, 6, 1024, 0x77));
             find_sector(d, 1, 3)->data.resize(300);
             return build({d});
         }},
        {"more than 256 records in a track",
         [] {
             Disk d = volume_disk("MANY");
             for (int i = 0; i < 300; ++i) {
                 // The sector number is cast to uint8_t, so it wraps: i = 256 gives sector 0 again
                 // and i = 299 gives 43, repeating IDs already in the track.
                 d.tracks[5].sectors.push_back(sector(2, 1, static_cast<uint8_t>(i), 0, 0, 8, 0x55));
             }
             return build({d});
         }},
        {"the container ends inside a track",
         [] {
             Bytes b = build({volume_disk("CUT")});
             // Cutting 700 bytes off the end leaves the container ending inside a track.
             b.resize(b.size() - 700);
             return b;
         }},
        {"bytes after the last disk",
         [] {
             Bytes b = build({volume_disk("TAIL")});
             b.insert(b.end(), 100, 0xAB);
             return b;
         }},
    };
    std::vector<std::string> real;
    for (const std::string& name : containers_in(kRealWorldDir)) {
        real.push_back(kRealWorldDir + "/" + name);
    }
    for (const std::string& path : real) {
        // The name points into a string of real, which is filled before this loop and not changed
        // after, so it must not be added to once these pointers are taken.
        cases.push_back({path.c_str(), [path] {
                             return read_file(path);
                         }});
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScratchDir dir;
        const Bytes bytes = k.container();
        // Two files with the same bytes, so the comparison opens two distinct files rather than
        // one path twice.
        write_file(dir / "a.d88", bytes);
        write_file(dir / "b.d88", bytes);
        const Rendered full = compare(dir / "a.d88", dir / "b.d88", false);
        const Rendered shortcut = compare(dir / "a.d88", dir / "b.d88", true);
        EXPECT_EQ(shortcut.text, full.text);
        EXPECT_EQ(shortcut.json, full.json);
        EXPECT_EQ(shortcut.files_gone_through, 0U) << "the shortcut goes through no file";
    }
    // The volumes have files, so that the full comparison goes through some.
    ScratchDir dir;
    // This checks that the volumes' files are listed at all; without it, the zero count above
    // would prove nothing.
    write_file(dir / "a.d88", cases[0].container());
    EXPECT_GT(compare(dir / "a.d88", dir / "a.d88", false).files_gone_through, 0U);
}
