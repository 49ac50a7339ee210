#include "runtime/codec/ZipReader.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "runtime/codec/Crc32.hpp"
#include "runtime/codec/Zlib.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint16_t kFlagEncrypted = 1;
constexpr uint16_t kFlagDataDescriptor = 1 << 3;
constexpr uint16_t kFlagUtf8 = 1 << 11;
constexpr uint16_t kTagUnicodePath = 0x7075;
constexpr uint16_t kTagZip64 = 0x0001;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr size_t kReadBlock = size_t(1) << 16;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

[[noreturn]] void invalid(const String& what) { throwError(String("Invalid zip data: ") + what); }

uint64_t u64(const uint8_t* p) { return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32; }

// What the extra field block of a local header holds.
struct LocalExtra {
    Ref<Array> fields;       // ExtraField values
    bool zip64 = false;      // a Zip64 block was there: sizes in it and in the data descriptor are 8 bytes
    uint64_t size = 0, compressedSize = 0;
};

// `size` and `compressedSize` are the header's; those that are 0xFFFFFFFF come from the Zip64
// block, which is format detail and not kept among the fields.
LocalExtra parseExtraFields(const std::vector<uint8_t>& extra, uint16_t flags, const String& name, uint32_t size,
                            uint32_t compressedSize) {
    LocalExtra result;
    result.fields = make<Array>();
    result.size = size;
    result.compressedSize = compressedSize;
    const Class* kind = zip::extraFieldEnum();
    size_t pos = 0;
    while (pos + 4 <= extra.size()) {
        const uint16_t tag = u16(&extra[pos]);
        const size_t length = u16(&extra[pos + 2]);
        pos += 4;
        if (pos + length > extra.size()) invalid(String("extra field overruns its header in ") + name);
        const uint8_t* body = &extra[pos];
        if (tag == kTagZip64) {
            result.zip64 = true;
            size_t at = 0;
            for (uint64_t* field : {&result.size, &result.compressedSize}) {
                if (*field != 0xFFFFFFFF) continue;
                if (at + 8 > length) invalid(String("short Zip64 field in ") + name);
                *field = u64(body + at);
                at += 8;
            }
        } else if (tag == kTagUnicodePath && length >= 5 && body[0] == 1) {
            const Dynamic args[] = {String(reinterpret_cast<const char*>(body + 5), length - 5), int(u32(body + 1))};
            result.fields->push(kind->createEnum(int(zip::ExtraKind::InfoZipUnicodePath), args));
        } else {
            const Dynamic args[] = {int(tag), make<Bytes>(body, length)};
            result.fields->push(kind->createEnum(int(zip::ExtraKind::Unknown), args));
        }
        pos += length;
    }
    if (pos != extra.size()) invalid(String("truncated extra field in ") + name);
    if (flags & kFlagUtf8) result.fields->push(kind->createEnum(int(zip::ExtraKind::Utf8), {}));
    if ((result.size == 0xFFFFFFFF || result.compressedSize == 0xFFFFFFFF) && !result.zip64)
        invalid(String("Zip64 sizes without their field in ") + name);
    return result;
}

}  // namespace

ZipReader::ZipReader(const Ref<Input>& input) : input_(input) {
    if (!input_) throwError("zip Reader: Input expected");
}

size_t ZipReader::fillPending() {
    if (pendingPos_ == pending_.size()) {
        Bytes block(kReadBlock);
        const int n = input_->readBytes(block, 0, int(kReadBlock));
        pending_.assign(block.data(), block.data() + n);
        pendingPos_ = 0;
    }
    return pending_.size() - pendingPos_;
}

void ZipReader::readExact(uint8_t* out, size_t length) {
    while (length > 0) {
        const size_t n = std::min(length, fillPending());
        std::memcpy(out, pending_.data() + pendingPos_, n);
        pendingPos_ += n;
        out += n;
        length -= n;
    }
}

void ZipReader::skip(size_t length) {
    std::vector<uint8_t> scratch(length);
    readExact(scratch.data(), length);
}

