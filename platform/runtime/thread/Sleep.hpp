#pragma once
// Sleeping releases the VM locks the thread holds; the stop of one of those VMs ends it with an
// error.
namespace rt {

// Zero, negative and NaN durations return at once.
void sleep(double seconds);

}  // namespace rt
