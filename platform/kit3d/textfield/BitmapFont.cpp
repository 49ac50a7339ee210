/*
 * Reads a bitmap font description into glyph and kerning tables, then lays text out with it as a
 * mesh. BitmapFont is built once from XML and only looked up afterwards through glyph and kerning.
 * TextField keeps width, height and text, and each setter calls layout, which rebuilds the whole
 * geometry. Layout decodes the text into code points, splits it into lines, and emits one textured
 * quad per known glyph, scaled from the font's size to the field's size.
 */
#include "kit3d/textfield/BitmapFont.hpp"

#include <cstdlib>

#include "kit3d/materials/MaterialBase.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace away3d {

namespace {
// A missing attribute gives the fallback; text that atof cannot read gives 0.
double attr(const rt::Xml& node, const char* name, double fallback = 0) {
    rt::String v = node.get(rt::String(name));
    return v.isNull() ? fallback : std::atof(v.str().c_str());
}
// Searches direct children only, and returns the first element with that name or null.
const rt::Xml* child(const rt::Xml& node, const char* name) {
    for (const auto& c : node.children())
        if (c->kind() == rt::Xml::Element && c->get_nodeName() == std::string_view(name)) return c.get();
    return nullptr;
}
}  // namespace

BitmapFont::BitmapFont(TextureMaterial* m, rt::Xml* xml) : material(m) {
    const rt::Xml* root = xml;
    // Steps past a Document node to its root element, so a parsed document and its <font> element
    // both work.
    if (root && root->kind() == rt::Xml::Document) root = root->firstElement().get();
    // With no XML the font keeps its defaults: size 16, a 256 by 256 page, no glyphs.
    if (!root) return;
    if (const rt::Xml* info = child(*root, "info")) {
        // abs turns a size written as -32 into 32.
        size = std::abs(attr(*info, "size", 16));
        fontName = info->get(rt::String("face"));
    }
    if (const rt::Xml* common = child(*root, "common")) {
        // These fall back to the size read from <info>, which is why <info> is read first.
        lineHeight = attr(*common, "lineHeight", size);
        base = attr(*common, "base", size);
        pageWidth = attr(*common, "scaleW", 256);
        pageHeight = attr(*common, "scaleH", 256);
    }
    // Glyphs are keyed by id; a repeated id replaces the earlier one, and missing attributes read
    // as 0.
    if (const rt::Xml* chars = child(*root, "chars"))
        for (const auto& c : chars->children())
            if (c->kind() == rt::Xml::Element)
                glyphs[int(attr(*c, "id"))] = {attr(*c, "x"),       attr(*c, "y"),       attr(*c, "width"),
                                               attr(*c, "height"),  attr(*c, "xoffset"), attr(*c, "yoffset"),
                                               attr(*c, "xadvance")};
    if (const rt::Xml* kerns = child(*root, "kernings"))
        for (const auto& k : kerns->children())
            if (k->kind() == rt::Xml::Element)
                kernings[{int(attr(*k, "first")), int(attr(*k, "second"))}] = attr(*k, "amount");
}

BitmapFont::~BitmapFont() = default;

// Null for a code the font lacks; layout skips such codes.
const BitmapFont::Glyph* BitmapFont::glyph(int code) const {
    auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : &it->second;
}

// Pairs with no kerning entry move the pen by 0.
double BitmapFont::kerning(int first, int second) const {
    auto it = kernings.find({first, second});
    return it == kernings.end() ? 0 : it->second;
}

// The mesh takes the font's material, or none when there is no font.
TextField::TextField(double w, double h, const rt::String& text, BitmapFont* f, double s, int c, bool b,
                     const rt::String& a)
    : Mesh(nullptr, f ? static_cast<MaterialBase*>(f->material.get()) : nullptr),
      size(s),
      color(c),
      bold(b),
      align(a.isNull() ? rt::String("left") : a),
      font(f),
      width_(w),
      height_(h),
      text_(text) {
    layout();
}

TextField::~TextField() = default;

