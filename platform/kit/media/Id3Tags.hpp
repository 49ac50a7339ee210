#pragma once
// The song fields of ID3 tags (version 2.2 to 2.4 at the start, version 1 at the end of a file).
#include <cstddef>
#include <cstdint>
#include <string>

namespace nme {

struct Id3Tags {
    std::string songName, artist, album, year, comment, genre, track;
    bool found = false;
};

// Reads the tags of a whole file's bytes; fields a tag does not hold stay empty. Never reads
// outside the bytes, whatever sizes the tag claims.
Id3Tags readId3Tags(const uint8_t* bytes, size_t length);

}  // namespace nme
