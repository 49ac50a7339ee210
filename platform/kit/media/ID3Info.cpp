/*
 * Registers ID3Info as nme.media.ID3Info. A constructor with no arguments makes an empty object,
 * and each of its seven text fields is exposed by name.
 */
#include "kit/media/ID3Info.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(ID3Info, "nme.media.ID3Info", [](rt::ClassBuilder<ID3Info>& b) {
    b.constructor("", [](rt::Args) -> rt::Dynamic { return rt::Dynamic(rt::make<ID3Info>()); })
        .field<&ID3Info::album>("album")
        .field<&ID3Info::artist>("artist")
        .field<&ID3Info::comment>("comment")
        .field<&ID3Info::genre>("genre")
        .field<&ID3Info::songName>("songName")
        .field<&ID3Info::track>("track")
        .field<&ID3Info::year>("year");
});

}  // namespace nme
