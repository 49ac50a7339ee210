#pragma once
// Hands a material the lights it is lit by: a fixed list, sorted by kind.
#include <vector>

#include "kit3d/lights/Lights.hpp"

namespace away3d {

class LightPickerBase : public NamedAssetBase {
    RT_CLASS(LightPickerBase)
public:
    LightPickerBase() = default;
    const std::vector<rt::Ref<DirectionalLight>>& directionalLights() const { return directional_; }
    const std::vector<rt::Ref<PointLight>>& pointLights() const { return point_; }
    const std::vector<rt::Ref<LightProbe>>& lightProbes() const { return probes_; }
    int get_numDirectionalLights() const { return int(directional_.size()); }
    int get_numPointLights() const { return int(point_.size()); }
    int get_numLightProbes() const { return int(probes_.size()); }
    rt::String get_assetType() const override;

protected:
    std::vector<rt::Ref<DirectionalLight>> directional_;
    std::vector<rt::Ref<PointLight>> point_;
    std::vector<rt::Ref<LightProbe>> probes_;
};

class StaticLightPicker : public LightPickerBase {
    RT_CLASS(StaticLightPicker)
public:
    explicit StaticLightPicker(const rt::Ref<rt::Array>& lights);
    rt::Ref<rt::Array> get_lights() const { return lights_ ? lights_ : rt::make<rt::Array>(); }
    // Values that are no lights are left out.
    void set_lights(const rt::Ref<rt::Array>& lights);

private:
    rt::Ref<rt::Array> lights_;
};

}  // namespace away3d
