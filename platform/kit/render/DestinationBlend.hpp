#pragma once
// The blend modes that read the destination (difference, overlay, hardlight): a layer's picture
// combined with a copy of the pixels under it by a shader of their own. The copy's texture and
// the quad's buffer last from frame to frame and go with the renderer.
#include "kit/display/BlendMode.hpp"
#include "kit/geom/GeomMath.hpp"
#include "kit/render/RenderProgram.hpp"

namespace nme {

class DestinationBlend {
public:
    DestinationBlend() = default;
    DestinationBlend(const DestinationBlend&) = delete;
    DestinationBlend& operator=(const DestinationBlend&) = delete;
    ~DestinationBlend();
    // Needs a current OpenGL ES 2 context.
    void init();
    // Draws `source` (a texture showing `rect` of the bound target's pixels, bottom-up rows when
    // `flipV`) over the target of the given size in `mode`, at alpha `alpha`; false when the
    // rectangle misses the target.
    bool draw(GLuint source, const geom::Box& rect, bool flipV, BlendMode mode, float alpha, int targetWidth,
              int targetHeight);

private:
    void copyDestination(const geom::Box& region, int targetHeight);
    BlendProgram program_;
    GLuint destination_ = 0, vertices_ = 0;
};

}  // namespace nme
