#include "lua/api/media/LuaMedia.hpp"

#include "kit/display/DisplayObjectContainer.hpp"
#include "lua/ApiTables.hpp"
#include "lua/api/media/MediaTable.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua {

rt::Ref<rt::Anon> LuaMedia::getDeclaration(const rt::Ref<LuaManager>& manager, const rt::Ref<LuaSession>& session) {
    // Only the run view's session shows the stage proxy; until the run view sets the manager's
    // currentStage (the proxy is not built yet) that is nil as well.
    rt::Dynamic stage;
    if (session && session->supportStage && manager) stage = rt::Dynamic(manager->currentStage);
    return media::buildMediaTable(media::MediaOwner{manager, rt::WeakRef<LuaSession>(session)}, stage);
}

RT_REGISTER(LuaMedia, "LuaMedia", [](rt::ClassBuilder<LuaMedia>& b) {
    b.staticMethod<&LuaMedia::getDeclaration>("getDeclaration");
});

namespace {
[[maybe_unused]] const bool registered = (registerApiTable("Media", [](LuaManager& manager, LuaSession& session) {
    return rt::Dynamic(LuaMedia::getDeclaration(rt::Ref<LuaManager>(&manager), rt::Ref<LuaSession>(&session)));
}), true);
}  // namespace

}  // namespace kestrin::lua
