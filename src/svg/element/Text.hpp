#pragma once
// format.svg.element.Text: one run of characters, measured with the kit's text engine.
#include <optional>
#include <vector>

#include "kit/text/TextFormat.hpp"
#include "svg/FillType.hpp"
#include "svg/element/DisplayEventElement.hpp"

namespace kestrin::svg::element {

// A line drawn along a run, in the paint of the element whose text-decoration names it.
struct TextDecoration {
    enum Line { under, over, through };
    Line line = under;
    int color = 0;
    double alpha = 1;
};

// One stretch of a text drawn with one format: the text element's own characters, or a tspan's.
struct TextRun {
    rt::String text;  // white space collapsed as drawn
    rt::Ref<nme::TextFormat> format;
    std::optional<double> x, y;  // where the run starts, when it says so itself
    double dx = 0, dy = 0;  // then moved by these
    // The positions and shifts its second character on gives (from lists of them); such a run
    // is cut into one run a character once white space is collapsed.
    std::vector<double> nextX, nextY, nextDx, nextDy;
    // The turn of each of its characters in degrees, from the rotate lists of the text and its
    // spans (empty when none turns); such a run is cut so each turned character stands alone.
    std::vector<double> turns;
    double rotate = 0;  // the turn of every glyph of the run, about its own origin
    // A textPath's runs are set along the path of this id, one character a run; null for runs
    // on a straight line. Its first run says where on the path the text starts.
    rt::String path;
    struct PathStart {
        double offset = 0;
        bool share = false;  // a share of the path's length (a percentage), not a length
    };
    std::optional<PathStart> pathStart;
    bool filled = true;  // false for fill "none" and "transparent"
    double alpha = 1;  // fill-opacity times opacity
    double baselineShift = 0;  // the run's baseline raised by this much (baseline-shift of its spans)
    std::vector<TextDecoration> decorations;  // of the text and the spans around the run
    double wordSpacing = 0;  // added to the advance of each of its spaces
    // The share of its chunk's width the chunk moves back when the run starts it: 0, 0.5 and 1
    // for the run's text-anchor start, middle and end.
    double anchorShare = 0;
    // How its characters stand in vertical text: upright ones upright and the rest sideways
    // (mixed), or all of them one way, as text-orientation or glyph-orientation-vertical says.
    enum Orientation : unsigned char { mixed, allUpright, allSideways };
    Orientation orientation = mixed;
    // A character of vertical text that stands upright, advancing down the line by its
    // vertical advance; the other runs of vertical text are turned with the line.
    bool upright = false;
};

class Text : public DisplayEventElement {
    RT_CLASS(Text)
public:
    Text(ElementDocument& svg, DOMElement* dom);

    double x = 0, y = 0;
    int offsetWidth = 0, offsetHeight = 0;
    rt::Ref<nme::TextFormat> textFormat;
    rt::String text;
    FillType fill;
    double fill_alpha = 1;
    double stroke_alpha = 1;
    std::optional<int> stroke_colour;
    double stroke_width = 1;
    rt::String font_family;
    double font_size = 12;
    rt::String font_weight;
    double kerning = 0;
    double letter_spacing = 0;
    rt::String text_anchor;
    rt::String alignment_baseline;
    rt::String dominant_baseline;
    std::vector<TextRun> runs;  // what is drawn, in order
    // Set down a vertical line (writing-mode tb, vertical-rl and the like), not along a path.
    bool vertical = false;

    void load() override;
    void setAttribute(const rt::String& name) override;
    rt::Dynamic getBBox() override;
    int getDOMOffsetWidth() override { return offsetWidth; }
    int getDOMOffsetHeight() override { return offsetHeight; }

    // The font names a font-family text gives, generic families as the kit's device fonts.
    static std::vector<rt::String> parseFontFamily(const rt::String& text);
    // The first family of a font-family text that a face is found for; the system matcher
    // picks among the names before a generic family, or all when none is found (with the
    // pinned fonts, the text's first, drawn in the fallback face). Null for a text naming none.
    static rt::String chooseFont(const rt::String& text);

    // The weight a font-weight text asks for (1 to 1000, 400 regular; relative ones from the
    // regular), and the width in percent a font-stretch text does (100 normal).
    static int weightOf(const rt::String& weight);
    static int widthOf(const rt::String& stretch);
    // A format's face for a weight and a stretch: bold from 600, and the system's nearest face
    // for weights and widths that are neither regular nor bold.
    // The lines the containers around the text ask for with text-decoration.
    std::vector<TextDecoration> containerDecorations(AttributeReader& reader) const;
    static void chooseFace(nme::TextFormat& format, const rt::String& weight, const rt::String& stretch);

private:
    // The runs of the element's content: its characters, and each tspan with the styles and
    // position it sets (comments are passed over).
    void readRuns(AttributeReader& reader, const rt::Xml& node, const rt::Ref<rt::StringMap>& styles);
};

}  // namespace kestrin::svg::element
