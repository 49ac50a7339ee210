#pragma once
// SVGRenderer: walks a loaded document from its root svg element through the element model and
// turns every visible shape, text and image into calls on a drawing target (Gfx). The one walk
// serves every output: a kit Graphics, a new bitmap, extents, the byte stream, source text and,
// in script mode, one interactive sprite per element.
//
// The walk state scripts see (matrix, scale rectangle, filter, group path, ignore-dot) stays in
// the object between calls: a later entry point keeps what its own set-up does not overwrite,
// and reRenderScript relies on that. Everything else a walk keeps is its WalkContext, made by
// the entry point and handed down.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "kit/display/BitmapData.hpp"
#include "kit/display/DisplayObject.hpp"
#include "kit/display/Graphics.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/geom/Matrix.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/raster/VectorScene.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/regex/EReg.hpp"
#include "runtime/text/Xml.hpp"
#include "svg/element/EffectRegion.hpp"
#include "svg/render/EffectPicture.hpp"
#include "svg/render/FilterChain.hpp"
#include "svg/render/WalkContext.hpp"

namespace nme {
class KeyboardEvent;
class MouseEvent;
class TextField;
}  // namespace nme

namespace kestrin::svg {

class DOMElement;
class GfxScriptSprite;
class NodeElement;
class SVGData;

namespace element {
class ClipPath;
class FilterElement;
class Marker;
class Mask;
class DisplayElement;
class DisplayEventElement;
class Group;
class Image;
class PathBase;
class SvgGroup;
class Text;
struct TextRun;
class Use;
}  // namespace element

namespace gfx {
class Gfx;
class GfxGraphics;
class BitmapFill;
class GfxBytes;
class Gradient;
}  // namespace gfx

class SVGRenderer : public rt::Object {
    RT_CLASS(SVGRenderer)
public:
    using DisplayElement = element::DisplayElement;
    using DisplayEventElement = element::DisplayEventElement;
    using Group = element::Group;
    using Image = element::Image;
    using PathBase = element::PathBase;
    using SvgGroup = element::SvgGroup;
    using Text = element::Text;
    using Use = element::Use;
    using Walk = render::WalkContext;

    // A filter is a function (id: String or null, group path: Array of String) -> Bool, asked for
    // every path, text and image; null for none. Only a true answer draws the element.
    using Filter = rt::Dynamic;

    explicit SVGRenderer(rt::Ref<SVGData> svgData);

    // ---- data model, in declaration order ----
    double width = 0;  // the document's size when the renderer was made
    double height = 0;
    double minWidth = 0;  // the root sprite's size measured at the end of renderScript
    double minHeight = 0;
    rt::Ref<SVGData> mSvg;
    rt::Ref<DOMElement> mRoot;
    rt::Ref<nme::Matrix> mMatrix;  // base transform of the current walk
    rt::Ref<nme::Rectangle> mScaleRect;  // scale rectangle of the current walk, or null
    Filter mFilter;
    rt::Ref<rt::Array> mGroupPath;  // ids of the enclosing svg and g elements, outermost first
    bool mIgnoreDot = false;  // skip svg and g elements whose id begins with "."
    bool isScript = false;  // set by the first renderScript, never cleared

