// The kit's event classes and their registrations.
#include "kit3d/animators/AnimatorBase.hpp"
#include "kit3d/core/base/Object3D.hpp"
#include "kit3d/events/AnimatorEvent.hpp"
#include "kit3d/events/Asset3DEvent.hpp"
#include "kit3d/events/MouseEvent3D.hpp"
#include "kit3d/events/Object3DEvent.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

// The event stores the object it is about; clone passes only the type and that object back to the
// constructor, so anything else the base event holds starts fresh in the copy.
Object3DEvent::Object3DEvent(rt::String type, Object3D* object) : nme::Event(std::move(type)), object(object) {}
Object3DEvent::~Object3DEvent() = default;
rt::Ref<nme::Event> Object3DEvent::clone() const { return rt::make<Object3DEvent>(type, object.get()); }

// asset is a Dynamic, so one event class carries any kind of asset; the previous name is stored as
// given.
Asset3DEvent::Asset3DEvent(rt::String type, rt::Dynamic asset, rt::String prevName)
    : nme::Event(std::move(type)), asset(std::move(asset)), assetPrevName(std::move(prevName)) {}
// The clone is built from the same type, asset value and previous name.
rt::Ref<nme::Event> Asset3DEvent::clone() const { return rt::make<Asset3DEvent>(type, asset, assetPrevName); }

// message has a default, so a caller needs only the type and url.
LoaderEvent::LoaderEvent(rt::String type, rt::String url, rt::String message)
    : nme::Event(std::move(type)), url(std::move(url)), message(std::move(message)) {}
rt::Ref<nme::Event> LoaderEvent::clone() const { return rt::make<LoaderEvent>(type, url, message); }

// Unlike the other events here, mouse events pass true as the second argument to nme::Event.
MouseEvent3D::MouseEvent3D(rt::String type) : nme::Event(std::move(type), true) {}
MouseEvent3D::~MouseEvent3D() = default;
// The constructor sets only the type, so clone copies each hit field by hand; a field added to
// MouseEvent3D must be added here too, or clones will carry its initial value.
rt::Ref<nme::Event> MouseEvent3D::clone() const {
    auto e = rt::make<MouseEvent3D>(type);
    e->object = object, e->view = view, e->screenX = screenX, e->screenY = screenY;
    e->localX = localX, e->localY = localY, e->localZ = localZ;
    e->sceneX = sceneX, e->sceneY = sceneY, e->sceneZ = sceneZ;
    // u and v are the fields that scripts see as uv_u and uv_v.
    e->u = u, e->v = v, e->index = index, e->subGeometryIndex = subGeometryIndex, e->delta = delta;
    e->ctrlKey = ctrlKey, e->altKey = altKey, e->shiftKey = shiftKey;
    return e;
}

// The animator is stored in the event, and clone hands that same animator to the new event.
AnimatorEvent::AnimatorEvent(rt::String type, AnimatorBase* animator)
    : nme::Event(std::move(type)), animator(animator) {}
AnimatorEvent::~AnimatorEvent() = default;
rt::Ref<nme::Event> AnimatorEvent::clone() const { return rt::make<AnimatorEvent>(type, animator.get()); }

// Each registration gives the script class name, the base class, the constructor's parameter names
// and the type strings as constants, so scripts build these events and test their types with the
// same strings the C++ side uses; object is marked rt::nullable here.
RT_REGISTER(Object3DEvent, "away3d.events.Object3DEvent", [](rt::ClassBuilder<Object3DEvent>& b) {
    b.extends<nme::Event>()
        .constructor<rt::String, Object3D*>("type, object")
        .field<&Object3DEvent::object>("object", rt::nullable)
        .constant("SCENE_CHANGED", Object3DEvent::SCENE_CHANGED)
        .constant("VISIBLITY_UPDATED", Object3DEvent::VISIBLITY_UPDATED)
        .constant("POSITION_CHANGED", Object3DEvent::POSITION_CHANGED)
        .constant("ROTATION_CHANGED", Object3DEvent::ROTATION_CHANGED)
        .constant("SCALE_CHANGED", Object3DEvent::SCALE_CHANGED)
        .constant("SCENETRANSFORM_CHANGED", Object3DEvent::SCENETRANSFORM_CHANGED);
});

