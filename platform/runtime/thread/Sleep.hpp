#pragma once
// Sleeping lets go of the VM locks the thread holds.
namespace rt {

// Zero, negative and NaN durations return at once.
void sleep(double seconds);

}  // namespace rt
