#include "runtime/codec/ZipDirectory.hpp"

#include <algorithm>
#include <cstring>

#include "runtime/core/Error.hpp"

namespace rt::zip {

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr uint16_t kTagZip64 = 0x0001;
constexpr size_t kEndSize = 22, kZip64EndSize = 56, kLocatorSize = 20, kCentralSize = 46, kLocalSize = 30;

// What the end records say about the directory.
struct DirectoryPlace {
    size_t end = 0;  // where the directory ends: the first end record
    uint64_t size = 0, offset = 0, count = 0;
};

// The last end record whose comment fits into the archive; the comment may hold anything.
size_t findEndRecord(ByteSpan a) {
    if (a.size() >= kEndSize) {
        const size_t lowest = a.size() - kEndSize - std::min<size_t>(a.size() - kEndSize, 0xFFFF);
        for (size_t pos = a.size() - kEndSize + 1; pos-- > lowest;)
            if (u32(&a[pos]) == kEndOfDirectory && pos + kEndSize + u16(&a[pos + 20]) <= a.size()) return pos;
    }
    // What begins like an archive and has no end has lost its end.
    if (a.size() >= 2 && a[0] == 'P' && a[1] == 'K') throwError("Truncated zip archive");
    invalid("end of central directory not found");
}

DirectoryPlace locateDirectory(ByteSpan a) {
    const size_t endPos = findEndRecord(a);
    const uint8_t* end = &a[endPos];
    DirectoryPlace place{endPos, u32(end + 12), u32(end + 16), u16(end + 10)};
    const bool onOneDisk = u16(end + 4) == u16(end + 6) && u16(end + 8) == u16(end + 10);
    if (endPos >= kLocatorSize && u32(&a[endPos - kLocatorSize]) == kZip64Locator) {
        const size_t locator = endPos - kLocatorSize;
        // Right before its locator, unless it carries extensible data: then where it says.
        size_t record = locator >= kZip64EndSize ? locator - kZip64EndSize : a.size();
        if (record >= a.size() || u32(&a[record]) != kZip64EndOfDirectory) {
            const uint64_t stated = u64(&a[locator + 8]);
            if (stated > locator - std::min(locator, kZip64EndSize)) invalid("bad Zip64 end record");
            record = size_t(stated);
            if (u32(&a[record]) != kZip64EndOfDirectory) invalid("missing Zip64 end record");
        }
        const uint8_t* r = &a[record];
        if (u32(r + 16) != 0 || u32(r + 20) != 0 || u64(r + 24) != u64(r + 32)) invalid("multi-volume archive");
        place = {record, u64(r + 40), u64(r + 48), u64(r + 32)};
    } else if (!onOneDisk) {
        invalid("multi-volume archive");
    }
    return place;
}

// Sizes and the offset that the record holds as 0xFFFFFFFF come from its Zip64 block.
void applyZip64(CentralRecord& r, ByteSpan extra, uint64_t& offset) {
    uint64_t* const wide[] = {&r.size, &r.compressedSize, &offset};
    for (size_t pos = 0; pos + 4 <= extra.size();) {
        const uint16_t tag = u16(&extra[pos]);
        const size_t length = u16(&extra[pos + 2]);
        pos += 4;
        if (pos + length > extra.size()) invalid(String("extra field overruns its header in ") + r.name);
        if (tag == kTagZip64) {
            size_t at = 0;
            for (uint64_t* field : wide) {
                if (*field != 0xFFFFFFFF) continue;
                if (at + 8 > length) invalid(String("short Zip64 field in ") + r.name);
                *field = u64(&extra[pos + at]);
                at += 8;
            }
            return;
        }
        pos += length;
    }
    for (const uint64_t* field : wide)
        if (*field == 0xFFFFFFFF) invalid(String("Zip64 sizes without their field in ") + r.name);
}

// Reads one central record at `pos`; returns the record and moves `pos` behind it.
CentralRecord centralRecord(ByteSpan a, size_t& pos, size_t directoryEnd, size_t base) {
    if (directoryEnd - pos < kCentralSize || u32(&a[pos]) != kCentralHeader)
        invalid("central directory does not match the entries");
    const uint8_t* h = &a[pos];
    const size_t nameLength = u16(h + 28), extraLength = u16(h + 30), commentLength = u16(h + 32);
    if (directoryEnd - pos - kCentralSize < nameLength + extraLength + commentLength)
        invalid("central directory does not match the entries");
    CentralRecord r;
    r.name = String(reinterpret_cast<const char*>(h + kCentralSize), nameLength);
    r.flags = u16(h + 8);
    r.method = u16(h + 10);
    r.time = {u16(h + 12), u16(h + 14)};
    r.crc = u32(h + 16);
    r.compressedSize = u32(h + 20);
    r.size = u32(h + 24);
    uint64_t offset = u32(h + 42);
    applyZip64(r, a.subspan(pos + kCentralSize + nameLength, extraLength), offset);
    pos += kCentralSize + nameLength + extraLength + commentLength;
    if (offset > directoryEnd - base) invalid(String("local header of ") + r.name + " outside the archive");
    r.localHeader = base + size_t(offset);
    return r;
}

// Checks the local header against its central record and finds the data after it.
void readLocalHeader(ByteSpan a, CentralRecord& r, size_t directoryStart) {
    const size_t at = r.localHeader;
    if (directoryStart - std::min(directoryStart, at) < kLocalSize || u32(&a[at]) != kLocalHeader)
        invalid(String("no local header for ") + r.name);
    const size_t nameLength = u16(&a[at + 26]), extraLength = u16(&a[at + 28]);
    const size_t nameStart = at + kLocalSize;
    if (directoryStart - nameStart < nameLength + extraLength)
        invalid(String("local header of ") + r.name + " overruns");
    // Readers that trust the local name would see another entry than we report.
    if (nameLength != r.name.length() || std::memcmp(&a[nameStart], r.name.data(), nameLength) != 0)
        invalid(String("local header does not match the central directory for ") + r.name);
    r.localExtra = a.subspan(nameStart + nameLength, extraLength);
    r.dataStart = nameStart + nameLength + extraLength;
    if (r.compressedSize > directoryStart - r.dataStart) invalid(String("data of ") + r.name + " overruns the archive");
}

}  // namespace

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t u64(const uint8_t* p) { return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32; }

