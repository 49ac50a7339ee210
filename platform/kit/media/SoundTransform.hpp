#pragma once
// nme.media.SoundTransform: volume and the four channel gains; pan is read from and written
// into the gains.
#include "runtime/core/Dynamic.hpp"

namespace nme {

class SoundTransform : public rt::Object {
    RT_CLASS(SoundTransform)
public:
    explicit SoundTransform(double volume = 1, double panning = 0);

    double volume = 1;
    double leftToLeft = 1, leftToRight = 0, rightToLeft = 0, rightToRight = 1;

    double get_pan() const { return rightToRight - leftToLeft; }
    void set_pan(double pan);
    rt::Ref<SoundTransform> clone() const;
    // The gains of the left and right output, 0..1, before the master volume.
    double leftGain() const;
    double rightGain() const;
};

}  // namespace nme
