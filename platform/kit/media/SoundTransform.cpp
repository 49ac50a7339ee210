/*
 * Holds a volume and four channel gains, where pan is derived from the gains and written back into
 * them. leftGain and rightGain fold these into the two output gains that channels multiply with
 * the master.
 */
#include "kit/media/SoundTransform.hpp"

#include <algorithm>

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

SoundTransform::SoundTransform(double v, double panning) : volume(v) { set_pan(panning); }

void SoundTransform::set_pan(double pan) {
    // Each setting drops both cross gains. Example: pan 0.5 gives leftToLeft 0.5 and rightToRight
    // 1, so get_pan reads 1 - 0.5 = 0.5; pan -0.25 gives 1 and 0.75, reading back -0.25.
    pan = std::clamp(pan, -1.0, 1.0);
    leftToLeft = pan > 0 ? 1 - pan : 1;
    rightToRight = pan < 0 ? 1 + pan : 1;
    leftToRight = rightToLeft = 0;
}

rt::Ref<SoundTransform> SoundTransform::clone() const {
    // Pan 0 only seeds the gains; all four are overwritten just below, so the copy keeps any cross
    // gains.
    auto c = rt::make<SoundTransform>(volume, 0);
    c->leftToLeft = leftToLeft;
    c->leftToRight = leftToRight;
    c->rightToLeft = rightToLeft;
    c->rightToRight = rightToRight;
    return c;
}

// Example: volume 0.8, leftToLeft 0.5 and rightToLeft 0 give 0.4; any sum beyond 1 is capped at 1.
double SoundTransform::leftGain() const { return std::clamp(volume * (leftToLeft + rightToLeft), 0.0, 1.0); }
double SoundTransform::rightGain() const { return std::clamp(volume * (rightToRight + leftToRight), 0.0, 1.0); }

RT_REGISTER(SoundTransform, "nme.media.SoundTransform", [](rt::ClassBuilder<SoundTransform>& b) {
    b.constructor("vol: Float = 1, panning: Float = 0",
                  [](rt::Args a) -> rt::Dynamic {
                      return rt::Dynamic(rt::make<SoundTransform>(numberArg(a, 0), numberArg(a, 1)));
                  })
        .field<&SoundTransform::volume>("volume")
        .field<&SoundTransform::leftToLeft>("leftToLeft")
        .field<&SoundTransform::leftToRight>("leftToRight")
        .field<&SoundTransform::rightToLeft>("rightToLeft")
        .field<&SoundTransform::rightToRight>("rightToRight")
        .property<&SoundTransform::get_pan, &SoundTransform::set_pan>("pan")
        .method<&SoundTransform::clone>("clone");
});

}  // namespace nme
