// File names for the fixtures of dirpull's paths: upper-case letters, digits
// and '$', which every host takes as they are, among them names that share a
// slot of an open-addressing table of 32768 slots indexed by the FNV-1a hash
// of the name (computed apart, not taken from the programs). ASP.BIN and
// B1A.BIN share one (so do the two with '$' appended, with DQW.BIN),
// AABOL.BIN and AAEIA.BIN another, A.BIN, ET8.BIN and JHK.BIN a third, P.BIN
// and U a fourth; GZ7 takes the slot after ASP.BIN's; F$ is the name that
// -f gives a second F.
#ifndef TESTSUPPORT_NAME_POOL_H
#define TESTSUPPORT_NAME_POOL_H

#include <utility>

namespace d88test {

// A stored name (up to 6 bytes) and extension (up to 3), as a directory
// entry holds them before the spaces that fill them out.
struct PoolName {
    const char* name;
    const char* extension;
};

inline constexpr PoolName kNamePool[] = {
    {"ASP", "BIN"}, {"B1A", "BIN"}, {"DQW", "BIN"}, {"AABOL", "BIN"}, {"AAEIA", "BIN"},
    {"A", "BIN"},   {"ET8", "BIN"}, {"JHK", "BIN"}, {"P", "BIN"},     {"U", ""},
    {"GZ7", ""},    {"F", ""},      {"F$", ""},     {"F0", "BAS"},    {"F1", "BAS"},
};

// Built names that share a slot.
inline constexpr std::pair<const char*, const char*> kSlotPairs[] = {
    {"ASP.BIN", "B1A.BIN"}, {"AABOL.BIN", "AAEIA.BIN"}, {"A.BIN", "ET8.BIN"},    {"ET8.BIN", "JHK.BIN"},
    {"P.BIN", "U"},         {"ASP.BIN$", "DQW.BIN"},    {"B1A.BIN$", "DQW.BIN"},
};

} // namespace d88test

#endif
