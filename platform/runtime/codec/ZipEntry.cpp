/*
 * Converts zip entries between the C++ Entry struct and script-side anonymous records. It also
 * registers the "zip.ExtraField" enumeration and translates dates to and from the packed MS-DOS
 * time and date words.
 */
#include "runtime/codec/ZipEntry.hpp"

#include <algorithm>
#include <ctime>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace rt::zip {

Class* extraFieldEnum() {
    // The numbers match the argument counts: FUnknown(tag, bytes) and FInfoZipUnicodePath(name,
    // crc) take two, FUtf8 none.
    static Class* c = registerEnum("zip.ExtraField", {{"FUnknown", 2}, {"FInfoZipUnicodePath", 2}, {"FUtf8", 0}});
    return c;
}
[[maybe_unused]] static const bool extraFieldRegistered = (extraFieldEnum(), true);

Ref<Anon> toRecord(const Entry& entry) {
    return makeAnon({{"fileName", entry.fileName},
                     {"fileSize", entry.fileSize},
                     {"fileTime", entry.fileTime},
                     {"compressed", entry.compressed},
                     {"dataSize", entry.dataSize},
                     {"data", entry.data},
                     {"crc32", entry.crc32 ? Dynamic(int(*entry.crc32)) : Dynamic()},
                     {"extraFields", entry.extraFields}});
}

Entry fromRecord(const Dynamic& record) {
    Object* o = record.asObject();
    if (!o) throwError("Zip entry expected");
    auto field = [o](const char* name) { return o->getField(String(name), true); };
    Entry e;
    const Dynamic name = field("fileName");
    if (!name.isString()) throwError("Zip entry without a file name");
    e.fileName = name.rawString();
    e.fileSize = field("fileSize").asInt64();
    e.fileTime = field("fileTime").ref<Date>();
    e.compressed = field("compressed").asBool();
    e.dataSize = field("dataSize").asInt64();
    e.data = field("data").ref<Bytes>();
    const Dynamic crc = field("crc32");
    // Any non-number leaves crc32 empty, which makes inflateEntry skip its CRC check.
    if (crc.isNumber()) e.crc32 = uint32_t(crc.asInt64());
    e.extraFields = fromDynamic<Ref<Array>>(field("extraFields"));
    return e;
}

DosTime toDosTime(const Date* date) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (date) t = date->local();
    else localtime_r(&now, &t);
    DosTime dos;
    // tm_year counts from 1900, so 80 is 1980. Earlier dates clamp to 1 January 1980: month 1 in
    // bits 5–8, day 1.
    if (t.tm_year < 80) return {0, (1 << 5) | 1};  // before 1980: the earliest DOS date
    // Seconds are halved into five bits: 14:37:59 packs as (14<<11)|(37<<5)|29.
    dos.time = uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    dos.date = uint16_t(((std::min(t.tm_year - 80, 127)) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    return dos;
}

Ref<Date> fromDosTime(DosTime dos) {
    return make<Date>(1980 + (dos.date >> 9), ((dos.date >> 5) & 15) - 1, dos.date & 31, dos.time >> 11,
                      (dos.time >> 5) & 63, (dos.time & 31) * 2);
}

}  // namespace rt::zip