void TextField::layout() {
    auto sub = rt::make<SubGeometry>();
    lines_ = 0;
    if (font && !text_.isNull()) {
        // Scale from font pixels to field units: size 24 with a 32 pixel font gives 0.75; a font
        // size of 0 leaves glyphs unscaled.
        const double k = font->size > 0 ? size / font->size : 1;
        std::vector<int> codes;
        const std::string s = text_.str();
        for (size_t i = 0; i < s.size();) {
            const rt::utf8::Decoded d = rt::utf8::decodeAt(s, i);
            codes.push_back(int(d.code));
            i += d.size;
        }
        // Lines: explicit breaks, and wrapping at the width.
        std::vector<std::pair<size_t, size_t>> lines;
        size_t start = 0;
        double x = 0;
        // Runs one step past the end to close the last line, so empty text still yields one empty
        // line.
        for (size_t i = 0; i <= codes.size(); ++i) {
            if (i == codes.size() || codes[i] == '\n') {
                // The newline belongs to no line; the next line starts after it.
                lines.emplace_back(start, i), start = i + 1, x = 0;
                continue;
            }
            const BitmapFont::Glyph* g = font->glyph(codes[i]);
            const double advance = g ? g->xAdvance * k : 0;
            // Wraps per character, not at word ends, and only for a positive width. With width 100
            // and advances of 40, the third glyph (80 + 40 > 100) starts a new line; i > start
            // keeps at least one glyph on every line.
            if (width_ > 0 && x + advance > width_ && i > start) lines.emplace_back(start, i), start = i, x = 0;
            x += advance;
        }
        // The vertex limit is checked before each line, not before each glyph.
        for (size_t l = 0; l < lines.size() && sub->positions.size() / 3 < 65000; ++l) {
            double lineWidth = 0;
            // Line width sums advances without kerning and is used only for alignment.
            for (size_t i = lines[l].first; i < lines[l].second; ++i)
                if (auto* g = font->glyph(codes[i])) lineWidth += g->xAdvance * k;
            double pen = align == "center" ? (width_ - lineWidth) / 2 : align == "right" ? width_ - lineWidth : 0;
            const double top = -double(l) * font->lineHeight * k;
            for (size_t i = lines[l].first; i < lines[l].second; ++i) {
                const BitmapFont::Glyph* g = font->glyph(codes[i]);
                if (!g) continue;
                if (i > lines[l].first) pen += font->kerning(codes[i - 1], codes[i]) * k;
                const double x0 = pen + g->xOffset * k, y0 = top - g->yOffset * k;
                const double x1 = x0 + g->width * k, y1 = y0 - g->height * k;
                // Glyph pixels become texture coordinates over the page: x = 64 on a 256 wide page
                // gives u = 0.25.
                const double u0 = g->x / font->pageWidth, v0 = g->y / font->pageHeight;
                const double u1 = (g->x + g->width) / font->pageWidth, v1 = (g->y + g->height) / font->pageHeight;
                // Index of this quad's first vertex; its four corners follow in the order top
                // left, top right, bottom right, bottom left.
                const uint16_t first = uint16_t(sub->positions.size() / 3);
                const double corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
                for (const auto& c : corners) {
                    sub->positions.insert(sub->positions.end(), {float(c[0]), float(c[1]), 0.f});
                    sub->normals.insert(sub->normals.end(), {0.f, 0.f, -1.f});
                    sub->uvs.insert(sub->uvs.end(), {float(c[2]), float(c[3])});
                }
                // Two triangles, 0-1-2 and 0-2-3, cover the quad.
                for (int idx : {0, 1, 2, 0, 2, 3}) sub->indices.push_back(uint16_t(first + idx));
                pen += g->xAdvance * k;
            }
        }
        lines_ = int(lines.size());
    }
    sub->orientFaces();
    auto geometry = rt::make<Geometry>();
    geometry->addSubGeometry(sub.get());
    // Each layout installs a new Geometry and drops the old one.
    set_geometry(geometry.get());
}

RT_REGISTER(BitmapFont, "away3d.textfield.BitmapFont", [](rt::ClassBuilder<BitmapFont>& b) {
    b.constructor<TextureMaterial*, rt::Xml*>("material, fontXml")
        .field<&BitmapFont::material>("material", rt::nullable)
        .field<&BitmapFont::size>("size", false)
        .field<&BitmapFont::lineHeight>("lineHeight", false)
        .field<&BitmapFont::base>("base", false)
        .field<&BitmapFont::fontName>("fontName", false);
});

RT_REGISTER(VAlign, "away3d.textfield.VAlign", [](rt::ClassBuilder<VAlign>& b) {
    b.constant("TOP", "top").constant("CENTER", "center").constant("BOTTOM", "bottom");
});

RT_REGISTER(HAlign, "away3d.textfield.HAlign", [](rt::ClassBuilder<HAlign>& b) {
    b.constant("LEFT", "left").constant("CENTER", "center").constant("RIGHT", "right").constant("JUSTIFY", "justify");
});

// Script callers may leave out size, color, bold and align, which then default to 12, 0, false and
// left.
RT_REGISTER(TextField, "away3d.textfield.TextField", [](rt::ClassBuilder<TextField>& b) {
    b.extends<Mesh>()
        .constructor<double, double, rt::String, BitmapFont*, double, int, bool, rt::String>(
            "width, height, text, font, size, color, bold, align", rt::defaults(12.0, 0, false, "left"))
        .property<&TextField::get_width, &TextField::set_width>("width")
        .property<&TextField::get_height, &TextField::set_height>("height")
        .property<&TextField::get_text, &TextField::set_text>("text")
        .field<&TextField::size>("size")
        .field<&TextField::color>("color")
        .field<&TextField::bold>("bold")
        .field<&TextField::align>("align")
        .field<&TextField::vAlign>("vAlign")
        .field<&TextField::font>("font", rt::nullable)
        .property<&TextField::get_numLines>("numLines")
        .method<&TextField::layout>("layout");
});

}  // namespace away3d