Ref<Bytes> ZipReader::readData(size_t length) {
    // Grows with what really arrives, so a header announcing more than the archive holds fails
    // at its end instead of reserving the announced size.
    auto data = make<Bytes>();
    auto& buffer = data->buffer();
    while (buffer.size() < length) {
        const size_t n = std::min(length - buffer.size(), fillPending());
        buffer.insert(buffer.end(), pending_.begin() + long(pendingPos_), pending_.begin() + long(pendingPos_ + n));
        pendingPos_ += n;
    }
    return data;
}

std::vector<uint8_t> ZipReader::inflateUntilEnd(const String& name) {
    zlib::ZStream stream(zlib::ZStream::Mode::Inflate, 0, zlib::ZStream::windowBitsOf(zlib::Format::Raw));
    std::vector<uint8_t> out(kReadBlock);
    size_t total = 0;
    for (;;) {
        if (total == out.size()) {
            if (out.size() >= zlib::kDefaultInflateLimit) throwError(String("Zip entry ") + name + " is too large");
            out.resize(std::min(out.size() * 2, zlib::kDefaultInflateLimit));
        }
        const size_t available = fillPending();
        zlib::ZStream::Step step;
        try {
            step = stream.run(pending_.data() + pendingPos_, available, out.data() + total, out.size() - total,
                              Z_NO_FLUSH);
        } catch (const Thrown&) {
            throwError(String("Invalid compressed data for ") + name);
        }
        pendingPos_ += step.read;
        total += step.written;
        if (step.done) break;
    }
    out.resize(total);
    return out;
}

std::optional<zip::Entry> ZipReader::readEntry() {
    uint8_t sig[4];
    readExact(sig, 4);
    const uint32_t signature = u32(sig);
    if (signature != kLocalHeader) {
        pending_.insert(pending_.begin() + long(pendingPos_), sig, sig + 4);  // the directory reads it again
        return std::nullopt;
    }
    uint8_t h[26];
    readExact(h, sizeof h);
    const uint16_t flags = u16(h + 2), method = u16(h + 4);
    const zip::DosTime time{u16(h + 6), u16(h + 8)};
    const uint32_t crc = u32(h + 10);
    std::vector<uint8_t> nameBytes(u16(h + 22)), extra(u16(h + 24));
    readExact(nameBytes.data(), nameBytes.size());
    readExact(extra.data(), extra.size());

    zip::Entry e;
    e.fileName = String(reinterpret_cast<const char*>(nameBytes.data()), nameBytes.size());
    if (flags & kFlagEncrypted) throwError(String("Encrypted zip entries are not supported: ") + e.fileName);
    if (method != 0 && method != Z_DEFLATED)
        throwError(String("Unsupported compression method ") + std::to_string(method) + " for " + e.fileName);
    const LocalExtra local = parseExtraFields(extra, flags, e.fileName, u32(h + 18), u32(h + 14));
    if (local.size > INT32_MAX || local.compressedSize > INT32_MAX)
        throwError(String("Zip entry ") + e.fileName + " is too large");
    const uint32_t size = uint32_t(local.size), compressedSize = uint32_t(local.compressedSize);
    e.fileTime = zip::fromDosTime(time);
    e.extraFields = local.fields;

    if (flags & kFlagDataDescriptor) {
        // The sizes follow the data; only a deflate stream tells where its data ends.
        if (method == 0)
            throwError(String("Unsupported zip entry ") + e.fileName + ": stored data of unknown size");
        auto content = inflateUntilEnd(e.fileName);
        uint8_t d[24];
        readExact(d, 4);
        const bool hasSignature = u32(d) == kDataDescriptor;
        const size_t fieldsSize = local.zip64 ? 20 : 12;
        readExact(d + 4, hasSignature ? fieldsSize : fieldsSize - 4);
        const uint8_t* fields = hasSignature ? d + 4 : d;
        const uint64_t described = local.zip64 ? u64(fields + 12) : u32(fields + 8);
        if (described != content.size()) invalid(String("size does not match the data of ") + e.fileName);
        if (crc32Of(content) != u32(fields)) throwError(String("CRC-32 mismatch for ") + e.fileName);
        e.crc32 = u32(fields);
        e.fileSize = e.dataSize = int64_t(content.size());
        e.data = make<Bytes>(std::move(content));
        return e;
    }

    e.crc32 = crc;
    e.fileSize = size;
    e.dataSize = compressedSize;
    e.compressed = method == Z_DEFLATED;
    if (!e.compressed && compressedSize != size) invalid(String("sizes of stored entry ") + e.fileName + " differ");
    e.data = readData(compressedSize);
    if (!e.compressed && crc32Of({e.data->data(), e.data->size()}) != crc)
        throwError(String("CRC-32 mismatch for ") + e.fileName);
    return e;
}

