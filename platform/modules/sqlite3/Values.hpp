#pragma once
// Moving values between the runtime and SQLite: parameters in, column values out. Column values
// keep their storage class: integers, reals, text, NULL and BLOBs (as Bytes).
#include <sqlite3.h>

#include <vector>

#include "runtime/core/Containers.hpp"

namespace sqlitemod {

struct Prepared;

// Binds `params` (an Array, or null for none) to the statement's placeholders in order. Short
// texts are copied; longer ones and buffers are bound without a copy, and the statement keeps
// them until it is bound again.
void bindParameters(Prepared& prepared, const rt::Dynamic& params);

rt::Dynamic columnValue(sqlite3_stmt* stmt, int index);

// A column of the row a statement stands on, looked up once: its storage class and, for a
// text, its bytes (valid until the statement moves on).
struct Column {
    sqlite3_value* value = nullptr;
    int type = SQLITE_NULL;
    const char* text = nullptr;
    size_t length = 0;

    // Filled in place: a copy of a returned one would be read back in other widths than it was
    // written, which stalls the processor once per column.
    void read(sqlite3_stmt* stmt, int index) {
        value = sqlite3_column_value(stmt, index);
        type = sqlite3_value_type(value);
        if (type != SQLITE_TEXT) return;
        auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        text = bytes ? bytes : "";
        length = size_t(sqlite3_value_bytes(value));
    }
};
// Its value, with a text of up to kShortText bytes placed in the row's own block.
inline constexpr size_t kShortText = 64;
rt::Dynamic columnValue(const Column& column, rt::Anon::Texts& texts);
// The room the short texts among `columns` take in a row's block.
size_t shortTextRoom(const Column* columns, int count);

}  // namespace sqlitemod
