#pragma once
// How a texture unit samples: filter, mip filter and wrap, as the layer's names give them
// ("linear", "mipnearest", "repeat", ...).
#include "kit/render/GL.hpp"
#include "runtime/core/Dynamic.hpp"

namespace nme {

struct SamplerState {
    enum class Mip { None, Nearest, Linear };
    bool linear = true;
    Mip mip = Mip::None;
    bool repeatU = false, repeatV = false;

    // The GL minification filter; mips only when the texture has all its levels.
    GLenum minFilter(bool mipmapsComplete) const;
    GLenum magFilter() const { return linear ? GL_LINEAR : GL_NEAREST; }
};

// Each throws naming the value when it is not one of the names.
SamplerState::Mip mipFilterNamed(const rt::Dynamic& name);
bool linearFilterNamed(const rt::Dynamic& name);
void wrapNamed(const rt::Dynamic& name, SamplerState& into);

}  // namespace nme
