#pragma once
// Moving values between the runtime and SQLite: parameters in, column values out. Column values
// keep their storage class: integers, reals, text, NULL and BLOBs (as Bytes).
#include <sqlite3.h>

#include <cstdint>
#include <vector>

#include "runtime/core/Containers.hpp"

namespace sqlitemod {

struct Prepared;

// Binds `params` (an Array, or null for none) to the statement's placeholders in order and
// returns the array. Texts and buffers are bound without a copy (a copy costs SQLite an
// allocation per text) and without a reference: the caller holds them while the request runs, and
// a statement that is done by then is bound anew before it runs again. Texts made from other
// values are kept by the statement.
rt::Array* bindParameters(Prepared& prepared, const rt::Dynamic& params);
// For a statement still stepping once its request returns: keeps the texts and buffers bound
// from `params` until it is bound again.
void keepBound(Prepared& prepared, const rt::Array& params);

rt::Dynamic columnValue(sqlite3_stmt* stmt, int index);

// Texts of up to this many bytes are placed in their row's own block.
inline constexpr size_t kShortText = 64;

// A column of the row a statement stands on, looked up once: its storage class and, for a
// text, its bytes (valid until the statement moves on).
struct Column {
    sqlite3_value* value = nullptr;
    int type = SQLITE_NULL;
    const char* text = nullptr;
    size_t length = 0;

    // Filled in place: a copy of a returned one would be read back in other widths than it was
    // written, which stalls the processor once per column. Returns the room its text takes in
    // the row's block, so that nothing reads the fields back for it.
    size_t read(sqlite3_stmt* stmt, int index) {
        value = sqlite3_column_value(stmt, index);
        type = sqlite3_value_type(value);
        if (type != SQLITE_TEXT) return 0;
        auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        text = bytes ? bytes : "";
        length = size_t(sqlite3_value_bytes(value));
        return length <= kShortText ? rt::TextHome::footprint(length) : 0;
    }
};
rt::Dynamic blobValue(sqlite3_value* value);

// Its value, with a text of up to kShortText bytes placed in the row's own block. Inline, as
// it runs for every field of every row.
[[gnu::always_inline]] inline rt::Dynamic columnValue(const Column& column, rt::Anon::Texts& texts) {
    switch (column.type) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 i = sqlite3_value_int64(column.value);
            if (i >= INT32_MIN && i <= INT32_MAX) return rt::Dynamic(int(i));
            return rt::Dynamic((long long)i);
        }
        case SQLITE_FLOAT:
            return rt::Dynamic(sqlite3_value_double(column.value));
        case SQLITE_TEXT:
            return rt::Dynamic(column.length <= kShortText ? texts.text(column.text, column.length)
                                                           : rt::String(column.text, column.length));
        case SQLITE_BLOB:
            return blobValue(column.value);
        default:
            return rt::Dynamic();
    }
}

}  // namespace sqlitemod
