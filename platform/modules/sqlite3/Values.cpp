/*
 * Moves values between the runtime and SQLite. bindParameters checks the parameter array against
 * the prepared statement's placeholder count and hands each item to bindOne, which picks the
 * SQLite bind call by the value's type. Texts and buffers are bound with SQLITE_STATIC. Texts
 * converted from other objects go into `prepared.bound`, which keepBound also fills from the
 * caller's array. Column reads go through Column::read and the inline columnValue overload, with
 * blobValue turning BLOBs into Bytes.
 */
#include "Values.hpp"

#include <typeinfo>

#include "Handles.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"

namespace sqlitemod {

namespace {

// Any code other than SQLITE_OK becomes a runtime error carrying the connection's last message,
// reached through the statement's database handle.
void check(sqlite3_stmt* stmt, int rc) {
    if (rc != SQLITE_OK) rt::throwError(rt::String(sqlite3_errmsg(sqlite3_db_handle(stmt))));
}

// `slot` is SQLite's 1-based placeholder index. `keep` receives each text built here, so its bytes
// outlive this call while the statement points at them.
void bindOne(sqlite3_stmt* stmt, int slot, const rt::Dynamic& v, std::vector<rt::Dynamic>& keep) {
    switch (v.type()) {
        case rt::Dynamic::Type::Null:
            check(stmt, sqlite3_bind_null(stmt, slot));
            return;
        case rt::Dynamic::Type::Bool:
            // SQLite has no boolean class, so true and false are stored as the integers 1 and 0.
            check(stmt, sqlite3_bind_int(stmt, slot, v.asBool() ? 1 : 0));
            return;
        case rt::Dynamic::Type::Int:
        case rt::Dynamic::Type::Int64:
            check(stmt, sqlite3_bind_int64(stmt, slot, v.asInt64()));
            return;
        case rt::Dynamic::Type::Float:
            check(stmt, sqlite3_bind_double(stmt, slot, v.asFloat()));
            return;
        case rt::Dynamic::Type::String: {
            const rt::String& s = v.rawString();
            // The length is passed explicitly, so the text needs no closing NUL.
            check(stmt, sqlite3_bind_text64(stmt, slot, s.data(), s.length(), SQLITE_STATIC, SQLITE_UTF8));
            return;
        }
        case rt::Dynamic::Type::Object:
            if (auto* bytes = v.as<rt::Bytes>()) {
                // An empty buffer has no data pointer, which SQLite would take for NULL.
                if (bytes->size() == 0) check(stmt, sqlite3_bind_zeroblob(stmt, slot, 0));
                else check(stmt, sqlite3_bind_blob64(stmt, slot, bytes->data(), bytes->size(), SQLITE_STATIC));
                return;
            }
            // Any other object goes in as its text form.
            keep.push_back(rt::Dynamic(rt::toString(v)));
            const rt::String& s = keep.back().rawString();
            check(stmt, sqlite3_bind_text64(stmt, slot, s.data(), s.length(), SQLITE_STATIC, SQLITE_UTF8));
            return;
    }
}

}  // namespace

[[gnu::hot]] rt::Array* bindParameters(Prepared& prepared, const rt::Dynamic& params) {
    sqlite3_stmt* stmt = prepared.stmt;
    rt::Array* list = nullptr;
    if (!params.isNull()) {
        rt::Object* o = params.asObject();
        // An object whose dynamic type is exactly rt::Array is cast directly; anything else goes
        // through as<rt::Array>, and a null result there is an error.
        list = o && typeid(*o) == typeid(rt::Array) ? static_cast<rt::Array*>(o) : params.as<rt::Array>();
        if (!list) rt::throwError(rt::String("Invalid parameters: an array expected"));
    }
    const size_t count = list ? list->length() : 0;
    // A statement with no compiled code accepts an empty or null parameter list and binds nothing.
    if (!stmt) {
        if (count > 0) rt::throwError(rt::String("Invalid parameters: the statement is empty"));
        return nullptr;
    }
    const int slots = prepared.slots;
    // Fewer parameters than slots is allowed. For example, 3 given to 2 slots throws "Too many
    // parameters: 3 given, 2 expected".
    if (int64_t(count) > slots)
        rt::throwError(rt::String("Too many parameters: ") + rt::String::fromInt(int64_t(count)) + " given, " +
                       rt::String::fromInt(slots) + " expected");
    // Slots that the run before bound and this one does not would keep their old values.
    if (count < prepared.boundSlots) sqlite3_clear_bindings(stmt);
    std::vector<rt::Dynamic>& keep = prepared.bound;
    // The previous run's kept texts can go: every slot they were bound to is either rebound below
    // or cleared above.
    keep.clear();
    // Recorded so the next call knows how many slots it must overwrite or clear.
    prepared.boundSlots = count;
    if (!list) return nullptr;
    int slot = 1;
    for (const rt::Dynamic& v : list->items()) bindOne(stmt, slot++, v, keep);
    return list;
}

void keepBound(Prepared& prepared, const rt::Array& params) {
    for (const rt::Dynamic& v : params.items())
        if (v.isString() || v.as<rt::Bytes>()) prepared.bound.push_back(v);
}

// A zero-length BLOB may report a null pointer, so it becomes an empty Bytes.
rt::Dynamic blobValue(sqlite3_value* value) {
    const void* data = sqlite3_value_blob(value);
    size_t size = size_t(sqlite3_value_bytes(value));
    return rt::Dynamic(rt::make<rt::Bytes>(data ? data : "", data ? size : 0));
}

rt::Dynamic columnValue(sqlite3_stmt* stmt, int index) {
    Column column;
    column.read(stmt, index);
    // With no row block at hand, a text of any length becomes its own String. The empty Texts
    // below is therefore never used for text.
    if (column.type == SQLITE_TEXT) return rt::Dynamic(rt::String(column.text, column.length));
    rt::Anon::Texts none;
    return columnValue(column, none);
}

}  // namespace sqlitemod
