/*
 * Draws the display list with OpenGL ES through a quad batch, walking containers with an explicit
 * stack of levels instead of recursion. renderObject handles one object: it skips hidden objects
 * and masks, and sends filtered, "layer" and destination-reading objects through renderLayer,
 * which draws them into an offscreen RenderTarget and composites the result. For any other object
 * it pushes clips, draws the content and hands back a level for the children; renderDescendants
 * pops those clips once the children are done. Clips nest in the stencil buffer as a depth counter
 * in target_. Every change of GL state is preceded by a batch flush, so queued quads draw under
 * the state they were added in.
 */
#include "kit/render/Renderer.hpp"

#include <algorithm>
#include <cmath>

#include "kit/filters/BitmapFilter.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {

namespace {

// The process-wide renderer returned by current() and running(). It is set by the starter or
// setCurrent, and cleared by the destructor of that renderer.
Renderer* currentRenderer = nullptr;

// Held in a function-local static; current() moves it out and clears it, so one starter runs at
// most once.
std::function<Renderer*()>& starter() {
    static std::function<Renderer*()> start;
    return start;
}

// The object's alpha is folded into its alpha multiplier: a multiplier of 1 with alpha 0.5 gives
// 0.5.
geom::ColorXform ownColor(const DisplayObject& o) {
    geom::ColorXform c = o.colorXform();
    c.alphaMultiplier *= o.get_alpha();
    return c;
}

// With both the multiplier and the offset at or below zero, no texel alpha can come out positive,
// so the object and its subtree are skipped.
bool invisible(const geom::ColorXform& c) { return c.alphaMultiplier <= 0 && c.alphaOffset <= 0; }

// Corners go top-left, top-right, bottom-right, bottom-left of the content rectangle, each mapped
// through m, with u0,v0 at the first corner and u1,v1 at the third.
Quad quadOf(const geom::Affine& m, double x0, double y0, double x1, double y1, float u0, float v0, float u1, float v1) {
    return Quad{{m.map(x0, y0), m.map(x1, y0), m.map(x1, y1), m.map(x0, y1)}, u0, v0, u1, v1};
}

const geom::Affine kIdentity{};
// The cap in pixels on how far beyond the target a layer may reach for its filters' margins.
constexpr double kMaxLayerReach = 1024;

}  // namespace

Renderer* Renderer::current() {
    // Only the main thread may start it: the GL context becomes current on the starting thread.
    if (!currentRenderer && starter() && rt::MainThread::isMainThread()) {
        // Because the starter is cleared before it runs, a call to current() from inside it finds
        // no starter and returns whatever renderer is set so far.
        auto start = std::move(starter());
        starter() = nullptr;
        currentRenderer = start();
    }
    return currentRenderer;
}
Renderer* Renderer::running() { return currentRenderer; }
bool Renderer::willStart() { return bool(starter()); }
void Renderer::setCurrent(Renderer* r) { currentRenderer = r; }
void Renderer::setStarter(std::function<Renderer*()> start) { starter() = std::move(start); }

// Builds the batch and destination-blend programs, so a GL context has to be current.
Renderer::Renderer() {
    batch_.init();
    destinationBlend_.init();
}

Renderer::~Renderer() {
    if (white_) glDeleteTextures(1, &white_);
    if (currentRenderer == this) currentRenderer = nullptr;
}

// A lazily made 1x1 opaque white texture, used by the scroll-rectangle stencil quads.
GLuint Renderer::whiteTexture() {
    if (!white_) {
        const uint32_t px = 0xffffffffu;
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return white_;
}

void Renderer::beginTarget(const Target& t) {
    // Quads queued so far belong to the old target, so they are flushed before the framebuffer
    // changes.
    batch_.flush();
    target_ = t;
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(0, 0, t.width, t.height);
    batch_.setTarget(t.width, t.height);
    // The stencil reference is the clip depth, so only pixels inside every clip pushed so far
    // pass; at depth 0 the test is off.
    if (t.clipDepth > 0) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, t.clipDepth, 0xff);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
}

