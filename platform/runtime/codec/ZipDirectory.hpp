#pragma once
// The central directory of a zip archive held in memory, found from its end record as other
// readers find it: bytes before the first entry (a self-extractor's program) are allowed, and
// offsets are taken relative to where the directory really stands. Each record is checked to
// lie inside the archive, before the directory, and apart from every other entry.
#include <cstdint>
#include <vector>

#include "runtime/codec/Digest.hpp"
#include "runtime/codec/ZipEntry.hpp"

namespace rt::zip {

struct CentralRecord {
    String name;  // as written
    uint16_t flags = 0;
    uint16_t method = 0;
    DosTime time;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    size_t localHeader = 0;  // position in the archive
    size_t dataStart = 0;  // position of the entry's data, after its local header
    ByteSpan localExtra;  // the local header's extra field block
};

// Throws "Invalid zip data: ..." for an archive whose directory or local headers are damaged,
// disagree (a local name other than the central one), overlap or run past the archive.
std::vector<CentralRecord> readDirectory(ByteSpan archive);

uint16_t u16(const uint8_t* p);
uint32_t u32(const uint8_t* p);
uint64_t u64(const uint8_t* p);
[[noreturn]] void invalid(const String& what);

}  // namespace rt::zip
