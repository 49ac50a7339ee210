// OBJ models with their MTL materials from arbitrary text: the bytes up to the first NUL are
// the model, the rest the material file every "mtllib" gets. A refusal is a thrown value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit3d/loaders/misc/ResourceDependency.hpp"
#include "kit3d/loaders/parsers/OBJParser.hpp"
#include "runtime/core/Error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string model = input.substr(0, nul);
    const rt::String materials(nul == std::string::npos ? std::string() : input.substr(nul + 1));
    try {
        auto parser = rt::make<away3d::OBJParser>(1.5);
        parser->parse(model);
        // A material file adds the dependencies of its textures, so the list grows meanwhile.
        for (size_t i = 0; i < parser->dependencies().size(); ++i) {
            const rt::Ref<away3d::ResourceDependency> dependency = parser->dependencies()[i];
            dependency->data = dependency->id.str().rfind("mtl:", 0) == 0 ? rt::Dynamic(materials) : rt::Dynamic();
            parser->resolveDependency(*dependency);
        }
        parser->finish();
    } catch (const rt::Thrown&) {}
    return 0;
}
