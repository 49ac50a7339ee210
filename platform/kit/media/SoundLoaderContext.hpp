#pragma once
// nme.media.SoundLoaderContext: buffering hints of a sound load (sounds here load whole).
#include "runtime/core/Dynamic.hpp"

namespace nme {

class SoundLoaderContext : public rt::Object {
    RT_CLASS(SoundLoaderContext)
public:
    explicit SoundLoaderContext(double bufferTime = 1000, bool checkPolicyFile = false)
        : bufferTime(bufferTime), checkPolicyFile(checkPolicyFile) {}
    double bufferTime;
    bool checkPolicyFile;
};

}  // namespace nme
