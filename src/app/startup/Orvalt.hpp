#pragma once
// The player's main class: a sprite on the kit's root container that, once on the stage, gives
// the first GPU layer ordinary alpha blending, turns on the 3D kit's model parsers and enters
// template mode (see TemplateMode).
#include "kit/display/Sprite.hpp"
#include "lua/api/LuaSys.hpp"

namespace kestrin::startup {

class Orvalt : public nme::Sprite {
    RT_CLASS(Orvalt)
public:
    static constexpr const char* VERSION = lua::LuaSys::kVersion;
    static constexpr int BACKGROUND_COLOR = 0xffffff;

    Orvalt();

    // Adds a new Orvalt to the kit's root display container.
    static void main();
    static void create() { main(); }

    void addedToStage(const rt::Dynamic& event);
    // Throws when the bundle's settings or start script are unusable.
    void templateMode();

private:
    bool started_ = false;
};

}  // namespace kestrin::startup
