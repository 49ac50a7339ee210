/*
 * Registers SoundLoaderContext for scripts: a constructor built from a number and a boolean, plus
 * both fields as read-write. The values are only stored; sounds load whole, so nothing consumes
 * them.
 */
#include "kit/media/SoundLoaderContext.hpp"

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(SoundLoaderContext, "nme.media.SoundLoaderContext", [](rt::ClassBuilder<SoundLoaderContext>& b) {
    b.constructor("bufferTime: Float = 1000, checkPolicyFile: Bool = false",
                  [](rt::Args a) -> rt::Dynamic {
                      // The declared defaults, 1000 and false, match the C++ constructor's own
                      // defaults.
                      return rt::Dynamic(rt::make<SoundLoaderContext>(numberArg(a, 0), boolArg(a, 1)));
                  })
        .field<&SoundLoaderContext::bufferTime>("bufferTime")
        .field<&SoundLoaderContext::checkPolicyFile>("checkPolicyFile");
});

}  // namespace nme
