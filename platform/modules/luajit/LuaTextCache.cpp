#include "LuaTextCache.hpp"

#include <utility>

namespace luajit {

void LuaTextCache::pushAndKeep(lua_State* L, const rt::String& text, size_t slot) {
    // Held through the push: a finalizer it runs may replace the object's text, or this slot.
    rt::String held = text;
    lua_pushlstring(L, held.data(), held.length());
    if (held.length() > kLongestCached) return;
    // Neither call below runs a collection step, so no finalizer comes between them.
    lua_pushvalue(L, -1);
    if (refs_[slot]) lua_rawseti(L, LUA_REGISTRYINDEX, refs_[slot]);
    else refs_[slot] = luaL_ref(L, LUA_REGISTRYINDEX);
    texts_[slot] = std::move(held);
}

void LuaTextCache::clear() {
    for (size_t i = 0; i < kSlots; ++i) {
        texts_[i] = rt::String();
        refs_[i] = 0;
    }
}

}  // namespace luajit