void Renderer::renderStage(Stage& stage, int width, int height, GLuint framebuffer, const geom::Affine& view) {
    // The counters run for the renderer's whole life, so the frame's figures are differences from
    // the values read here.
    stats_ = {};
    size_t calls0 = batch_.drawCalls, quads0 = batch_.quads, uploads0 = textures_.uploads();
    beginTarget({framebuffer, width, height, 0, 0});
    stageToTarget_ = view;
    int color = stage.get_color();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The stage colour is 0xRRGGBB, split into channels: 0x336699 gives 0.2, 0.4, 0.6 with opaque
    // alpha.
    glClearColor(float((color >> 16) & 255) / 255.f, float((color >> 8) & 255) / 255.f, float(color & 255) / 255.f,
                 1.f);
    // The draw order is the clear and video planes, then the GPU layers, then the display list,
    // each over the last.
    clearAndDrawStageVideos(stage, view);
    drawStage3DLayers(stage, view);
    renderDescendants({&stage, stage.children().begin(), view, geom::ColorXform{}, BlendState::Normal, 0});
    batch_.flush();
    textures_.endFrame();
    bitmapCache_.endFrame();
    // This makes the next frame's first slotOf go to the texture cache instead of reusing this
    // frame's slot.
    lastTextureKey_ = nullptr;
    stats_.drawCalls = batch_.drawCalls - calls0;
    stats_.quads = batch_.quads - quads0;
    stats_.uploads = textures_.uploads() - uploads0;
}

std::function<Renderer::LayerImage(Stage3D&)>& Renderer::stage3DLayerSlot() {
    static std::function<LayerImage(Stage3D&)> slot;
    return slot;
}

// Nothing is drawn unless the slot is filled and the stage has a list. Hidden layers and layers
// without a picture are skipped; each picture sits at the layer's x,y at its own pixel size,
// mapped through the view.
void Renderer::drawStage3DLayers(Stage& stage, const geom::Affine& view) {
    auto& slot = stage3DLayerSlot();
    if (!slot || !stage.stage3Ds) return;
    for (const rt::Dynamic& item : stage.stage3Ds->items()) {
        auto* layer = item.as<Stage3D>();
        if (!layer || !layer->visible) continue;
        const LayerImage image = slot(*layer);
        if (!image.texture) continue;
        // The layer's picture has GL's bottom-up rows.
        drawTexture(image.texture, view.mapBox({layer->x, layer->y, double(image.width), double(image.height)}), true,
                    geom::ColorXform{}, BlendState::Normal);
    }
    batch_.flush();
}

Surface Renderer::readStage() {
    // Queued quads are drawn and the target framebuffer is rebound before its whole area is read.
    batch_.flush();
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    return readFramebuffer(target_.width, target_.height, target_.height);
}

std::optional<Renderer::Level> Renderer::renderObject(DisplayObject& o, const geom::Affine& parentMatrix,
                                                      const geom::ColorXform& parentColor, BlendState inherited) {
    // Masks are skipped here because they act only through the stencil of the objects they mask.
    if (!o.get_visible() || o.isMask()) return std::nullopt;
    geom::ColorXform c = parentColor.over(ownColor(o));
    if (invisible(c)) return std::nullopt;
    const geom::Affine m = o.contentToParent().followedBy(parentMatrix);
    const BlendMode mode = o.blendMode();
    // The layer draws the whole subtree itself, so no level comes back.
    if (!o.filterList().empty() || mode == BlendMode::Layer || readsDestination(mode)) {
        renderLayer(o, m, c, inherited);
        return std::nullopt;
    }
    const BlendState blend = blendOf(mode, inherited);
    // When a level comes back, these clips stay pushed until renderDescendants has drawn the
    // children and pops them.
    int clips = pushClips(o, m);
    // A successful cached draw already holds the children, so they are not walked again.
    if (!o.get_cacheAsBitmap() || !drawCached(o, m, c, blend)) {
        drawContent(o, m, c, blend);
        if (o.isContainer() && !static_cast<DisplayObjectContainer&>(o).children().empty()) {
            auto& inner = static_cast<DisplayObjectContainer&>(o);
            return Level{&inner, inner.children().begin(), m, c, blend, clips};
        }
    }
    popClips(o, m, clips);
    return std::nullopt;
}

