#pragma once
// The GPU compositor of the display list: each object's content becomes a texture (kept while
// its version and size hold), quads sharing a texture and blend state draw in one call, masks
// and scroll rectangles clip through the stencil buffer, and filters and the blend modes that
// read the destination go through offscreen layers.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/display/GraphicsContent.hpp"
#include "kit/display/Stage.hpp"
#include "kit/display/Stage3D.hpp"
#include "kit/filters/FilterKernels.hpp"
#include "kit/render/BitmapCache.hpp"
#include "kit/render/DestinationBlend.hpp"
#include "kit/render/QuadBatch.hpp"
#include "kit/render/RenderTarget.hpp"
#include "kit/render/TextureCache.hpp"

namespace nme {

class BitmapFilter;
class VideoPlaneDraw;

class Renderer {
public:
    // Needs a current OpenGL ES 2 context.
    Renderer();
    ~Renderer();

    // Clears with the stage colour and draws the stage into the framebuffer (0: the window's),
    // through `view` (stage coordinates to target pixels: the stage's scale mode and alignment).
    void renderStage(Stage& stage, int width, int height, GLuint framebuffer = 0, const geom::Affine& view = {});
    // The pixels of the last renderStage target.
    Surface readStage();
    // Draws an object over a surface's pixels, as BitmapData.draw does.
    void drawInto(Surface& target, DisplayObject& object, const geom::Affine& matrix, const geom::ColorXform* color,
                  BlendMode blendMode, const geom::Box* clip);

    struct Stats {
        size_t drawCalls = 0, quads = 0, uploads = 0, layers = 0;
        size_t cacheRedraws = 0;  // cacheAsBitmap textures drawn anew
    };
    Stats frameStats() const { return stats_; }
    TextureCache& textures() { return textures_; }

    // The renderer the process draws with (the window's, or one made on the offscreen context).
    // While none runs, asking starts the one the run's starter makes (the GPU starts on first
    // use: a run that never draws never loads the GL driver).
    static Renderer* current();
    // The running renderer, null until one has started.
    static Renderer* running();
    static void setCurrent(Renderer* renderer);
    static void setStarter(std::function<Renderer*()> starter);
    // A run's renderer waits to be started.
    static bool willStart();

    // What a GPU layer of the stage shows: its last presented picture (texture 0: nothing), drawn
    // below the display list. The GPU layer fills the slot when it loads.
    struct LayerImage {
        GLuint texture = 0;
        int width = 0, height = 0;
        uint64_t version = 0;  // moves with every new picture
    };
    static std::function<LayerImage(Stage3D&)>& stage3DLayerSlot();

