#pragma once
// The base of everything on the display list: position and transform, colour transform,
// visibility, masks and scroll rectangles, filters, bounds and hit tests, coordinate
// conversion, and event dispatch along the parent chain (capture, target, bubble).
#include <array>
#include <optional>

#include "kit/display/BlendMode.hpp"
#include "kit/display/DisplayContent.hpp"
#include "kit/display/LoaderInfo.hpp"
#include "kit/events/EventDispatcher.hpp"
#include "kit/geom/ColorTransform.hpp"
#include "kit/geom/Matrix.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"

namespace nme {

struct ChildBlock;
class DisplayObjectContainer;
class Stage;
class Transform;

class DisplayObject : public EventDispatcher {
    RT_CLASS(DisplayObject)
public:
    explicit DisplayObject(const char* typeName = "DisplayObject");
    ~DisplayObject() override;

    // Position and transform. rotation is in degrees.
    double get_x() const { return x_; }
    void set_x(double v);
    double get_y() const { return y_; }
    void set_y(double v);
    double get_scaleX() const { return scaleX_; }
    void set_scaleX(double v);
    double get_scaleY() const { return scaleY_; }
    void set_scaleY(double v);
    double get_rotation() const { return rotation_; }
    void set_rotation(double v);
    double get_width();
    void set_width(double v);
    double get_height();
    void set_height(double v);
    double get_alpha() const { return alpha_; }
    void set_alpha(double v);
    bool get_visible() const { return visible_; }
    void set_visible(bool v);
    const rt::String& get_name() const { return name_; }
    void set_name(const rt::String& v);
    // The text set, in lower case: a mode's name, or a text that names none (drawn as normal).
    const rt::String& get_blendMode() const {
        return unknownBlendMode_.isNull() ? blendModeText(blendMode_) : unknownBlendMode_;
    }
    void set_blendMode(const rt::String& v);
    BlendMode blendMode() const { return blendMode_; }
    bool get_cacheAsBitmap() const { return cacheAsBitmap_; }
    void set_cacheAsBitmap(bool v) { cacheAsBitmap_ = v; }
    rt::Dynamic get_filters() const;
    void set_filters(const rt::Dynamic& v);
    rt::Ref<DisplayObject> get_mask() const { return mask_; }
    void set_mask(const rt::Ref<DisplayObject>& v);
    rt::Ref<Rectangle> get_scrollRect() const;
    void set_scrollRect(const rt::Ref<Rectangle>& v);
    rt::Ref<Rectangle> get_scale9Grid() const;
    void set_scale9Grid(const rt::Ref<Rectangle>& v);
    rt::Ref<Transform> get_transform();
    void set_transform(const rt::Ref<Transform>& v);

    // The parent the script sees (a stage proxy may hide it); the kit itself uses parentLink().
    virtual rt::Ref<DisplayObjectContainer> get_parent();
    rt::Ref<Stage> get_stage() const;
    rt::Ref<DisplayObject> get_root() const;
    double get_mouseX();
    double get_mouseY();
    rt::Ref<LoaderInfo> get_loaderInfo() const { return loaderInfo_; }
    void set_loaderInfo(const rt::Ref<LoaderInfo>& info);

    rt::Ref<Point> localToGlobal(const Point* p);
    rt::Ref<Point> globalToLocal(const Point* p);
    rt::Ref<Rectangle> getBounds(const DisplayObject* targetCoordinateSpace);
    rt::Ref<Rectangle> getRect(const DisplayObject* targetCoordinateSpace) { return getBounds(targetCoordinateSpace); }
    bool hitTestPoint(double x, double y, bool shapeFlag = false);
    bool hitTestObject(const DisplayObject* other);

    bool dispatchEvent(const rt::Ref<Event>& event) override;

    // ---- kit internals ----
    DisplayObjectContainer* parentLink() const { return parent_; }
    Stage* stageOf() const;
    const geom::Affine& localMatrix() const { return matrix_; }
    void setLocalMatrix(const geom::Affine& m);
    geom::Affine concatenatedMatrix() const;  // local to stage
    const geom::ColorXform& colorXform() const { return color_; }
    void setColorXform(const geom::ColorXform& c) { color_ = c; }
    const std::optional<geom::Box>& scrollBox() const { return scrollRect_; }
    const std::optional<geom::Box>& scale9Box() const { return scale9Grid_; }
    const std::vector<rt::Dynamic>& filterList() const { return filters_; }
    DisplayObject* maskLink() const { return mask_.get(); }
    bool isMask() const { return maskedBy_ > 0; }

