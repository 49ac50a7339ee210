#pragma once
// An element drawn with its filter and mask, as a picture that draws itself at the resolution it
// lands at: the element's and the mask's drawings are kept as vectors, and their pixels are made,
// filtered and masked for each placement on a device, so a document scaled after its walk (a
// scaled sprite, a bitmap drawn at a larger matrix) shows its effects as sharp as its shapes.
#include <memory>
#include <optional>

#include "kit/display/Graphics.hpp"
#include "kit/raster/ImageSource.hpp"
#include "svg/render/FilterChain.hpp"

namespace kestrin::svg::render {

// Pixels the pictures of one walk may draw beyond the walk's own resolution, shared by them: a
// picture that finds it spent draws at the walk's resolution.
struct EffectPixelBudget {
    int64_t left = 0;
};

class EffectPicture : public nme::ImageSource {
public:
    struct Parts {
        rt::Ref<nme::Graphics> content;  // the element, in target coordinates
        rt::Ref<nme::Graphics> mask;  // the mask's drawing in target coordinates; null: none
        bool maskAlphaOnly = false;
        std::optional<FilterChain> chain;
        nme::geom::Affine primitives;  // primitive units to target coordinates, as lengths
        nme::geom::Affine primitivePositions;  // and as positions
        // The part of the target the effects reach: whole pixels of the walk, the picture's
        // image space (its pixel (0, 0) at the box's top left).
        nme::geom::Box area;
        std::shared_ptr<EffectPixelBudget> budget;
    };
    explicit EffectPicture(Parts parts);

    int width() const { return int(parts_.area.width); }
    int height() const { return int(parts_.area.height); }

    // At the walk's resolution.
    const nme::Surface& imageSurface() const override;
    uint64_t imageVersion() const override { return 1; }  // never changes once made
    const nme::Surface* imageSurfaceAt(const nme::geom::Affine& imageToDevice, const nme::geom::Box& deviceClip,
                                       nme::geom::Affine& pixelsToImage) const override;

    // What one pixel of a picture costs to draw: the element's, the mask's and the filter's.
    int64_t layersPerPixel() const;

private:
    // The picture on a grid of w x h pixels that `targetToPixels` maps target coordinates to.
    nme::Surface draw(const nme::geom::Affine& targetToPixels, int w, int h) const;

    Parts parts_;
    mutable std::optional<nme::Surface> walkPixels_;
    // The last placement drawn, kept while the device asks for the same again.
    mutable nme::Surface devicePixels_;
    mutable nme::geom::Affine deviceKey_{0, 0, 0, 0, 0, 0};
    mutable nme::geom::Box deviceClipKey_;
    mutable nme::geom::Affine devicePixelsToImage_;
};

}  // namespace kestrin::svg::render
