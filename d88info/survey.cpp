#include "survey.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "cp932.h"
#include "platform.h"

namespace {

// How the track's records and the layout's places depart from the layout: a
// place whose record a lookup does not find is missing, whatever the reason;
// one whose record is found but short is not.
void mark_layout(const DiskSurvey& disk, int32_t t, TrackSurvey& track)
{
    const int32_t c = TrackLayout::cylinder(t);
    const int32_t h = TrackLayout::head(t);
    for (const SectorRecord& record : track.records) {
        if (record.sector_count != TrackLayout::kSectors) {
            track.marks |= kMarkCount;
        }
        const int32_t r = record.r;
        if (record.c != c || record.h != h || r < TrackLayout::kFirstSector || r > TrackLayout::kLastSector) {
            continue;
        }
        if (record.n != TrackLayout::size_code(r)) {
            track.marks |= kMarkSizeCode;
        } else if (record.data_size != TrackLayout::sector_bytes(r)) {
            track.marks |= kMarkDataSize;
        }
    }
    for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
        const SectorTrouble& place = disk.place(t, r);
        if (!place.found()) {
            track.marks |= kMarkMissing;
        }
        if (place.lack == SectorLack::SizeCode) {
            track.marks |= kMarkSizeCode;
        }
    }
}

// Room for the records of one track on their way into its survey, and for the
// IDs of one record more than a track lists, to tell whether more follow.
struct TrackScratch {
    std::vector<SectorRecord> records = std::vector<SectorRecord>(kSearchedRecords);
    std::vector<uint8_t> ids = std::vector<uint8_t>(4 * (static_cast<size_t>(kSearchedRecords) + 1));
};

// The largest size code of a real sector: 16384 bytes.
constexpr int32_t kLargestSizeCode = 7;

// Where the data of records that are not whole go, while they fit.
struct SpoiledKeeper {
    ContainerSurvey& survey;
    int64_t room; // bytes that may still be kept

    // Keeps the data of the track's records that are not whole.
    void keep(D88Reader& reader, const TrackSurvey& track)
    {
        for (const SectorRecord& record : track.records) {
            if (held_whole(record, survey.length)) {
                continue;
            }
            const int32_t held = held_bytes(record, survey.length);
            if (held > room) {
                survey.spoiled_left = true;
                continue;
            }
            ByteSpan& span = survey.spoiled.emplace_back();
            span.offset = record.data_position;
            span.bytes.resize(static_cast<size_t>(held));
            const int32_t got = held > 0 ? reader.read_raw(record.data_position, span.bytes.data(), held) : 0;
            span.bytes.resize(static_cast<size_t>(got));
            room -= got;
            survey.spoiled_bytes += got;
        }
    }
};

