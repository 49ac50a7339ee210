#pragma once
// What NetStream.play names: an http(s) address, or a local path ("file://" or plain, relative
// to the working folder as the kit's other loaders read theirs). A local path must be a
// regular file: it is looked at through a path descriptor first, so a folder, device or FIFO
// is refused unopened, and the file opened after must be the one looked at.
#include <memory>
#include <string>

#include "kit/video/decode/MediaInput.hpp"

namespace nme {

// The input, or null when nothing playable is there (`why` says what).
std::unique_ptr<video::MediaInput> locateMedia(const std::string& name, std::string& why);

}  // namespace nme
