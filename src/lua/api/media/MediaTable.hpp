#pragma once
// Builds the `Media` table of one session from the layout, the constructor rows and the kit's
// constants. The tree is worked out once per process, and so is every part of it that reads
// nothing of its session; each session gets records of its own only on the paths to what does
// (its stage, its run's exit, its lists of sounds, timers and fonts). A record's kit classes are
// found when it is first made: finding a class builds its reflection, and a run uses few.
#include "lua/api/media/MediaFunctions.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::lua::media {

// `stage`: the value of `Display.stage` (the run's stage proxy, or nil).
rt::Ref<rt::Anon> buildMediaTable(const MediaOwner& owner, const rt::Dynamic& stage);
// The same table one field at a time: its names, and the field at `index`.
const rt::Ref<rt::AnonShape>& mediaTableShape();
rt::Dynamic mediaTableField(size_t index, const MediaOwner& owner, const rt::Dynamic& stage);

}  // namespace kestrin::lua::media
