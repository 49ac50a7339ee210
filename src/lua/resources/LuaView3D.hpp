#pragma once
// The script's 3D view, listed in view3DList from construction until dispose so the end of a run
// can release the views a script left. This build has no 3D kit: making one fails with
// "3D views are not available yet", and the list stays empty.
#include "kit/display/Sprite.hpp"

namespace kestrin::lua {

class LuaView3D : public nme::Sprite {
    RT_CLASS(LuaView3D)
public:
    // scene, camera, renderer (each may be null), forceSoftware, profile ("baseline" when null),
    // contextIndex: the 3D kit's view arguments. Throws until the 3D kit exists.
    static rt::Ref<LuaView3D> create(const rt::Dynamic& scene, const rt::Dynamic& camera, const rt::Dynamic& renderer,
                                     bool forceSoftware = false, const rt::String& profile = rt::String("baseline"),
                                     int contextIndex = -1);

    // Leaves view3DList (nothing when absent), then releases the view.
    virtual void dispose();

    // The live views (a copy), and taking the last one off for the end of a run.
    static rt::Ref<rt::Array> view3DList();
    static rt::Ref<LuaView3D> takeLast();

    rt::String profile;
    int contextIndex = -1;

protected:
    LuaView3D();
};

}  // namespace kestrin::lua
