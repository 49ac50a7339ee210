#pragma once
// Whole-file writes that never leave a half-written file behind: the new content goes to a fresh
// file beside the target, stored to the disk, then renamed over the target. Any failure removes
// the fresh file and leaves the old content as it was. Targets that are not regular files (a
// device, a pipe) are written in place, as a rename would replace the node itself.
#include <cstdio>
#include <functional>

#include "runtime/core/String.hpp"

namespace rt::io {

// Calls `fill` with the stream to write; `fill` throws on its own failures (the fresh file is
// then removed). Failures of the file itself throw "Could not write file <path>: <reason>".
void replaceFile(const String& path, const std::function<void(std::FILE*)>& fill);

}  // namespace rt::io
