/*
 * Holds character and paragraph formatting as script values, each null when unset, and converts
 * them to and from the resolved text::CharFormat used by layout. eachField lists every field once
 * with a writer into a CharFormat and a reader out of one, and applyTo, of and intersect all walk
 * that single list. applyTo writes only the set fields; of produces a format with every field set;
 * intersect clears each field that would change a given CharFormat. A field added to the class
 * needs an entry in eachField and a registration to take part in all three.
 */
#include "kit/text/TextFormat.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

using text::Align;
using text::CharFormat;

namespace {

// Strings are taken as they are; any other value goes through rt::toString, so a number given as a
// font becomes its string form.
std::string textOf(const rt::Dynamic& v) { return v.isString() ? v.rawString().str() : rt::toString(v).str(); }

std::vector<int> intsOf(const rt::Dynamic& v) { return rt::fromDynamic<std::vector<int>>(v); }

// Each field with how it reads from and writes to a resolved format.
template <class F>
void eachField(TextFormat& t, F&& f) {
    f(
        t.font, [](CharFormat& c, const rt::Dynamic& v) { c.font = textOf(v); },
        [](const CharFormat& c) { return rt::Dynamic(c.font); });
    f(
        t.size, [](CharFormat& c, const rt::Dynamic& v) { c.size = v.asFloat(); },
        [](const CharFormat& c) { return rt::Dynamic(c.size); });
    // Only the low 24 bits are kept, so 0xFF336699 writes 0x336699; the reader returns the colour
    // as an int.
    f(
        t.color, [](CharFormat& c, const rt::Dynamic& v) { c.color = uint32_t(v.asInt64()) & 0xFFFFFF; },
        [](const CharFormat& c) { return rt::Dynamic(int(c.color)); });
    f(
        t.bold, [](CharFormat& c, const rt::Dynamic& v) { c.bold = v.asBool(); },
        [](const CharFormat& c) { return rt::Dynamic(c.bold); });
    f(
        t.italic, [](CharFormat& c, const rt::Dynamic& v) { c.italic = v.asBool(); },
        [](const CharFormat& c) { return rt::Dynamic(c.italic); });
    f(
        t.underline, [](CharFormat& c, const rt::Dynamic& v) { c.underline = v.asBool(); },
        [](const CharFormat& c) { return rt::Dynamic(c.underline); });
    f(
        t.url, [](CharFormat& c, const rt::Dynamic& v) { c.url = textOf(v); },
        [](const CharFormat& c) { return rt::Dynamic(c.url); });
    f(
        t.target, [](CharFormat& c, const rt::Dynamic& v) { c.target = textOf(v); },
        [](const CharFormat& c) { return rt::Dynamic(c.target); });
    // parseAlign leaves c.align untouched for an unknown name. So "middle" writes nothing, and
    // intersect therefore keeps such a field as if it matched.
    f(
        t.align, [](CharFormat& c, const rt::Dynamic& v) { TextFormat::parseAlign(rt::String(textOf(v)), c.align); },
        [](const CharFormat& c) { return rt::Dynamic(TextFormat::alignName(c.align)); });
    f(
        t.leftMargin, [](CharFormat& c, const rt::Dynamic& v) { c.leftMargin = v.asFloat(); },
        [](const CharFormat& c) { return rt::Dynamic(c.leftMargin); });
    f(
        t.rightMargin, [](CharFormat& c, const rt::Dynamic& v) { c.rightMargin = v.asFloat(); },
        [](const CharFormat& c) { return rt::Dynamic(c.rightMargin); });
    f(
        t.indent, [](CharFormat& c, const rt::Dynamic& v) { c.indent = v.asFloat(); },
        [](const CharFormat& c) { return rt::Dynamic(c.indent); });
    f(
        t.leading, [](CharFormat& c, const rt::Dynamic& v) { c.leading = v.asFloat(); },
        [](const CharFormat& c) { return rt::Dynamic(c.leading); });
    f(
        t.letterSpacing, [](CharFormat& c, const rt::Dynamic& v) { c.letterSpacing = v.asFloat(); },
        [](const CharFormat& c) { return rt::Dynamic(c.letterSpacing); });
    f(
        t.kerning, [](CharFormat& c, const rt::Dynamic& v) { c.kerning = v.asBool(); },
        [](const CharFormat& c) { return rt::Dynamic(c.kerning); });
    f(
        t.blockIndent, [](CharFormat& c, const rt::Dynamic& v) { c.blockIndent = v.asFloat(); },
        [](const CharFormat& c) { return rt::Dynamic(c.blockIndent); });
    f(
        t.bullet, [](CharFormat& c, const rt::Dynamic& v) { c.bullet = v.asBool(); },
        [](const CharFormat& c) { return rt::Dynamic(c.bullet); });
    f(
        t.tabStops, [](CharFormat& c, const rt::Dynamic& v) { c.tabStops = intsOf(v); },
        [](const CharFormat& c) { return rt::toDynamic(c.tabStops); });
}

}  // namespace

