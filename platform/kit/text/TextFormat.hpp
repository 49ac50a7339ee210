#pragma once
// "nme.text.TextFormat": character and paragraph formatting whose every field may be unset
// (null). Applying a format changes only the fields it sets.
#include <vector>

#include "kit/text/CharFormat.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"

namespace nme {

class TextFormat : public rt::Object {
    RT_CLASS(TextFormat)
public:
    TextFormat() = default;
    // font, size, color, bold, italic, underline, url, target, align, leftMargin, rightMargin,
    // indent, leading: the conventional order, each unset when null.
    explicit TextFormat(rt::Args args);

    rt::Dynamic font, size, color, bold, italic, underline, url, target, align;
    rt::Dynamic leftMargin, rightMargin, indent, leading, letterSpacing, kerning, blockIndent, bullet, tabStops;

    // Writes the set fields over `f`.
    void applyTo(text::CharFormat& f) const;
    // Every field set from `f`.
    static rt::Ref<TextFormat> of(const text::CharFormat& f);
    // Unsets the fields in which `f` differs from this format.
    void intersect(const text::CharFormat& f);
    rt::Ref<TextFormat> clone() const;

    static const char* alignName(text::Align a);
    static bool parseAlign(const rt::String& name, text::Align& out);
};

}  // namespace nme