void survey_track(D88Reader& reader, int32_t t, TrackScratch& scratch, DiskSurvey& disk,
                  SpoiledKeeper* keeper)
{
    TrackSurvey& track = disk.tracks[static_cast<size_t>(t)];
    track.entry = reader.track_entry(t);
    if ((disk.marks & kMarkShortHeader) != 0 && t >= D88Reader::kShortHeaderTracks) {
        track.state = EntryState::FirstTrackBytes;
        return;
    }
    switch (reader.track_place(t)) {
    case TrackPlace::Absent:
        track.state = EntryState::Absent;
        return;
    case TrackPlace::Negative:
        track.state = EntryState::Negative;
        disk.marks |= kMarkEntryNegative;
        return;
    case TrackPlace::PastDisk:
        track.state = EntryState::PastDisk;
        disk.marks |= kMarkEntryPastDisk;
        return;
    case TrackPlace::BeyondReach:
        track.state = EntryState::BeyondReach;
        disk.marks |= kMarkBeyondReach;
        return;
    case TrackPlace::Present:
        break;
    }
    if (track.entry < disk.header_end) {
        track.state = EntryState::InHeader;
        disk.marks |= kMarkEntryInHeader;
        return;
    }
    track.state = EntryState::Present;
    ++disk.tracks_present;
    const RecordScan scan = reader.read_sector_records(t, scratch.records.data(), kSearchedRecords);
    int32_t records = scan.records;
    bool ends = scan.container_ends;
    track.first_count = scan.records > 0 ? scratch.records[0].sector_count : -1;
    // Lookups stop at a header that counts 0 sectors: the records from there
    // on are not the track's for them.
    for (int32_t i = 0; i < scan.records; ++i) {
        if (scratch.records[static_cast<size_t>(i)].sector_count == 0) {
            track.zero_count_at = i;
            records = i;
            track.marks |= kMarkZeroCount | kMarkCount;
            const SectorRecord* last = i > 0 ? &scratch.records[static_cast<size_t>(i - 1)] : nullptr;
            ends = last != nullptr && last->data_position + last->data_size > reader.container_size();
            break;
        }
    }
    track.records.assign(scratch.records.begin(), scratch.records.begin() + records);
    // Records stored after those listed, where the walk of the listing ends
    // before the track's bytes do, or at a header that counts 0.
    const SectorRecord* walked_last =
        scan.records > 0 ? &scratch.records[static_cast<size_t>(scan.records - 1)] : nullptr;
    if (track.zero_count_at >= 0 ||
        (walked_last != nullptr && !scan.container_ends &&
         walked_last->data_position + walked_last->data_size + D88Reader::kSectorHeaderSize <=
             reader.track_end(t))) {
        const RecordScan stored = reader.read_stored_records(t, scratch.records.data(), kSearchedRecords);
        if (stored.records > records) {
            track.stored_after.assign(scratch.records.begin() + records,
                                      scratch.records.begin() + stored.records);
        }
    }
    if (ends) {
        track.marks |= kMarkEnds;
    }
    if (keeper != nullptr) {
        keeper->keep(reader, track);
    }
    track.more_records =
        track.zero_count_at < 0 && scan.records == kSearchedRecords &&
        reader.read_sector_ids(t, scratch.ids.data(), static_cast<int32_t>(scratch.ids.size())) ==
            static_cast<int32_t>(scratch.ids.size());
    // A record whose data size is not its size code's, or a track cut short,
    // tells nothing of the medium.
    for (size_t i = 0; i < track.records.size() && !ends; ++i) {
        const SectorRecord& record = track.records[i];
        if (record.n <= kLargestSizeCode && record.data_size == TrackLayout::code_bytes(record.n)) {
            track.data_bytes += record.data_size;
        }
    }
    mark_layout(disk, t, track);
    if (track.marks != 0) {
        if (disk.departing_tracks == 0) {
            disk.first_departing_track = t;
        }
        ++disk.departing_tracks;
    }
    if ((track.marks & kMarkEnds) != 0 && disk.ends_track < 0) {
        disk.ends_track = t;
    }
}

// Where the header ends: a first track at 672 bytes (the smallest entry of
// the first 160, from 1 to the disk size) makes a header of 160 entries.
void find_header_end(D88Reader& reader, DiskSurvey& disk)
{
    int32_t first = 0;
    for (int32_t t = 0; t < D88Reader::kShortHeaderTracks; ++t) {
        const int32_t entry = reader.track_entry(t);
        if (entry > 0 && entry <= disk.size && (first == 0 || entry < first)) {
            first = entry;
        }
    }
    disk.header_end = D88Reader::kDiskHeaderSize;
    if (first == D88Reader::kShortHeaderSize) {
        disk.header_end = D88Reader::kShortHeaderSize;
        disk.marks |= kMarkShortHeader;
    }
}

// Data bytes of a track above which it is of high density: a double-density
// track turning at 300 rpm holds 6250 bytes in all.
constexpr int32_t kDoubleDensityTrackBytes = 6250;
// Cylinders above which the drive is of 80 tracks, not 40 (some formats use
// a few cylinders more than 40).
constexpr int32_t kFortyTrackCylinders = 44;

