#pragma once
// Shows a bitmap's pixels at their own size; many Bitmaps may show one bitmap, and the renderer
// then shares one texture among them.
#include "kit/display/BitmapData.hpp"
#include "kit/display/DisplayObject.hpp"

namespace nme {

class Bitmap : public DisplayObject {
    RT_CLASS(Bitmap)
public:
    explicit Bitmap(const rt::Ref<BitmapData>& bitmapData = nullptr,
                    const rt::String& pixelSnapping = rt::String("auto"), bool smoothing = false);

    rt::Ref<BitmapData> get_bitmapData() const { return data_; }
    void set_bitmapData(const rt::Ref<BitmapData>& data) { data_ = data; }
    rt::String pixelSnapping;
    bool smoothing;

    uint64_t contentVersion() override;
    geom::Box contentBounds() override;
    bool contentHitTest(double x, double y) override { return contentBounds().contains(x, y); }
    const ContentImage* contentImage(double sx, double sy) override;

private:
    rt::Ref<BitmapData> data_;
    ContentImage image_;
};

}  // namespace nme
