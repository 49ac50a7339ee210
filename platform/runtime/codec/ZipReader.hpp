#pragma once
// Reads a zip archive from an Input through its central directory, as other zip readers do
// (see ZipDirectory.hpp). A read inflates nothing and keeps no byte twice, so what it holds is
// bounded by the archive itself: stored entries are checked against their CRC-32 at once,
// deflated ones keep their compressed data until `unzip`, which inflates one entry, within
// zlib::kDefaultInflateLimit, and checks its CRC-32.
//
// Entry names are returned as written in the archive: they may be absolute or climb out of a
// folder with "..". Check a name with `isSafeName` before using it as a path.
#include <vector>

#include "runtime/codec/ZipEntry.hpp"
#include "runtime/io/Stream.hpp"

namespace rt {

class ZipReader : public Object {
    RT_CLASS(ZipReader)
public:
    explicit ZipReader(const Ref<Input>& input);

    std::vector<zip::Entry> readEntries();
    // The entry records in the order of the central directory.
    Ref<Array> read();

    static Ref<Array> readZip(const Ref<Input>& input);
    // The uncompressed content of an entry record; a deflated entry is inflated, checked and
    // turned into a stored one in place.
    static Ref<Bytes> unzip(const Dynamic& entry);
    static std::vector<uint8_t> inflateEntry(const zip::Entry& entry);
    // True for a relative name that stays inside the folder it is extracted to.
    static bool isSafeName(const String& name);

private:
    Ref<Input> input_;
};

}  // namespace rt