    // ---- drawing entry points ----
    void render(const rt::Ref<nme::Graphics>& graphics, const nme::Matrix* matrix = nullptr, const Filter& filter = {},
                const rt::Ref<nme::Rectangle>& scaleRect = nullptr);
    // A new transparent bitmap of the document (or of the part inside `rect`) at `scale`.
    rt::Ref<nme::BitmapData> renderBitmap(const nme::Rectangle* rect = nullptr, double scale = 1);
    // The whole document into `target`, framed by size(width, height) and eof().
    rt::Ref<gfx::Gfx> iterate(const rt::Ref<gfx::Gfx>& target, const Filter& filter = {});
    // Bounds of the path geometry that passes the filter; null when there is none.
    rt::Ref<nme::Rectangle> getExtent(const nme::Matrix* matrix = nullptr, const Filter& filter = {},
                                      std::optional<bool> ignoreDot = std::nullopt);
    // Bounds of the elements inside a group directly below the root whose id matches.
    rt::Ref<nme::Rectangle> getMatchingRect(const rt::Ref<rt::EReg>& re);
    // The first text element that the walk meets (that passes the filter); null for none.
    rt::Ref<Text> findText(const Filter& filter = {});
    void renderObject(const rt::Ref<nme::DisplayObject>& object, const rt::Ref<nme::Graphics>& graphics,
                      const nme::Matrix* matrix = nullptr, const Filter& filter = {},
                      const rt::Ref<nme::Rectangle>& scaleRect = nullptr);
    void renderSprite(const rt::Ref<nme::Sprite>& sprite, const nme::Matrix* matrix = nullptr,
                      const Filter& filter = {}, const rt::Ref<nme::Rectangle>& scaleRect = nullptr);
    rt::Ref<nme::Shape> createShape(const nme::Matrix* matrix = nullptr, const Filter& filter = {},
                                    const rt::Ref<nme::Rectangle>& scaleRect = nullptr);
    // A shape holding only the leaves whose id equals `id`, wherever they stand.
    rt::Ref<nme::Shape> namedShape(const rt::String& id);

    // The scale a scale rectangle imposes: the owner size over the rectangle's size, else 1.
    double getContentScaleX() const;
    double getContentScaleY() const;

    // ---- the walk ----
    // Each visit in a walk of its own; the walk's steps hand theirs down.
    void iterateSvgGroup(gfx::Gfx& target, SvgGroup& svg, bool recurse);
    void iterateGroup(gfx::Gfx& target, Group& group, bool recurse);
    void iterateUse(gfx::Gfx& target, Use& use, bool recurse);
    void iterateDisplayElement(gfx::Gfx& target, DisplayElement& element, bool recurse);
    void iteratePath(gfx::Gfx& target, PathBase& path);
    void iterateText(gfx::Gfx& target, Text& text);
    void iterateImage(gfx::Gfx& target, Image& image);
    void iterateSvgGroup(Walk& walk, gfx::Gfx& target, SvgGroup& svg, bool recurse);
    void iterateGroup(Walk& walk, gfx::Gfx& target, Group& group, bool recurse);
    void iterateUse(Walk& walk, gfx::Gfx& target, Use& use, bool recurse);
    void iterateDisplayElement(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse);
    void iteratePath(Walk& walk, gfx::Gfx& target, PathBase& path);
    void iterateText(Walk& walk, gfx::Gfx& target, Text& text);
    void iterateImage(Walk& walk, gfx::Gfx& target, Image& image);
    // How a picture of the given size sits in an image element's box: scaled by kx, ky and
    // moved by ox, oy inside it; `slice` when it covers the box and is cut to it.
    struct ImageFit {
        double kx, ky, ox, oy;
        bool slice;
    };
    static ImageFit fitImage(const Image& image, double contentWidth, double contentHeight);
    // An image's SVG document drawn in its box, cut to it: a walk of its own renderer into
    // the target; defined in SVGRendererDocumentImage.cpp.
    void drawDocumentImage(Walk& walk, gfx::Gfx& target, Image& image, SVGData& document);
    // The whole document drawn into the target of the walk `outer`, mapped there by `matrix`.
    void drawInto(Walk& outer, gfx::Gfx& target, const nme::geom::Affine& matrix);
    // The path's outline with its fill, its stroke or both; inside a marker, a paint of
    // "context-fill" or "context-stroke" is the marked path's.
    void paintPath(Walk& walk, gfx::Gfx& target, PathBase& path, bool withFill, bool withStroke);

    // The line thickness of a stroke width under the combined matrix m: the width scaled by the
    // matrix's area factor sqrt(|a*d - b*c|), so the identity keeps it.
    static double strokeThickness(double strokeWidth, const nme::geom::Affine& m);
    // Whether the map keeps shapes (a turn and one scale, mirrored or not): a round pen stays round.
    static bool keepsShape(const nme::geom::Affine& m);
    // Elements whose children are drawn as elements of their own (in script mode, sprites of their own).
    static bool isContainer(const DisplayElement& element);
    // Where an element's user space lies in document coordinates: a nested svg's is its parent's
    // (its viewport is placed in it), a use's its own moved by its x and y (as the content is),
    // anyone else's its own matrix.
    static nme::geom::Affine userMatrix(const DisplayElement& element);

