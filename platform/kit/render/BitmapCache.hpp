#pragma once
// What cacheAsBitmap keeps: an object and its descendants drawn once into a texture, in target
// pixels at the object's on-screen scale and rotation, and drawn again from there while the
// subtree draws the same. Moving the object itself changes nothing inside, so it reuses the
// texture; a change of its scale or rotation, or anything inside, draws it again.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "kit/display/DisplayObject.hpp"
#include "kit/render/RenderTarget.hpp"

namespace nme {

struct CachedBitmap {
    std::unique_ptr<RenderTarget> target;
    double a = 0, b = 0, c = 0, d = 0;  // the linear part of the transform it was drawn at
    double x0 = 0, y0 = 0;  // the texture's corner, from the object's origin, in target pixels
    uint64_t signature = 0;
    bool used = false;
};

class BitmapCache {
public:
    // The object's entry, empty on first use.
    CachedBitmap& entry(const DisplayObject& o) { return entries_[o.instanceId()]; }
    // Releases the entries no draw used since the last call.
    void endFrame();
    size_t size() const { return entries_.size(); }

    // A digest of everything that changes how the object's subtree draws, leaving out the
    // object's own transform, colour and alpha (which apply to the cached texture).
    static uint64_t signature(DisplayObject& o);

private:
    std::unordered_map<int, CachedBitmap> entries_;  // by instance id, never reused
};

}  // namespace nme
