#pragma once
// Signatures of reflected members as text: "x: Float, y: Float = 0" and "Bool".
#include "runtime/core/Class.hpp"

namespace rt {

// The parameter list of a member or constructor, with types and defaults where known; empty when
// the registration wrote none and the member is hand-written.
String signatureParams(const Signature& s, const DefaultArgs* defaults);
// Its result type; empty when unknown.
String signatureResult(const Signature& s);

}  // namespace rt
