#pragma once
// "nme.text.Font": a font by name, style and type, and the statics that register font files and
// font bytes with the text engine so text fields find them by family name.
#include "runtime/core/Containers.hpp"

namespace nme {

class Font : public rt::Object {
    RT_CLASS(Font)
public:
    // A name, or the path of a font file (whose family becomes the name); style and type are
    // FontStyle and FontType values or null.
    Font(const rt::String& nameOrFile, const rt::Dynamic& style, const rt::Dynamic& type);

    const rt::String& get_fontName() const { return fontName_; }
    rt::Dynamic get_fontStyle() const { return fontStyle_; }
    rt::Dynamic get_fontType() const { return fontType_; }
    // Whether the face this font stands for draws every character of the text.
    bool hasGlyphs(const rt::String& text) const;

    // Registered (and, with `enumerateDeviceFonts`, device) fonts, one per family and style.
    static rt::Ref<rt::Array> enumerateFonts(bool enumerateDeviceFonts);
    // A font file path, or a Font made from one; returns the family name, null when unreadable.
    static rt::String registerFont(const rt::Dynamic& fileOrFont);
    // Registers font bytes under the font's name (the data's own family when the name is empty)
    // and style. A null font or missing bytes change nothing.
    static void registerFontData(const rt::Dynamic& font, const rt::Dynamic& bytes);
    static void unregisterFontData(const rt::Dynamic& font);

private:
    rt::String fontName_;
    rt::Dynamic fontStyle_;
    rt::Dynamic fontType_;
};

}  // namespace nme
