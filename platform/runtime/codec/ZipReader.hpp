#pragma once
// Reads a zip archive from an Input, entry by entry from the local headers, then checks the
// central directory and its end record. Stored entries are checked against their CRC-32 at
// once; deflated ones keep their compressed data until `unzip`, which checks theirs. A size
// that does not match the data, a truncated archive or a bad CRC is an error.
#include <vector>

#include "runtime/codec/ZipEntry.hpp"
#include "runtime/io/Stream.hpp"

namespace rt {

class ZipReader : public Object {
    RT_CLASS(ZipReader)
public:
    explicit ZipReader(const Ref<Input>& input);

    std::vector<zip::Entry> readEntries();
    // The entry records in archive order.
    Ref<Array> read();

    static Ref<Array> readZip(const Ref<Input>& input);
    // The uncompressed content of an entry record; a deflated entry is inflated, checked and
    // turned into a stored one in place.
    static Ref<Bytes> unzip(const Dynamic& entry);
    static std::vector<uint8_t> inflateEntry(const zip::Entry& entry);

private:
    std::optional<zip::Entry> readEntry();
    void readCentralDirectory(uint32_t signature, size_t entryCount);
    void readExact(uint8_t* out, size_t length);
    void skip(size_t length);
    Ref<Bytes> readData(size_t length);
    std::vector<uint8_t> inflateUntilEnd(const String& name);
    size_t fillPending();

    Ref<Input> input_;
    std::vector<uint8_t> pending_;  // read ahead of the position, served first
    size_t pendingPos_ = 0;
};

}  // namespace rt
