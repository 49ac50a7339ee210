#pragma once
// Moving values between the runtime and SQLite: parameters in, column values out. Column values
// keep their storage class: integers, reals, text, NULL and BLOBs (as Bytes).
#include <sqlite3.h>

#include <vector>

#include "runtime/core/Containers.hpp"

namespace sqlitemod {

struct Prepared;

// Binds `params` (an Array, or null for none) to the statement's placeholders in order. Texts
// and buffers are bound without a copy; the statement keeps them until it is bound again.
void bindParameters(Prepared& prepared, const rt::Dynamic& params);

rt::Dynamic columnValue(sqlite3_stmt* stmt, int index);
// The same for a column value already looked up, with a text of up to kShortText bytes placed
// in the row's own block.
inline constexpr size_t kShortText = 64;
rt::Dynamic columnValue(sqlite3_value* value, rt::Anon::Texts& texts);
// The room the short texts among `values` take in a row's block.
size_t shortTextRoom(sqlite3_value* const* values, int count);

}  // namespace sqlitemod
