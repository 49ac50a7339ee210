#pragma once
// The sample rate and size of uncompressed sound files (WAV, AIFF, VOC), read from their headers
// before the mixer converts them: the mixer sizes its conversion buffer as a 32-bit product of the
// data's length and the rate's ratio, so a short file at a rate of 1 Hz would overflow it.
#include <cstddef>
#include <cstdint>

namespace nme::audio {

// False when converting the file's samples to `deviceRate` could ask for 2 GB or more: the
// mixer's product would pass what it holds. Other files, and headers it cannot read, are true.
bool conversionFits(const uint8_t* bytes, size_t length, int deviceRate);

}  // namespace nme::audio