// The media-type bytes of the usual kinds, as media_meaning names them.
constexpr int32_t kMedia2D = 0x00;
constexpr int32_t kMedia2DD = 0x10;
constexpr int32_t kMedia2HD = 0x20;
constexpr int32_t kMedia1D = 0x30;
constexpr int32_t kMedia1DD = 0x40;

// What the present tracks look like: high density by the data of the fullest
// track, 80-track drive by the last cylinder; two heads when an odd track is
// present, one when only even tracks are (a single-sided disk stores
// cylinder c at entry 2c). A single track leaves the heads open: the stored
// byte's head count stands when it fits the rest.
void judge_media(DiskSurvey& disk)
{
    int32_t last = -1;
    bool odd = false;
    disk.largest_track_bytes = 0;
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        const TrackSurvey& track = disk.tracks[static_cast<size_t>(t)];
        if (track.state == EntryState::Present) {
            last = t;
            odd = odd || t % 2 == 1;
            disk.largest_track_bytes = std::max(disk.largest_track_bytes, track.data_bytes);
        }
    }
    disk.media_by_tracks = -1;
    disk.cylinders = last / 2 + 1;
    disk.heads = odd ? 2 : disk.tracks_present > 1 ? 1 : 0;
    if (last < 0 || disk.largest_track_bytes == 0) {
        disk.cylinders = 0;
        return;
    }
    if (disk.largest_track_bytes > kDoubleDensityTrackBytes) {
        disk.media_by_tracks = kMedia2HD;
        return;
    }
    const bool eighty = disk.cylinders > kFortyTrackCylinders;
    const int32_t two_heads = eighty ? kMedia2DD : kMedia2D;
    const int32_t one_head = eighty ? kMedia1DD : kMedia1D;
    if (disk.heads == 0) {
        disk.media_by_tracks = disk.media == one_head ? one_head : two_heads;
    } else {
        disk.media_by_tracks = disk.heads == 2 ? two_heads : one_head;
    }
}

// Whether the name rule turned a byte of the stored name into '#' where that
// byte is the second byte of a Shift-JIS character (a backslash or a vertical
// bar can be): the name up to that byte, decoded, then ends in another
// character than that byte.
bool name_rule_splits_character(const uint8_t* stored, int32_t length)
{
    for (int32_t i = 1; i < length; ++i) {
        if (!name_rule_replaces(stored[i])) {
            continue;
        }
        char text[kNameBufferSize * platform::cp932_utf8_per_byte + 1];
        size_t size = 0;
        if (platform::decode_cp932(stored, static_cast<size_t>(i) + 1, platform::InvalidByte::replacement,
                                   text, sizeof text, &size) != 0) {
            return false;
        }
        if (size == 0 || text[size - 1] != static_cast<char>(stored[i])) {
            return true;
        }
    }
    return false;
}

// Adds the part of the piece of bytes that begins at position at and
// that lies between start and end (not included) to hash.
void add_part(platform::Sha256* hash, int64_t start, int64_t end, int64_t at, const uint8_t* piece,
              int32_t size)
{
    const int64_t from = start > at ? start : at;
    const int64_t to = end < at + size ? end : at + size;
    if (from < to) {
        platform::sha256_add(hash, piece + (from - at), static_cast<size_t>(to - from));
    }
}

// The facts of the container after the reader indexed it; selects the last
// disk.
void survey_chain(D88Reader& reader, ContainerSurvey& survey)
{
    const int32_t last = reader.disk_count() - 1;
    if (last < 0 || !reader.select_disk(last) || reader.disk_size_field() <= 0) {
        return;
    }
    const int64_t end = static_cast<int64_t>(reader.disk_offset(last)) + reader.disk_size_field();
    if (end > survey.length) {
        return;
    }
    survey.after_last = survey.length - end;
    survey.unreachable = reader.unindexed_offset();
    survey.beyond_reach = reader.index_limit() == IndexLimit::Reach;
}

