// The places of a track as several dumps of one disk store them. A place is
// a record matched by its track and its C, H, R and N; where a track stores
// several records of one ID, the first of them on one side pairs with the
// first on the other, the second with the second, and so on, in stored
// order. The places are numbered as they first appear: the first side's
// records in its stored order, then each later side's records that no
// earlier side holds, in that side's stored order.
#ifndef PAIRING_PLACE_PAIRING_H
#define PAIRING_PLACE_PAIRING_H

#include <cstdint>
#include <vector>

#include "d88_reader.h"

// A record's ID as one number: C, H, R and N, in that order of weight.
uint32_t record_id(const SectorRecord& record);

// A place of a track: the ID its records share, and how many records of that
// ID a side stores before it.
struct PlaceKey {
    uint32_t id = 0;
    int32_t occurrence = 0;

    uint8_t c() const { return static_cast<uint8_t>(id >> 24); }
    uint8_t h() const { return static_cast<uint8_t>(id >> 16); }
    uint8_t r() const { return static_cast<uint8_t>(id >> 8); }
    uint8_t n() const { return static_cast<uint8_t>(id); }
};

// Pairs the records of one track over any number of sides. Its tables are
// kept from track to track, so that a pass over many tracks takes memory
// once.
class PlacePairing {
public:
    // Forgets the places of the track before.
    void clear();

    // Adds a side's records of the track, count of them in stored order:
    // place_of[i] receives the place of record i, a number from 0 that is
    // new for a record no earlier side holds. Each side's records are
    // numbered among their ID (occurrence).
    void add_side(const SectorRecord* records, int32_t count, std::vector<int32_t>& place_of);

    // The places found so far, numbered from 0.
    int32_t place_count() const { return static_cast<int32_t>(keys.size()); }
    const PlaceKey& key(int32_t place) const { return keys[static_cast<size_t>(place)]; }

private:
    std::vector<PlaceKey> keys;  // by place
    std::vector<int32_t> sorted; // the places sorted by ID and occurrence
    std::vector<int32_t> order;  // a side's records sorted by ID, records of one ID in stored order
    std::vector<int32_t> merged; // room for the places sorted after a side adds some
};

#endif
