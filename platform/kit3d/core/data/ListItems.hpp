#pragma once
// Links of the kit's singly linked render lists: a renderable or an entity and the next link.
#include "runtime/core/Dynamic.hpp"

namespace away3d {

class RenderableListItem : public rt::Object {
    RT_CLASS(RenderableListItem)
public:
    RenderableListItem() = default;
    rt::Ref<RenderableListItem> next;
    rt::Dynamic renderable;
    int materialId = 0;
    int renderOrderId = 0;
    double zIndex = 0;
};

class EntityListItem : public rt::Object {
    RT_CLASS(EntityListItem)
public:
    EntityListItem() = default;
    rt::Ref<EntityListItem> next;
    rt::Dynamic entity;
};

}  // namespace away3d
