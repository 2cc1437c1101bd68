// A container's disks and records read straight from its bytes, apart from
// the programs' reader: the truth the end-to-end tests hold the programs'
// output to. It reads containers of well-formed disks; a disk whose size is
// 0 or negative ends the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "d88_builder.h"

namespace d88test::raw {

// Little-endian fields, from single bytes; the caller keeps at + 1 (at + 3)
// inside b.
int le16(const Bytes& b, size_t at);
int32_t le32(const Bytes& b, size_t at);

struct Record {
    size_t at = 0; // where its 16-byte header begins in the container
    Bytes header;  // those 16 bytes
    int c = 0, h = 0, r = 0, n = 0;
    int count = 0, density = 0, deleted = 0, status = 0;
    int size = 0; // the data-size field
    Bytes data;   // as far as the container holds them
};

struct Disk {
    size_t base = 0; // where its header begins in the container
    Bytes header;    // its 688 bytes
    std::string name;
    int protect = 0;
    int media = 0;
    int32_t size = 0;
    int present = 0;                           // track-table entries inside the disk
    std::map<int, std::vector<Record>> tracks; // of the tracks that hold records
};

// The disks of a container (at most 64): each present track's records,
// stored one after another up to where the nearest track after it begins or
// the disk ends.
std::vector<Disk> disks(const Bytes& bytes);

} // namespace d88test::raw
