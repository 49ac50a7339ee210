#pragma once
// nme.display.BlendMode: how a display object's colours combine with what lies below it.
#include <optional>
#include <string_view>

#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class BlendMode {
    Add,
    Alpha,
    Darken,
    Difference,
    Erase,
    Hardlight,
    Invert,
    Layer,
    Lighten,
    Multiply,
    Normal,
    Overlay,
    Screen,
    Subtract,
    Shader
};

// The mode a lower-case name gives ("multiply", "hardlight"); none for a name of no mode.
std::optional<BlendMode> blendModeNamed(std::string_view lowerCaseName);
// The mode's lower-case name, as scripts read it back.
const rt::String& blendModeText(BlendMode mode);
// Modes that combine with the pixels below through a layer of their own, not the blend stage.
inline bool readsDestination(BlendMode m) {
    return m == BlendMode::Difference || m == BlendMode::Overlay || m == BlendMode::Hardlight;
}
}  // namespace nme
NME_KIT_ENUM(BlendMode, blendModeEnum, Normal);