    // Parse the XML into a new document with cubic conversion and no Lua engine, and walk it into
    // new drawing-call source text (its commands) or a new byte stream.
    static rt::Ref<rt::Array> toCode(const rt::Ref<rt::Xml>& xml, const Filter& filter = {});
    static rt::Ref<gfx::GfxBytes> toBytes(const rt::Ref<rt::Xml>& xml, const Filter& filter = {});

    // ---- script mode: defined in SVGRendererScript.cpp ----
    // One sprite per element under the root's sprite, which is returned (the caller adds it to the
    // display list); elements are wired for input.
    rt::Ref<nme::Sprite> renderScript(const nme::Matrix* matrix = nullptr, const Filter& filter = {},
                                      const rt::Ref<nme::Rectangle>& scaleRect = nullptr, bool cacheAsBitmap = false);
    // renderScript again with the walk state of the last one.
    void reRenderScript();
    // Script-mode visibility of an element's sprite: true when the element is to be drawn.
    bool iterateSpriteVisible(gfx::Gfx& target, DisplayElement& element, bool container);
    // Adds or removes the element's mouse listeners on its sprite (script walks only).
    void iterateEvents(gfx::Gfx& target, DisplayEventElement& element);
    void iterateEvents(Walk& walk, gfx::Gfx& target, DisplayEventElement& element);
    // Routes one kit mouse event to handler(element, event record), then refreshDOM.
    void mouseEvent(nme::MouseEvent& event, const rt::Dynamic& handler);
    void mouseDownEvent(nme::MouseEvent& event);
    void mouseUpEvent(nme::MouseEvent& event);
    void mouseMoveEvent(nme::MouseEvent& event);
    void mouseWheelEvent(nme::MouseEvent& event);
    void setFocusFromMouseEvent(nme::MouseEvent& event);
    void setFocusEvent(DOMElement* node);
    // Reloads what handlers changed in the DOM and redraws it in place.
    void refreshDOM();
    // A picture that arrived after a script render, drawn where it shows.
    void imageArrived(Image& image);
    void globalMouseDown(nme::MouseEvent& event);
    void globalKeyboardDownEvent(nme::KeyboardEvent& event);
    void globalKeyboardUpEvent(nme::KeyboardEvent& event);
    void triggerKeyEvent(nme::KeyboardEvent& event, const rt::Dynamic& target, DOMElement* currentTarget,
                         const rt::String& name, DisplayEventElement& element);

    // True while the walk builds script sprites: the renderer is in script mode and the walk was
    // not started by one of the plain entry points above.
    bool scriptWalk(const Walk& walk) const { return isScript && !walk.plain; }

protected:
    // Script-mode pieces of the walk, defined in SVGRendererScript.cpp and called only when
    // scriptWalk is true.
    // The element's own target: its earlier GfxScriptSprite with the graphics cleared, or a new
    // one whose sprite is appended to the sprite of `parent`.
    rt::Ref<gfx::Gfx> scriptTarget(gfx::Gfx& parent, DisplayElement& element);
    // Places and clips an svg element's sprite by its viewport.
    void placeSvgSprite(gfx::Gfx& target, SvgGroup& svg);
    // Moves a use element's sprite to (x, y), rounded to whole pixels.
    void placeUseSprite(gfx::Gfx& target, double x, double y);
    void clearSpriteGraphics(gfx::Gfx& target);
    // The document drawn again with the walk state of the last script render, its sprites kept.
    void redrawScriptDocument();
    // Listens, once, for the pictures the document's image queue delivers later.
    void hearImages();