// The facts of disk index, which plan begins (selecting it and reading its
// directory), with what each sector's place of the layout holds.
void survey_disk(D88Reader& reader, RunPlan& plan, int64_t length, int32_t index, TrackScratch& scratch,
                 SpoiledKeeper* keeper, DiskSurvey& disk)
{
    disk.index = index;
    disk.offset = reader.disk_offset(index);
    disk.plan = plan.begin_disk(index);
    disk.readable = reader.media_type() >= 0; // the header was read
    disk.media = reader.media_type();
    disk.write_protect = reader.write_protect();
    disk.size = reader.disk_size_field();
    disk.name = reader.disk_name();
    if (!disk.readable) {
        disk.marks |= kMarkUnreadable;
    } else if (disk.size == 0) {
        disk.marks |= kMarkSizeZero;
    } else if (disk.size < 0) {
        disk.marks |= kMarkSizeNegative;
    } else if (disk.size < D88Reader::kDiskHeaderSize) {
        disk.marks |= kMarkSizeBelowHeader;
    }
    if (disk.readable && static_cast<int64_t>(disk.offset) + disk.size > length) {
        disk.marks |= kMarkSizePastEnd;
    }
    disk.places.reserve(static_cast<size_t>(D88Reader::kTrackCount) * TrackLayout::kSectors);
    find_header_end(reader, disk);
    disk.tracks.resize(static_cast<size_t>(D88Reader::kTrackCount));
    // Track after track, its places and then its records, so that the
    // reader reads each track once.
    for (int32_t t = 0; t < D88Reader::kTrackCount; ++t) {
        for (int32_t r = TrackLayout::kFirstSector; r <= TrackLayout::kLastSector; ++r) {
            disk.places.push_back(classify_sector(reader, t, r));
        }
        survey_track(reader, t, scratch, disk, keeper);
    }
    judge_media(disk);
}

// The files of the surveyed disk's directory as dirpull's plan has them: the
// plan loads the disk over what the disks before it left; with hashes, the
// SHA-256 of each file's bytes too. None when the directory is incomplete.
void survey_files(RunPlan& plan, bool hashes, DiskSurvey& disk)
{
    plan.for_each_file([&](const PlannedFile& planned) {
        FileSurvey& file = disk.files.emplace_back();
        file.entry_index = planned.entry_index;
        file.entry = planned.entry;
        file.name = planned.name;
        file.state = planned.state;
        file.written = planned.written();
        file.coverage = planned.coverage;
        file.flagged.assign(planned.flagged, planned.flagged + planned.flagged_count);
        file.replaces_entry = planned.replaces_entry;
        uint8_t stored[kNameBufferSize];
        const size_t stored_length = stored_file_name(planned.entry, stored);
        file.stored_name.assign(reinterpret_cast<const char*>(stored), stored_length);
        file.name_split = name_rule_splits_character(stored, static_cast<int32_t>(stored_length));
        if (!hashes || planned.state == FileState::Outside) {
            return;
        }
        file.data_hash.bytes = planned.entry.file_size;
        file.data_hash.known =
            platform::sha256(plan.data(planned), static_cast<size_t>(planned.entry.file_size),
                             &file.data_hash.digest) == 0;
    });
}

// Counts the surveyed disk's files into dirpull's run.
void account(RunFacts& run, const DiskSurvey& disk)
{
    const auto files = static_cast<int32_t>(disk.files.size());
    if (!disk.plan.reached) {
        ++run.disks_not_reached;
        run.files_not_reached += files;
    } else if (disk.plan.ends_run()) {
        run.end_disk = disk.index;
    } else {
        run.files += files;
        for (const FileSurvey& file : disk.files) {
            ++run.by_state[static_cast<std::size_t>(file.state)];
        }
    }
}

