#include "lua/resources/LuaView3D.hpp"

#include <mutex>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace kestrin::lua {

namespace {

std::mutex listLock;
std::vector<rt::Ref<LuaView3D>>& views() {
    static std::vector<rt::Ref<LuaView3D>> list;
    return list;
}

}  // namespace

LuaView3D::LuaView3D() = default;

rt::Ref<LuaView3D> LuaView3D::create(const rt::Dynamic&, const rt::Dynamic&, const rt::Dynamic&, bool,
                                     const rt::String&, int) {
    rt::throwError(rt::String("3D views are not available yet"));
}

void LuaView3D::dispose() {
    rt::Ref<LuaView3D> self(this);  // the list may hold the last reference
    {
        std::lock_guard<std::mutex> g(listLock);
        auto& list = views();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                list.erase(it);
                break;
            }
    }
    get_graphics()->clear();
}

rt::Ref<rt::Array> LuaView3D::view3DList() {
    auto out = rt::makeArray();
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
    b.extends<nme::Sprite>()
        .constructor([](rt::Args args) -> rt::Dynamic {
            return rt::Dynamic(LuaView3D::create(rt::arg(args, 0), rt::arg(args, 1), rt::arg(args, 2)));
        })
        .method<&LuaView3D::dispose>("dispose")
        .staticMethod<&LuaView3D::view3DList>("get_view3DList");
});

}  // namespace kestrin::lua