    // Walk set-up shared by the entry points: a new group path, then the root svg element.
    void walkRoot(Walk& walk, gfx::Gfx& target);
    // The display elements among the DOM children of a container, in document order.
    void iterateChildren(Walk& walk, gfx::Gfx& target, DisplayElement& container);
    // A text element's runs, each in a kit TextField of its own, placed by the text's anchor
    // or along its textPath: (x, y) is where the run's first baseline starts, in the text's
    // coordinates, and its glyphs turn about there by `turn` degrees. Characters beyond the ends
    // of their path are left out. Defined in TextPlacement.cpp.
    // An upright character of vertical text draws its decorations down the line, as a run
    // turned with the line would: `lines` is where that run would stand.
    struct RunFrame {
        double x, y, width, turn;
    };
    struct PlacedRun {
        rt::Ref<nme::TextField> field;
        double x, y, width;
        const element::TextRun* run;
        double turn = 0;
        std::optional<RunFrame> lines;
    };
    std::vector<PlacedRun> placeTextRuns(Walk& walk, Text& text);
    // The outline of the element a textPath names, in the coordinates of its text; nullopt for
    // an id that names no shape.
    std::optional<nme::PathData> textPathOutline(const rt::String& id);
    // A run's glyphs turned by its rotate, in degrees, about its origin (x, y).
    static nme::geom::Affine turnAbout(double degrees, double x, double y);
    // Where the top of a run's lines lies for its baseline at y: the alphabetic baseline, or
    // the one the text's alignment-baseline or dominant-baseline names.
    static double fieldTop(const Text& text, nme::TextField& field, double y);
    // Half the height of small letters, of the font's ascent: where "middle" lies above the
    // alphabetic baseline (the faces in use have x heights near 0.59 of their ascents).
    static constexpr double kHalfXHeight = 0.295;
    // A text element as a bitmap of a kit TextField, placed by its anchor and baseline.
    void drawTextImage(Walk& walk, gfx::Gfx& target, Text& text);
    // The outlines of a text element's glyphs, where drawTextImage draws them, mapped by `m`
    // from the text's coordinates; defined in TextOutline.cpp.
    // A run's glyph outlines, laid from where its first baseline starts and mapped by `m`.
    static void addRunGlyphs(nme::PathData& out, const Text& text, const PlacedRun& p, const nme::geom::Affine& m);
    nme::PathData textOutline(Walk& walk, Text& text, const nme::geom::Affine& m,
                              const std::function<bool(const element::TextRun&)>& runs = {});
    // The runs of the text that paint with its gradient (those of no colour of their own), filled
    // as their glyph outlines on display targets; the drawn runs leave their fill to this.
    bool fillsWithGradient(gfx::Gfx& target, const Text& text, const element::TextRun& run) const;
    void fillTextGradient(Walk& walk, gfx::Gfx& target, Text& text);
    // The box of a text element's lines in its own coordinates; nullopt without text.
    std::optional<nme::geom::Box> textBounds(Walk& walk, Text& text);
    // A gradient fill placed on the path, faded by its opacity; flat gradients as plain fills.
    // Dashes too fine to show are dropped (the list emptied) and the stroke drawn solid, faded by
    // the share of the period they cover; the factor is returned, 1 for dashes kept.
    static double solidDashes(std::vector<double>& dashes);
    // How a gradient paints the shape at `opacity`: the gradient placed on it (a faded copy when
    // the opacity is below 1), one colour for a single stop, or nothing (no stops, or bounding-box
    // units on a shape without area).
    struct GradientPaint {
        rt::Ref<gfx::Gradient> gradient;
        int color = 0;
        double alpha = 0;
    };
    std::optional<GradientPaint> placeGradient(gfx::Gradient& gradient, const std::optional<nme::geom::Box>& bounds,
                                               const nme::geom::Affine& m, double opacity);
    // A pattern fill or stroke placed on the path, faded by `alpha`; false: nothing to paint.
    bool placePattern(gfx::BitmapFill& pattern, PathBase& path, const nme::geom::Affine& m, double alpha);
    // A nested svg element whose content reaches past its viewport, drawn clipped to it on a
    // display target; false when the content is to be walked as it is.
    bool drawClipped(Walk& walk, gfx::Gfx& target, SvgGroup& svg, const nme::geom::Affine& outer);
    // One run's field as a bitmap whose first line's baseline starts at (x, y) in the text's
    // coordinates (its top there for "text-before-edge").
    void drawTextRun(Walk& walk, gfx::Gfx& target, const Text& text, const PlacedRun& placed, double alpha);
    // One run's glyphs as outlines, filled at `alpha` in the run's colour and stroked as the
    // text says, on display targets; false for other targets, which take the run's bitmap.
    bool drawTextOutline(Walk& walk, gfx::Gfx& target, const Text& text, const PlacedRun& placed, double alpha);
    // A run's underlines and overlines, or with `through` its line-throughs; defined in
    // TextDecorations.cpp.
    void drawTextDecorations(Walk& walk, gfx::Gfx& target, const Text& text, const PlacedRun& placed, bool through);
    // Where a plain walk moves an svg element's content: its viewBox origin and, nested, its x
    // and y, in document coordinates.
    nme::geom::Affine viewportShift(const SvgGroup& svg) const;
    // The element filter's answer for one leaf; true without a filter.
    bool passes(const rt::String& id);
    // The combined matrix of an element: its own matrix followed by the walk's.
    nme::geom::Affine combined(const DisplayElement& element) const;
    // The element drawn by its kind, without the layers iterateDisplayElement opens around it.
    void drawElement(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse);
    // A bitmap laid on the target where `pixelToTarget` maps its pixels.
    static void layBitmap(gfx::Gfx& target, const rt::Ref<nme::BitmapData>& bitmap,
                          const nme::geom::Affine& pixelToTarget, bool smooth);

