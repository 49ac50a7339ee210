/*
 * Keeps one process-wide list of script 3D views, guarded by one mutex. create appends each view
 * it makes, and dispose removes it before releasing the view. view3DList copies the list, and
 * takeLast pops its end.
 */
#include "lua/resources/LuaView3D.hpp"

#include <mutex>

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua {

namespace {

std::mutex listLock;
std::vector<rt::Ref<LuaView3D>>& views() {
    static std::vector<rt::Ref<LuaView3D>> list;
    return list;
}

}  // namespace

// A null profile becomes "baseline" before the base View3D sees it.
LuaView3D::LuaView3D(::away3d::Scene3D* scene, ::away3d::Camera3D* camera, ::away3d::RendererBase* renderer,
                     bool forceSoftware, const rt::String& profile, int contextIndex)
    : View3D(scene, camera, renderer, forceSoftware, profile.isNull() ? rt::String("baseline") : profile,
             contextIndex) {}

rt::Ref<LuaView3D> LuaView3D::create(const rt::Dynamic& scene, const rt::Dynamic& camera, const rt::Dynamic& renderer,
                                     bool forceSoftware, const rt::String& profile, int contextIndex) {
    rt::Ref<LuaView3D> view =
        rt::make<LuaView3D>(scene.as<::away3d::Scene3D>(), camera.as<::away3d::Camera3D>(),
                            renderer.as<::away3d::RendererBase>(), forceSoftware, profile, contextIndex);
    // The view is appended only once it is made, so a construction that throws leaves the list
    // unchanged.
    std::lock_guard<std::mutex> g(listLock);
    views().push_back(view);
    return view;
}

void LuaView3D::dispose() {
    rt::Ref<LuaView3D> self(this);  // the list may hold the last reference
    {
        std::lock_guard<std::mutex> g(listLock);
        auto& list = views();
        // Only the first entry for this view is erased, and a view that was never listed leaves
        // the list as it was.
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                list.erase(it);
                break;
            }
    }
    // The base dispose runs outside the lock, and `self` keeps the view alive after its entry is
    // gone.
    View3D::dispose();
}

rt::Ref<rt::Array> LuaView3D::view3DList() {
    auto out = rt::makeArray();
    // The copy is made under the lock, so the returned array is a snapshot that later creates or
    // disposes leave unchanged.
    std::lock_guard<std::mutex> g(listLock);
    for (auto& v : views()) out->push(rt::Dynamic(v));
    return out;
}

rt::Ref<LuaView3D> LuaView3D::takeLast() {
    std::lock_guard<std::mutex> g(listLock);
    if (views().empty()) return nullptr;
    rt::Ref<LuaView3D> last = views().back();
    views().pop_back();
    return last;
}

RT_REGISTER(LuaView3D, "LuaView3D", [](rt::ClassBuilder<LuaView3D>& b) {
    b.extends<::away3d::View3D>()
        .constructor([](rt::Args args) -> rt::Dynamic {
            // Missing trailing arguments take defaults: a null forceSoftware becomes false and a
            // null index becomes -1.
            const rt::Dynamic& software = rt::arg(args, 3);
            const rt::Dynamic& profile = rt::arg(args, 4);
            const rt::Dynamic& index = rt::arg(args, 5);
            return rt::Dynamic(LuaView3D::create(rt::arg(args, 0), rt::arg(args, 1), rt::arg(args, 2),
                                                 !software.isNull() && rt::fromDynamic<bool>(software),
                                                 rt::fromDynamic<rt::String>(profile),
                                                 index.isNull() ? -1 : index.asInt()));
        })
        .method<&LuaView3D::dispose>("dispose")
        .staticMethod<&LuaView3D::view3DList>("get_view3DList")
        .staticProperty<&LuaView3D::view3DList>("view3DList");
});

}  // namespace kestrin::lua
