#pragma once
// nme.media.ID3Info: the song fields of a sound's ID3 tags.
#include "runtime/core/Dynamic.hpp"

namespace nme {

class ID3Info : public rt::Object {
    RT_CLASS(ID3Info)
public:
    rt::String album, artist, comment, genre, songName, track, year;
};

}  // namespace nme
