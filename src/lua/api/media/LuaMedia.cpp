#include "lua/api/media/LuaMedia.hpp"

#include "lua/api/media/MediaTable.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua {

rt::Ref<rt::Anon> LuaMedia::getDeclaration(const rt::Dynamic& manager, const rt::Dynamic& session) {
    // The run's stage proxy is not built yet: every session sees nil until it is.
    const rt::Dynamic stage;
    return media::buildMediaTable(media::MediaOwner{manager, session}, stage);
}

RT_REGISTER(LuaMedia, "LuaMedia", [](rt::ClassBuilder<LuaMedia>& b) {
    b.staticMethod<&LuaMedia::getDeclaration>("getDeclaration");
});

}  // namespace kestrin::lua
