#pragma once
// The zip entry record that the zip Reader gives and the Writer takes: fileName, fileSize,
// fileTime, compressed, dataSize, data, crc32, extraFields. Extra fields are values of
// "zip.ExtraField": FUnknown(tag, bytes), FInfoZipUnicodePath(name, crc), FUtf8.
#include <cstdint>
#include <optional>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/io/Date.hpp"

namespace rt::zip {

Class* extraFieldEnum();

// Constructor indexes of "zip.ExtraField".
enum class ExtraKind : int { Unknown = 0, InfoZipUnicodePath = 1, Utf8 = 2 };

struct Entry {
    String fileName;  // as written in the archive: check it with ZipReader::isSafeName before use as a path
    int64_t fileSize = 0;  // uncompressed size
    Ref<Date> fileTime;
    bool compressed = false;  // data holds raw deflate blocks
    int64_t dataSize = 0;  // size of data as stored
    Ref<Bytes> data;
    std::optional<uint32_t> crc32;  // of the uncompressed content
    Ref<Array> extraFields;  // of ExtraField values; may be null
};

Ref<Anon> toRecord(const Entry& entry);
// Reads the fields of a record; a record without a file name throws.
Entry fromRecord(const Dynamic& record);

// MS-DOS date and time fields (two-second steps, years from 1980), in local time.
struct DosTime {
    uint16_t time = 0;
    uint16_t date = 0;
};
DosTime toDosTime(const Date* date);  // null: now
Ref<Date> fromDosTime(DosTime dos);

}  // namespace rt::zip
