/*
 * Holds the static tables that drive Lib.Away3D. Constructor rows pair an entry path with the
 * kinds and defaults of the kit constructor's arguments. Two further lists give the paths of
 * entries that are bare class values and of constant tables. The accessors hand out spans over
 * these static arrays, so callers may keep references into them, as constructor functions keep
 * their row.
 */
#include "lua/api/away3d/Away3DRows.hpp"

namespace kestrin::lua::away3dapi {

namespace {

// Full kit class names for instance() positions, used as written; unlike row paths they don't pass
// through kitClassName.
constexpr const char* kVector3D = "nme.geom.Vector3D";
constexpr const char* kBitmapData = "nme.display.BitmapData";
constexpr const char* kEntity = "away3d.entities.Entity";
constexpr const char* kContainer = "away3d.containers.ObjectContainer3D";
constexpr const char* kCubeTexture = "away3d.textures.CubeTextureBase";
// Texture2DBase and CubeTextureBase name base classes, and a Class position accepts any subclass
// instance because convert tests isInstance.
constexpr const char* kTexture2D = "away3d.textures.Texture2DBase";
constexpr const char* kColorTransform = "nme.geom.ColorTransform";
// Anisotropy serves as a Class position of both texture materials and is also listed as a class
// value below.
constexpr const char* kAnisotropy = "away3d.textures.Anisotropy";

// One row per constructor function. The path sets the place in Lib.Away3D and, through
// kitClassName, the kit class: "Primitives.SphereGeometry" names away3d.primitives.SphereGeometry.
// The position list sets the arity and the order of constructor arguments. A default applies only
// when the script passes nil, so SphereGeometry called with 80 gets 80, 16, 12 and true. Without a
// default, floating() and integer() read 0, boolean() reads false, and text() and instance() read
// nil.
const ConstructorRow kRows[] = {
    {"Bounds.BoundingSphere", {}},
    {"Tools.Helpers.Data.ParticleGeometryTransform", {}},
    {"Cameras.Camera3D", {instance("away3d.cameras.lenses.LensBase")}},
    {"Cameras.Lenses.PerspectiveLens", {floating(60)}},
    {"Containers.Scene3D", {}},
    {"Containers.ObjectContainer3D", {}},
    {"Events.Asset3DEvent", {text(), any(), text()}},
    {"Events.MouseEvent3D", {text()}},
    {"Events.Object3DEvent", {text(), instance("away3d.core.base.Object3D")}},
    {"Events.AnimatorEvent", {text(), instance("away3d.animators.AnimatorBase")}},
    {"Loaders.Parsers.OBJParser", {floating(1)}},
    {"Loaders.Misc.ResourceDependency",
     {text(), instance("nme.net.URLRequest"), any(), instance("away3d.loaders.parsers.ParserBase"), boolean(false),
      boolean(false)}},
    {"Animators.ParticleAnimator", {instance("away3d.animators.ParticleAnimationSet")}},
    {"Animators.ParticleAnimationSet", {boolean(false), boolean(false), boolean(false)}},
    {"Animators.Nodes.ParticlePositionNode", {integer(), instance(kVector3D)}},
    {"Animators.Nodes.ParticleBezierCurveNode", {integer(), instance(kVector3D), instance(kVector3D)}},
    {"Animators.Nodes.ParticleFollowNode", {boolean(true), boolean(true), boolean(false)}},
    {"Animators.Nodes.ParticleColorNode",
     {integer(), boolean(true), boolean(true), boolean(false), boolean(false), instance(kColorTransform),
      instance(kColorTransform), floating(1), floating(0)}},
    {"Animators.Nodes.ParticleScaleNode",
     {integer(), boolean(), boolean(), floating(1), floating(1), floating(1), floating(0)}},
    {"Animators.Nodes.ParticleVelocityNode", {integer(), instance(kVector3D)}},
    {"Animators.Nodes.ParticleBillboardNode", {instance(kVector3D)}},
    {"Controllers.HoverController",
     {instance(kEntity), instance(kContainer), floating(0), floating(90), floating(1000), floating(-90), floating(90),
      any(), any(), any(8), any(2), anyFalse()}},
    {"Controllers.FirstPersonController",
     {instance(kEntity), floating(0), floating(90), floating(-90), floating(90), integer(8), boolean(false)}},
    {"Controllers.LookAtController", {instance(kEntity), instance(kContainer)}},
    {"Lights.DirectionalLight", {floating(0), floating(-1), floating(1)}},
    {"Lights.LightProbe", {instance(kCubeTexture), instance(kCubeTexture)}},
    {"Lights.PointLight", {}},
    {"Core.Managers.Mouse3DManager", {}},
    {"Core.Managers.Touch3DManager", {}},
    {"Core.Base.Object3D", {}},
    {"Core.Data.RenderableListItem", {}},
    {"Core.Data.EntityListItem", {}},
    {"Core.Math.Plane3D", {floating(0), floating(0), floating(0), floating(0)}},
    {"Core.Pick.RaycastPicker", {boolean()}},
    {"Core.Pick.ShaderPicker", {}},
    {"Core.Pick.PickingCollider", {boolean(false)}},
    {"Core.Pick.PickingCollisionVO", {instance(kEntity)}},
    {"Core.Sort.RenderableMergeSort", {}},
    {"Core.Render.BackgroundImageRenderer", {instance("away3d.core.managers.Stage3DProxy")}},
    {"Core.Traverse.EntityCollector", {}},
    {"Text.BitmapFont", {instance("away3d.materials.TextureMaterial"), instance("Xml")}},
    {"Text.TextField",
     {floating(), floating(), text(), instance("away3d.textfield.BitmapFont"), floating(12), integer(0), boolean(false),
      text("left")}},
    {"Primitives.CubeGeometry",
     {floating(100), floating(100), floating(100), integer(1), integer(1), integer(1), boolean(true)}},
    {"Primitives.SphereGeometry", {floating(50), integer(16), integer(12), boolean(true)}},
    {"Primitives.LineSegment",
     {instance(kVector3D), instance(kVector3D), integer(0x333333), integer(0x333333), floating(1)}},
    {"Primitives.PlaneGeometry", {floating(100), floating(100), integer(1), integer(1), boolean(true), boolean(false)}},
    {"Primitives.TorusGeometry", {floating(50), floating(50), integer(16), integer(8), boolean(true)}},
    {"Primitives.SkyBox", {instance(kCubeTexture)}},
    {"Primitives.Data.Segment",
     {instance(kVector3D), instance(kVector3D), instance(kVector3D), integer(0x333333), integer(0x333333),
      floating(1)}},
    {"Primitives.CylinderGeometry",
     {floating(50), floating(50), floating(100), integer(16), integer(1), boolean(true), boolean(true), boolean(true),
      boolean(true)}},
    {"Textures.BitmapTexture", {instance(kBitmapData), boolean(true)}},
    {"Textures.BitmapCubeTexture",
     {instance(kBitmapData), instance(kBitmapData), instance(kBitmapData), instance(kBitmapData), instance(kBitmapData),
      instance(kBitmapData)}},
    {"Materials.LightPickers.StaticLightPicker", {array()}},
    {"Materials.TextureMaterial",
     {instance(kTexture2D), boolean(true), boolean(false), boolean(true), instance(kAnisotropy)}},
    {"Materials.Methods.TerrainDiffuseMethod", {array(), instance(kTexture2D), array()}},
    {"Materials.Methods.FresnelSpecularMethod",
     {boolean(true), instance("away3d.materials.methods.BasicSpecularMethod")}},
    {"Materials.Methods.SimpleWaterNormalMethod", {instance(kTexture2D), instance(kTexture2D)}},
    {"Materials.Methods.EnvMapMethod", {instance(kCubeTexture), floating(1)}},
    {"Materials.Methods.FogMethod", {floating(), floating(), integer(0x808080)}},
    {"Materials.ColorMaterial", {integer(0xcccccc), floating(1)}},
    {"Materials.TextureMultiPassMaterial",
     {instance(kTexture2D), boolean(true), boolean(false), boolean(true), instance(kAnisotropy)}},
    {"Extrusions.Elevation",
     {instance("away3d.materials.MaterialBase"), instance(kBitmapData), floating(1000), floating(100), floating(1000),
      integer(30), integer(30), integer(255), integer(0), boolean(false)}},
    {"Debug.AwayFPS", {instance("away3d.containers.View3D"), floating(10), floating(10), integer(0), floating(4)}},
    {"Entities.Mesh", {instance("away3d.core.base.Geometry"), instance("away3d.materials.MaterialBase")}},
    {"Entities.SegmentSet", {}},
};

// Entries bound to the bare kit class object with no constructor; the names go through
// kitClassName, so "Text.VAlign" names away3d.textfield.VAlign.
const char* const kClassValues[] = {
    "Animators.Data.ParticlePropertiesMode",
    "Core.Math.PlaneClassification",
    "Core.Pick.PickingColliderType",
    "Core.Pick.PickingType",
    "Text.VAlign",
    "Text.HAlign",
    "Textures.Anisotropy",
};

// Entries built as records that copy the kit class's static field values once, when the shared
// table is built.
const char* const kConstantTables[] = {"Loaders.Parsers.ParserDataFormat", "Library.Assets.Asset3DType"};

}  // namespace

// The array is static, so constructor functions may hold a row by reference for as long as the
// program runs.
std::span<const ConstructorRow> constructorRows() { return kRows; }
std::span<const char* const> classValuePaths() { return kClassValues; }
std::span<const char* const> constantTablePaths() { return kConstantTables; }

}  // namespace kestrin::lua::away3dapi
