#pragma once
// The script's 3D view: the 3D kit's view, listed in view3DList from construction until
// dispose so the end of a run can release the views a script left.
#include "kit3d/containers/View3D.hpp"

namespace kestrin::lua {

class LuaView3D : public ::away3d::View3D {
    RT_CLASS(LuaView3D)
public:
    // scene, camera, renderer (each may be null: the view makes its own), forceSoftware,
    // profile ("baseline" when null), contextIndex.
    static rt::Ref<LuaView3D> create(const rt::Dynamic& scene = rt::Dynamic(),
                                     const rt::Dynamic& camera = rt::Dynamic(),
                                     const rt::Dynamic& renderer = rt::Dynamic(), bool forceSoftware = false,
                                     const rt::String& profile = rt::String("baseline"), int contextIndex = -1);

    // Leaves view3DList (nothing when absent), then releases the view.
    void dispose() override;

    // The live views (a copy), and taking the last one off for the end of a run.
    static rt::Ref<rt::Array> view3DList();
    static rt::Ref<LuaView3D> takeLast();

protected:
    friend struct rt::detail::Maker;
    LuaView3D(::away3d::Scene3D* scene, ::away3d::Camera3D* camera, ::away3d::RendererBase* renderer,
              bool forceSoftware, const rt::String& profile, int contextIndex);
};

}  // namespace kestrin::lua
