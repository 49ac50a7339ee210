/*
 * Implements the zip.Tools entry helpers and registers them for scripts. `compress` deflates a
 * stored record's data in raw format, then rewrites the crc32, fileSize, dataSize, data and
 * compressed fields on the same object. `uncompress` hands the record to ZipReader::unzip, which
 * inflates it in place.
 */
#include "runtime/codec/ZipTools.hpp"

#include "runtime/codec/Crc32.hpp"
#include "runtime/codec/ZipEntry.hpp"
#include "runtime/codec/ZipReader.hpp"
#include "runtime/codec/Zlib.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

Dynamic ZipTools::compress(const Dynamic& entry, int level) {
    zip::Entry e = zip::fromRecord(entry);
    // An already deflated entry comes back untouched, so a second call changes nothing.
    if (e.compressed) return entry;
    if (!e.data) throwError(String("Zip entry ") + e.fileName + " has no data");
    const ByteSpan content(e.data->data(), e.data->size());
    auto packed = make<Bytes>(zlib::deflate(content, level, zlib::Format::Raw));
    Object* record = entry.asObject();
    // The CRC-32 is taken from the content before the data field is replaced, because the writer
    // requires a deflated entry to bring its CRC-32.
    record->setField(String("crc32"), int(crc32Of(content)), true);
    record->setField(String("fileSize"), e.data->length(), true);
    record->setField(String("dataSize"), packed->length(), true);
    record->setField(String("data"), packed, true);
    record->setField(String("compressed"), true, true);
    return entry;
}

Dynamic ZipTools::uncompress(const Dynamic& entry) {
    ZipReader::unzip(entry);
    return entry;
}

RT_REGISTER(ZipTools, "zip.Tools", [](ClassBuilder<ZipTools>& b) {
    b.staticMethod("compress", 2, [](Args a) -> Dynamic {
         const Dynamic& level = arg(a, 1);
         // A nil level selects zlib's default of -1.
         return ZipTools::compress(arg(a, 0), level.isNull() ? zlib::kDefaultLevel : level.asInt());
     }).staticMethod<&ZipTools::uncompress>("uncompress(entry)");
});

}  // namespace rt
