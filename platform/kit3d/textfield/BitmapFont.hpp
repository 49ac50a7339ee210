#pragma once
// Text drawn in a 3D scene with a bitmap font: the glyphs of one texture page and their
// places, read from a font description in the usual XML form (<font> with <info size>,
// <common lineHeight base scaleW scaleH>, <chars><char id x y width height xoffset yoffset
// xadvance/>, and <kernings>).
#include <map>

#include "kit3d/entities/Mesh.hpp"
#include "runtime/text/Xml.hpp"

namespace away3d {

class TextureMaterial;

class BitmapFont : public rt::Object {
    RT_CLASS(BitmapFont)
public:
    BitmapFont(TextureMaterial* material, rt::Xml* fontXml);
    ~BitmapFont() override;

    struct Glyph {
        double x, y, width, height, xOffset, yOffset, xAdvance;
    };
    rt::Ref<TextureMaterial> material;
    double size = 16, lineHeight = 16, base = 16, pageWidth = 256, pageHeight = 256;
    std::map<int, Glyph> glyphs;
    std::map<std::pair<int, int>, double> kernings;
    rt::String fontName;
    const Glyph* glyph(int code) const;
    double kerning(int first, int second) const;
};

class VAlign : public rt::Object {
    RT_CLASS(VAlign)
};
class HAlign : public rt::Object {
    RT_CLASS(HAlign)
};

// A mesh of one quad per glyph in the plane z = 0, its top left corner at the origin, lines
// wrapped at `width`.
class TextField : public Mesh {
    RT_CLASS(TextField)
public:
    TextField(double width, double height, const rt::String& text, BitmapFont* font, double size = 12, int color = 0,
              bool bold = false, const rt::String& align = rt::String("left"));
    ~TextField() override;

    double get_width() const { return width_; }
    void set_width(double w) { width_ = w, layout(); }
    double get_height() const { return height_; }
    void set_height(double h) { height_ = h, layout(); }
    const rt::String& get_text() const { return text_; }
    void set_text(const rt::String& t) { text_ = t, layout(); }
    double size;
    int color;
    bool bold;
    rt::String align;
    rt::String vAlign = rt::String("top");
    rt::Ref<BitmapFont> font;
    int get_numLines() const { return lines_; }
    void layout();

private:
    double width_, height_;
    rt::String text_;
    int lines_ = 0;
};

}  // namespace away3d
