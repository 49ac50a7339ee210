/*
 * Gives each BlendMode its lower-case name and turns a name back into a mode, reading the
 * registered enumeration's text once into an array indexed by enum value. Position i is taken as
 * BlendMode(i), so the registered list must keep the enum's order.
 */
#include "kit/display/BlendMode.hpp"

#include <array>

NME_KIT_ENUM_REGISTER(blendModeEnum, "nme.display.BlendMode",
                      {"ADD", "ALPHA", "DARKEN", "DIFFERENCE", "ERASE", "HARDLIGHT", "INVERT", "LAYER", "LIGHTEN",
                       "MULTIPLY", "NORMAL", "OVERLAY", "SCREEN", "SUBTRACT", "SHADER"});

namespace nme {

namespace {

// The modes are counted from Shader's value, so Shader must stay the enum's last member.
constexpr size_t kModes = size_t(BlendMode::Shader) + 1;

// Every member's name is one word, so its conventional text is its name in lower case.
const std::array<rt::String, kModes>& names() {
    // Filled on the first call only; later lookups reuse the same array.
    static const std::array<rt::String, kModes> all = [] {
        std::array<rt::String, kModes> out;
        for (size_t i = 0; i < kModes; ++i) out[i] = kitEnumText(blendModeEnum(), int(i));
        return out;
    }();
    return all;
}

}  // namespace

std::optional<BlendMode> blendModeNamed(std::string_view lowerCaseName) {
    const auto& all = names();
    for (size_t i = 0; i < kModes; ++i)
        if (all[i].view() == lowerCaseName) return BlendMode(i);
    return std::nullopt;
}

const rt::String& blendModeText(BlendMode mode) { return names()[size_t(mode)]; }

}  // namespace nme
