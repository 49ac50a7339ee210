#pragma once
// format.svg.AttributeReader: a document's one reader of lengths, colours, fills, style maps and
// transform lists; it also keeps the document's gradients and patterns by id.
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "kit/geom/GeomMath.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/text/Xml.hpp"
#include "svg/Config.hpp"
#include "svg/FillType.hpp"
#include "svg/StyleSheet.hpp"

namespace kestrin::svg {

// What the reader needs of its document.
class ReaderDocument {
public:
    virtual double documentWidth() const = 0;
    virtual double documentHeight() const = 0;
    virtual Config& getConfig() const { return Config::getInstance(); }
    // The document as scripts see it (the reader's mSvg); null when it is not a script object.
    virtual rt::Dynamic documentValue() const { return {}; }

protected:
    ~ReaderDocument() = default;
};

// What a length reader needs of an element: its XML node and, when it lies inside an svg
// element, the width and height of that element's viewBox.
class LengthSource {
public:
    struct Size {
        double width, height;
    };
    virtual const rt::Xml* xml() const = 0;
    virtual std::optional<Size> ownerViewBox() const = 0;
    // The font size that em and ex lengths measure against; not a number when nothing sets one.
    virtual double fontSize() const { return std::numeric_limits<double>::quiet_NaN(); }

protected:
    ~LengthSource() = default;
};

class AttributeReader : public rt::Object {
    RT_CLASS(AttributeReader)
public:
    using StyleMap = rt::Ref<rt::StringMap>;

    AttributeReader(const ReaderDocument& svg, rt::Ref<rt::StringMap> params);

    // "param(name)fallback", "%" of the viewport, em and ex of the element's font size (ex taken
    // as half an em), mm/cm/in/pt/pc at the screen's DPI, else a plain number (px included).
    // Fails with "param - unknown syntax : ..." for a malformed param form.
    double getFloat(const LengthSource& element, const rt::String& name, double def = 0) const;
    // One trimmed length text as getFloat reads it (no param form); a percentage is of the
    // viewport's side that `name` names, or of its normalised diagonal for other names.
    double getLength(const LengthSource& element, const rt::String& text, std::string_view name) const;
    // The viewport that percentages of the element's lengths refer to.
    LengthSource::Size viewportSize(const LengthSource& element) const;
    std::optional<int> getColor(const rt::String& text, std::optional<int> def) const;
    static int parseHex(const rt::String& text);
    // The opacity a colour text carries ("rgba(", "hsla(", "#rgba", "#rrggbbaa"), 1 for others.
    static double colorAlpha(const rt::String& text);

    double getFloatStyle(const rt::String& key, const StyleMap& styles, double def) const;
    std::optional<int> getColorStyle(const rt::String& key, const StyleMap& styles, std::optional<int> def) const;
    std::optional<int> getStrokeStyle(const rt::String& key, const StyleMap& styles, std::optional<int> def) const;
    FillType getFillStyle(const rt::String& key, const StyleMap& styles, const FillType& def) const;
    // How many paints named a paint server not (yet) known: one standing later in the document
    // is found when the element is read again.
    size_t missingPaints() const { return mMissingPaints; }
    rt::String getStyle(const rt::String& key, const StyleMap& styles, const rt::String& def) const;
    rt::Dynamic getStyleAndConvert(const rt::String& key, const StyleMap& styles, const rt::Dynamic& def,
                                   const rt::StringMap& conversion) const;

    // The `style` attribute, then the document's style sheet (its !important declarations over
    // the attribute), then the presentation attributes of both lists, then what the parent
    // passes down: every key not in `local`, and opacity multiplied.
    StyleMap getStyles(const rt::Xml& node, const StyleMap& parent, const std::vector<rt::String>& read,
                       const std::vector<rt::String>& local) const;

    // Applies translate, scale and matrix transforms left to right; others are traced and skipped.
    void applyTransform(nme::geom::Affine& matrix, const rt::String& text) const;

    rt::Ref<gfx::Gradient> getGrad(const rt::String& id) const;
    // A new gradient under an id takes away the id's mark of a broken reference.
    void setGrad(const rt::String& id, rt::Ref<gfx::Gradient> grad);
    // A gradient whose references run in a cycle is in error: a paint naming it takes the
    // colour written after it, or none, as for a gradient that is not there.
    void markBrokenGrad(const rt::String& id) { mBrokenGrads.insert(id.str()); }
    // The references of gradients read but not yet followed: a paint naming one whose chain
    // runs in a cycle is in error at once; one whose chain ends at a gradient not yet read is
    // counted as missing, so that its element is read again once all are followed.
    void noteGradHref(const rt::String& id, const rt::String& target) { mGradHrefs[id.str()] = target.str(); }
    void clearGradHrefs() { mGradHrefs.clear(); }
    rt::Ref<gfx::BitmapFill> getPattern(const rt::String& id) const;
    void setPattern(const rt::String& id, rt::Ref<gfx::BitmapFill> pattern);

    // The rules of the document's <style> elements, read again at each parse.
    StyleSheet& styleSheet() { return mSheet; }

    const ReaderDocument& document() const { return mSvg; }
    const rt::Ref<rt::StringMap>& params() const { return mParams; }
    const rt::Ref<rt::StringMap>& grads() const { return mGrads; }
    const rt::Ref<rt::StringMap>& patterns() const { return mPatterns; }

private:
    // A paint text: trimmed, currentColor resolved; for url(#id) the id and what follows it.
    struct Paint {
        rt::String text, url, fallback;
    };
    static Paint paintOf(const StyleMap& styles, const rt::String& key);

    const ReaderDocument& mSvg;
    rt::Ref<rt::StringMap> mParams;
    rt::Ref<rt::StringMap> mGrads = rt::make<rt::StringMap>();
    rt::Ref<rt::StringMap> mPatterns = rt::make<rt::StringMap>();
    StyleSheet mSheet;
    mutable size_t mMissingPaints = 0;
    std::unordered_set<std::string> mBrokenGrads;
    std::unordered_map<std::string, std::string> mGradHrefs;
    enum class Chain { Resolves, Unread, Cycle };
    Chain gradChain(const std::string& id) const;
};

// The value of a style as text: the empty text for an absent key or a null map.
rt::String styleText(const AttributeReader::StyleMap& styles, const rt::String& key);

}  // namespace kestrin::svg