    // The content hook (see DisplayContent.hpp); objects without own content keep the defaults.
    virtual uint64_t contentVersion() { return 0; }
    virtual geom::Box contentBounds() { return {}; }
    virtual bool contentHitTest(double, double) { return false; }
    virtual const ContentImage* contentImage(double, double) { return nullptr; }
    // Content drawn partly as tiles (Graphics.drawTiles), which the renderer draws as quads of
    // the sheet's texture; null for all other content, which contentImage gives whole.
    virtual class GraphicsContent* tiledContent() { return nullptr; }

    // The transform from this object's content coordinates to its parent's: the local matrix
    // after the scroll rectangle's offset.
    geom::Affine contentToParent() const;
    // Whether a parent-space point lies inside this object's scroll rectangle and mask.
    bool passesClip(double parentX, double parentY) const;
    // Bounds of this object and its descendants in its own content coordinates.
    virtual geom::Box localBounds();
    // Whether the drawn shape of this object or a descendant covers a local point.
    virtual bool hitsShape(double x, double y);
    // The object that a mouse at this local point would hit: an enabled interactive object,
    // or a plain object whose nearest interactive ancestor takes the hit; null for none.
    virtual DisplayObject* findTarget(double x, double y);
    // Sends the event to this object's listeners alone, in the given phase.
    void dispatchEventHere(const rt::Ref<Event>& event, int phase);
    // Sends one fresh event of the type to this object and every descendant that listens.
    virtual void broadcast(const rt::String& type);
    // Called by containers when the object joins or leaves a stage.
    virtual void setStageLink(Stage* stage);
    // Every change of a parent link goes through here (see DisplayObjectDispatch.cpp).
    void setParentLink(DisplayObjectContainer* parent);
    int instanceId() const { return id_; }
    virtual bool isInteractive() const { return false; }
    virtual bool isContainer() const { return false; }

protected:
    void applyMatrix();
    void listeningBegan(const rt::String& type, bool capture) override;

private:
    // What a dispatch needs of the parent chain, remembered per object: for a few types the
    // nearest ancestors that ever listened to the type in each phase, and the topmost ancestor,
    // so an event passes over the ancestors that cannot hear it. An answer holds while its
    // epoch is the current one.
    enum class Reach : uint8_t { Capture = 1, Bubble = 2, Top = 4 };
    struct TypeLinks {
        rt::String type;
        uint64_t epoch = 0;
        uint64_t lastUse = 0;
        DisplayObject* capture = nullptr;
        DisplayObject* bubble = nullptr;
        uint8_t known = 0;  // the Reach bits answered
    };
    DisplayObject* nearestAncestor(Reach reach, const rt::String& type);
    bool reaches(Reach reach, const rt::String& type) const;
    bool knownLink(Reach reach, const rt::String& type, uint64_t epoch, DisplayObject*& link);
    void rememberLink(Reach reach, const rt::String& type, uint64_t epoch, DisplayObject* link);
    bool hasChildren() const;

    DisplayObjectContainer* parent_ = nullptr;
    Stage* stage_ = nullptr;
    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true, cacheAsBitmap_ = false;
    geom::Affine matrix_;
    geom::ColorXform color_;
    rt::String name_;
    BlendMode blendMode_ = BlendMode::Normal;
    rt::String unknownBlendMode_;  // null unless the text set names no mode
    std::vector<rt::Dynamic> filters_;
    rt::Ref<DisplayObject> mask_;
    int maskedBy_ = 0;
    mutable bool testingAsMask_ = false;
    std::optional<geom::Box> scrollRect_, scale9Grid_;
    rt::Ref<LoaderInfo> loaderInfo_;
    int id_;
    friend class ChildList;
    ChildBlock* childBlock_ = nullptr;  // the block of the parent's ChildList holding this object
    mutable size_t childSlot_ = 0;  // where in that block it was last seen
    std::array<TypeLinks, 3> links_;
    uint64_t topEpoch_ = 0;
    DisplayObject* top_ = nullptr;
};

}  // namespace nme
