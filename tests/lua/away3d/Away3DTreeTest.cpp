// The shape of Lib.Away3D: every namespace, binding, class value and constant where it belongs.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "lua/api/away3d/LuaAway3D.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/LazyRecord.hpp"

namespace {

using kestrin::lua::LuaAway3D;

// Tallies each kind of entry that walk finds, and records binding paths, class value paths and
// each constant's text.
struct Census {
    int records = 0, namespaces = 0, bindings = 0, constantTables = 0, keys = 0, functions = 0, classObjects = 0,
        classValues = 0, constants = 0;
    std::set<std::string> bindingPaths, classValuePaths;
    std::map<std::string, std::string> constantValues;  // "path.KEY" -> value
};

// A constant table is a non-empty record with no "_" key whose fields are all strings; an empty
// record is counted as a namespace instead.
bool isConstantTable(const rt::Anon& r) {
    if (r.size() == 0 || r.has("_")) return false;
    for (const auto& [name, value] : r.fields())
        if (!value.isString()) return false;
    return true;
}

// Counts this record and each of its keys, then sorts each value. A record holding "_" is a
// binding; otherwise it is a constant table or a namespace, and walk descends into it either way.
// A class under "_" is a binding's class object; any other class is a class value, and a string is
// a constant. Any other value fails the test, naming its path.
void walk(const rt::Anon& record, const std::string& path, Census& c) {
    ++c.records;
    for (const auto& [name, value] : record.fields()) {
        ++c.keys;
        const std::string at = path.empty() ? name.str() : path + "." + name.str();
        if (auto* child = rt::LazyRecord::recordIn(value)) {
            if (child->has("_")) ++c.bindings, c.bindingPaths.insert(at);
            else if (isConstantTable(*child)) ++c.constantTables;
            else ++c.namespaces;
            walk(*child, at, c);
        } else if (value.as<rt::Function>()) {
            ++c.functions;
        } else if (value.as<rt::Class>()) {
            if (name == "_") ++c.classObjects;
            else ++c.classValues, c.classValuePaths.insert(at);
        } else if (value.isString()) {
            ++c.constants;
            c.constantValues[at] = value.rawString().str();
        } else {
            ADD_FAILURE() << at << " holds " << rt::toString(value).str();
        }
    }
}

Census census() {
    Census c;
    // An empty Dynamic is passed for the project argument.
    walk(*LuaAway3D::getDeclaration(rt::Dynamic()), "", c);
    return c;
}

TEST(Away3DTree, CountsOfEveryKind) {
    const Census c = census();
    // The root holds 19 keys.
    EXPECT_EQ(LuaAway3D::getDeclaration(rt::Dynamic())->size(), 19u);
    EXPECT_EQ(c.namespaces, 38);
    EXPECT_EQ(c.bindings, 68);
    EXPECT_EQ(c.constantTables, 2);
    EXPECT_EQ(c.classValues, 7);
    EXPECT_EQ(c.constants, 29);
    // Records add up as the root plus 38 namespaces, 68 bindings and 2 constant tables: 109.
    EXPECT_EQ(c.records, 109);
    // Keys add up as 108 child records, 68 functions, 68 class objects, 7 class values and 29
    // constants: 280.
    EXPECT_EQ(c.keys, 280);
    EXPECT_EQ(c.functions, 68);
    EXPECT_EQ(c.classObjects, 68);
}

TEST(Away3DTree, ClassesFollowTheirPaths) {
    auto root = LuaAway3D::getDeclaration(rt::Dynamic());
    // Each key is looked up through recordIn; the result is the class name, or "?" when the last
    // value is no class.
    auto classAt = [&](std::initializer_list<const char*> path) {
        rt::Dynamic v(root);
        for (const char* key : path) v = rt::LazyRecord::recordIn(v)->get(key);
        return v.as<rt::Class>() ? v.as<rt::Class>()->name().str() : std::string("?");
    };
    EXPECT_EQ(classAt({"Primitives", "Data", "Segment", "_"}), "away3d.primitives.data.Segment");
    EXPECT_EQ(classAt({"Materials", "LightPickers", "StaticLightPicker", "_"}),
              "away3d.materials.lightpickers.StaticLightPicker");
    EXPECT_EQ(classAt({"Core", "Pick", "PickingType"}), "away3d.core.pick.PickingType");
    EXPECT_EQ(classAt({"Text", "TextField", "_"}), "away3d.textfield.TextField");
    EXPECT_EQ(classAt({"Text", "HAlign"}), "away3d.textfield.HAlign");
    // View3D's class object is the Lua side's own LuaView3D, not a kit class.
    EXPECT_EQ(classAt({"Containers", "View3D", "_"}), "LuaView3D");
    EXPECT_EQ(classAt({"Textures", "Anisotropy"}), "away3d.textures.Anisotropy");

    const Census c = census();
    // Set equality also proves no class value sits anywhere else.
    EXPECT_EQ(c.classValuePaths,
              (std::set<std::string>{"Animators.Data.ParticlePropertiesMode", "Core.Math.PlaneClassification",
                                     "Core.Pick.PickingColliderType", "Core.Pick.PickingType", "Text.VAlign",
                                     "Text.HAlign", "Textures.Anisotropy"}));
    // Bindings without `new`: the helper (class only) and Cast (its two functions instead).
    auto helper = root->get("Tools").as<rt::Anon>()->get("Helpers").as<rt::Anon>()->get("ParticleGeometryHelper");
    EXPECT_EQ(helper.as<rt::Anon>()->size(), 1u);
    // Utils is read through recordIn, as walk reads it.
    auto cast = rt::LazyRecord::recordIn(root->get("Utils"))->get("Cast").as<rt::Anon>();
    EXPECT_FALSE(cast->has("new"));
    EXPECT_TRUE(cast->has("bitmapData") && cast->has("bitmapTexture"));
}

TEST(Away3DTree, ConstantsHaveTheKitsTexts) {
    const Census c = census();
    const std::map<std::string, std::string> expected = {
        {"Events.Object3DEvent.SCENE_CHANGED", "sceneChanged"},
        {"Events.Object3DEvent.VISIBLITY_UPDATED", "visiblityUpdated"},
        {"Events.Object3DEvent.POSITION_CHANGED", "positionChanged"},
        {"Events.Object3DEvent.ROTATION_CHANGED", "rotationChanged"},
        {"Events.Object3DEvent.SCALE_CHANGED", "scaleChanged"},
        {"Events.Object3DEvent.SCENETRANSFORM_CHANGED", "scenetransformChanged"},
        {"Loaders.Parsers.ParserDataFormat.BINARY", "binary"},
        {"Loaders.Parsers.ParserDataFormat.PLAIN_TEXT", "plainText"},
        {"Library.Assets.Asset3DType.EFFECTS_METHOD", "effectsMethod"},
        {"Library.Assets.Asset3DType.SKYBOX", "skybox"},
        {"Library.Assets.Asset3DType.STATE_TRANSITION", "stateTransition"},
        {"Library.Assets.Asset3DType.TEXTURE_PROJECTOR", "textureProjector"},
        {"Library.Assets.Asset3DType.ENTITY", "entity"},
        {"Library.Assets.Asset3DType.CONTAINER", "container"},
        {"Library.Assets.Asset3DType.ANIMATOR", "animator"},
        {"Library.Assets.Asset3DType.LIGHT", "light"},
        {"Library.Assets.Asset3DType.ANIMATION_STATE", "animationState"},
        {"Library.Assets.Asset3DType.TEXTURE", "texture"},
        {"Library.Assets.Asset3DType.SHADOW_MAP_METHOD", "shadowMapMethod"},
        {"Library.Assets.Asset3DType.GEOMETRY", "geometry"},
        {"Library.Assets.Asset3DType.MESH", "mesh"},
        {"Library.Assets.Asset3DType.SKELETON_POSE", "skeletonPose"},
        {"Library.Assets.Asset3DType.SKELETON", "skeleton"},
        {"Library.Assets.Asset3DType.ANIMATION_SET", "animationSet"},
        {"Library.Assets.Asset3DType.MATERIAL", "material"},
        {"Library.Assets.Asset3DType.LIGHT_PICKER", "lightPicker"},
        {"Library.Assets.Asset3DType.SEGMENT_SET", "segmentSet"},
        {"Library.Assets.Asset3DType.CAMERA", "camera"},
        {"Library.Assets.Asset3DType.ANIMATION_NODE", "animationNode"},
    };
    // Map equality checks each path's text and also that no other constant exists.
    EXPECT_EQ(c.constantValues, expected);
}

// The kit's part is made once for every session; Utils, whose casts read the session's project,
// is each session's own.
TEST(Away3DTree, SessionsShareAllButTheirCasts) {
    auto a = LuaAway3D::getDeclaration(rt::Dynamic()), b = LuaAway3D::getDeclaration(rt::Dynamic());
    auto meshNew = [](const rt::Ref<rt::Anon>& root) {
        return root->get("Entities").as<rt::Anon>()->get("Mesh").as<rt::Anon>()->get("new");
    };
    auto castData = [](const rt::Ref<rt::Anon>& root) {
        return rt::LazyRecord::recordIn(root->get("Utils"))->get("Cast").as<rt::Anon>()->get("bitmapData");
    };
    // Each call builds a new root.
    EXPECT_NE(a.get(), b.get());
    // asObject compares identity: both roots hold the very same Mesh.new.
    EXPECT_EQ(meshNew(a).asObject(), meshNew(b).asObject());
    EXPECT_NE(castData(a).asObject(), castData(b).asObject());
}

}  // namespace