// The caller owns any clips of o, so the root level carries 0 clips.
void Renderer::renderInside(DisplayObject& o, const geom::Affine& m, const geom::ColorXform& c, BlendState blend) {
    drawContent(o, m, c, blend);
    if (!o.isContainer()) return;
    auto& container = static_cast<DisplayObjectContainer&>(o);
    renderDescendants({&container, container.children().begin(), m, c, blend, 0});
}

void Renderer::renderDescendants(Level top) {
    // Drawing changes no child list, so each level keeps its place in its container's.
    std::vector<Level> levels{top};
    while (!levels.empty()) {
        Level& level = levels.back();
        // Each pass either draws the next child, pushing a level when that child has children of
        // its own, or finishes the level.
        if (level.next != level.container->children().end()) {
            DisplayObject& child = **level.next++;
            if (auto inner = renderObject(child, level.m, level.c, level.blend)) levels.push_back(*inner);
            continue;
        }
        // The clips of the walk's own root are its caller's.
        if (levels.size() > 1) popClips(*level.container, level.m, level.clips);
        levels.pop_back();
    }
}

namespace {

// The three spans of one axis under a nine-slice grid: the outer spans keep their size after the
// object's own scale `s` (shrinking together when the object is smaller than both), the middle
// span takes the rest.
void nineSliceSpans(const double in[4], double s, double out[4]) {
    // The corner spans are divided by the object's scale so that they show at a constant size.
    // With in={0,10,90,100} and s=2 this gives {0,5,95,100}. With s=0.05 the spans are 200 each,
    // more than the total of 100, so k=0.25 gives {0,50,50,100} and the middle span is empty.
    double first = (in[1] - in[0]) / s, last = (in[3] - in[2]) / s, total = in[3] - in[0];
    if (first + last > total && first + last > 0) {
        const double k = total / (first + last);
        first *= k;
        last *= k;
    }
    out[0] = in[0];
    out[1] = in[0] + first;
    out[2] = in[3] - last;
    out[3] = in[3];
}

}  // namespace

void Renderer::drawContent(DisplayObject& o, const geom::Affine& m, const geom::ColorXform& c, BlendState blend) {
    // Plain square roots: hypot's guard against overflow costs more than the rest of the walk.
    auto length = [](double x, double y) { return std::sqrt(x * x + y * y); };
    const double sx = length(m.a, m.b), sy = length(m.c, m.d);
    // A zero column scale means the image collapses to nothing.
    if (sx <= 0 || sy <= 0) return;
    // With a nine-slice grid the content is drawn at the scale its corners show at.
    const auto& grid = o.scale9Box();
    const geom::Affine& own = o.localMatrix();
    const double osx = grid ? length(own.a, own.b) : 0, osy = grid ? length(own.c, own.d) : 0;
    // A sliced object asks for its image at the parent's scale (sx/osx), so its corners are drawn
    // unscaled and then kept at size by nineSliceSpans.
    const bool sliced = grid && osx > 0 && osy > 0 && !grid->isEmpty();
    if (GraphicsContent* tiled = o.tiledContent()) return drawTiled(*tiled, m, c, blend, sx, sy);
    const ContentImage* img = o.contentImage(sliced ? sx / osx : sx, sliced ? sy / osy : sy);
    if (!img || !img->surface || img->surface->empty()) return;
    const TextureSlot t = slotOf(*img);
    const double x0 = img->originX, y0 = img->originY;
    // The image's extent in content units is its pixel size over its scale: 200 px at scale 2
    // spans 100 units.
    const double x1 = x0 + img->surface->width / img->scaleX, y1 = y0 + img->surface->height / img->scaleY;
    geom::ColorXform color = c;
    if (blend == BlendState::Invert) {
        // Zero multipliers with 255 offsets make every pixel white while its alpha is kept.
        color = geom::ColorXform{0, 0, 0, c.alphaMultiplier, 255, 255, 255, c.alphaOffset};
    }
    if (!sliced) {
        batch_.add(t.texture, blend, quadOf(m, x0, y0, x1, y1, t.u0, t.v0, t.u1, t.v1), color);
        return;
    }
    // xs and ys are the source grid lines clamped into the image; tx and ty are where those lines
    // land. u and v map source positions linearly onto the slot's texture rectangle.
    const double xs[4] = {x0, std::clamp(grid->x, x0, x1), std::clamp(grid->right(), x0, x1), x1};
    const double ys[4] = {y0, std::clamp(grid->y, y0, y1), std::clamp(grid->bottom(), y0, y1), y1};
    double tx[4], ty[4];
    nineSliceSpans(xs, osx, tx);
    nineSliceSpans(ys, osy, ty);
    auto u = [&](double x) { return float(t.u0 + (x - x0) / (x1 - x0) * (t.u1 - t.u0)); };
    auto v = [&](double y) { return float(t.v0 + (y - y0) / (y1 - y0) * (t.v1 - t.v0)); };
    // A piece is drawn only when both its source span and its target span are non-empty.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j] && tx[i + 1] > tx[i] && ty[j + 1] > ty[j])
                batch_.add(
                    t.texture, blend,
                    quadOf(m, tx[i], ty[j], tx[i + 1], ty[j + 1], u(xs[i]), v(ys[j]), u(xs[i + 1]), v(ys[j + 1])),
                    color);
}

