/*
 * Implements nme.text.Font over the process-wide FontRegistry. The constructor registers a font
 * file path and takes its family as the name, fills a missing style and type, and turns both into
 * enum values. hasGlyphs, enumerateFonts and the register calls then find faces in the registry by
 * name, bold and italic.
 */
#include "kit/text/Font.hpp"

#include <algorithm>

#include "kit/text/FontRegistry.hpp"
#include "kit/text/TextConstants.hpp"
#include "kit/text/TextDocument.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"

namespace nme {

namespace {

bool looksLikeFontFile(std::string_view name) {
    auto ends = [&](std::string_view ext) {
        // Compares the name's tail, lower-cased, with the lower-case extension, so "A.TTF" counts.
        // The name must be longer than the extension, so ".ttf" alone does not.
        return name.size() > ext.size() &&
               std::equal(ext.rbegin(), ext.rend(), name.rbegin(), [](char a, char b) { return a == std::tolower(b); });
    };
    return ends(".ttf") || ends(".otf") || ends(".ttc");
}

// The bytes of a byte buffer value, or null.
const std::vector<uint8_t>* bytesOf(const rt::Dynamic& v) {
    if (auto* a = v.as<ByteArray>()) return &a->buffer();
    if (auto* b = v.as<rt::Bytes>()) return &b->buffer();
    return nullptr;
}

}  // namespace

Font::Font(const rt::String& nameOrFile, const rt::Dynamic& style, const rt::Dynamic& type)
    : fontName_(nameOrFile.isNull() ? rt::String("") : nameOrFile), fontStyle_(style), fontType_(type) {
    if (looksLikeFontFile(fontName_.view())) {
        // If registration fails, the path stays as the font name and the style and type fall to
        // the defaults below.
        if (auto face = text::FontRegistry::instance().registerFile(fontName_.str())) {
            fontName_ = rt::String(face->family());
            if (fontStyle_.isNull()) fontStyle_ = fontStyleValue(face->bold(), face->italic());
            if (fontType_.isNull()) fontType_ = rt::toDynamic(FontType::Embedded);
        }
    }
    if (fontStyle_.isNull()) fontStyle_ = fontStyleValue(false, false);
    if (fontType_.isNull())
        fontType_ = rt::toDynamic(fontName_.view().starts_with("_") ? FontType::Device : FontType::Embedded);
    // Names of members ("bold", "DEVICE") are taken for the members themselves.
    fontStyle_ = rt::toDynamic(rt::fromDynamic<FontStyle>(fontStyle_));
    fontType_ = rt::toDynamic(rt::fromDynamic<FontType>(fontType_));
}

bool Font::hasGlyphs(const rt::String& text) const {
    bool bold, italic;
    fontStyleFlags(fontStyle_, bold, italic);
    text::FaceRef face = text::FontRegistry::instance().resolve(fontName_.str(), bold, italic);
    if (!face) return false;
    for (char32_t c : text::toChars(text.view()))
        if (c >= 0x20 && !face.face->hasGlyphFor(c)) return false;
    return true;
}

rt::Ref<rt::Array> Font::enumerateFonts(bool enumerateDeviceFonts) {
    auto entries = text::FontRegistry::instance().list(enumerateDeviceFonts);
    // Sorted by family, then regular before bold, then upright before italic, so the order does
    // not depend on the registry's listing order.
    std::sort(entries.begin(), entries.end(), [](const text::FontEntry& a, const text::FontEntry& b) {
        return std::tie(a.family, a.bold, a.italic) < std::tie(b.family, b.bold, b.italic);
    });
    auto out = rt::make<rt::Array>();
    for (const auto& e : entries)
        out->push(rt::make<Font>(rt::String(e.family), fontStyleValue(e.bold, e.italic),
                                 rt::toDynamic(e.device ? FontType::Device : FontType::Embedded)));
    return out;
}

rt::String Font::registerFont(const rt::Dynamic& fileOrFont) {
    if (auto* f = fileOrFont.as<Font>())
        return text::FontRegistry::instance().isRegistered(f->fontName_.str()) ? f->fontName_ : rt::String();
    if (!fileOrFont.isString())
        rt::throwError(rt::String("Font.registerFont: expects a font file's path or a Font, got " +
                                  rt::toString(fileOrFont).str()));
    const std::string path = fileOrFont.rawString().str();
    std::string error;
    auto face = text::FontRegistry::instance().registerFile(path, &error);
    if (!face) rt::throwError(rt::String("Font.registerFont: " + error));
    return rt::String(face->family());
}

void Font::registerFontData(const rt::Dynamic& fontValue, const rt::Dynamic& bytes) {
    auto* font = fontValue.as<Font>();
    if (!font) return;  // no name to register the data under
    const std::vector<uint8_t>* data = bytesOf(bytes);
    if (!data)
        rt::throwError(rt::String("Font.registerFontData: no bytes given for font '" + font->fontName_.str() +
                                  "' (expects a ByteArray, got " + rt::toString(bytes).str() + ")"));
    std::string error;
    // The bytes are copied into a new shared buffer, so later changes to the script's buffer do
    // not reach the loaded face.
    auto face = text::FontFace::load(std::make_shared<const std::vector<uint8_t>>(*data), &error);
    if (!face)
        rt::throwError(
            rt::String("Font.registerFontData: the bytes given for font '" + font->fontName_.str() + "' are " + error));
    bool bold, italic;
    fontStyleFlags(font->fontStyle_, bold, italic);
    // A Font with an empty name registers the data under the family read from the data itself,
    // with the bold and italic flags of the Font's style.
    text::FontRegistry::instance().registerFace(font->fontName_.empty() ? face->family() : font->fontName_.str(), face,
                                                bold, italic);
}

void Font::unregisterFontData(const rt::Dynamic& fontValue) {
    auto* font = fontValue.as<Font>();
    // Values that are not Fonts are ignored, as in registerFontData.
    if (!font) return;
    bool bold, italic;
    fontStyleFlags(font->fontStyle_, bold, italic);
    text::FontRegistry::instance().unregister(font->fontName_.str(), bold, italic);
}

RT_REGISTER(Font, "nme.text.Font", [](rt::ClassBuilder<Font>& b) {
    b.constructor("nameOrFile: String = \"\", style: Dynamic = nil, type: Dynamic = nil",
                  [](rt::Args a) -> rt::Dynamic {
                      const rt::Dynamic& name = rt::arg(a, 0);
                      // A non-string name is turned into its string form, and a missing one
                      // becomes the empty name.
                      return rt::make<Font>(name.isNull() ? rt::String("") : rt::toString(name), rt::arg(a, 1),
                                            rt::arg(a, 2));
                  })
        .property<&Font::get_fontName>("fontName")
        .property<&Font::get_fontStyle>("fontStyle")
        .property<&Font::get_fontType>("fontType")
        .method<&Font::hasGlyphs>("hasGlyphs(text)")
        .staticMethod("enumerateFonts(enumerateDeviceFonts: Bool = false): Array<nme.text.Font>", 1,
                      [](rt::Args a) -> rt::Dynamic { return enumerateFonts(rt::arg(a, 0).asBool()); })
        .staticMethod<&Font::registerFont>("registerFont(fileOrFont)")
        .staticMethod<&Font::registerFontData>("registerFontData(font, bytes)")
        .staticMethod<&Font::unregisterFontData>("unregisterFontData(font)");
});

}  // namespace nme
