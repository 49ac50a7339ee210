// JSON and XML from arbitrary text: a refusal is a thrown value, and what parses writes out and
// parses again.
#include <cstddef>
#include <cstdint>

#include "runtime/core/Error.hpp"
#include "runtime/text/Json.hpp"
#include "runtime/text/Xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const rt::String text(reinterpret_cast<const char*>(data), size);
    try {
        const rt::String written = rt::Json::stringify(rt::Json::parse(text));
        rt::Json::parse(written);
    } catch (const rt::Thrown&) {}
    try {
        rt::Json::stringify(rt::Json::parse(text), rt::Dynamic(), rt::Dynamic(2));
    } catch (const rt::Thrown&) {}
    try {
        const rt::String written = rt::Xml::parse(text)->toString();
        rt::Xml::parse(written);
    } catch (const rt::Thrown&) {}
    return 0;
}
