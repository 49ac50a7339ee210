#pragma once
// The colour keywords of SVG 1.1, each as six hexadecimal digits.
#include "runtime/core/Containers.hpp"

namespace kestrin::svg {

const rt::Ref<rt::StringMap>& colorNames();

}  // namespace kestrin::svg
