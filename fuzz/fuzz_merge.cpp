// Fuzz target for d88merge's merge (Merger) and its report, written into
// memory: the input's container merged with a copy that has one byte
// changed, cut short, or both, in either order. None may read out of bounds,
// hang or crash. The output is read back by the reader: each track's
// headers count its records, and every place of it holds the copy that the
// rule picks among the two dumps' copies of that place (the first whole copy,
// else the first dump's), paired by track, C, H, R, N and number among the
// ID. The report's JSON document is one line and the text ends whole.
//
// Input: a byte of how the copy is made (bit 0: cut short at the position;
// bit 1: the copy is the first dump), a 32-bit position, the byte to
// exclusive-or there, then the container.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "merge.h"
#include "merge_report.h"
#include "place_pairing.h"
#include "sink.h"

namespace {

d88fuzz::ScratchContainer scratch_a("a");
d88fuzz::ScratchContainer scratch_b("b");
d88fuzz::ScratchContainer scratch_out("out");

constexpr int32_t kRecords = 65535;

// A track of a container as the reader lists it, and the data it holds.
struct Listed {
    std::vector<SectorRecord> records = std::vector<SectorRecord>(kRecords);
    int32_t count = 0;
    std::vector<int32_t> place_of;
    int64_t length = 0;
};

void list(D88Reader& reader, int32_t track, Listed& listed)
{
    listed.count = 0;
    if (reader.track_place(track) == TrackPlace::Present) {
        listed.count = reader.read_stored_records(track, listed.records.data(), kRecords).records;
    }
}

std::vector<uint8_t> data_of(D88Reader& reader, const SectorRecord& record, int64_t length)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(held_bytes(record, length)));
    const int32_t got =
        bytes.empty() ? 0 : reader.read_record_data(record, bytes.data(), static_cast<int32_t>(bytes.size()));
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

bool whole(const SectorRecord& record, int64_t length, bool all_marked)
{
    const bool size = record.n <= 7 && record.data_size == (128 << record.n) &&
                      held_bytes(record, length) == record.data_size;
    const bool clean = record.status == 0 && record.deleted == 0;
    const bool deleted = all_marked && record.deleted == kDeletedDataMark &&
                         (record.status == 0 || record.status == kDeletedDataMark);
    return size && (clean || deleted);
}

