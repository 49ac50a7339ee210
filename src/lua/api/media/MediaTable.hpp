#pragma once
// Builds the `Media` table of one session from the layout, the constructor rows and the kit's
// constants. The shape of the tree is worked out once per process; each session gets new
// records and new function values over it.
#include "lua/api/media/MediaFunctions.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::lua::media {

// `stage`: the value of `Display.stage` (the run's stage proxy, or nil).
rt::Ref<rt::Anon> buildMediaTable(const MediaOwner& owner, const rt::Dynamic& stage);

}  // namespace kestrin::lua::media
