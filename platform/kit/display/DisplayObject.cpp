/*
 * Implements the base display object: its transform is kept twice, as separate numbers (x, y,
 * scale, rotation) and as an affine matrix, and the setters keep the two in step. It also covers
 * masks, which are counted on the mask object, scroll rectangles, bounds, hit tests and coordinate
 * conversion, and it registers the script-facing members. Every stage-space question (mouse
 * position, bounds, hit test) walks parent_ to the top, composing contentToParent at each step.
 * Content questions go through the content-hook virtuals that subclasses override.
 */
#include "kit/display/DisplayObject.hpp"

#include <atomic>
#include <cmath>

#include "kit/display/DisplayObjectContainer.hpp"
#include "kit/display/LoaderInfo.hpp"
#include "kit/display/Stage.hpp"
#include "kit/display/Transform.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/MemberMarks.hpp"
#include "runtime/core/Trace.hpp"

namespace nme {

namespace {
// Atomic, so objects constructed at the same time still get distinct ids; the first object gets 1.
std::atomic<int> nextId{1};
constexpr double kDegrees = 3.14159265358979323846 / 180.0;
}  // namespace

// The default name is the type name, a space and the id, e.g. "DisplayObject 7".
DisplayObject::DisplayObject(const char* typeName) : id_(nextId.fetch_add(1)) {
    name_ = rt::String(std::string(typeName) + " " + std::to_string(id_));
}

// Drops this object's share of its mask's count, so the mask's isMask turns false once no living
// object points at it.
DisplayObject::~DisplayObject() {
    if (mask_) --mask_->maskedBy_;
}

// Rebuilds the whole matrix from the separate numbers, so any skew set through setLocalMatrix is
// lost once scale or rotation is set.
void DisplayObject::applyMatrix() {
    double r = rotation_ * kDegrees;
    double co = std::cos(r), si = std::sin(r);
    // Whole quarter turns stay exact, so pixel tests of rotated objects do not drift.
    if (std::fmod(rotation_, 90.0) == 0) {
        // For example, at 90 degrees cos comes out near 6e-17 and rounds to 0, while sin rounds to
        // exactly 1.
        co = std::round(co);
        si = std::round(si);
    }
    matrix_ = {scaleX_ * co, scaleX_ * si, -scaleY_ * si, scaleY_ * co, x_, y_};
}

// Only the translation changes, so a skewed matrix keeps its linear part.
void DisplayObject::set_x(double v) {
    x_ = v;
    matrix_.tx = v;
}
void DisplayObject::set_y(double v) {
    y_ = v;
    matrix_.ty = v;
}
void DisplayObject::set_scaleX(double v) {
    scaleX_ = v;
    applyMatrix();
}
void DisplayObject::set_scaleY(double v) {
    scaleY_ = v;
    applyMatrix();
}
void DisplayObject::set_rotation(double v) {
    // fmod keeps the sign, giving a value in (-360, 360), which is then folded into [-180, 180]:
    // 270 becomes -90, 190 becomes -170, and both 180 and -540 (fmod gives -180) stay at their
    // ends.
    v = std::fmod(v, 360.0);
    if (v > 180) v -= 360;
    else if (v < -180) v += 360;
    rotation_ = v;
    applyMatrix();
}
// NaN becomes 0 and every other value is clamped, so 1.5 becomes 1.
void DisplayObject::set_alpha(double v) { alpha_ = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
void DisplayObject::set_visible(bool v) { visible_ = v; }
void DisplayObject::set_name(const rt::String& v) {
    // An equal name returns before the parent is told, so setting the same name again leaves the
    // parent's lookups alone.
    if (name_ == v) return;
    name_ = v;
    if (parent_) parent_->childRenamed();
}

// The enumeration value (text "MULTIPLY") and the conventional text ("multiply") both arrive here.
void DisplayObject::set_blendMode(const rt::String& v) {
    // A null text means Normal and clears any unknown text. Other text is matched in lower case,
    // so "Glow" is kept as "glow": get_blendMode returns it, it is drawn as Normal, and a trace is
    // written.
    const rt::String text = v.isNull() ? rt::String() : v.toLowerCase();
    const std::optional<BlendMode> mode = text.isNull() ? BlendMode::Normal : blendModeNamed(text.view());
    blendMode_ = mode.value_or(BlendMode::Normal);
    unknownBlendMode_ = mode ? rt::String() : text;
    if (!mode) rt::trace(rt::Dynamic(rt::String("blendMode: no mode is named '" + text.str() + "', drawn as normal")));
}

// The matrix is stored exactly as given, and the numbers are derived from it. For {a=0, b=2, c=-3,
// d=0}, scaleX is 2, scaleY is 3 (the determinant, 6, is positive) and rotation is 90. A negative
// determinant makes scaleY negative.
void DisplayObject::setLocalMatrix(const geom::Affine& m) {
    matrix_ = m;
    x_ = m.tx;
    y_ = m.ty;
    scaleX_ = std::sqrt(m.a * m.a + m.b * m.b);
    scaleY_ = std::sqrt(m.c * m.c + m.d * m.d);
    if (m.determinant() < 0) scaleY_ = -scaleY_;
    rotation_ = std::atan2(m.b, m.a) / kDegrees;
}

// The local bounds are mapped through the local matrix, so rotating a 100 by 10 box by 90 degrees
// swaps width and height.
double DisplayObject::get_width() { return matrix_.mapBox(localBounds()).width; }
double DisplayObject::get_height() { return matrix_.mapBox(localBounds()).height; }

// Scale is the target size over the unscaled local width: a local width of 50 set to 200 gives
// scaleX 4. Rotation is ignored, and content with no width leaves the scale untouched.
void DisplayObject::set_width(double v) {
    geom::Box b = localBounds();
    if (b.width <= 0) return;
    scaleX_ = v / b.width;
    applyMatrix();
}

void DisplayObject::set_height(double v) {
    geom::Box b = localBounds();
    if (b.height <= 0) return;
    scaleY_ = v / b.height;
    applyMatrix();
}

rt::Dynamic DisplayObject::get_filters() const { return rt::toDynamic(filters_); }
void DisplayObject::set_filters(const rt::Dynamic& v) { filters_ = rt::fromDynamic<std::vector<rt::Dynamic>>(v); }

// The old mask's count drops before the new one's rises. Naming the object as its own mask clears
// the mask.
void DisplayObject::set_mask(const rt::Ref<DisplayObject>& v) {
    if (mask_) --mask_->maskedBy_;
    mask_ = v.get() == this ? nullptr : v;
    if (mask_) ++mask_->maskedBy_;
}

namespace {
// A new Rectangle is made on each read, so editing it changes nothing until it is set back.
rt::Ref<Rectangle> toRectangle(const std::optional<geom::Box>& b) {
    return b ? rt::make<Rectangle>(b->x, b->y, b->width, b->height) : nullptr;
}
std::optional<geom::Box> fromRectangle(const rt::Ref<Rectangle>& r) {
    if (!r) return std::nullopt;
    return geom::Box{r->x, r->y, r->width, r->height};
}
}  // namespace

rt::Ref<Rectangle> DisplayObject::get_scrollRect() const { return toRectangle(scrollRect_); }
void DisplayObject::set_scrollRect(const rt::Ref<Rectangle>& v) { scrollRect_ = fromRectangle(v); }
rt::Ref<Rectangle> DisplayObject::get_scale9Grid() const { return toRectangle(scale9Grid_); }
void DisplayObject::set_scale9Grid(const rt::Ref<Rectangle>& v) { scale9Grid_ = fromRectangle(v); }

// Each read wraps this object in a new Transform. Setting one copies its matrix (through
// setLocalMatrix) and its colour, and a null Transform is ignored.
rt::Ref<Transform> DisplayObject::get_transform() { return rt::make<Transform>(rt::Ref<DisplayObject>(this)); }
void DisplayObject::set_transform(const rt::Ref<Transform>& v) {
    if (!v) return;
    setLocalMatrix(v->matrixValue());
    color_ = v->colorValue();
}

rt::Ref<DisplayObjectContainer> DisplayObject::get_parent() { return rt::Ref<DisplayObjectContainer>(parent_); }

Stage* DisplayObject::stageOf() const { return stage_; }
rt::Ref<Stage> DisplayObject::get_stage() const { return rt::Ref<Stage>(stage_); }

void DisplayObject::setStageLink(Stage* stage) { stage_ = stage; }

// Climbs until the parent is the stage or there is none, so a direct child of the stage is its own
// root; off stage the result is null.
rt::Ref<DisplayObject> DisplayObject::get_root() const {
    if (!stage_) return nullptr;
    // The root is the topmost object below the stage.
    const DisplayObject* o = this;
    while (o->parent_ && o->parent_ != static_cast<const DisplayObject*>(stage_)) o = o->parent_;
    return rt::Ref<DisplayObject>(const_cast<DisplayObject*>(o));
}

void DisplayObject::set_loaderInfo(const rt::Ref<LoaderInfo>& info) { loaderInfo_ = info; }

// With a scroll rectangle at (100, 50), content point (100, 50) lands where local (0, 0) would.
geom::Affine DisplayObject::contentToParent() const {
    if (!scrollRect_) return matrix_;
    return geom::Affine{1, 0, 0, 1, -scrollRect_->x, -scrollRect_->y}.followedBy(matrix_);
}

geom::Affine DisplayObject::concatenatedMatrix() const {
    geom::Affine m = contentToParent();
    // Each parent's transform is applied after the one gathered so far, so the result maps local
    // coordinates to stage coordinates.
    for (const DisplayObject* p = parent_; p; p = p->parent_) m = m.followedBy(p->contentToParent());
    return m;
}

bool DisplayObject::passesClip(double px, double py) const {
    if (scrollRect_) {
        // The inverse local matrix gives coordinates before the scroll offset, so the visible
        // window is [0, width) by [0, height) wherever the rectangle's x and y lie.
        geom::Vec2 l = matrix_.inverse().map(px, py);
        if (!(l.x >= 0 && l.y >= 0 && l.x < scrollRect_->width && l.y < scrollRect_->height)) return false;
    }
    // A mask inside what it masks would ask itself again: the inner question counts as a pass.
    if (mask_ && !mask_->testingAsMask_) {
        // The parent-space point goes to the stage through the parent's matrix (identity when
        // there is no parent), then into the mask's own space. testingAsMask_ wraps the test so a
        // nested question about the same mask passes.
        geom::Affine toStage = parent_ ? parent_->concatenatedMatrix() : geom::Affine{};
        geom::Vec2 g = toStage.map(px, py);
        geom::Vec2 m = mask_->concatenatedMatrix().inverse().map(g.x, g.y);
        mask_->testingAsMask_ = true;
        bool inside = mask_->hitsShape(m.x, m.y);
        mask_->testingAsMask_ = false;
        if (!inside) return false;
    }
    return true;
}

// Base defaults consult the content hook only.
geom::Box DisplayObject::localBounds() { return contentBounds(); }

bool DisplayObject::hitsShape(double x, double y) { return contentHitTest(x, y); }

DisplayObject* DisplayObject::findTarget(double x, double y) { return contentHitTest(x, y) ? this : nullptr; }

double DisplayObject::get_mouseX() {
    if (!stage_) return 0;
    // Off stage the result is 0; otherwise the stage mouse position is mapped into local space.
    return concatenatedMatrix().inverse().map(stage_->mouseStageX(), stage_->mouseStageY()).x;
}

double DisplayObject::get_mouseY() {
    if (!stage_) return 0;
    return concatenatedMatrix().inverse().map(stage_->mouseStageX(), stage_->mouseStageY()).y;
}

rt::Ref<Point> DisplayObject::localToGlobal(const Point* p) {
    // A null point stands for the origin.
    geom::Vec2 g = concatenatedMatrix().map(p ? p->x : 0, p ? p->y : 0);
    return rt::make<Point>(g.x, g.y);
}

rt::Ref<Point> DisplayObject::globalToLocal(const Point* p) {
    geom::Vec2 l = concatenatedMatrix().inverse().map(p ? p->x : 0, p ? p->y : 0);
    return rt::make<Point>(l.x, l.y);
}

rt::Ref<Rectangle> DisplayObject::getBounds(const DisplayObject* space) {
    geom::Affine m = concatenatedMatrix();
    if (space) m = m.followedBy(space->concatenatedMatrix().inverse());
    geom::Box b = localBounds();
    // A box that is empty with zero width and height comes back as Box{} instead of being mapped.
    geom::Box out = b.isEmpty() && b.width == 0 && b.height == 0 ? geom::Box{} : m.mapBox(b);
    return rt::make<Rectangle>(out.x, out.y, out.width, out.height);
}

bool DisplayObject::hitTestPoint(double x, double y, bool shapeFlag) {
    // Without shapeFlag the test uses the stage-space bounding box. With it, the point goes to
    // local space and is tested against the drawn shape; passesClip is not consulted.
    if (!shapeFlag) {
        auto b = getBounds(nullptr);
        return b->contains(x, y);
    }
    geom::Vec2 l = concatenatedMatrix().inverse().map(x, y);
    return hitsShape(l.x, l.y);
}

bool DisplayObject::hitTestObject(const DisplayObject* other) {
    // Compares stage-space bounding boxes only; a null object never hits.
    if (!other) return false;
    auto a = getBounds(nullptr);
    auto b = const_cast<DisplayObject*>(other)->getBounds(nullptr);
    return a->intersects(*b);
}

void DisplayObject::broadcast(const rt::String& type) {
    // Nothing is allocated when no listener could hear the type. This object alone gets the event,
    // in the at-target phase.
    if (!willTrigger(type)) return;
    auto e = rt::make<Event>(type);
    e->target = rt::Ref<rt::Object>(this);
    dispatchEventHere(e, Event::AT_TARGET);
}

// The main loop reads the display list as it draws: scripts use it on the main thread only. The
// transform's numbers and alpha are leaves: their accessors touch the object alone.
RT_REGISTER(DisplayObject, "nme.display.DisplayObject", [](rt::ClassBuilder<DisplayObject>& b) {
    // parent, stage, root, mouseX, mouseY and loaderInfo are given no setter, so scripts can only
    // read them.
    b.extends<EventDispatcher>()
        .threadUse(rt::ThreadUse::MainThread)
        .property<&DisplayObject::get_x, &DisplayObject::set_x>("x")
        .property<&DisplayObject::get_y, &DisplayObject::set_y>("y")
        .property<&DisplayObject::get_scaleX, &DisplayObject::set_scaleX>("scaleX")
        .property<&DisplayObject::get_scaleY, &DisplayObject::set_scaleY>("scaleY")
        .property<&DisplayObject::get_rotation, &DisplayObject::set_rotation>("rotation")
        .property<&DisplayObject::get_width, &DisplayObject::set_width>("width")
        .property<&DisplayObject::get_height, &DisplayObject::set_height>("height")
        .property<&DisplayObject::get_alpha, &DisplayObject::set_alpha>("alpha")
        .property<&DisplayObject::get_visible, &DisplayObject::set_visible>("visible")
        .property<&DisplayObject::get_name, &DisplayObject::set_name>("name")
        .property<&DisplayObject::get_blendMode, &DisplayObject::set_blendMode>("blendMode")
        .property<&DisplayObject::get_cacheAsBitmap, &DisplayObject::set_cacheAsBitmap>("cacheAsBitmap")
        .property<&DisplayObject::get_filters, &DisplayObject::set_filters>("filters")
        .property<&DisplayObject::get_mask, &DisplayObject::set_mask>("mask")
        .property<&DisplayObject::get_scrollRect, &DisplayObject::set_scrollRect>("scrollRect")
        .property<&DisplayObject::get_scale9Grid, &DisplayObject::set_scale9Grid>("scale9Grid")
        .property<&DisplayObject::get_transform, &DisplayObject::set_transform>("transform")
        .property<&DisplayObject::get_parent>("parent")
        .property<&DisplayObject::get_stage>("stage")
        .property<&DisplayObject::get_root>("root")
        .property<&DisplayObject::get_mouseX>("mouseX")
        .property<&DisplayObject::get_mouseY>("mouseY")
        .property<&DisplayObject::get_loaderInfo>("loaderInfo")
        .method<&DisplayObject::get_parent>("get_parent")
        .method<&DisplayObject::localToGlobal>("localToGlobal(point)")
        .method<&DisplayObject::globalToLocal>("globalToLocal(point)")
        .method<&DisplayObject::getBounds>("getBounds(targetCoordinateSpace)")
        .method<&DisplayObject::getRect>("getRect(targetCoordinateSpace)")
        .method<&DisplayObject::hitTestPoint>("hitTestPoint(x, y, shapeFlag)")
        .method<&DisplayObject::hitTestObject>("hitTestObject(obj)");
    rt::markLeaves(b.target(), {"x", "y", "scaleX", "scaleY", "rotation", "alpha"});
});

}  // namespace nme
