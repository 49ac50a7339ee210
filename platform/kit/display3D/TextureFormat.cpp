#include "kit/display3D/TextureFormat.hpp"

#include <string>

#include "runtime/core/Error.hpp"

namespace nme {

void requireUncompressed(const rt::String& format, const char* what) {
    const std::string f = format.str();
    if (f.empty() || f == "bgra" || f == "BGRA" || f == "bgraPacked4444" || f == "bgrPacked565" || f == "rgbaHalfFloat")
        return;
    rt::throwError(rt::String(std::string(what) + ": the texture format \"" + f + "\" is not supported"));
}

}  // namespace nme