    // A stage video plane: a stream's picture in a view port of the stage, drawn below the GPU
    // layers and the display list, in depth order; zoom (1 and up) enlarges the picture inside
    // the view port and pan (-1..1 on each axis) picks the part of it shown. The video kit fills
    // the slot when it loads.
    struct VideoPlane {
        // The picture: opaque RGBA bytes, its bottom row first; the stream's, held while drawn.
        const uint8_t* pixels = nullptr;
        int width = 0, height = 0;
        uint64_t version = 0;  // moves with every new picture
        const void* key = nullptr;  // the plane, whose texture outlives each picture
        bool smoothing = false;
        geom::Box viewPort;
        int depth = 0;
        double panX = 0, panY = 0, zoomX = 1, zoomY = 1;
    };
    static std::function<void(Stage&, std::vector<VideoPlane>&)>& stageVideoSlot();

private:
    struct Target {
        GLuint framebuffer;
        int width, height;
        int clipDepth;
        int layerDepth;
        bool stencilStale = false;  // left from an earlier frame: the first clip clears it
    };
    void beginTarget(const Target& t);
    // A container whose children are being drawn, with what they inherit, and the clips its
    // own drawing pushed (popped once they are done).
    struct Level {
        DisplayObjectContainer* container;
        ChildList::const_iterator next;
        geom::Affine m;
        geom::ColorXform c;
        BlendState blend;
        int clips;
    };
    // Draws one object under its parent's matrix, colour and blend; a container with children
    // to draw comes back as the level to walk them in.
    std::optional<Level> renderObject(DisplayObject& o, const geom::Affine& parentMatrix,
                                      const geom::ColorXform& parentColor, BlendState inherited);
    // The object's content and its descendants, walked with a stack of levels, not recursion.
    void renderInside(DisplayObject& o, const geom::Affine& m, const geom::ColorXform& c, BlendState blend);
    void renderDescendants(Level top);
    void drawContent(DisplayObject& o, const geom::Affine& m, const geom::ColorXform& c, BlendState blend);
    // Vector runs as images, drawTiles commands as quads of the sheet's texture (TileDraw.cpp).
    void drawTiled(GraphicsContent& content, const geom::Affine& m, const geom::ColorXform& c, BlendState blend,
                   double scaleX, double scaleY);
    void drawTiles(const TilesCommand& tiles, const geom::Affine& m, const geom::ColorXform& c, BlendState blend);
    // The texture of a content image, uploaded when it changed.
    TextureSlot slotOf(const ContentImage& image);
    void drawTexture(GLuint texture, const geom::Box& rect, bool flipV, const geom::ColorXform& c, BlendState b);
    void drawMaskShape(DisplayObject& o, const geom::Affine& m, BlendState blend = BlendState::StencilOnly);
    // Clips: the scroll rectangle (in content coordinates) and the mask of an object. A soft
    // mask lets through all it covers at all: the layer drawn through it takes its coverage.
    int pushClips(DisplayObject& o, const geom::Affine& contentMatrix, bool softMask = false);
    void popClips(DisplayObject& o, const geom::Affine& contentMatrix, int pushed, bool softMask = false);
    void stencilPass(bool push, const std::function<void()>& draw, float threshold = 0.5f);
    void drawStage3DLayers(Stage& stage, const geom::Affine& view);
    // The stage's clear and its video planes over it (StageVideoDraw.cpp).
    void clearAndDrawStageVideos(Stage& stage, const geom::Affine& view);
    // The blend state an object's mode gives under what it inherits.
    BlendState blendOf(BlendMode mode, BlendState inherited) const;
    // An object drawn through a layer of its own: its whole-pixel bounds in the target (none when
    // nothing shows), its inside drawn into the layer, filters applied, and the composite.
    void renderLayer(DisplayObject& o, const geom::Affine& m, const geom::ColorXform& c, BlendState inherited);
    std::optional<geom::Box> layerBounds(DisplayObject& o, const geom::Affine& m, const Margins& pad) const;
    void drawLayerInside(DisplayObject& o, const geom::Affine& m, const geom::Box& bounds, bool softMask);
    struct LayerPicture {
        GLuint texture;
        geom::Box rect;  // in target pixels
        bool flipV;  // GL's bottom-up rows
    };
    LayerPicture filtered(const std::vector<BitmapFilter*>& filters, const geom::Box& bounds);
    void compositeLayer(const LayerPicture& picture, BlendMode mode, const geom::ColorXform& c, BlendState inherited);
    // Draws a cacheAsBitmap object from its cached texture (drawn anew when stale); false when
    // it cannot be cached (too large, bounds not finite), to be drawn directly.
    bool drawCached(DisplayObject& o, const geom::Affine& m, const geom::ColorXform& c, BlendState blend);
    GLuint whiteTexture();

    QuadBatch batch_;
    DestinationBlend destinationBlend_;
    TextureCache textures_;
    BitmapCache bitmapCache_;
    Target target_{0, 1, 1, 0, 0};
    geom::Affine stageToTarget_;
    GLuint white_ = 0;
    TextureSlot lastSlot_;
    const void* lastTextureKey_ = nullptr;
    uint64_t lastTextureVersion_ = 0;
    Stats stats_;
    std::shared_ptr<VideoPlaneDraw> videoPlanes_;  // made by the first plane drawn
};

}  // namespace nme
