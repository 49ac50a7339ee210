#pragma once
// The Lua strings of the host texts a VM read last, so that reading a text member again pushes the
// string Lua interned before: no reference count change on the text and no hashing of its bytes.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>

#include "runtime/core/String.hpp"

namespace luajit {

class LuaTextCache {
public:
    // Pushes `text` (not null). A text the object lends could be replaced and freed by a
    // finalizer that the push runs; a slot holds the texts it names, so their buffers (and with
    // them the identities it is keyed by) cannot be freed or reused while they are cached.
    // Under the VM's lock.
    void push(lua_State* L, const rt::String& text) {
        const size_t i = slotOf(text);
        if (texts_[i].identity() == text.identity()) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, refs_[i]);
            return;
        }
        pushAndKeep(L, text, i);
    }
    // Releases every text; the registry slots go with the state.
    void clear();

private:
    static constexpr size_t kSlots = 64;
    // Long texts stay out: keeping them alive would cost memory and pushing them is a copy anyway.
    static constexpr size_t kLongestCached = 256;
    static size_t slotOf(const rt::String& text) {
        // Buffers are 8-byte aligned; blocks of one size lie a multiple of 64 bytes apart.
        const uintptr_t at = reinterpret_cast<uintptr_t>(text.identity());
        return ((at >> 3) ^ (at >> 9)) % kSlots;
    }
    void pushAndKeep(lua_State* L, const rt::String& text, size_t slot);

    rt::String texts_[kSlots];
    int refs_[kSlots] = {};  // registry slots of the Lua strings, made on first use
};

}  // namespace luajit
