#pragma once
// Makes a new stage's video planes into its `stageVideos`: the video kit fills the slot when it
// loads, and a stage made without that kit offers none.
#include <functional>

#include "runtime/core/Containers.hpp"

namespace nme {

std::function<void(rt::Array& stageVideos)>& stageVideoMaker();

}  // namespace nme