// The plan asks the disk being surveyed what its places hold.
SectorTrouble surveyed_place(void* user, int32_t track, int32_t sector)
{
    return (*static_cast<const DiskSurvey* const*>(user))->place(track, sector);
}

} // namespace

struct SurveyPass {
    explicit SurveyPass(D88Reader& reader, const SurveyOptions& options, ContainerSurvey& survey)
        : run(reader), plan(reader, run, PlanOptions{}, NameCheck{}, PlaceCheck{surveyed_place, &surveyed}),
          options(options), length(survey.length), keeper{survey, options.keep_spoiled}
    {
    }

    VolumeRun run;
    const DiskSurvey* surveyed = nullptr; // the disk whose places the plan asks
    RunPlan plan;
    TrackScratch scratch;
    SurveyOptions options;
    int64_t length;       // of the container
    int32_t next = 0;     // the disk to survey next
    SpoiledKeeper keeper; // into the survey begin was given
};

int32_t DiskSurvey::first_track_in(EntryState state, int32_t* count) const
{
    int32_t first = -1;
    *count = 0;
    for (int32_t t = 0; t < static_cast<int32_t>(tracks.size()); ++t) {
        if (tracks[static_cast<size_t>(t)].state == state) {
            first = first < 0 ? t : first;
            ++*count;
        }
    }
    return first;
}

Surveyor::Surveyor() : container(std::make_unique<D88Reader>()), piece(D88Reader::kMaxRawRead)
{
}

Surveyor::~Surveyor() = default;

int Surveyor::open(const char* path, int64_t* length)
{
    pass.reset();
    errno = 0;
    if (!container->open_stream(platform::open_file(path, platform::PathFrom::command_line, "rb"))) {
        return errno != 0 ? errno : EIO;
    }
    *length = container->container_size();
    if (*length < 0) {
        const int error = errno != 0 ? errno : EIO;
        container->open(nullptr);
        return error;
    }
    return 0;
}

int Surveyor::survey(const char* path, const SurveyOptions& options, ContainerSurvey& survey)
{
    const int error = begin(path, options, survey);
    if (error != 0) {
        return error;
    }
    survey.disks.resize(static_cast<size_t>(container->disk_count()));
    for (DiskSurvey& disk : survey.disks) {
        next_disk(disk);
        if (options.files) {
            account(survey.run, disk);
        }
    }
    if (options.hashes) {
        hash_bytes(survey, options.keep_every_byte >= 0 && survey.length <= options.keep_every_byte);
    }
    pass.reset();
    container->open(nullptr);
    return 0;
}

int Surveyor::begin(const char* path, const SurveyOptions& options, ContainerSurvey& survey)
{
    survey = ContainerSurvey{};
    survey.path = path;
    const int error = open(path, &survey.length);
    if (error != 0) {
        return error;
    }
    survey_chain(*container, survey);
    pass = std::make_unique<SurveyPass>(*container, options, survey);
    return 0;
}

bool Surveyor::next_disk(DiskSurvey& disk)
{
    if (pass == nullptr || pass->next >= container->disk_count()) {
        return false;
    }
    disk = DiskSurvey{};
    pass->surveyed = &disk;
    survey_disk(*container, pass->plan, pass->length, pass->next, pass->scratch,
                pass->options.keep_spoiled > 0 ? &pass->keeper : nullptr, disk);
    if (pass->options.files) {
        survey_files(pass->plan, pass->options.hashes, disk);
    }
    ++pass->next;
    return true;
}

int32_t Surveyor::file_count() const
{
    int32_t count = 0;
    if (pass != nullptr && pass->plan.disk().directory.complete()) {
        pass->run.for_each_file([&](const DirEntry&, int32_t) { ++count; });
    }
    return count;
}

const uint8_t* Surveyor::file_data(const FileSurvey& file) const
{
    if (pass == nullptr || !entry_data_inside(file.entry)) {
        return nullptr;
    }
    return pass->run.data(file.entry);
}

