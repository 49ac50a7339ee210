/*
 * Sorts an array of lights by kind into the picker's directional, point and probe lists, and
 * registers both picker classes so scripts can build a picker and read its light counts.
 */
#include "kit3d/materials/lightpickers/StaticLightPicker.hpp"

#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

rt::String LightPickerBase::get_assetType() const { return rt::String(Asset3DType::LIGHT_PICKER); }

StaticLightPicker::StaticLightPicker(const rt::Ref<rt::Array>& lights) { set_lights(lights); }

void StaticLightPicker::set_lights(const rt::Ref<rt::Array>& lights) {
    // All three lists are cleared first, so each call replaces the whole set; a null array leaves
    // no lights and an empty lights_ array.
    directional_.clear(), point_.clear(), probes_.clear();
    lights_ = rt::make<rt::Array>();
    if (!lights) return;
    for (const auto& v : lights->items()) {
        // The tests run in this order, and a value matching none of them reaches continue and
        // never enters lights_; for example [directional, text, point] gives one directional
        // light, one point light and a lights_ of length 2, in input order.
        if (auto* d = v.as<DirectionalLight>()) directional_.emplace_back(d);
        else if (auto* p = v.as<PointLight>()) point_.emplace_back(p);
        else if (auto* l = v.as<LightProbe>()) probes_.emplace_back(l);
        else continue;
        lights_->push(v);
    }
}

RT_REGISTER(LightPickerBase, "away3d.materials.lightpickers.LightPickerBase", [](rt::ClassBuilder<LightPickerBase>& b) {
    b.extends<NamedAssetBase>()
        .property<&LightPickerBase::get_numDirectionalLights>("numDirectionalLights")
        .property<&LightPickerBase::get_numPointLights>("numPointLights")
        .property<&LightPickerBase::get_numLightProbes>("numLightProbes");
});

RT_REGISTER(StaticLightPicker, "away3d.materials.lightpickers.StaticLightPicker",
            [](rt::ClassBuilder<StaticLightPicker>& b) {
                b.extends<LightPickerBase>()
                    .constructor<rt::Ref<rt::Array>>("lights")
                    .property<&StaticLightPicker::get_lights, &StaticLightPicker::set_lights>("lights");
            });

}  // namespace away3d