TextureSlot Renderer::slotOf(const ContentImage& img) {
    // This is a one-entry memo. The same non-null key and version as the last call returns the
    // last slot without a cache lookup, and a null key always goes to the cache.
    if (img.key == lastTextureKey_ && img.version == lastTextureVersion_ && img.key) return lastSlot_;
    lastSlot_ = textures_.get(img);
    lastTextureKey_ = img.key;
    lastTextureVersion_ = img.version;
    return lastSlot_;
}

void Renderer::drawTexture(GLuint texture, const geom::Box& r, bool flipV, const geom::ColorXform& c, BlendState b) {
    // The memo is reset here, so the next slotOf goes to the cache.
    lastTextureKey_ = nullptr;
    // The quad is in target pixels (identity matrix); flipV swaps v so that GL's bottom-up
    // pictures show upright.
    batch_.add(texture, b, quadOf(kIdentity, r.x, r.y, r.right(), r.bottom(), 0, flipV ? 1 : 0, 1, flipV ? 0 : 1), c);
}

// ---- clipping through the stencil buffer ----

void Renderer::stencilPass(bool push, const std::function<void()>& draw, float threshold) {
    // The flush keeps colour quads already queued from drawing under the stencil state set below.
    batch_.flush();
    if (target_.stencilStale) {
        glClearStencil(0);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        target_.stencilStale = false;
    }
    glEnable(GL_STENCIL_TEST);
    // Colour writes are off, so the pass changes only the stencil.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    const int depth = target_.clipDepth;
    if (push) {
        glStencilFunc(GL_EQUAL, depth, 0xff);
        // A push raises pixels at the current depth that the shape covers to depth+1; pixels
        // outside stay behind and fail the new test. With depth 1 the covered pixels become 2, and
        // drawing then tests EQUAL 2.
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    } else {
        glStencilFunc(GL_EQUAL, depth, 0xff);
        // A pop lowers pixels at the current (inner) depth by one, back to the outer depth.
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    }
    // Fragments under the threshold's alpha are discarded and leave the stencil as it was: 0.5
    // gives a hard edge, 1/255 lets any coverage through.
    batch_.setAlphaTest(threshold);
    draw();
    batch_.flush();
    batch_.setAlphaTest(0);
    target_.clipDepth += push ? 1 : -1;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Colour writes come back and the test uses the new depth, or it is turned off at depth 0.
    if (target_.clipDepth > 0) glStencilFunc(GL_EQUAL, target_.clipDepth, 0xff);
    else glDisable(GL_STENCIL_TEST);
}

