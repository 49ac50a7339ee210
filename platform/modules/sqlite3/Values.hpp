#pragma once
// Moving values between the runtime and SQLite: parameters in, column values out. Column values
// keep their storage class: integers, reals, text, NULL and BLOBs (as Bytes).
#include <sqlite3.h>

#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace sqlitemod {

// Binds `params` (an Array, or null for none) to the statement's placeholders in order. Texts
// and buffers are bound without a copy; `keep` holds them until the statement is reset.
void bindParameters(sqlite3_stmt* stmt, const rt::Dynamic& params, std::vector<rt::Dynamic>& keep);

rt::Dynamic columnValue(sqlite3_stmt* stmt, int index);

}  // namespace sqlitemod
