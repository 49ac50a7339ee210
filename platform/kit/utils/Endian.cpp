/*
 * Defines the two byte-order strings that ByteArray compares and returns, and exposes them to
 * scripts as BIG_ENDIAN and LITTLE_ENDIAN.
 */
#include "kit/utils/Endian.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

const rt::String Endian::kBigEndian("bigEndian");
const rt::String Endian::kLittleEndian("littleEndian");

RT_REGISTER(Endian, "nme.utils.Endian", [](rt::ClassBuilder<Endian>& b) {
    b.constant("BIG_ENDIAN", rt::Dynamic(Endian::kBigEndian))
        .constant("LITTLE_ENDIAN", rt::Dynamic(Endian::kLittleEndian));
});

}  // namespace nme
