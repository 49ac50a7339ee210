/*
 * Builds the Media table of a session and offers it to the API table registry in two ways: whole,
 * through getDeclaration, and one field at a time, through the table's shape and a builder for the
 * field at an index. Both ways pair the manager with a weak reference to the session and take the
 * stage from stageOf, so a field built alone matches the same field of the whole table.
 */
#include "lua/api/media/LuaMedia.hpp"

#include "kit/display/DisplayObjectContainer.hpp"
#include "lua/ApiTables.hpp"
#include "lua/api/media/MediaTable.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua {

namespace {
// Only the run view's session shows the stage proxy; until the run view sets the manager's
// currentStage (the proxy is not built yet) that is nil as well.
rt::Dynamic stageOf(const rt::Ref<LuaManager>& manager, const rt::Ref<LuaSession>& session) {
    // The session is checked first, so a null manager is never read and a session without
    // supportStage gets nil even when a stage exists.
    return session && session->supportStage && manager ? rt::Dynamic(manager->currentStage) : rt::Dynamic();
}
}  // namespace

rt::Ref<rt::Anon> LuaMedia::getDeclaration(const rt::Ref<LuaManager>& manager, const rt::Ref<LuaSession>& session) {
    return media::buildMediaTable(media::MediaOwner{manager, rt::WeakRef<LuaSession>(session)},
                                  stageOf(manager, session));
}

RT_REGISTER(LuaMedia, "LuaMedia",
            [](rt::ClassBuilder<LuaMedia>& b) { b.staticMethod<&LuaMedia::getDeclaration>("getDeclaration"); });

namespace {
// The registration runs while this file's statics are initialized; the comma expression only turns
// it into a constant that nothing reads.
[[maybe_unused]] const bool registered =
    (registerApiTable(
         "Media",
         [](LuaManager& manager, LuaSession& session) {
             return rt::Dynamic(LuaMedia::getDeclaration(rt::Ref<LuaManager>(&manager), rt::Ref<LuaSession>(&session)));
         },
         ApiTableFields{
             [](LuaSession&) -> const rt::Ref<rt::AnonShape>& { return media::mediaTableShape(); },
             [](LuaManager& manager, LuaSession& session, size_t index) {
                 const rt::Ref<LuaManager> m(&manager);
                 const rt::Ref<LuaSession> s(&session);
                 return media::mediaTableField(index, media::MediaOwner{m, rt::WeakRef<LuaSession>(s)}, stageOf(m, s));
             }}),
     true);
}  // namespace

}  // namespace kestrin::lua
