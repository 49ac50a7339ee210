#pragma once
// Opens a web or mail address in the desktop's handler (nme.Lib.getURL). Only http, https and
// mailto addresses are opened, and the address reaches the opener as one argument of its
// argument vector: no shell ever reads it.
#include "runtime/core/String.hpp"

namespace nme {

// Throws an error naming the reason for any other scheme, for control characters and when the
// opener cannot be started. Does not wait for the opener to finish.
void openUrl(const rt::String& url);
// The same with another opener program (tests use one that records its arguments); returns its
// exit status once it has finished.
int openUrlWith(const char* program, const rt::String& url);

}  // namespace nme
