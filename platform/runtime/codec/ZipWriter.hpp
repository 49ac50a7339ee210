#pragma once
// Writes a zip archive onto an Output: a local header and the data of each entry, then the
// central directory and its end record. Stored entries take their sizes and CRC-32 from their
// data (a CRC-32 they bring must match it); deflated entries must bring their CRC-32 and size.
#include <vector>

#include "runtime/codec/ZipEntry.hpp"
#include "runtime/io/Stream.hpp"

namespace rt {

class ZipWriter : public Object {
    RT_CLASS(ZipWriter)
public:
    explicit ZipWriter(const Ref<Output>& output);

    void writeEntries(const std::vector<zip::Entry>& entries);
    // `files`: an array of entry records, or any object with an iterator over them.
    void write(const Dynamic& files);

private:
    Ref<Output> output_;
};

}  // namespace rt
