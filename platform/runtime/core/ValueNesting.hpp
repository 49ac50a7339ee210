#pragma once
// How deep records and arrays may nest in a value that is walked whole. The JSON reader and
// writer and the copies between Lua and the host keep to the same bound, so that what one of
// them accepts the others pass on.
namespace rt {

// Containers inside containers: a value may hold this many levels, the outermost counted.
constexpr int kMaxValueNesting = 100;

}  // namespace rt