void Renderer::drawMaskShape(DisplayObject& o, const geom::Affine& m, BlendState blend) {
    // The tree is walked depth-first in drawing order with an explicit stack. The root is drawn
    // even though masks are skipped in the display walk, and hidden children are dropped together
    // with their subtrees.
    std::vector<std::pair<DisplayObject*, geom::Affine>> pending{{&o, m}};
    while (!pending.empty()) {
        auto [each, matrix] = pending.back();
        pending.pop_back();
        drawContent(*each, matrix, geom::ColorXform{}, blend);
        if (!each->isContainer()) continue;
        // Later children draw later: they go on the stack first-to-last reversed.
        const auto& children = static_cast<DisplayObjectContainer&>(*each).children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->get_visible()) pending.emplace_back(it->get(), (*it)->contentToParent().followedBy(matrix));
    }
}

namespace {
// The least coverage a soft mask lets through: one step of 8-bit alpha.
constexpr float kSoftMaskThreshold = 1.0f / 255;
}  // namespace

// The scroll box is pushed before the mask, so popClips undoes them in reverse order. The mask is
// placed from its own concatenated matrix through stageToTarget_, not from m, since it may sit
// anywhere in the tree.
int Renderer::pushClips(DisplayObject& o, const geom::Affine& m, bool softMask) {
    int pushed = 0;
    if (auto& s = o.scrollBox()) {
        geom::Box r = *s;
        stencilPass(true, [&] {
            batch_.add(whiteTexture(), BlendState::StencilOnly, quadOf(m, r.x, r.y, r.right(), r.bottom(), 0, 0, 1, 1),
                       geom::ColorXform{});
        });
        ++pushed;
    }
    if (DisplayObject* mask = o.maskLink()) {
        geom::Affine mm = mask->concatenatedMatrix().followedBy(stageToTarget_);
        stencilPass(
            true, [&] { drawMaskShape(*mask, mm); }, softMask ? kSoftMaskThreshold : 0.5f);
        ++pushed;
    }
    return pushed;
}

void Renderer::popClips(DisplayObject& o, const geom::Affine& m, int pushed, bool softMask) {
    if (pushed == 0) return;
    if (DisplayObject* mask = o.maskLink()) {
        geom::Affine mm = mask->concatenatedMatrix().followedBy(stageToTarget_);
        stencilPass(
            false, [&] { drawMaskShape(*mask, mm); }, softMask ? kSoftMaskThreshold : 0.5f);
        --pushed;
    }
    // Whatever is left after the mask has been popped can only be the scroll box.
    if (pushed > 0) {
        geom::Box r = *o.scrollBox();
        stencilPass(false, [&] {
            batch_.add(whiteTexture(), BlendState::StencilOnly, quadOf(m, r.x, r.y, r.right(), r.bottom(), 0, 0, 1, 1),
                       geom::ColorXform{});
        });
    }
}

// ---- layers: filters, "layer" and the blend modes that read the destination ----

BlendState Renderer::blendOf(BlendMode mode, BlendState inherited) const {
    // Normal and Layer keep the parent's state; every other mode maps through blendStateOf.
    const BlendState blend = mode == BlendMode::Normal || mode == BlendMode::Layer ? inherited : blendStateOf(mode);
    // Alpha and erase act on a layer below them; without one they draw as normal.
    if ((blend == BlendState::Alpha || blend == BlendState::Erase) && target_.layerDepth == 0)
        return BlendState::Normal;
    return blend;
}

namespace {

// The object's filters, and how far beyond its bounds they reach together.
std::vector<BitmapFilter*> filtersOf(DisplayObject& o, Margins& reach) {
    // Entries that are not BitmapFilter are ignored. The filters apply one after another, so their
    // margins add up: 4 and 6 on a side give 10.
    std::vector<BitmapFilter*> filters;
    for (auto& f : o.filterList())
        if (auto* filter = f.as<BitmapFilter>()) {
            filters.push_back(filter);
            Margins fm = filter->margins();
            reach.left += fm.left;
            reach.top += fm.top;
            reach.right += fm.right;
            reach.bottom += fm.bottom;
        }
    return filters;
}

}  // namespace

