// Fuzz target for d88info's survey of a container and the renderers that read
// it: the text with every option, the JSON document and the page, written
// into memory. None may read out of bounds, hang or crash; the document is
// one line, and the text and the page end whole. What the survey says of
// dirpull's run is held against the test support's model of the volume run,
// made from the input's bytes alone: the disks, the disk whose directory ends
// the run, and of every file its name, state, unread count and flagged
// places (which the plan takes from the survey's one classification of each
// place), and the hash of its bytes; the container's hash against the bytes
// hashed at once; and the bytes the survey keeps for the page against the
// input's bytes where they lie.
//
// Input: the container.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "page.h"
#include "render.h"
#include "sha256.h"
#include "survey.h"
#include "volume_model.h"
#include "volume_text.h"

namespace {

d88fuzz::ScratchContainer scratch;

// The most disks of an input whose page is drawn.
constexpr int32_t kPageDisks = 2;

bool same_hash(const ByteHash& hash, const uint8_t* data, size_t size)
{
    platform::Sha256Digest digest;
    FUZZ_CHECK(platform::sha256(data, size, &digest) == 0);
    for (size_t k = 0; k < platform::sha256_digest_size; ++k) {
        if (digest.bytes[k] != hash.digest.bytes[k]) {
            return false;
        }
    }
    return hash.known && hash.bytes == static_cast<int64_t>(size);
}

// The files of a disk that the run extracts, against the model's.
void check_files(const DiskSurvey& disk, const std::vector<d88test::model::File>& truth)
{
    FUZZ_CHECK(disk.files.size() == truth.size());
    for (size_t k = 0; k < truth.size(); ++k) {
        const FileSurvey& file = disk.files[k];
        const d88test::model::File& model = truth[k];
        FUZZ_CHECK(file.name == model.name);
        FUZZ_CHECK(state_words(file.state).json == model.state);
        FUZZ_CHECK(file.coverage.unread_bytes == model.unread);
        FUZZ_CHECK(file.flagged.size() == model.flags.size());
        for (size_t f = 0; f < model.flags.size(); ++f) {
            FUZZ_CHECK(file.flagged[f].track == model.flags[f].first &&
                       file.flagged[f].sector == model.flags[f].second);
            FUZZ_CHECK(file.flagged[f].holds_entry == (model.entry_flagged && f == 0));
        }
        if (file.state != FileState::Outside) {
            FUZZ_CHECK(same_hash(file.data_hash, model.bytes.data(), model.bytes.size()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto surveyor = std::make_unique<Surveyor>();
    ContainerSurvey survey;
    SurveyOptions options{true, true};
    options.keep_every_byte = Page::kEveryByte;
    options.keep_spoiled = Page::kSpoiledBytes;
    FUZZ_CHECK(surveyor->survey(scratch.write(data, size), options, survey) == 0);
    FUZZ_CHECK(survey.length == static_cast<int64_t>(size));
    FUZZ_CHECK(same_hash(survey.hash, data, size));
    FUZZ_CHECK(static_cast<int64_t>(size) > Page::kEveryByte
                   ? survey.bytes.empty()
                   : survey.bytes.size() == size &&
                         std::equal(survey.bytes.begin(), survey.bytes.end(), data));
    int64_t spoiled = 0;
    for (const ByteSpan& span : survey.spoiled) {
        FUZZ_CHECK(span.offset >= 0 &&
                   span.offset + static_cast<int64_t>(span.bytes.size()) <= survey.length);
        FUZZ_CHECK(std::equal(span.bytes.begin(), span.bytes.end(), data + span.offset));
        spoiled += static_cast<int64_t>(span.bytes.size());
    }
    FUZZ_CHECK(spoiled == survey.spoiled_bytes && spoiled <= Page::kSpoiledBytes);

    const d88test::Bytes container(data, data + size);
    const d88test::model::Run truth = d88test::model::Container(container).run();
    FUZZ_CHECK(survey.disk_count() == truth.disks);
    FUZZ_CHECK(survey.run.end_disk == truth.stop);
    for (size_t d = 0; d < truth.files.size(); ++d) {
        check_files(survey.disks[d], truth.files[d]);
    }

    StringSink json;
    render_json(json, survey, Shown{true, true, false});
    const std::string& document = json.bytes();
    FUZZ_CHECK(!document.empty() && document.find('\n') == document.size() - 1);

    StringSink text;
    render_text(text, survey, Shown{true, true, (size & 1) != 0});
    FUZZ_CHECK(!text.bytes().empty() && text.bytes().back() == '\n');

    // The page draws every place of every disk: drawn for a few disks, so
    // that the fuzzer keeps its pace.
    if (survey.disk_count() <= kPageDisks) {
        StringSink html;
        {
            Page page(html);
            page.add(survey);
            FUZZ_CHECK(page.end() == 0);
        }
        const std::string end = "</html>\n";
        FUZZ_CHECK(html.bytes().size() > end.size() &&
                   html.bytes().compare(html.bytes().size() - end.size(), end.size(), end) == 0);
        d88fuzz::written_checksum = d88fuzz::written_checksum + static_cast<uint32_t>(html.bytes().size());
    }
    d88fuzz::written_checksum = d88fuzz::written_checksum + static_cast<uint32_t>(document.size());
    return 0;
}