void Surveyor::hash_bytes(ContainerSurvey& survey, bool keep)
{
    // Where each disk's stored bytes begin and end; a disk whose header
    // cannot be read gets no hash (end -1).
    D88Reader& reader = *container;
    const size_t disks = survey.disks.size();
    std::vector<int64_t> start(disks, 0);
    std::vector<int64_t> end(disks, -1);
    std::vector<platform::Sha256> hashes(disks);
    std::vector<bool> whole(disks, false);
    for (size_t d = 0; d < disks; ++d) {
        if (reader.select_disk(static_cast<int32_t>(d))) {
            start[d] = reader.disk_offset(static_cast<int32_t>(d));
            const int32_t size = reader.disk_size_field();
            const int64_t stated_end = start[d] + (size > 0 ? size : 0);
            end[d] = stated_end < survey.length ? stated_end : survey.length;
            platform::sha256_begin(&hashes[d]);
        }
        // A disk whose bytes are the container's, all of them, has the
        // container's hash: hashing them once is enough.
        whole[d] = start[d] == 0 && end[d] == survey.length;
    }
    // One pass over the container's bytes, each piece going into the
    // container's hash and into the hash of every disk whose bytes it holds,
    // and kept when asked.
    platform::Sha256 every_byte;
    platform::sha256_begin(&every_byte);
    int64_t at = 0;
    bool read_whole = true;
    while (at < survey.length && read_whole) {
        const int64_t left = survey.length - at;
        const int32_t count =
            left < D88Reader::kMaxRawRead ? static_cast<int32_t>(left) : D88Reader::kMaxRawRead;
        const int32_t got = reader.read_raw(at, piece.data(), count);
        platform::sha256_add(&every_byte, piece.data(), static_cast<size_t>(got));
        for (size_t d = 0; d < disks; ++d) {
            if (end[d] >= 0 && !whole[d]) {
                add_part(&hashes[d], start[d], end[d], at, piece.data(), got);
            }
        }
        if (keep) {
            survey.bytes.insert(survey.bytes.end(), piece.begin(), piece.begin() + got);
        }
        read_whole = got == count;
        at += got;
    }
    survey.hash.bytes = at;
    survey.hash.known = platform::sha256_end(&every_byte, &survey.hash.digest) == 0 && read_whole;
    for (size_t d = 0; d < disks; ++d) {
        ByteHash& hash = survey.disks[d].stored_hash;
        if (end[d] < 0) {
            continue;
        }
        // Known when the pass read all of the disk's bytes.
        const int64_t reached = at < end[d] ? at : end[d];
        hash.bytes = reached > start[d] ? reached - start[d] : 0;
        const bool read = at >= end[d] || end[d] <= start[d];
        hash.known = platform::sha256_end(&hashes[d], &hash.digest) == 0 && read;
        if (whole[d]) {
            hash.digest = survey.hash.digest;
            hash.known = survey.hash.known && read;
        }
    }
}

int32_t held_bytes(const SectorRecord& record, int64_t length)
{
    const int64_t left = length - record.data_position;
    return left <= 0 ? 0 : left < record.data_size ? static_cast<int32_t>(left) : record.data_size;
}

bool held_short(const SectorRecord& record, int64_t length)
{
    return held_bytes(record, length) < record.data_size ||
           (record.n <= kLargestSizeCode && record.data_size < TrackLayout::code_bytes(record.n));
}

bool held_whole(const SectorRecord& record, int64_t length)
{
    return record.status == 0 && record.deleted == 0 && !held_short(record, length);
}

const char* media_meaning(int32_t media)
{
    switch (media) {
    case kMedia2D:
        return "2D";
    case kMedia2DD:
        return "2DD";
    case kMedia2HD:
        return "2HD";
    case kMedia1D:
        return "1D";
    case kMedia1DD:
        return "1DD";
    default:
        return "unknown";
    }
}
