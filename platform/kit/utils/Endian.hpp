#pragma once
// nme.utils.Endian: the byte orders of ByteArray.
#include "runtime/core/Object.hpp"
#include "runtime/core/String.hpp"

namespace nme {

class Endian : public rt::Object {
    RT_CLASS(Endian)
public:
    static const rt::String kBigEndian;
    static const rt::String kLittleEndian;
};

}  // namespace nme