std::optional<geom::Box> Renderer::layerBounds(DisplayObject& o, const geom::Affine& m, const Margins& pad) const {
    geom::Box lb = o.localBounds();
    // An empty or non-finite box means there is nothing to allocate a layer for.
    if (lb.isEmpty()) return std::nullopt;
    geom::Box pb = m.mapBox(lb);
    if (!std::isfinite(pb.x) || !std::isfinite(pb.y) || !std::isfinite(pb.width) || !std::isfinite(pb.height))
        return std::nullopt;
    // Whole pixels, and no further out than the target plus what the filters reach (itself
    // bounded, so a huge blur cannot ask for a huge layer).
    const double reachX = std::min(double(std::max(pad.left, pad.right)), kMaxLayerReach);
    const double reachY = std::min(double(std::max(pad.top, pad.bottom)), kMaxLayerReach);
    // As an example, take an 800-wide target with left/right pads of 10/20 and a box from -50.3 to
    // 900.2. reachX is 20, x0=max(-51,-20)=-20, x1=min(901,820)=820, and the width is 840.
    double x0 = std::max(std::floor(pb.x), -reachX), y0 = std::max(std::floor(pb.y), -reachY);
    double x1 = std::min(std::ceil(pb.right()), double(target_.width) + reachX);
    double y1 = std::min(std::ceil(pb.bottom()), double(target_.height) + reachY);
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    return geom::Box{x0, y0, double(int(x1 - x0)), double(int(y1 - y0))};
}

void Renderer::drawLayerInside(DisplayObject& o, const geom::Affine& m, const geom::Box& bounds, bool softMask) {
    // The layer starts transparent with a zero stencil, so its content composites over nothing.
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The shift moves the layer's top-left to pixel (0,0). stageToTarget_ gets the same shift so
    // that masks inside the layer line up, and it is restored afterwards.
    const geom::Affine shift{1, 0, 0, 1, -bounds.x, -bounds.y};
    const geom::Affine outerStage = stageToTarget_;
    stageToTarget_ = outerStage.followedBy(shift);
    // The object's own colour and blend are left out here; the composite applies them once.
    renderInside(o, m.followedBy(shift), geom::ColorXform{}, BlendState::Normal);
    if (softMask)
        drawMaskShape(*o.maskLink(), o.maskLink()->concatenatedMatrix().followedBy(stageToTarget_), BlendState::Alpha);
    batch_.flush();
    stageToTarget_ = outerStage;
    ++stats_.layers;
}

Renderer::LayerPicture Renderer::filtered(const std::vector<BitmapFilter*>& filters, const geom::Box& bounds) {
    const int w = int(bounds.width), h = int(bounds.height);
    // This reads the layer's framebuffer, which is still bound.
    Surface pixels = readFramebuffer(w, h, h);
    int ox = 0, oy = 0;
    for (BitmapFilter* f : filters) {
        FilterOutput out = f->apply(pixels);
        // Offsets add up across filters: -4 then -6 moves the rect 10 pixels left of bounds.x.
        ox += out.offsetX;
        oy += out.offsetY;
        pixels = std::move(out.surface);
    }
    const geom::Box rect{bounds.x + ox, bounds.y + oy, double(pixels.width), double(pixels.height)};
    // The surface was read top-down, so no flip is needed.
    return {textures_.temporary(pixels), rect, false};
}

void Renderer::compositeLayer(const LayerPicture& picture, BlendMode mode, const geom::ColorXform& c,
                              BlendState inherited) {
    // Destination-reading modes go through destinationBlend_ and use only the alpha multiplier;
    // the draw-call counter rises only when that draw reports it drew.
    if (readsDestination(mode)) {
        if (destinationBlend_.draw(picture.texture, picture.rect, picture.flipV, mode, float(c.alphaMultiplier),
                                   target_.width, target_.height))
            ++batch_.drawCalls;
        return;
    }
    drawTexture(picture.texture, picture.rect, picture.flipV, c, blendOf(mode, inherited));
    // The flush draws the quad now, while the layer's texture still exists; the RenderTarget in
    // renderLayer is destroyed when it returns.
    batch_.flush();
}

