// Fonts that scripts register are shared by the sessions of the process: the manager keeps one
// record per font name and style with the sessions that use it, and the kit keeps the data while
// any of them does. The whole step runs under the manager's lock, as sessions on other threads
// register, unregister and end at the same time.
#include <mutex>

#include "kit/text/Font.hpp"
#include "lua/api/Declaration.hpp"
#include "lua/api/media/MediaFunctions.hpp"

namespace kestrin::lua::media {

rt::Ref<rt::Function> makeRegisterFontData(const MediaOwner& owner) {
    return api::function(2, "(font: nme.text.Font, bytes: nme.utils.ByteArray)", [owner](const api::Params& p) {
        // A nil font has no name to share it by: nothing to register.
        rt::Ref<nme::Font> font = p.instance<nme::Font>(0);
        if (!font) return rt::Dynamic();
        const rt::Dynamic bytes = p.value(1);
        LuaManager* manager = owner.manager.get();
        if (!manager) {
            nme::Font::registerFontData(rt::Dynamic(font), bytes);
            return rt::Dynamic();
        }
        std::lock_guard<rt::Mutex> guard(LuaManager::lock());
        rt::Ref<RegisteredFont> added;
        if (!manager->isFontRegistered(font)) {
            added = rt::make<RegisteredFont>();
            added->font = font;
            manager->fonts->push(rt::Dynamic(added));
        }
        try {
            nme::Font::registerFontData(rt::Dynamic(font), bytes);
        } catch (...) {
            // Data that is no font registers nothing: no record may claim it did.
            if (added) manager->fonts->remove(rt::Dynamic(added));
            throw;
        }
        rt::Ref<RegisteredFont> record = manager->getRegisteredFont(font);
        auto session = owner.session.lock();
        if (!record || !session || !record->luaSessions) return rt::Dynamic();
        const rt::Dynamic self(session);
        if (record->luaSessions->indexOf(self) < 0) record->luaSessions->push(self);
        return rt::Dynamic();
    });
}

rt::Ref<rt::Function> makeUnregisterFontData(const MediaOwner& owner) {
    return api::function(1, "(font: nme.text.Font)", [owner](const api::Params& p) {
        rt::Ref<nme::Font> font = p.instance<nme::Font>(0);
        if (!font) return rt::Dynamic();
        LuaManager* manager = owner.manager.get();
        if (!manager) {
            nme::Font::unregisterFontData(rt::Dynamic(font));
            return rt::Dynamic();
        }
        std::lock_guard<rt::Mutex> guard(LuaManager::lock());
        rt::Ref<RegisteredFont> record = manager->getRegisteredFont(font);
        const bool shared = record && record->luaSessions;
        if (shared) {
            if (auto session = owner.session.lock()) record->luaSessions->remove(rt::Dynamic(session));
            if (record->luaSessions->length() > 0) return rt::Dynamic();
        }
        nme::Font::unregisterFontData(rt::Dynamic(font));
        if (shared) manager->fonts->remove(rt::Dynamic(record));
        return rt::Dynamic();
    });
}

}  // namespace kestrin::lua::media
