#pragma once
// A push or toggle button whose faces are SVG documents: it draws its own background and border
// and shows the `svg` face, or the `svgToggle` face while toggled on in toggle mode. Each face is
// run through a text template, parsed into a document of its own laid out for a square that fits
// the button, and rendered in script mode into a sprite centred on the button.
#include "kit/display/Sprite.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/text/Xml.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::ui {

class Button : public nme::Sprite {
    RT_CLASS(Button)
public:
    explicit Button(const rt::Dynamic& svgTemplateContext = rt::Dynamic());
    ~Button() override;

    double _width = 60;
    double _height = 40;
    bool toggleMode = false;
    bool toggle = false;
    int borderColor = 0;
    double borderThick = 2;
    double backgroundAlpha = 0;
    rt::Dynamic svgTemplateContext;

    // One face: its text, document, renderer and rendered sprite.
    struct Face {
        rt::Ref<svg::SVGData> data;
        rt::Ref<svg::SVGRenderer> renderer;
        double border = 1.0;
        rt::Ref<nme::Sprite> sprite;
        double minWidth = 0;
        double minHeight = 0;
        rt::String text;
    };
    Face face;  // the `svg` face
    Face toggleFace;  // the `svgToggle` face
    bool preventDraving = false;

    // The nominal size, not the bounds of what the button shows.
    double get_width() const { return _width; }
    double set_width(double v);
    double get_height() const { return _height; }
    double set_height(double v);

    bool get_toggleValue() const { return toggle; }
    int get_borderColor() const { return borderColor; }
    double get_borderThick() const { return borderThick; }
    double get_backgroundAlpha() const { return backgroundAlpha; }
    bool set_toggle(bool v);
    int set_borderColor(int v);
    double set_borderThick(double v);
    double set_backgroundAlpha(double v);
    rt::String get_svg() const { return face.text; }
    rt::String set_svg(const rt::String& text);
    rt::String get_svgToggle() const { return toggleFace.text; }
    rt::String set_svgToggle(const rt::String& text);

    void draw();
    void renderSVG();
    void centerSvg();
    rt::Ref<rt::Xml> getSVGXML(const rt::String& text) const;
    void destroy();

    // The side of the square a face is laid out for, with margin `border` on both sides.
    int faceSize(double border) const;

private:
    double resize(double& side, double v);
    rt::String setFace(Face& f, const rt::String& text, bool shownWhenToggled);
    void buildFace(Face& f, const rt::String& text);
    void relayout(Face& f);
    void dropFace(Face& f);
    bool toggledOn() const { return toggleMode && toggle; }
};

}  // namespace kestrin::ui
