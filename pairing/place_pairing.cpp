/*
 * Pairs each side's records with the track's known places by merging two sorted lists. One list is
 * the side's records, stably sorted by ID so that records of one ID keep their stored order and
 * get occurrences 0, 1, 2… in that order. The other is `sorted`, the places ordered by ID and
 * occurrence. A record whose key equals a place's key takes that place. The rest get new places,
 * numbered in stored order, whose keys are sorted and merged into `sorted` for the next side.
 */
#include "place_pairing.h"

#include <algorithm>

uint32_t record_id(const SectorRecord& record)
{
    // C goes in the top byte and N in the lowest: C=1, H=0, R=3, N=2 gives 0x01000302, so numeric
    // order is order by C, then H, R and N.
    return static_cast<uint32_t>(record.c) << 24 | static_cast<uint32_t>(record.h) << 16 |
           static_cast<uint32_t>(record.r) << 8 | record.n;
}

namespace {

bool key_before(const PlaceKey& x, const PlaceKey& y)
{
    return x.id < y.id || (x.id == y.id && x.occurrence < y.occurrence);
}

} // namespace

void PlacePairing::clear()
{
    keys.clear();
    sorted.clear();
}

void PlacePairing::add_side(const SectorRecord* records, int32_t count, std::vector<int32_t>& place_of)
{
    // A negative count gives an empty list, and -1 marks a record that has no place yet.
    place_of.assign(static_cast<size_t>(std::max(count, 0)), -1);
    order.resize(place_of.size());
    for (int32_t i = 0; i < count; ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    // The sort must be stable so that the occurrence counted below follows stored order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t x, int32_t y) { return record_id(records[x]) < record_id(records[y]); });
    // Both lists in order of ID and number among their ID: a merge pairs
    // them; a record that finds no place makes a new one.
    const size_t known = sorted.size();
    size_t k = 0;
    PlaceKey previous{};
    for (size_t j = 0; j < order.size(); ++j) {
        const int32_t i = order[j];
        PlaceKey key{record_id(records[i]), 0};
        if (j > 0 && key.id == previous.id) {
            key.occurrence = previous.occurrence + 1;
        }
        previous = key;
        // Both lists only grow along the loop, so k never moves back and the pass is linear in
        // both lengths.
        while (k < known && key_before(keys[static_cast<size_t>(sorted[k])], key)) {
            ++k;
        }
        // On an equal key the place is taken and k moves past it. With places (X,0) and (X,1), a
        // side with three X records pairs occurrences 0 and 1, and occurrence 2 stays -1.
        if (k < known && !key_before(key, keys[static_cast<size_t>(sorted[k])])) {
            place_of[static_cast<size_t>(i)] = sorted[k];
            ++k;
        }
    }
    // New places in the side's stored order.
    for (int32_t i = 0; i < count; ++i) {
        if (place_of[static_cast<size_t>(i)] >= 0) {
            continue;
        }
        place_of[static_cast<size_t>(i)] = static_cast<int32_t>(keys.size());
        keys.push_back(PlaceKey{});
    }
    // Their keys: the occurrence is counted among the side's records of the ID.
    if (keys.size() == known) {
        return;
    }
    PlaceKey last{};
    for (size_t j = 0; j < order.size(); ++j) {
        const int32_t i = order[j];
        PlaceKey key{record_id(records[i]), 0};
        if (j > 0 && key.id == last.id) {
            key.occurrence = last.occurrence + 1;
        }
        last = key;
        const int32_t place = place_of[static_cast<size_t>(i)];
        // Only new places get keys here; a place below known keeps its key.
        if (static_cast<size_t>(place) >= known) {
            keys[static_cast<size_t>(place)] = key;
        }
    }
    merged.clear();
    for (size_t p = known; p < keys.size(); ++p) {
        merged.push_back(static_cast<int32_t>(p));
    }
    std::sort(merged.begin(), merged.end(), [&](int32_t x, int32_t y) {
        return key_before(keys[static_cast<size_t>(x)], keys[static_cast<size_t>(y)]);
    });
    const size_t middle = sorted.size();
    sorted.insert(sorted.end(), merged.begin(), merged.end());
    // Both halves are ordered by key, so the merge keeps `sorted` ordered for the next side's
    // pass.
    std::inplace_merge(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(middle), sorted.end(),
                       [&](int32_t x, int32_t y) {
                           return key_before(keys[static_cast<size_t>(x)], keys[static_cast<size_t>(y)]);
                       });
}
