/*
 * Turns the layer's filter, mip and wrap names into SamplerState values and GL filter enums; each
 * parser reads its name through layerName and throws through throwNotA for anything else.
 */
#include "kit/display3D/SamplerState.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/display3D/LayerNames.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

GLenum SamplerState::minFilter(bool mipmapsComplete) const {
    // Without mips, or before every level is uploaded, minification uses the plain magnification
    // filter. Example: linear with Mip::Nearest gives GL_LINEAR_MIPMAP_NEAREST once complete,
    // GL_LINEAR before.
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
    // Every anisotropic filter also counts as linear; anisotropyNamed gives its sample count.
    if (n == "linear" || n.rfind("anisotropic", 0) == 0) return true;
    throwNotA(name, "texture filter");
}

int anisotropyNamed(const rt::Dynamic& filter) {
    const std::string n = layerName(filter);
    // Only 2, 4, 8 and 16 are recognised: "anisotropic8x" gives 8, "anisotropic3x" gives 1.
    for (int samples : {2, 4, 8, 16})
        if (n == "anisotropic" + std::to_string(samples) + "x") return samples;
    return 1;
}

float driverMaxAnisotropy() {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_EXT_texture_filter_anisotropic")) return 1;
    GLfloat most = 1;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    // Needs a current GL context; the result is never below 1.
    return std::max(most, 1.f);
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