void Renderer::renderLayer(DisplayObject& o, const geom::Affine& m, const geom::ColorXform& c, BlendState inherited) {
    Margins pad;
    const std::vector<BitmapFilter*> filters = filtersOf(o, pad);
    const std::optional<geom::Box> bounds = layerBounds(o, m, pad);
    if (!bounds) return;
    const int w = int(bounds->width), h = int(bounds->height);

    batch_.flush();
    const int outerLayerDepth = target_.layerDepth;
    // Clips act on the composite, in the outer target. Without filters the mask's edge stays
    // soft: the stencil lets through all it covers, and the layer takes its coverage.
    const bool softMask = filters.empty() && o.maskLink();
    // Clips are pushed in the outer target before switching, and the copy below keeps the
    // resulting clip depth for the composite.
    int clips = pushClips(o, m, softMask);
    const Target clipped = target_;
    RenderTarget layer(w, h);
    // The layer starts at clip depth 0 and one layer deeper, so Alpha and Erase act inside it.
    beginTarget({layer.framebuffer(), w, h, 0, outerLayerDepth + 1});
    drawLayerInside(o, m, *bounds, softMask);
    const LayerPicture picture =
        filters.empty() ? LayerPicture{layer.texture(), *bounds, true} : filtered(filters, *bounds);
    // Going back to the clipped target restores the outer framebuffer, viewport and stencil test,
    // so the composite is clipped.
    beginTarget(clipped);
    compositeLayer(picture, o.blendMode(), c, inherited);
    popClips(o, m, clips, softMask);
    target_.layerDepth = outerLayerDepth;
}

// ---- drawing into a surface (BitmapData.draw) ----

void Renderer::drawInto(Surface& target, DisplayObject& object, const geom::Affine& matrix,
                        const geom::ColorXform* color, BlendMode blendMode, const geom::Box* clip) {
    // An empty surface returns before any GL work.
    if (target.empty()) return;
    batch_.flush();
    const Target outer = target_;
    const geom::Affine outerStage = stageToTarget_;
    // A temporary target the size of the surface, at layer depth 1 so that Alpha and Erase act
    // against the surface's own pixels.
    RenderTarget rt(target.width, target.height);
    beginTarget({rt.framebuffer(), target.width, target.height, 0, 1});
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    GLuint base = textures_.temporary(target);
    // The surface's current pixels are drawn first, so the object composites over them.
    drawTexture(base, {0, 0, double(target.width), double(target.height)}, false, geom::ColorXform{},
                BlendState::Normal);
    batch_.flush();
    if (clip) {
        glEnable(GL_SCISSOR_TEST);
        int cx = int(std::floor(clip->x)), cy = int(std::floor(clip->y));
        int cw = int(std::ceil(clip->right())) - cx, ch = int(std::ceil(clip->bottom())) - cy;
        // GL's scissor origin is the bottom: with a height of 100 and a clip at y=10, h=20 the
        // scissor y is 100-10-20=70. Negative sizes become 0.
        glScissor(cx, target.height - cy - ch, std::max(cw, 0), std::max(ch, 0));
    }
    // The object's own transform is replaced by the given matrix; masks elsewhere on the stage
    // follow it from stage coordinates.
    stageToTarget_ = object.concatenatedMatrix().inverse().followedBy(matrix);
    geom::ColorXform c = color ? *color : geom::ColorXform{};
    const BlendState blend = blendStateOf(blendMode);
    const geom::Affine m = geom::Affine{}.followedBy(matrix);
    if (object.scrollBox()) {
        int clips =
            pushClips(object, geom::Affine{1, 0, 0, 1, -object.scrollBox()->x, -object.scrollBox()->y}.followedBy(m));
        renderInside(object, geom::Affine{1, 0, 0, 1, -object.scrollBox()->x, -object.scrollBox()->y}.followedBy(m), c,
                     blend);
        popClips(object, m, clips);
    } else {
        renderInside(object, m, c, blend);
    }
    batch_.flush();
    glDisable(GL_SCISSOR_TEST);
    // The result replaces the surface, and then the outer target and stage mapping come back.
    target = readFramebuffer(target.width, target.height, target.height);
    beginTarget(outer);
    stageToTarget_ = outerStage;
}

}  // namespace nme