// Arguments fill the first thirteen fields in the order of order[], which matches the registered
// constructor signature. Missing arguments leave fields null, extra ones are ignored, and
// letterSpacing through tabStops can only be set as fields. A non-string, non-null font is turned
// into a string.
TextFormat::TextFormat(rt::Args args) {
    rt::Dynamic* order[] = {&font,   &size,  &color,      &bold,        &italic, &underline, &url,
                            &target, &align, &leftMargin, &rightMargin, &indent, &leading};
    for (size_t i = 0; i < std::size(order) && i < args.size(); ++i) *order[i] = args[i];
    if (!font.isNull() && !font.isString()) font = rt::toString(font);
}

void TextFormat::applyTo(CharFormat& c) const {
    // eachField takes a mutable TextFormat, hence the const_cast; this lambda only reads the
    // fields and writes into c.
    eachField(const_cast<TextFormat&>(*this), [&](const rt::Dynamic& field, auto write, auto) {
        if (!field.isNull()) write(c, field);
    });
}

rt::Ref<TextFormat> TextFormat::of(const CharFormat& c) {
    auto t = rt::make<TextFormat>();
    // Every field comes back set, with align as its name and color as an int.
    eachField(*t, [&](rt::Dynamic& field, auto, auto read) { field = read(c); });
    return t;
}

// Example: this format has bold true and size 12, and c has bold true and size 14. Writing bold
// over a copy of c changes nothing, so bold stays; writing size changes the copy, so size becomes
// null.
void TextFormat::intersect(const CharFormat& c) {
    // A field stays when writing it over `c` changes nothing.
    eachField(*this, [&](rt::Dynamic& field, auto write, auto) {
        if (field.isNull()) return;
        CharFormat probe = c;
        write(probe, field);
        if (!(probe == c)) field = rt::Dynamic();
    });
}

rt::Ref<TextFormat> TextFormat::clone() const { return rt::make<TextFormat>(*this); }

// Left and any value outside the four cases both give "left".
const char* TextFormat::alignName(Align a) {
    switch (a) {
        case Align::Center:
            return "center";
        case Align::Right:
            return "right";
        case Align::Justify:
            return "justify";
        case Align::Left:
            break;
    }
    return "left";
}

// Matching is case-insensitive, with "start" and "end" accepted for left and right. An unknown
// name returns false and leaves out as it was.
bool TextFormat::parseAlign(const rt::String& name, Align& out) {
    const rt::String n = name.toLowerCase();
    if (n == "left" || n == "start") out = Align::Left;
    else if (n == "center") out = Align::Center;
    else if (n == "right" || n == "end") out = Align::Right;
    else if (n == "justify") out = Align::Justify;
    else return false;
    return true;
}

// Only font and target are registered as nullable. The constructor's parameters follow the same
// order the C++ constructor fills.
RT_REGISTER(TextFormat, "nme.text.TextFormat", [](rt::ClassBuilder<TextFormat>& b) {
    b.constructor(
         "font: String = nil, size: Float = nil, color: Int = nil, bold: Bool = nil, "
         "italic: Bool = nil, underline: Bool = nil, url: String = nil, target: String = nil, "
         "align: String = nil, leftMargin: Float = nil, rightMargin: Float = nil, "
         "indent: Float = nil, leading: Float = nil",
         [](rt::Args args) -> rt::Dynamic { return rt::make<TextFormat>(args); })
        .field<&TextFormat::font>("font", rt::nullable)
        .field<&TextFormat::size>("size")
        .field<&TextFormat::color>("color")
        .field<&TextFormat::bold>("bold")
        .field<&TextFormat::italic>("italic")
        .field<&TextFormat::underline>("underline")
        .field<&TextFormat::url>("url")
        .field<&TextFormat::target>("target", rt::nullable)
        .field<&TextFormat::align>("align")
        .field<&TextFormat::leftMargin>("leftMargin")
        .field<&TextFormat::rightMargin>("rightMargin")
        .field<&TextFormat::indent>("indent")
        .field<&TextFormat::leading>("leading")
        .field<&TextFormat::letterSpacing>("letterSpacing")
        .field<&TextFormat::kerning>("kerning")
        .field<&TextFormat::blockIndent>("blockIndent")
        .field<&TextFormat::bullet>("bullet")
        .field<&TextFormat::tabStops>("tabStops")
        .method<&TextFormat::clone>("clone");
});

}  // namespace nme
