// Zip archives from arbitrary bytes: a refusal is a thrown value; every entry that is read
// inflates within the limit, and what was read writes out again.
#include <cstddef>
#include <cstdint>

#include "runtime/codec/ZipReader.hpp"
#include "runtime/codec/ZipWriter.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/BytesInput.hpp"
#include "runtime/io/BytesOutput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        rt::Ref<rt::Array> entries = rt::ZipReader::readZip(rt::make<rt::BytesInput>(rt::make<rt::Bytes>(data, size)));
        for (size_t i = 0; i < entries->length(); ++i) {
            try {
                rt::ZipReader::unzip(entries->get(i));
            } catch (const rt::Thrown&) {}
        }
        rt::ZipWriter(rt::make<rt::BytesOutput>()).write(rt::Dynamic(entries));
    } catch (const rt::Thrown&) {}
    return 0;
}
