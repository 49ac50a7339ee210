/*
 * Writes a zip archive in two passes. First, every entry becomes a Prepared record holding its
 * flags, method, time, CRC-32, sizes, extra fields and local offset, so all checks can fail before
 * any byte reaches the Output. Then the local headers with their data are written, followed by the
 * central directory and its end record. Record builds the little-endian header bytes, and
 * commonHeader fills in the fields that the local and central headers share. `write` accepts a
 * script array or an iterator of entry records and converts each one with zip::fromRecord.
 */
#include "runtime/codec/ZipWriter.hpp"

#include <zlib.h>

#include <algorithm>

#include "runtime/codec/Crc32.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/Utf8.hpp"

namespace rt {

namespace {

// Version 2.0 is written as "version needed" in both headers and as "version made by" in the
// central one.
constexpr uint16_t kVersion = 20;
// General-purpose flag bit 11 marks the name as UTF-8.
constexpr uint16_t kFlagUtf8 = 1 << 11;
// Header ID of the Info-ZIP Unicode Path extra field.
constexpr uint16_t kTagUnicodePath = 0x7075;
// MS-DOS directory attribute bit, written as the external attributes of names ending in '/'.
constexpr uint32_t kDosDirectory = 0x10;

class Record {
public:
    Record& u16(uint32_t v) { return add(v, 2); }
    Record& u32(uint32_t v) { return add(v, 4); }
    Record& bytes(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> data;

private:
    // Appends `count` bytes of v, lowest first, so u16(0x0102) adds 02 01 and any higher bits are
    // dropped.
    Record& add(uint32_t v, int count) {
        for (int i = 0; i < count; ++i) data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
};

// What the headers of one entry say, worked out and checked before anything is written.
struct Prepared {
    // Points into the caller's entries vector, which must outlive the write.
    const zip::Entry* entry = nullptr;
    uint16_t flags = 0;
    uint16_t method = 0;
    zip::DosTime time;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    std::vector<uint8_t> extra;
    // Offset of this entry's local header from the start of the output.
    uint32_t offset = 0;
};

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Prepared prepare(const zip::Entry& e) {
    Prepared p;
    p.entry = &e;
    const String& name = e.fileName;
    if (name.isNull() || name.empty()) throwError("Zip entry without a file name");
    // The name length is a 16-bit header field; the error message quotes only the first 64
    // characters of the name.
    if (name.length() > 0xFFFF) throwError(String("Zip entry name too long: ") + name.substr(0, 64));
    if (!e.data) throwError(String("Zip entry ") + name + " has no data");
    // Other tools read names without the flag as code page 437.
    if (!isAscii(name.view()) && Utf8::validate(name)) p.flags |= kFlagUtf8;
    p.method = e.compressed ? Z_DEFLATED : 0;
    p.time = zip::toDosTime(e.fileTime.get());
    // The held bytes are written as they stand, so their length is the compressed size under
    // either method.
    p.compressedSize = uint32_t(e.data->size());
    if (e.compressed) {
        // Deflated content is not inflated here, so its CRC-32 and uncompressed size must come
        // with the entry.
        if (!e.crc32) throwError(String("CRC32 must be processed before for ") + name);
        // Sizes above INT32_MAX are refused, so the 32-bit cast below keeps the value intact.
        if (e.fileSize < 0 || e.fileSize > INT32_MAX) throwError(String("Invalid file size for zip entry ") + name);
        p.crc = *e.crc32;
        p.size = uint32_t(e.fileSize);
    } else {
        p.crc = crc32Of({e.data->data(), e.data->size()});
        // A stored entry's CRC-32 is computed from its data; one that the entry brings must agree
        // with it.
        if (e.crc32 && *e.crc32 != p.crc) throwError(String("CRC-32 mismatch for ") + name);
        p.size = p.compressedSize;
    }
    if (e.extraFields) {
        Record extra;
        for (const auto& item : e.extraFields->items()) {
            auto* field = item.as<EnumValue>();
            if (!field || field->enumClass() != zip::extraFieldEnum())
                throwError(String("Invalid extra field in zip entry ") + name);
            const auto& args = field->args();
            switch (zip::ExtraKind(field->index())) {
                // This kind writes no bytes; it only sets the UTF-8 flag.
                case zip::ExtraKind::Utf8:
                    p.flags |= kFlagUtf8;
                    break;
                case zip::ExtraKind::InfoZipUnicodePath: {
                    const String path = fromDynamic<String>(args[0]);
                    // The body is a version byte of 1, a 4-byte value from args[1], then the path,
                    // so its length is 5 plus the path length; a 10-byte path gives 15.
                    extra.u16(kTagUnicodePath).u16(uint32_t(5 + path.length())).bytes("\x01", 1);
                    extra.u32(uint32_t(args[1].asInt64())).bytes(path.data(), path.length());
                    break;
                }
                case zip::ExtraKind::Unknown: {
                    auto* body = args[1].as<Bytes>();
                    const size_t n = body ? body->size() : 0;
                    // The bound 0xFFFF - 4 leaves room for the field's 4-byte header within the
                    // 16-bit total.
                    if (n > 0xFFFF - 4) throwError(String("Extra field too long in zip entry ") + name);
                    extra.u16(uint32_t(args[0].asInt())).u16(uint32_t(n));
                    if (n) extra.bytes(body->data(), n);
                    break;
                }
            }
        }
        // The combined length of all extra fields is also a 16-bit header field.
        if (extra.data.size() > 0xFFFF) throwError(String("Extra fields too long in zip entry ") + name);
        p.extra = std::move(extra.data);
    }
    return p;
}

Record& commonHeader(Record& r, const Prepared& p) {
    // These fields, from the flags to the extra length, come in the same order in both the local
    // and the central header.
    return r.u16(p.flags)
        .u16(p.method)
        .u16(p.time.time)
        .u16(p.time.date)
        .u32(p.crc)
        .u32(p.compressedSize)
        .u32(p.size)
        .u16(uint32_t(p.entry->fileName.length()))
        .u16(uint32_t(p.extra.size()));
}

}  // namespace

ZipWriter::ZipWriter(const Ref<Output>& output) : output_(output) {
    if (!output_) throwError("zip Writer: Output expected");
}

void ZipWriter::writeEntries(const std::vector<zip::Entry>& entries) {
    // Entry counts in the end record are 16-bit.
    if (entries.size() > 0xFFFF) throwError("Too many zip entries");
    std::vector<Prepared> prepared;
    prepared.reserve(entries.size());
    // The offset is kept in 64 bits so it can be compared against the 32-bit limit before it would
    // wrap.
    uint64_t offset = 0;
    for (const auto& e : entries) {
        prepared.push_back(prepare(e));
        Prepared& p = prepared.back();
        if (offset > 0xFFFFFFFF) throwError("Zip archive too large");
        p.offset = uint32_t(offset);
        // A local header is 30 fixed bytes followed by the name, the extra fields and the data.
        // For example, "a.txt" with no extras and 100 bytes of data puts the next header 135 bytes
        // later.
        offset += 30 + e.fileName.length() + p.extra.size() + p.compressedSize;
    }
    if (offset > 0xFFFFFFFF) throwError("Zip archive too large");

    for (const auto& p : prepared) {
        Record header;
        header.u32(0x04034b50).u16(kVersion);
        commonHeader(header, p).bytes(p.entry->fileName.data(), p.entry->fileName.length());
        header.bytes(p.extra.data(), p.extra.size());
        output_->writeData(header.data.data(), header.data.size());
        output_->writeData(p.entry->data->data(), p.entry->data->size());
    }
    Record directory;
    for (const auto& p : prepared) {
        const String& name = p.entry->fileName;
        // prepare has rejected empty names, so back() has a character to read.
        const bool isDirectory = name.view().back() == '/';
        directory.u32(0x02014b50).u16(kVersion).u16(kVersion);
        // After the common fields come a zero comment length, disk number and internal attributes,
        // then the external attributes and the local header offset.
        commonHeader(directory, p).u16(0).u16(0).u16(0).u32(isDirectory ? kDosDirectory : 0).u32(p.offset);
        directory.bytes(name.data(), name.length()).bytes(p.extra.data(), p.extra.size());
    }
    const size_t directorySize = directory.data.size();
    // The directory's end, which is the end record's offset plus size, must fit in 32 bits.
    if (offset + directorySize > 0xFFFFFFFF) throwError("Zip archive too large");
    // The end record holds zero disk numbers, the entry count for this disk and in total, the
    // directory size, its offset (where the local entries end) and an empty comment.
    directory.u32(0x06054b50).u16(0).u16(0).u16(uint32_t(prepared.size())).u16(uint32_t(prepared.size()));
    directory.u32(uint32_t(directorySize)).u32(uint32_t(offset)).u16(0);
    output_->writeData(directory.data.data(), directory.data.size());
}

void ZipWriter::write(const Dynamic& files) {
    std::vector<zip::Entry> entries;
    // An array is tried first. Any other object is accepted if it has `iterator`, and is walked
    // with hasNext and next.
    if (auto list = fromDynamic<Ref<Array>>(files)) {
        for (const auto& item : list->items()) entries.push_back(zip::fromRecord(item));
    } else if (files.isObject() && rt::hasField(files, String("iterator"))) {
        const Dynamic it = callMethod(files, String("iterator"), {});
        while (callMethod(it, String("hasNext"), {}).asBool())
            entries.push_back(zip::fromRecord(callMethod(it, String("next"), {})));
    } else {
        throwError("zip Writer.write: list of entries expected");
    }
    // All records are converted before writing starts, so a bad record leaves the Output
    // untouched.
    writeEntries(entries);
}

RT_REGISTER(ZipWriter, "zip.Writer", [](ClassBuilder<ZipWriter>& b) {
    b.constructor<Ref<Output>>("output").method<&ZipWriter::write>("write(entries)");
});

}  // namespace rt