    // ---- masks and filters, defined in SVGRendererEffects.cpp ----
    // On a display target: the element recorded for the part its filter region (and its mask's)
    // covers and laid on as a picture that is filtered and masked where it lands. False when no mask or filter applies
    // (none named, one not understood, a target that records), and the caller draws the
    // element as it is.
    bool drawEffects(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse);
    // A filter that applies: its region, the units of its primitives and the primitives.
    struct AppliedFilter {
        element::EffectRegion region;
        bool primitiveBoxUnits = false;
        render::FilterChain chain;
        const element::FilterElement* element = nullptr;  // none for filter functions
    };
    // The drawings of the elements the chain's feImage steps name, in the target coordinates of
    // an element whose user space maps to the target by `user`.
    void recordFilterImages(Walk& walk, AppliedFilter& filter, const std::optional<nme::geom::Box>& bounds,
                            const nme::geom::Affine& user, const nme::geom::Box& area);
    // A feImage step's picture of a file or data: the image the document loaded for its node,
    // fitted into the step's subregion; null when there is none.
    rt::Ref<nme::Graphics> recordFilterImageFile(Walk& walk, const AppliedFilter& filter,
                                                 const render::FilterStep& step,
                                                 const std::optional<nme::geom::Box>& bounds,
                                                 const nme::geom::Affine& user, const nme::geom::Box& area);
    // What `draw` draws as a plain walk at full opacity, recorded with `matrix` for `area`.
    rt::Ref<nme::Graphics> recordPlain(Walk& walk, const nme::geom::Affine& matrix, const nme::geom::Box& area,
                                       const std::function<void(gfx::Gfx&)>& draw);
    // The filter a filter value names (a filter element) or lists (filter functions); nullopt,
    // traced once, when it names none or holds what is not understood.
    std::optional<AppliedFilter> appliedFilter(Walk& walk, const rt::String& value);
    // The drawing, filtering, masking and laying on of drawEffects, for a mask or filter found
    // to apply.
    bool drawWithEffects(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse, element::Mask* mask,
                         const std::optional<AppliedFilter>& filter);
    // In script mode, a container's: its children's sprites drawn and hidden, the container's
    // own graphics holding its picture with the effects.
    bool drawSpriteEffects(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse, element::Mask* mask,
                           const std::optional<AppliedFilter>& filter);
    // The vector commands of what `draw` draws, the walk's matrix `matrix` meanwhile and the
    // part that shows (in a plain walk) `visible`.
    rt::Ref<nme::Graphics> recordOffscreen(Walk& walk, const nme::geom::Affine& matrix,
                                           const std::optional<nme::geom::Box>& visible,
                                           const std::function<void(gfx::Gfx&)>& draw);
    // A new bitmap of w x h pixels of what `draw` draws, the walk's matrix `matrix` meanwhile.
    rt::Ref<nme::BitmapData> drawOffscreen(Walk& walk, int w, int h, const nme::geom::Affine& matrix,
                                           const std::function<void(gfx::Gfx&)>& draw);
    // The mask's drawing, cut to its region, for the element whose user space maps to the
    // target by `user`, in target coordinates; what shows of it lies in `area`.
    rt::Ref<nme::Graphics> recordMask(Walk& walk, element::Mask& mask, const std::optional<nme::geom::Box>& bounds,
                                      const nme::geom::Affine& user, const nme::geom::Box& area);
    // A picture laid on the target where `pixelToTarget` maps its image.
    static void layPicture(gfx::GfxGraphics& target, const rt::Ref<render::EffectPicture>& picture,
                           const nme::geom::Affine& pixelToTarget);
    // A message traced once for the renderer's life, however many elements cause it.
    void traceOnce(const std::string& message);