void ZipReader::readCentralDirectory(uint32_t signature, size_t entryCount) {
    size_t listed = 0;
    uint8_t sig[4];
    while (signature == kCentralHeader) {
        uint8_t h[42];
        readExact(h, sizeof h);
        skip(size_t(u16(h + 24)) + u16(h + 26) + u16(h + 28));
        ++listed;
        readExact(sig, 4);
        signature = u32(sig);
    }
    std::optional<uint64_t> zip64Count;
    if (signature == kZip64EndOfDirectory) {
        uint8_t record[52];
        readExact(record, sizeof record);
        zip64Count = u64(record + 28);
        const uint64_t recordSize = u64(record);
        if (recordSize < 44 || recordSize > 0xFFFF) invalid("bad Zip64 end record");
        skip(size_t(recordSize - 44));
        readExact(sig, 4);
        if (u32(sig) != kZip64Locator) invalid("missing Zip64 locator");
        skip(16);
        readExact(sig, 4);
        signature = u32(sig);
    }
    if (signature != kEndOfDirectory) invalid("unexpected record");
    uint8_t end[18];
    readExact(end, sizeof end);
    skip(u16(end + 16));  // the archive comment
    const uint64_t count = zip64Count && u16(end + 6) == 0xFFFF ? *zip64Count : u16(end + 6);
    if (listed != entryCount || count != entryCount) invalid("central directory does not match the entries");
}

std::vector<zip::Entry> ZipReader::readEntries() {
    std::vector<zip::Entry> entries;
    try {
        while (auto e = readEntry()) entries.push_back(std::move(*e));
        uint8_t sig[4];
        readExact(sig, 4);
        readCentralDirectory(u32(sig), entries.size());
    } catch (const Thrown& t) {
        if (io::isEof(t.value())) throwError("Truncated zip archive");
        throw;
    }
    return entries;
}

Ref<Array> ZipReader::read() {
    auto list = make<Array>();
    for (const auto& e : readEntries()) list->push(zip::toRecord(e));
    return list;
}

Ref<Array> ZipReader::readZip(const Ref<Input>& input) { return ZipReader(input).read(); }

std::vector<uint8_t> ZipReader::inflateEntry(const zip::Entry& e) {
    if (!e.data) throwError(String("Zip entry ") + e.fileName + " has no data");
    if (e.fileSize < 0 || size_t(e.fileSize) > zlib::kDefaultInflateLimit)
        throwError(String("Zip entry ") + e.fileName + " is too large");
    std::vector<uint8_t> content;
    size_t consumed = 0;
    try {
        content = zlib::inflate({e.data->data(), e.data->size()}, size_t(e.fileSize), zlib::Format::Raw, &consumed);
    } catch (const Thrown&) {
        throwError(String("Invalid compressed data for ") + e.fileName);
    }
    if (content.size() != size_t(e.fileSize) || consumed != e.data->size())
        throwError(String("Invalid compressed data for ") + e.fileName);
    if (e.crc32 && crc32Of(content) != *e.crc32) throwError(String("CRC-32 mismatch for ") + e.fileName);
    return content;
}

Ref<Bytes> ZipReader::unzip(const Dynamic& entry) {
    zip::Entry e = zip::fromRecord(entry);
    if (!e.compressed) {
        if (!e.data) throwError(String("Zip entry ") + e.fileName + " has no data");
        return e.data;
    }
    auto content = make<Bytes>(inflateEntry(e));
    Object* record = entry.asObject();
    record->setField(String("compressed"), false, true);
    record->setField(String("dataSize"), content->length(), true);
    record->setField(String("data"), content, true);
    return content;
}

RT_REGISTER(ZipReader, "zip.Reader", [](ClassBuilder<ZipReader>& b) {
    b.constructor<Ref<Input>>()
        .method<&ZipReader::read>("read")
        .staticMethod<&ZipReader::readZip>("readZip")
        .staticMethod<&ZipReader::unzip>("unzip");
});

}  // namespace rt
