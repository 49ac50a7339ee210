#include "kit/media/SoundLoaderContext.hpp"

#include "kit/geom/ArgDefaults.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(SoundLoaderContext, "nme.media.SoundLoaderContext", [](rt::ClassBuilder<SoundLoaderContext>& b) {
    b.constructor("bufferTime: Float = 1000, checkPolicyFile: Bool = false",
                  [](rt::Args a) -> rt::Dynamic {
                      return rt::Dynamic(rt::make<SoundLoaderContext>(numberArg(a, 0, 1000), boolArg(a, 1, false)));
                  })
        .field<&SoundLoaderContext::bufferTime>("bufferTime")
        .field<&SoundLoaderContext::checkPolicyFile>("checkPolicyFile");
});

}  // namespace nme
