#pragma once
// A display object with an ordered list of children: the later child draws on top and is hit
// first. Adding and removing send "added", "removed", "addedToStage" and "removedFromStage".
#include "kit/display/ChildList.hpp"
#include "kit/display/InteractiveObject.hpp"

namespace nme {

class DisplayObjectContainer : public InteractiveObject {
    RT_CLASS(DisplayObjectContainer)
public:
    explicit DisplayObjectContainer(const char* typeName = "DisplayObjectContainer") : InteractiveObject(typeName) {}
    ~DisplayObjectContainer() override;

    bool mouseChildren = true;
    bool tabChildren = true;

    rt::Ref<DisplayObject> addChild(const rt::Ref<DisplayObject>& child);
    rt::Ref<DisplayObject> addChildAt(const rt::Ref<DisplayObject>& child, int index);
    rt::Ref<DisplayObject> removeChild(const rt::Ref<DisplayObject>& child);
    rt::Ref<DisplayObject> removeChildAt(int index);
    void removeChildren(int beginIndex = 0, int endIndex = 0x7fffffff);
    rt::Ref<DisplayObject> getChildAt(int index) const;
    rt::Ref<DisplayObject> getChildByName(const rt::String& name) const;
    int getChildIndex(const rt::Ref<DisplayObject>& child) const;
    void setChildIndex(const rt::Ref<DisplayObject>& child, int index);
    void swapChildren(const rt::Ref<DisplayObject>& a, const rt::Ref<DisplayObject>& b);
    void swapChildrenAt(int a, int b);
    bool contains(const rt::Ref<DisplayObject>& child) const;
    int get_numChildren() const { return int(children_.size()); }

    // ---- kit internals ----
    const ChildList& children() const { return children_; }
    // Keeps the list's names current when a child is renamed.
    void childRenamed() { children_.renamed(); }
    geom::Box localBounds() override;
    bool hitsShape(double x, double y) override;
    DisplayObject* findTarget(double x, double y) override;
    // Whether findTarget searches the children as a container does (a hit area may stand in).
    virtual bool picksAmongChildren() const { return true; }
    void broadcast(const rt::String& type) override;
    void setStageLink(Stage* stage) override;
    bool isContainer() const override { return true; }

private:
    void checkIndex(int index, size_t size) const;
    // Whether this container is the object or lies below it (adding it here would make a loop).
    bool isOrIsBelow(const DisplayObject& object) const;
    void detach(DisplayObject& child);
    ChildList children_;
};

}  // namespace nme
