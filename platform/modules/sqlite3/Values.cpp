#include "Values.hpp"

#include <climits>
#include <typeinfo>

#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"
#include "Handles.hpp"
#include "runtime/io/Bytes.hpp"

namespace sqlitemod {

namespace {

void check(sqlite3_stmt* stmt, int rc) {
    if (rc != SQLITE_OK) rt::throwError(rt::String(sqlite3_errmsg(sqlite3_db_handle(stmt))));
}

void bindOne(sqlite3_stmt* stmt, int slot, const rt::Dynamic& v, std::vector<rt::Dynamic>& keep) {
    switch (v.type()) {
    case rt::Dynamic::Type::Null: check(stmt, sqlite3_bind_null(stmt, slot)); return;
    case rt::Dynamic::Type::Bool: check(stmt, sqlite3_bind_int(stmt, slot, v.asBool() ? 1 : 0)); return;
    case rt::Dynamic::Type::Int:
    case rt::Dynamic::Type::Int64: check(stmt, sqlite3_bind_int64(stmt, slot, v.asInt64())); return;
    case rt::Dynamic::Type::Float: check(stmt, sqlite3_bind_double(stmt, slot, v.asFloat())); return;
    case rt::Dynamic::Type::String: {
        const rt::String& s = v.rawString();
        keep.push_back(v);
        check(stmt, sqlite3_bind_text64(stmt, slot, s.data(), s.length(), SQLITE_STATIC, SQLITE_UTF8));
        return;
    }
    case rt::Dynamic::Type::Object:
        if (auto* bytes = v.as<rt::Bytes>()) {
            keep.push_back(v);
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

void bindParameters(Prepared& prepared, const rt::Dynamic& params) {
    sqlite3_stmt* stmt = prepared.stmt;
    rt::Array* list = nullptr;
    if (!params.isNull()) {
        rt::Object* o = params.asObject();
        list = o && typeid(*o) == typeid(rt::Array) ? static_cast<rt::Array*>(o) : params.as<rt::Array>();
        if (!list) rt::throwError(rt::String("Invalid parameters: an array expected"));
    }
    const size_t count = list ? list->length() : 0;
    if (!stmt) {
        if (count > 0) rt::throwError(rt::String("Invalid parameters: the statement is empty"));
        return;
    }
    const int slots = sqlite3_bind_parameter_count(stmt);
    if (int64_t(count) > slots)
        rt::throwError(rt::String("Too many parameters: ") + rt::String::fromInt(int64_t(count)) + " given, " +
                       rt::String::fromInt(slots) + " expected");
    // Slots that the run before bound and this one does not would keep their old values.
    if (count < prepared.boundSlots) sqlite3_clear_bindings(stmt);
    std::vector<rt::Dynamic>& keep = prepared.bound;
    keep.clear();
    prepared.boundSlots = count;
    if (!list) return;
    keep.reserve(count);
    int slot = 1;
    for (const rt::Dynamic& v : list->items()) bindOne(stmt, slot++, v, keep);
}

namespace {

template <class MakeText>
rt::Dynamic valueOf(sqlite3_value* value, MakeText&& makeText) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        sqlite3_int64 i = sqlite3_value_int64(value);
        if (i >= INT_MIN && i <= INT_MAX) return rt::Dynamic(int(i));
        return rt::Dynamic((long long)i);
    }
    case SQLITE_FLOAT: return rt::Dynamic(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return rt::Dynamic(makeText(text ? text : "", size_t(sqlite3_value_bytes(value))));
    }
    case SQLITE_BLOB: {
        const void* data = sqlite3_value_blob(value);
        size_t size = size_t(sqlite3_value_bytes(value));
        return rt::Dynamic(rt::make<rt::Bytes>(data ? data : "", data ? size : 0));
    }
    default: return rt::Dynamic();
    }
}

}  // namespace

rt::Dynamic columnValue(sqlite3_stmt* stmt, int index) {
    // One look-up of the column, then its value read as stored.
    return valueOf(sqlite3_column_value(stmt, index), [](const char* text, size_t length) { return rt::String(text, length); });
}

rt::Dynamic columnValue(sqlite3_value* value, rt::Anon::Texts& texts) {
    return valueOf(value, [&texts](const char* text, size_t length) {
        return length <= kShortText ? texts.text(text, length) : rt::String(text, length);
    });
}

size_t shortTextRoom(sqlite3_value* const* values, int count) {
    size_t room = 0;
    for (int i = 0; i < count; ++i) {
        if (sqlite3_value_type(values[i]) != SQLITE_TEXT) continue;
        const size_t length = size_t(sqlite3_value_bytes(values[i]));
        if (length <= kShortText) room += rt::TextHome::footprint(length);
    }
    return room;
}

}  // namespace sqlitemod
