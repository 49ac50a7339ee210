#include "kit/text/Font.hpp"
#include "lua/api/Declaration.hpp"
#include "lua/api/media/MediaFunctions.hpp"

namespace kestrin::lua::media {

rt::Ref<rt::Function> makeRegisterFontData(const MediaOwner&) {
    return api::function(2, [](const api::Params& p) {
        const rt::Dynamic font(p.instance<nme::Font>(0));
        if (font.isNull()) return rt::Dynamic();
        nme::Font::registerFontData(font, p.value(1));
        return rt::Dynamic();
    });
}

rt::Ref<rt::Function> makeUnregisterFontData(const MediaOwner&) {
    return api::function(1, [](const api::Params& p) {
        const rt::Dynamic font(p.instance<nme::Font>(0));
        if (font.isNull()) return rt::Dynamic();
        nme::Font::unregisterFontData(font);
        return rt::Dynamic();
    });
}

}  // namespace kestrin::lua::media
