/*
 * Registers the two list-link classes with the runtime so scripts can build them and read or write
 * their fields by name. Each `next` link, and an entity link's `entity`, is marked nullable, since
 * the last link of a list has no next.
 */
#include "kit3d/core/data/ListItems.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

RT_REGISTER(RenderableListItem, "away3d.core.data.RenderableListItem", [](rt::ClassBuilder<RenderableListItem>& b) {
    b.constructor<>()
        .field<&RenderableListItem::next>("next", rt::nullable)
        .field<&RenderableListItem::renderable>("renderable")
        .field<&RenderableListItem::materialId>("materialId")
        .field<&RenderableListItem::renderOrderId>("renderOrderId")
        .field<&RenderableListItem::zIndex>("zIndex");
});

RT_REGISTER(EntityListItem, "away3d.core.data.EntityListItem", [](rt::ClassBuilder<EntityListItem>& b) {
    b.constructor<>()
        .field<&EntityListItem::next>("next", rt::nullable)
        .field<&EntityListItem::entity>("entity", rt::nullable);
});

}  // namespace away3d