void invalid(const String& what) { throwError(String("Invalid zip data: ") + what); }

std::vector<CentralRecord> readDirectory(ByteSpan a) {
    const DirectoryPlace place = locateDirectory(a);
    if (place.size > place.end || place.offset > place.end - place.size) invalid("central directory out of place");
    const size_t directoryStart = place.end - size_t(place.size);
    // Bytes in front of the archive shift every offset by their length.
    const size_t base = directoryStart - size_t(place.offset);
    // Every record takes 46 bytes or more: a count beyond that is a lie, not a reason to reserve.
    if (place.count > place.size / kCentralSize) invalid("central directory does not match the entries");

    std::vector<CentralRecord> records;
    records.reserve(size_t(place.count));
    for (size_t pos = directoryStart; records.size() < place.count;) {
        records.push_back(centralRecord(a, pos, place.end, base));
        readLocalHeader(a, records.back(), directoryStart);
    }
    // Entries that share bytes let a small archive claim its data many times over.
    std::vector<const CentralRecord*> byPlace;
    for (const auto& r : records) byPlace.push_back(&r);
    std::sort(byPlace.begin(), byPlace.end(),
              [](const CentralRecord* x, const CentralRecord* y) { return x->localHeader < y->localHeader; });
    for (size_t i = 1; i < byPlace.size(); ++i)
        if (byPlace[i - 1]->dataStart + byPlace[i - 1]->compressedSize > byPlace[i]->localHeader)
            invalid(String("entries ") + byPlace[i - 1]->name + " and " + byPlace[i]->name + " overlap");
    return records;
}

}  // namespace rt::zip
