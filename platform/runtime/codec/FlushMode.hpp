#pragma once
// "zip.FlushMode" (NO, SYNC, FULL, FINISH, BLOCK) and its zlib flush values.
#include "runtime/core/Class.hpp"

namespace rt {

Class* flushModeEnum();
// The zlib flush value of a FlushMode value; anything else throws.
int zlibFlushOf(const Dynamic& mode);

}  // namespace rt
