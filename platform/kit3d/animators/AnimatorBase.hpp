#pragma once
// Animators drive animation sets over time: `time` in milliseconds moves with the frames while
// playing (or by `update` / `time` from the script), scaled by `playbackSpeed`.
#include <vector>

#include "kit3d/library/assets/NamedAssetBase.hpp"

namespace away3d {

class Camera3D;
class Mesh;
class SubGeometry;

class AnimationSetBase : public NamedAssetBase {
    RT_CLASS(AnimationSetBase)
public:
    AnimationSetBase() = default;
    rt::String get_assetType() const override;
};

class AnimatorBase : public NamedAssetBase {
    RT_CLASS(AnimatorBase)
public:
    AnimatorBase() = default;
    ~AnimatorBase() override;

    void start();
    void stop();
    // Moves to `time` milliseconds since the start.
    void update(int time);
    virtual void setTime(int time) { time_ = time; }
    int get_time() const { return time_; }
    void set_time(int t) { update(t); }
    bool get_isPlaying() const { return playing_; }
    double playbackSpeed = 1;
    bool autoUpdate = true;
    // Advances a playing animator by `ms` of frame time.
    void advance(double ms);
    rt::String get_assetType() const override;
    // The geometry to draw for `source` of `mesh` this frame, or null to draw it as it is;
    // per-vertex colours (r, g, b, a) go into `colors` when the animation has them.
    virtual SubGeometry* animate(Mesh& mesh, SubGeometry& source, Camera3D& camera, std::vector<float>* colors) {
        return nullptr;
    }

protected:
    int time_ = 0;
    bool playing_ = false;
};

}  // namespace away3d
