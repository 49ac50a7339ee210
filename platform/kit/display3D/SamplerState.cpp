#include "kit/display3D/SamplerState.hpp"

#include "kit/display3D/LayerNames.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

GLenum SamplerState::minFilter(bool mipmapsComplete) const {
    if (mip == Mip::None || !mipmapsComplete) return magFilter();
    if (mip == Mip::Nearest) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

SamplerState::Mip mipFilterNamed(const rt::Dynamic& name) {
    const std::string n = layerName(name);
    if (n == "mipnone" || n == "nomip") return SamplerState::Mip::None;
    if (n == "mipnearest") return SamplerState::Mip::Nearest;
    if (n == "miplinear") return SamplerState::Mip::Linear;
    throwNotA(name, "mip filter");
}

bool linearFilterNamed(const rt::Dynamic& name) {
    const std::string n = layerName(name);
    if (n == "nearest") return false;
    if (n == "linear" || n.rfind("anisotropic", 0) == 0) return true;
    throwNotA(name, "texture filter");
}

void wrapNamed(const rt::Dynamic& name, SamplerState& into) {
    const std::string n = layerName(name);
    if (n == "clamp") into.repeatU = into.repeatV = false;
    else if (n == "repeat") into.repeatU = into.repeatV = true;
    else if (n == "clampurepeatv") into.repeatU = false, into.repeatV = true;
    else if (n == "repeatuclampv") into.repeatU = true, into.repeatV = false;
    else throwNotA(name, "wrap mode");
}

}  // namespace nme
