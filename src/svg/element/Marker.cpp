/*
 * Reads a marker's attributes after its children are loaded as a group's, then turns them into the
 * affine that carries the marker's content onto a path vertex. load resets the matrix and lets
 * Group::load read the children and styles. It then reads the reference point, size, units,
 * orient, viewBox, preserveAspectRatio and the overflow style, and the numeric ones fall back to
 * their defaults when absent or not finite. placement derives scale and offsets from those fields
 * alone, so it reflects the document only after a load.
 */
#include "svg/element/Marker.hpp"

#include <algorithm>
#include <cmath>

#include "svg/TextNumbers.hpp"

namespace kestrin::svg::element {

namespace {

// An absent attribute, or text that parseNumber turns into a non-finite number, gives the
// fallback: 0 for refX and refY, 3 for the marker's size.
double number(const rt::Xml& node, const char* name, double fallback) {
    if (!node.exists(name)) return fallback;
    double v = parseNumber(trimmed(node.get(name)));
    return std::isfinite(v) ? v : fallback;
}

std::string lowerTrimmed(const rt::String& text) { return trimmed(text).toLowerCase().str(); }

// Only the first four items are read and any after them are ignored; fewer than four gives
// nullopt. For "0 0 20 10" the box is x 0, y 0, width 20, height 10.
std::optional<nme::geom::Box> readViewBox(const rt::Xml& node) {
    if (!node.exists("viewBox")) return std::nullopt;
    // Four numbers parted by white space or commas.
    std::string t = node.get("viewBox").str();
    double v[4];
    size_t at = 0, count = 0;
    while (count < 4 && (at = t.find_first_not_of(" \t\r\n,", at)) != std::string::npos) {
        size_t end = t.find_first_of(" \t\r\n,", at);
        v[count++] = parseNumber(rt::String(t.substr(at, end - at)));
        // end may be npos; substr then takes the rest, and the next search from npos finds
        // nothing, which ends the loop.
        at = end;
    }
    if (count < 4) return std::nullopt;
    return nme::geom::Box{v[0], v[1], v[2], v[3]};
}

}  // namespace

void Marker::load() {
    // Without a display parent a group keeps its matrix: a reload starts again from none.
    matrixTransform = rt::make<nme::Matrix>();
    Group::load();
    const rt::Xml* node = xml();
    if (!node) return;
    refX = number(*node, "refX", 0);
    refY = number(*node, "refY", 0);
    markerWidth = number(*node, "markerWidth", 3);
    markerHeight = number(*node, "markerHeight", 3);
    // Any value but userSpaceOnUse, compared in lower case, keeps stroke-width units, so an
    // unknown value acts as the default.
    strokeWidthUnits = !node->exists("markerUnits") || lowerTrimmed(node->get("markerUnits")) != "userspaceonuse";
    const std::string o = node->exists("orient") ? lowerTrimmed(node->get("orient")) : std::string();
    orient = o == "auto" ? Orient::Auto : o == "auto-start-reverse" ? Orient::AutoStartReverse : Orient::Angle;
    angle = 0;
    // An empty orient, or a number that is not finite, leaves the angle at 0.
    if (orient == Orient::Angle && !o.empty()) {
        double v = parseNumber(rt::String(o));
        if (std::isfinite(v))
            angle = o.ends_with("rad")    ? v * 180 / M_PI
                    : o.ends_with("grad") ? v * 0.9
                    : o.ends_with("turn") ? v * 360
                                          : v;
    }
    viewBox = readViewBox(*node);
    preserveAspectRatio =
        node->exists("preserveAspectRatio") ? lowerTrimmed(node->get("preserveAspectRatio")) : "xmidymid meet";
    // overflow comes from the styles Group::load read; hidden, scroll, empty or unknown values
    // leave overflowVisible false.
    const std::string overflow = lowerTrimmed(rt::String(styleText(styles, "overflow")));
    overflowVisible = overflow == "visible" || overflow == "auto";
}

std::optional<Marker::Placement> Marker::placement() const {
    using nme::geom::Affine;
    // The negated test also turns a NaN size into nullopt, as well as zero or negative sizes.
    if (!(markerWidth > 0 && markerHeight > 0)) return std::nullopt;
    double sx = 1, sy = 1, ox = 0, oy = 0;
    if (viewBox) {
        if (!(viewBox->width > 0 && viewBox->height > 0)) return std::nullopt;
        sx = markerWidth / viewBox->width;
        sy = markerHeight / viewBox->height;
        const std::string& p = preserveAspectRatio;
        // preserveAspectRatio is lower case from load. Example: size 10 by 10, viewBox 0 0 20 10
        // gives sx 0.5, sy 1; meet takes 0.5, slice would take 1. With xMidYMid, ox = (10 - 20 *
        // 0.5) * 0.5 = 0 and oy = (10 - 10 * 0.5) * 0.5 = 2.5. With "none" each axis keeps its own
        // scale and gets no alignment offset.
        if (!p.starts_with("none")) {
            const double s = p.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
            // xmid is tested before xmax; neither found (xmin) aligns to the start, share 0.
            auto share = [&](const char* mid, const char* max) {
                return p.find(mid) != std::string::npos ? 0.5 : p.find(max) != std::string::npos ? 1.0 : 0.0;
            };
            ox = (markerWidth - viewBox->width * s) * share("xmid", "xmax");
            oy = (markerHeight - viewBox->height * s) * share("ymid", "ymax");
            sx = sy = s;
        }
        // Moves the viewBox's own origin onto the viewport's corner; a viewBox x of 4 at scale 0.5
        // subtracts 2.
        ox -= viewBox->x * sx;
        oy -= viewBox->y * sy;
    }
    // The reference point, in the content's units, comes to the vertex.
    const double rx = refX * sx + ox, ry = refY * sy + oy;
    // In the example above, refX 10, refY 5 give rx = 5 and ry = 2.5 + 2.5 = 5, so the content
    // moves by (-5, -2.5) and the viewport's corner lies at (-5, -5).
    return Placement{Affine{sx, 0, 0, sy, ox - rx, oy - ry}, {-rx, -ry}};
}

}  // namespace kestrin::svg::element
