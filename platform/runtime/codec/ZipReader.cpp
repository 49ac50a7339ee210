/*
 * Reads a zip archive from an Input into entry records. readEntries loads all the bytes,
 * readDirectory locates and checks the central directory, and entryOf turns each central record
 * into an Entry holding its data as stored. Stored entries are CRC-checked at once, while deflated
 * ones stay compressed until unzip inflates them through inflateEntry and rewrites the script
 * record to hold the plain content. isSafeName stands apart, as a check on names meant for use as
 * paths.
 */
#include "runtime/codec/ZipReader.hpp"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "runtime/codec/Crc32.hpp"
#include "runtime/codec/ZipDirectory.hpp"
#include "runtime/codec/Zlib.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/FilePath.hpp"

namespace rt {

namespace {

constexpr uint16_t kFlagEncrypted = 1;
constexpr uint16_t kFlagUtf8 = 1 << 11;
constexpr uint16_t kTagUnicodePath = 0x7075;
constexpr uint16_t kTagZip64 = 0x0001;

// The extra fields of a local header as ExtraField values; the Zip64 block is format detail
// (the central directory's sizes are used) and is not kept.
Ref<Array> extraFields(ByteSpan extra, uint16_t flags) {
    auto fields = make<Array>();
    const Class* kind = zip::extraFieldEnum();
    // Each block is a 2-byte tag and a 2-byte length, then the body. A body that would run past
    // the block stops parsing without error, and the fields read so far are kept.
    for (size_t pos = 0; pos + 4 <= extra.size();) {
        const uint16_t tag = zip::u16(&extra[pos]);
        const size_t length = zip::u16(&extra[pos + 2]);
        pos += 4;
        if (pos + length > extra.size()) break;
        const uint8_t* body = &extra[pos];
        pos += length;
        if (tag == kTagZip64) continue;
        // The body is a version byte of 1 and a four-byte CRC, then the name, hence the 5-byte
        // minimum and the offsets. Any other shape falls through to FUnknown.
        if (tag == kTagUnicodePath && length >= 5 && body[0] == 1) {
            const Dynamic args[] = {String(reinterpret_cast<const char*>(body + 5), length - 5),
                                    int(zip::u32(body + 1))};
            fields->push(kind->createEnum(int(zip::ExtraKind::InfoZipUnicodePath), args));
        } else {
            const Dynamic args[] = {int(tag), make<Bytes>(body, length)};
            fields->push(kind->createEnum(int(zip::ExtraKind::Unknown), args));
        }
    }
    // The UTF-8 flag bit of the general flags is reported as a trailing FUtf8 value.
    if (flags & kFlagUtf8) fields->push(kind->createEnum(int(zip::ExtraKind::Utf8), {}));
    return fields;
}

zip::Entry entryOf(ByteSpan archive, const zip::CentralRecord& r) {
    zip::Entry e;
    e.fileName = r.name;
    if (r.flags & kFlagEncrypted) throwError(String("Encrypted zip entries are not supported: ") + e.fileName);
    if (r.method != 0 && r.method != Z_DEFLATED)
        throwError(String("Unsupported compression method ") + std::to_string(r.method) + " for " + e.fileName);
    // readDirectory accepts 64-bit sizes; entries past INT32_MAX are refused here, before their
    // data is touched.
    if (r.size > INT32_MAX || r.compressedSize > INT32_MAX)
        throwError(String("Zip entry ") + e.fileName + " is too large");
    e.fileTime = zip::fromDosTime(r.time);
    e.extraFields = extraFields(r.localExtra, r.flags);
    e.crc32 = r.crc;
    e.fileSize = int64_t(r.size);
    e.dataSize = int64_t(r.compressedSize);
    e.compressed = r.method == Z_DEFLATED;
    // A stored entry's data is its content, so the two sizes must agree.
    if (!e.compressed && r.compressedSize != r.size)
        zip::invalid(String("sizes of stored entry ") + e.fileName + " differ");
    // readLocalHeader has already checked that this range ends before the directory.
    const ByteSpan data = archive.subspan(r.dataStart, size_t(r.compressedSize));
    if (!e.compressed && crc32Of(data) != r.crc) throwError(String("CRC-32 mismatch for ") + e.fileName);
    e.data = make<Bytes>(data.data(), data.size());
    return e;
}

}  // namespace

ZipReader::ZipReader(const Ref<Input>& input) : input_(input) {
    if (!input_) throwError("zip Reader: Input expected");
}

std::vector<zip::Entry> ZipReader::readEntries() {
    // The directory stands at the end, so the whole archive is read first.
    const Ref<Bytes> archive = input_->readAll();
    const ByteSpan bytes(archive->data(), archive->size());
    std::vector<zip::Entry> entries;
    // An error in any entry aborts the whole read; no partial list is returned.
    for (const auto& record : zip::readDirectory(bytes)) entries.push_back(entryOf(bytes, record));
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
    // The declared size bounds the inflate output, and it is capped by kDefaultInflateLimit before
    // any buffer is made.
    if (e.fileSize < 0 || size_t(e.fileSize) > zlib::kDefaultInflateLimit)
        throwError(String("Zip entry ") + e.fileName + " is too large");
    std::vector<uint8_t> content;
    size_t consumed = 0;
    try {
        content = zlib::inflate({e.data->data(), e.data->size()}, size_t(e.fileSize), zlib::Format::Raw, &consumed);
    } catch (const Thrown&) {
        throwError(String("Invalid compressed data for ") + e.fileName);
    }
    // A short output or leftover input means the data disagrees with its record. Examples are a
    // fileSize of 100 with 90 bytes inflated, or a stream that ends 3 bytes before the data does.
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
    // fromRecord has already thrown if entry was not an object, so record is non-null here.
    Object* record = entry.asObject();
    // After these updates the record describes stored content, so a second unzip returns the data
    // without inflating again.
    record->setField(String("compressed"), false, true);
    record->setField(String("dataSize"), content->length(), true);
    record->setField(String("data"), content, true);
    return content;
}

bool ZipReader::isSafeName(const String& name) {
    if (name.isNull() || name.empty()) return false;
    const std::string_view n = name.view();
    // Embedded NUL and absolute paths with either slash are refused; what remains is left to
    // io::staysBelow.
    if (n.find('\0') != n.npos || n[0] == '/' || n[0] == '\\') return false;
    if (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]))) return false;  // "C:"
    return io::staysBelow(n);
}

RT_REGISTER(ZipReader, "zip.Reader", [](ClassBuilder<ZipReader>& b) {
    b.constructor<Ref<Input>>("input")
        .method<&ZipReader::read>("read")
        .staticMethod<&ZipReader::readZip>("readZip(input)")
        .staticMethod<&ZipReader::unzip>("unzip(entry)")
        .staticMethod<&ZipReader::isSafeName>("isSafeName(name)");
});

}  // namespace rt