// Every place of the output's disks holds the copy the rule picks.
void check_output(const char* first, const char* second, const char* out)
{
    static const auto readers = std::make_unique<D88Reader[]>(3);
    static Listed listed[3];
    const char* const paths[] = {first, second, out};
    for (size_t k = 0; k < 3; ++k) {
        FUZZ_CHECK(readers[k].open(paths[k]));
        listed[k].length = readers[k].container_size();
    }
    D88Reader& result = readers[2];
    FUZZ_CHECK(result.disk_count() == std::max(readers[0].disk_count(), readers[1].disk_count()) ||
               result.disk_count() == D88Reader::kMaxDisks);
    PlacePairing pairing;
    for (int32_t d = 0; d < result.disk_count(); ++d) {
        FUZZ_CHECK(result.select_disk(d));
        const bool on[] = {readers[0].select_disk(d), readers[1].select_disk(d)};
        for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
            Listed& own = listed[2];
            list(result, t, own);
            if (own.count == 0) {
                continue;
            }
            // The output's track is counted whole.
            FUZZ_CHECK(result.read_sector_records(t, listed[2].records.data(), kRecords).records ==
                       own.count);
            for (int32_t i = 0; i < own.count; ++i) {
                FUZZ_CHECK(own.records[static_cast<size_t>(i)].sector_count == own.count);
            }
            pairing.clear();
            pairing.add_side(own.records.data(), own.count, own.place_of);
            std::vector<int32_t> copy[2];
            for (size_t k = 0; k < 2; ++k) {
                listed[k].count = 0;
                if (on[k]) {
                    list(readers[k], t, listed[k]);
                }
                pairing.add_side(listed[k].records.data(), listed[k].count, listed[k].place_of);
                copy[k].assign(static_cast<size_t>(own.count), -1);
                for (int32_t i = 0; i < listed[k].count; ++i) {
                    const int32_t place = listed[k].place_of[static_cast<size_t>(i)];
                    if (place < own.count) {
                        copy[k][static_cast<size_t>(place)] = i;
                    }
                }
            }
            for (int32_t p = 0; p < own.count; ++p) {
                const SectorRecord* records[2] = {};
                bool all_marked = true;
                for (size_t k = 0; k < 2; ++k) {
                    const int32_t i = copy[k][static_cast<size_t>(p)];
                    if (i >= 0) {
                        records[k] = &listed[k].records[static_cast<size_t>(i)];
                        all_marked = all_marked && records[k]->deleted == kDeletedDataMark;
                    }
                }
                FUZZ_CHECK(records[0] != nullptr || records[1] != nullptr); // every place from a dump
                size_t pick = records[0] != nullptr ? 0 : 1;
                if (!(records[0] != nullptr && whole(*records[0], listed[0].length, all_marked)) &&
                    records[1] != nullptr && whole(*records[1], listed[1].length, all_marked)) {
                    pick = 1;
                }
                const SectorRecord& mine = own.records[static_cast<size_t>(p)];
                const SectorRecord& picked = *records[pick];
                FUZZ_CHECK(mine.status == picked.status && mine.deleted == picked.deleted &&
                           mine.density == picked.density);
                FUZZ_CHECK(data_of(result, mine, own.length) ==
                           data_of(readers[pick], picked, listed[pick].length));
            }
        }
    }
    for (D88Reader& reader : {std::ref(readers[0]), std::ref(readers[1]), std::ref(readers[2])}) {
        reader.open(nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    d88fuzz::Cursor cursor(data, size);
    const uint8_t how = cursor.u8();
    const auto position = static_cast<uint32_t>(cursor.i32());
    const uint8_t change = cursor.u8();
    const std::vector<uint8_t> a(cursor.rest(), cursor.rest() + cursor.rest_size());
    std::vector<uint8_t> b = a;
    if (!b.empty()) {
        b[position % b.size()] ^= change;
    }
    if ((how & 1) != 0) {
        b.resize(position % (b.size() + 1));
    }
    const char* path_a = scratch_a.write(a.data(), a.size());
    const char* path_b = scratch_b.write(b.data(), b.size());
    const bool copy_first = (how & 2) != 0;
    const std::vector<std::string> dumps = {copy_first ? path_b : path_a, copy_first ? path_a : path_b};

    static const auto merger = std::make_unique<Merger>();
    std::vector<DumpFacts> facts;
    MergeTrouble trouble;
    FUZZ_CHECK(merger->begin(dumps, MergeOptions{(how & 4) != 0}, facts, trouble));
    std::FILE* out = std::fopen(scratch_out.path(), "wb");
    FUZZ_CHECK(out != nullptr);
    std::vector<DiskMerge> disks;
    DiskMerge disk;
    while (merger->next_disk(disk, out, trouble)) {
        disks.push_back(std::move(disk));
    }
    FUZZ_CHECK(std::fclose(out) == 0);
    FUZZ_CHECK(trouble.error == 0 && !trouble.too_large);
    if ((how & 4) == 0) {
        check_output(dumps[0].c_str(), dumps[1].c_str(), scratch_out.path());
    }

    StringSink text;
    StringSink json;
    MergeReport text_report(text, ReportFormat::Text, false);
    MergeReport json_report(json, ReportFormat::Json, false);
    MergeTotals totals;
    text_report.begin(facts, "out");
    json_report.begin(facts, "out");
    for (DiskMerge& merged : disks) {
        note_output_files(merged, nullptr, false);
        find_read_again(merged);
        totals.add(merged);
        text_report.disk(merged);
        json_report.disk(merged);
    }
    text_report.end(totals, "out");
    json_report.end(totals, "out");
    FUZZ_CHECK(!json.bytes().empty() && json.bytes().find('\n') == json.bytes().size() - 1);
    FUZZ_CHECK(!text.bytes().empty() && text.bytes().back() == '\n');
    d88fuzz::written_checksum =
        d88fuzz::written_checksum + static_cast<uint32_t>(text.bytes().size() + json.bytes().size());
    return 0;
}
