// Document resources: pattern elements. Each becomes a fill that draws its tile for the shape
// it paints; what a pattern leaves out it takes from the patterns its "xlink:href" chain names.
#include <set>
#include <sstream>

#include "runtime/core/Trace.hpp"
#include "svg/Href.hpp"
#include "svg/ReferencedLengths.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Element.hpp"
#include "svg/gfx/PatternFill.hpp"

namespace kestrin::svg {

namespace {

// A chain of references longer than this is cut: its farther patterns lend nothing.
constexpr size_t kMaxPatternReferences = 64;

std::string lowerTrimmed(const rt::String& text) {
    std::string s = trimmed(text).str();
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Four numbers apart by white space or commas; none when one is missing or not a number.
std::optional<nme::geom::Box> viewBoxOf(const rt::String& text) {
    std::string t = text.str();
    for (char& c : t)
        if (c == ',' || c == '\t' || c == '\n' || c == '\r') c = ' ';
    std::istringstream in(t);
    double v[4];
    for (double& n : v)
        if (!(in >> n)) return std::nullopt;
    return nme::geom::Box{v[0], v[1], v[2], v[3]};
}

// Paint servers the content names by "url(#id)", and those they reference in turn, as XML text
// in document order: the tile is drawn as a document of its own, which must define them.
constexpr size_t kMaxLentDefinitions = 64;

void idsNamedIn(std::string_view text, std::set<std::string>& ids) {
    for (size_t at = text.find("url(#"); at != std::string_view::npos; at = text.find("url(#", at + 5)) {
        size_t end = text.find(')', at);
        if (end == std::string_view::npos) return;
        if (ids.size() < kMaxLentDefinitions)
            ids.insert(std::string(trimmed(rt::String(std::string(text.substr(at + 5, end - at - 5)))).view()));
    }
}

std::string definitionsFor(const rt::Xml& anyNode, const std::string& content) {
    std::set<std::string> wanted;
    idsNamedIn(content, wanted);
    if (wanted.empty()) return {};
    const rt::Xml* root = &anyNode;
    while (root->get_parent()) root = root->get_parent().get();
    // Referenced gradients name their bases through "xlink:href": take those too.
    std::vector<const rt::Xml*> found;
    for (size_t known = 0; known != wanted.size() || found.empty();) {
        known = wanted.size();
        found.clear();
        std::vector<const rt::Xml*> stack{root};
        while (!stack.empty()) {
            const rt::Xml* node = stack.back();
            stack.pop_back();
            for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
                if ((*it)->kind() == rt::Xml::Element) stack.push_back(it->get());
            if (node->kind() != rt::Xml::Element || !wanted.count(std::string(node->get("id").view()))) continue;
            found.push_back(node);
            const rt::String h = hrefOf(*node);
            if (!h.isNull() && h.view().starts_with("#") && wanted.size() < kMaxLentDefinitions)
                wanted.insert(std::string(h.view().substr(1)));
        }
        if (found.empty()) break;
    }
    std::string defs;
    for (const rt::Xml* node : found) defs += node->toString().str();
    return defs.empty() ? defs : "<defs>" + defs + "</defs>";
}

bool hasElements(const rt::Xml& xml) {
    for (const auto& child : xml.children())
        if (child->kind() == rt::Xml::Element) return true;
    return false;
}

}  // namespace

void SVGData::loadPattern(DOMElement& dom, bool resolveHref) {
    const rt::String id = dom.xml->get("id");
    auto* element = rt::make<element::Element>(&dom).get();
    // The element, then the patterns it references, nearest first.
    std::vector<const rt::Xml*> chain{dom.xml.get()};
    for (const rt::Xml* at = dom.xml.get(); resolveHref && chain.size() < kMaxPatternReferences;) {
        const rt::String h = hrefOf(*at);
        if (h.isNull()) break;
        // A reference that names no pattern here is left out: what the chain gave so far stands.
        if (!h.view().starts_with("#")) {
            RT_TRACE(rt::Dynamic(rt::String("xlink - unkown syntax : ") + h));
            break;
        }
        const rt::Xml* next = mPatternsSVG->get(rt::String(h.view().substr(1))).as<rt::Xml>();
        if (!next && at == dom.xml.get() && !mAttrReader->getPattern(rt::String(h.view().substr(1))))
            RT_TRACE(rt::Dynamic(rt::String("Unknown xlink : ") + h));
        if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
        chain.push_back(next);
        at = next;
    }
    auto from = [&](const char* name) -> const rt::Xml* {
        for (const rt::Xml* xml : chain)
            if (xml->exists(name)) return xml;
        return nullptr;
    };
    auto text = [&](const char* name) {
        const rt::Xml* xml = from(name);
        return xml ? xml->get(name) : rt::String();
    };

    gfx::PatternTile tile;
    tile.tileInBox = trimmed(text("patternUnits")).view() != "userSpaceOnUse";
    tile.contentInBox = trimmed(text("patternContentUnits")).view() == "objectBoundingBox";
    auto length = [&](const char* name) {
        const rt::Xml* xml = from(name);
        return xml ? paintLength(*mAttrReader, *xml, *element, name, tile.tileInBox, 0) : 0;
    };
    tile.x = length("x");
    tile.y = length("y");
    tile.width = length("width");
    tile.height = length("height");
    if (const rt::Xml* xml = from("viewBox")) tile.viewBox = viewBoxOf(xml->get("viewBox"));
    if (const rt::Xml* xml = from("preserveAspectRatio")) tile.aspect = lowerTrimmed(xml->get("preserveAspectRatio"));
    const std::string overflow = lowerTrimmed(text("overflow"));
    tile.overflowVisible = overflow == "visible" || overflow == "auto";
    for (const rt::Xml* xml : chain) {
        if (!hasElements(*xml)) continue;
        for (const auto& child : xml->children())
            if (child->kind() == rt::Xml::Element) tile.content += child->toString().str();
        break;
    }
    tile.content = definitionsFor(*dom.xml, tile.content) + tile.content;

    auto fill = rt::make<gfx::PatternFill>();
    if (const rt::Xml* xml = from("patternTransform"))
        mAttrReader->applyTransform(*fill->fillMatrix, xml->get("patternTransform"));
    fill->tile = std::move(tile);
    mPatternsSVG->set(id, rt::Dynamic(dom.xml));
    mAttrReader->setPattern(id, fill);
}

}  // namespace kestrin::svg
