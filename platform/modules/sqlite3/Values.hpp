#pragma once
// Moving values between the runtime and SQLite: parameters in, column values out. Column values
// keep their storage class: integers, reals, text, NULL and BLOBs (as Bytes).
#include <sqlite3.h>

#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace sqlitemod {

struct Prepared;

// Binds `params` (an Array, or null for none) to the statement's placeholders in order. Texts
// and buffers are bound without a copy; the statement keeps them until it is bound again.
void bindParameters(Prepared& prepared, const rt::Dynamic& params);

rt::Dynamic columnValue(sqlite3_stmt* stmt, int index);

}  // namespace sqlitemod
