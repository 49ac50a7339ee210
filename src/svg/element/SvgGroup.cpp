/*
 * Lays out an svg viewport. load reads x, y, width and height, the viewBox and
 * preserveAspectRatio. It then folds the alignment offset and the viewBox scale into
 * matrixTransform, in that order, so the offset stays in the parent's units. Width and height
 * default to the enclosing viewBox size, or to the document's size outermost, and the viewBox
 * defaults to 0 0 width height. setAttribute re-reads one changed value without touching the
 * matrix.
 */
#include "svg/element/SvgGroup.hpp"

#include <cmath>

#include "svg/TextNumbers.hpp"
#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

namespace {

std::string lowerTrim(const rt::String& text) {
    std::string s = trimmed(text).str();
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

}  // namespace

SvgGroup::SvgGroup(ElementDocument& svg, DOMElement* dom) : BoxElement(svg, dom) {
    if (dom) dom->type = ElementType::elmSvg;
}

LengthSource::Size SvgGroup::enclosingSize() const {
    // An owning svg with a viewBox gives that viewBox's size; otherwise the document's size is
    // used, or zero when there is no document.
    if (auto* owner = dynamic_cast<SvgGroup*>(elementOf(get_ownerSVG())))
        if (owner->viewBox) return {owner->viewBox->width, owner->viewBox->height};
    ElementDocument* svg = getSVG();
    return svg ? Size{svg->documentWidth(), svg->documentHeight()} : Size{0, 0};
}

double SvgGroup::getWidth() {
    ElementDocument* svg = getSVG();
    return svg ? svg->getAttrReader().getFloat(*this, "width", enclosingSize().width) : 0;
}

double SvgGroup::getHeight() {
    ElementDocument* svg = getSVG();
    return svg ? svg->getAttrReader().getFloat(*this, "height", enclosingSize().height) : 0;
}

double SvgGroup::trimToFloat(const rt::String& text) { return parseNumber(trimmed(text)); }

void SvgGroup::readViewBox() {
    const rt::Xml* node = xml();
    if (!node || !node->exists("viewBox")) {
        // With no viewBox, one matching the viewport is made, so both aspect ratios in load come
        // out 1; width and height must already be read.
        viewBox = rt::make<nme::Rectangle>(0, 0, width, height);
        return;
    }
    // Four numbers parted by white space of any kind and length, or by a comma.
    std::string t = node->get("viewBox").str();
    std::vector<std::string> pieces;
    size_t at = 0;
    // Runs of separators are skipped together, so "0,0  100,50" gives four pieces and no empty
    // piece ever appears.
    while ((at = t.find_first_not_of(" \t\r\n,", at)) != std::string::npos) {
        size_t end = t.find_first_of(" \t\r\n,", at);
        pieces.push_back(t.substr(at, end - at));
        at = end;
    }
    double v[4];
    // Missing numbers become NaN: "0 0 100" leaves the viewBox height NaN.
    for (size_t i = 0; i < 4; ++i) v[i] = i < pieces.size() ? trimToFloat(rt::String(pieces[i])) : NAN;
    viewBox = rt::make<nme::Rectangle>(v[0], v[1], v[2], v[3]);
}

void SvgGroup::readPreserveAspectRatio() {
    const rt::Xml* node = xml();
    // When the attribute is absent the value is "xmidymid", already lowercase to match the
    // contains checks in alignAspectRatio.
    preserveAspectRatio = node && node->exists("preserveAspectRatio")
                              ? rt::String(lowerTrim(node->get("preserveAspectRatio")))
                              : rt::String("xmidymid");
}

std::optional<LengthSource::Size> SvgGroup::viewBoxSize() const {
    if (!viewBox) return std::nullopt;
    return Size{viewBox->width, viewBox->height};
}

void SvgGroup::alignAspectRatio() {
    std::string p = preserveAspectRatio.str();
    if (p == "none") return;
    if (p.starts_with("defer ")) {
        preserveAspectRatio = rt::String(lowerTrim(rt::String(p.substr(6))));
        p = preserveAspectRatio.str();
    }
    bool slice = p.ends_with(" slice");
    // A comparison with NaN counts as "not greater".
    bool xGreater = xAspectRatio > yAspectRatio;
    // meet aligns along the axis with spare room, and slice along the axis that overflows.
    // Example: width 200, height 100 and a 100 by 100 viewBox give scales 2 and 1. meet then
    // aligns horizontally with room 200 - 100*1 = 100, xmid shifts by 50, and both scales become
    // 1.
    bool alignVertical = slice ? xGreater : !xGreater;
    auto& m = *matrixTransform;
    // The free room is in the parent's units: it moves along the parent's turned axes too.
    if (alignVertical) {
        double room = height - viewBox->height * xAspectRatio;
        double share = contains(p, "ymid") ? 0.5 : contains(p, "ymax") ? 1 : 0;
        m.tx += room * share * m.c;
        m.ty += room * share * m.d;
        // The uniform scale is the one that chose the axis: the smaller under meet, the larger
        // under slice.
        yAspectRatio = xAspectRatio;
    } else {
        double room = width - viewBox->width * yAspectRatio;
        double share = contains(p, "xmid") ? 0.5 : contains(p, "xmax") ? 1 : 0;
        m.tx += room * share * m.a;
        m.ty += room * share * m.b;
        xAspectRatio = yAspectRatio;
    }
}

void SvgGroup::load() {
    DisplayEventElement::load();
    // The parent's matrix must be in place before alignment and scaling add to it.
    takeParentMatrix();
    ElementDocument* svg = getSVG();
    if (!svg) return;
    AttributeReader& reader = svg->getAttrReader();
    readLengths(*this, reader, {{"x", &x}, {"y", &y}});
    // Width and height are read before readViewBox, whose default viewBox is built from them.
    width = getWidth();
    height = getHeight();
    const rt::Xml* node = xml();
    cacheAsBitmap = node && node->get("cacheAsBitmap") == "true";
    readPreserveAspectRatio();
    readViewBox();
    setEvent("onload");
    setEvent("onresize");
    xAspectRatio = width / viewBox->width;
    yAspectRatio = height / viewBox->height;
    alignAspectRatio();
    // The viewBox scale comes before the parent's matrix, turned or not.
    matrixTransform->a *= xAspectRatio;
    matrixTransform->b *= xAspectRatio;
    matrixTransform->c *= yAspectRatio;
    matrixTransform->d *= yAspectRatio;
    readContainerId(get_dom());
    if (node)
        styles = reader.getStyles(
            *node, parentStyles(), containerInherited(),
            {"display", "opacity", "clip-path", "mask", "filter", "overflow", "mix-blend-mode", "isolation"});
}

void SvgGroup::setAttribute(const rt::String& name) {
    std::string_view n = name.view();
    if (reReadLength(*this, getSVG(), name, {{"x", &x, true}, {"y", &y, true}})) {
        return;
    } else if (n == "width") {
        // Width, height, viewBox and preserveAspectRatio are only stored here; the aspect ratios
        // and the matrix wait for the next load.
        width = getWidth();
    } else if (n == "height") {
        height = getHeight();
    } else if (n == "cacheAsBitmap") {
        cacheAsBitmap = xml() && xml()->get("cacheAsBitmap") == "true";
    } else if (n == "preserveAspectRatio") {
        readPreserveAspectRatio();
    } else if (n == "viewBox") {
        readViewBox();
    } else if (n == "onload" || n == "onresize") {
        setEvent(name);
        if (auto* node = get_dom()) node->dropStaticEvent(name);
    } else {
        DisplayEventElement::setAttribute(name);
    }
}

rt::String SvgGroup::absentText(const char* name) const {
    std::string_view n = name;
    // An absent width or height reads as "100%"; any other absent attribute gives a null string.
    return n == "width" || n == "height" ? rt::String("100%") : rt::String();
}

}  // namespace kestrin::svg::element