// asset and assetPrevName are plain fields, without the nullable mark that object has above.
RT_REGISTER(Asset3DEvent, "away3d.events.Asset3DEvent", [](rt::ClassBuilder<Asset3DEvent>& b) {
    b.extends<nme::Event>()
        .constructor<rt::String, rt::Dynamic, rt::String>("type, asset, prevName")
        .field<&Asset3DEvent::asset>("asset")
        .field<&Asset3DEvent::assetPrevName>("assetPrevName")
        .constant("ASSET_COMPLETE", Asset3DEvent::ASSET_COMPLETE)
        .constant("ASSET_RENAME", Asset3DEvent::ASSET_RENAME)
        .constant("ASSET_CONFLICT_RESOLVED", Asset3DEvent::ASSET_CONFLICT_RESOLVED);
});

// url and message are plain fields, set through the three-argument constructor.
RT_REGISTER(LoaderEvent, "away3d.events.LoaderEvent", [](rt::ClassBuilder<LoaderEvent>& b) {
    b.extends<nme::Event>()
        .constructor<rt::String, rt::String, rt::String>("type, url, message")
        .field<&LoaderEvent::url>("url")
        .field<&LoaderEvent::message>("message")
        .constant("RESOURCE_COMPLETE", LoaderEvent::RESOURCE_COMPLETE)
        .constant("DEPENDENCY_COMPLETE", LoaderEvent::DEPENDENCY_COMPLETE)
        .constant("LOAD_ERROR", LoaderEvent::LOAD_ERROR);
});

// Only object is marked nullable; localPosition and scenePosition are read through getters, not
// stored fields, and have no setter here.
RT_REGISTER(MouseEvent3D, "away3d.events.MouseEvent3D", [](rt::ClassBuilder<MouseEvent3D>& b) {
    b.extends<nme::Event>()
        .constructor<rt::String>("type")
        .field<&MouseEvent3D::object>("object", rt::nullable)
        .field<&MouseEvent3D::view>("view")
        .field<&MouseEvent3D::screenX>("screenX")
        .field<&MouseEvent3D::screenY>("screenY")
        .field<&MouseEvent3D::localX>("localX")
        .field<&MouseEvent3D::localY>("localY")
        .field<&MouseEvent3D::localZ>("localZ")
        .field<&MouseEvent3D::sceneX>("sceneX")
        .field<&MouseEvent3D::sceneY>("sceneY")
        .field<&MouseEvent3D::sceneZ>("sceneZ")
        .field<&MouseEvent3D::u>("uv_u")
        .field<&MouseEvent3D::v>("uv_v")
        .field<&MouseEvent3D::index>("index")
        .field<&MouseEvent3D::subGeometryIndex>("subGeometryIndex")
        .field<&MouseEvent3D::delta>("delta")
        .field<&MouseEvent3D::ctrlKey>("ctrlKey")
        .field<&MouseEvent3D::altKey>("altKey")
        .field<&MouseEvent3D::shiftKey>("shiftKey")
        .property<&MouseEvent3D::get_localPosition>("localPosition")
        .property<&MouseEvent3D::get_scenePosition>("scenePosition")
        .constant("MOUSE_OVER", MouseEvent3D::MOUSE_OVER)
        .constant("MOUSE_OUT", MouseEvent3D::MOUSE_OUT)
        .constant("MOUSE_UP", MouseEvent3D::MOUSE_UP)
        .constant("MOUSE_DOWN", MouseEvent3D::MOUSE_DOWN)
        .constant("MOUSE_MOVE", MouseEvent3D::MOUSE_MOVE)
        .constant("CLICK", MouseEvent3D::CLICK)
        .constant("DOUBLE_CLICK", MouseEvent3D::DOUBLE_CLICK)
        .constant("MOUSE_WHEEL", MouseEvent3D::MOUSE_WHEEL);
});

// animator is marked nullable, like object on the other events.
RT_REGISTER(AnimatorEvent, "away3d.events.AnimatorEvent", [](rt::ClassBuilder<AnimatorEvent>& b) {
    b.extends<nme::Event>()
        .constructor<rt::String, AnimatorBase*>("type, animator")
        .field<&AnimatorEvent::animator>("animator", rt::nullable)
        .constant("START", AnimatorEvent::START)
        .constant("STOP", AnimatorEvent::STOP)
        .constant("CYCLE_COMPLETE", AnimatorEvent::CYCLE_COMPLETE);
});

}  // namespace away3d
