#pragma once
// Builds one particle geometry out of many small geometries (one per particle), each moved by
// its transform when given.
#include "kit3d/animators/ParticleAnimationSet.hpp"

namespace nme {
class Matrix;
}

namespace away3d {

class ParticleGeometryTransform : public rt::Object {
    RT_CLASS(ParticleGeometryTransform)
public:
    ParticleGeometryTransform();
    ~ParticleGeometryTransform() override;
    rt::Ref<nme::Matrix3D> vertexTransform;
    rt::Ref<nme::Matrix> UVTransform;
};

class ParticleGeometryHelper : public rt::Object {
    RT_CLASS(ParticleGeometryHelper)
public:
    static constexpr int MAX_VERTEX = 65535;
    // `geometries`: an array of Geometry; `transforms`: null or one ParticleGeometryTransform
    // (or null) per geometry.
    static rt::Ref<ParticleGeometry> generateGeometry(const rt::Ref<rt::Array>& geometries,
                                                      const rt::Ref<rt::Array>& transforms);
};

}  // namespace away3d