    // ---- layers, defined in SVGRendererLayers.cpp ----
    // On a plain walk onto a target that composites: the element's clip path, and for a
    // container its own opacity, as layers around it (onto a target that takes clips only, the
    // clip alone). The number opened, or nullopt when the element shows nothing (an empty clip,
    // no opacity).
    std::optional<int> openLayers(Walk& walk, gfx::Gfx& target, DisplayElement& element);
    // In script mode, before the element is drawn into its own sprite: a leaf's clip and
    // opacity as layers of its graphics (the number opened), a container's opacity as its
    // sprite's (none opened). Sets what the sprites above composite.
    int openSpriteLayers(Walk& walk, GfxScriptSprite& own, DisplayElement& element);
    // In script mode, once the element is drawn and placed: the leaf's layers closed, or the
    // container's clip made its sprite's mask.
    void closeSpriteLayers(Walk& walk, GfxScriptSprite& own, DisplayElement& element, int opened);
    // The clipPath the element names, then that one's own, and so on (repeats left out).
    std::vector<element::ClipPath*> clipChain(Walk& walk, DisplayElement& element);
    // The shapes of each clip of the chain; nullopt when one of them is empty.
    std::optional<std::vector<std::vector<nme::ClipShape>>> chainShapes(Walk& walk,
                                                                        const std::vector<element::ClipPath*>& chain,
                                                                        DisplayElement& element,
                                                                        const nme::geom::Affine& user);
    nme::geom::Affine walkMatrix() const;
    // The opacity an element draws with, of its cumulative one: the open layers apply the rest.
    double drawnAlpha(Walk& walk, double cumulative) const;
    // The clipPath element that a clip-path value names; null for none, a missing or another
    // kind of element (which draws unclipped).
    element::ClipPath* clipPathNamed(Walk& walk, const rt::String& value);
    // The element object of the node a "url(#id)" value names; null for none or another text.
    NodeElement* elementNamed(Walk& walk, const rt::String& value);
    // The shapes of `clip` in target space for the element whose user space maps by `user`.
    std::vector<nme::ClipShape> clipShapes(Walk& walk, element::ClipPath& clip, DisplayElement& element,
                                           const nme::geom::Affine& user);
    // The element's geometry bounds in its own user space.
    std::optional<nme::geom::Box> userBounds(Walk& walk, DisplayElement& element);
    // The markers of a path, line or polyline at its vertices, in a plain walk.
    void drawMarkers(Walk& walk, gfx::Gfx& target, PathBase& path);
    void drawMarker(Walk& walk, gfx::Gfx& target, element::Marker& marker, PathBase& path, nme::geom::Vec2 at,
                    double angle);
    element::Marker* markerNamed(const rt::String& value) const;
    void paintOwnPath(Walk& walk, gfx::Gfx& target, PathBase& path, bool withFill, bool withStroke);

    bool mHearsImages = false;  // a listener for arriving pictures is on the document
    std::set<std::string> mTraced;  // what traceOnce said in the renderer's life
};

}  // namespace kestrin::svg
