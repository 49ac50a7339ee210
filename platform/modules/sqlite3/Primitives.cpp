// The sixteen primitives of the module "sqlite3", and the request they share with the direct call.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "BusyWait.hpp"
#include "Handles.hpp"
#include "Prepare.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Module.hpp"
#include "runtime/io/Bytes.hpp"

using rt::Dynamic;
using rt::String;
using namespace sqlitemod;

namespace {

const String& text(const Dynamic& v, const char* what) {
    if (!v.isString()) rt::throwError(String("Invalid ") + what + ": a text expected");
    return v.rawString();
}

// A text SQLite reads up to its first NUL: one in it would name another file, table or column,
// or cut the SQL short.
const String& wholeText(const Dynamic& v, const char* what) {
    const String& s = text(v, what);
    if (s.view().find('\0') != std::string_view::npos)
        rt::throwError(String("Invalid ") + what + ": it holds a NUL character");
    return s;
}

// A position, length or index: a whole number, taken at its full value so that nothing wraps
// before the range checks.
int64_t wholeArgument(const Dynamic& v, const char* what) {
    if (v.isInt()) return v.asInt64();
    if (v.isFloat()) {
        const double f = v.asFloat();
        if (std::trunc(f) == f && std::fabs(f) < 9.2e18) return int64_t(f);
    }
    rt::throwError(String("Invalid ") + what + ": a whole number expected");
}

Dynamic whole(int64_t i) {
    if (i >= INT_MIN && i <= INT_MAX) return Dynamic(int(i));
    return Dynamic((long long)i);
}

// The BLOB calls get [connection, blob, buffer, buffer position, length, BLOB offset]. The range
// is checked against the buffer and the BLOB before SQLite sees it.
struct BlobRange {
    Locked<BlobHandle> blob;
    rt::Bytes* buffer;
    int64_t pos;
    int len, offset;
};

// Whether [from, from + len) lies inside [0, size), without overflow.
bool inside(int64_t from, int64_t len, int64_t size) {
    return from >= 0 && len >= 0 && from <= size && len <= size - from;
}

BlobRange blobRange(const Dynamic& argList) {
    auto* list = argList.as<rt::Array>();
    if (!list || list->length() != 6) rt::throwError(String("Invalid BLOB arguments: six values expected"));
    Locked<BlobHandle> blob = openBlob(list->get(1));
    if (!list->get(0).isNull() && list->get(0).asObject() != blob->connection())
        rt::throwError(String("Invalid sqlite connection handle for this BLOB"));
    auto* buffer = list->get(2).as<rt::Bytes>();
    if (!buffer) rt::throwError(String("Invalid BLOB buffer: bytes expected"));
    const int64_t pos = wholeArgument(list->get(3), "buffer position");
    const int64_t len = wholeArgument(list->get(4), "length");
    const int64_t offset = wholeArgument(list->get(5), "BLOB offset");
    const int64_t size = sqlite3_blob_bytes(blob->blob());
    if (!inside(pos, len, int64_t(buffer->size())) || !inside(offset, len, size))
        rt::throwError(String("BLOB range out of bounds"));
    // Inside a BLOB, whose size is an int, both fit one.
    return BlobRange{std::move(blob), buffer, pos, int(len), int(offset)};
}

}  // namespace

[[gnu::hot]] rt::Ref<ResultHandle> sqlitemod::runRequest(const Dynamic& connectionHandle, const Dynamic& sqlText,
                                                         const Dynamic& params) {
    Locked<ConnectionHandle> locked = openConnection(connectionHandle);
    ConnectionHandle& connection = locked.handle;
    // A text equal to an idle statement's was checked for NULs when that one was compiled.
    std::string_view sql = text(sqlText, "SQL text").view();
    std::unique_ptr<Prepared> prepared = connection.takeStatement(sql);
    if (!prepared)
        prepared = std::make_unique<Prepared>(prepareOne(connection.db(), wholeText(sqlText, "SQL text").view()));
    // Held by the value handed back alone, so a failing start frees it.
    rt::Ref<ResultHandle> result =
        rt::adoptNew(new (connection) ResultHandle(rt::Ref<ConnectionHandle>(&connection), std::move(prepared)));
    result->start(params);
    return result;
}

RT_PRIMITIVE(sqlite_connect, 1) {
    const String& file = wholeText(args[0], "database file name");
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time, so SQLite's own per-call locking is not needed.
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        String message(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        rt::throwError(String("Can't open database ") + file + ": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    waitWhileBusy(db);
    return Dynamic(rt::make<ConnectionHandle>(db));
}

RT_PRIMITIVE(sqlite_close, 1) {
    openConnection(args[0])->close();
    return Dynamic();
}

RT_PRIMITIVE(sqlite_request, 3) { return Dynamic(runRequest(args[0], args[1], args[2])); }

RT_PRIMITIVE(sqlite_last_insert_id, 1) { return whole(sqlite3_last_insert_rowid(openConnection(args[0])->db())); }

RT_PRIMITIVE(sqlite_result_next, 1) { return fetchRow(args[0]); }

RT_PRIMITIVE(sqlite_result_get_length, 1) { return Dynamic(liveResult(args[0])->changes()); }

RT_PRIMITIVE(sqlite_result_get_nfields, 1) { return Dynamic(liveResult(args[0])->fieldCount()); }

RT_PRIMITIVE(sqlite_result_get, 2) { return liveResult(args[0])->column(wholeArgument(args[1], "column index")); }

RT_PRIMITIVE(sqlite_result_get_int, 2) {
    Dynamic v = liveResult(args[0])->column(wholeArgument(args[1], "column index"));
    if (v.isNull() || v.isInt()) return v;
    // Numbers past the 64-bit range stop at its ends, reals and texts alike.
    if (v.isFloat()) return whole(v.asInt64());
    return whole(std::strtoll(rt::toString(v).c_str(), nullptr, 10));
}

RT_PRIMITIVE(sqlite_result_get_float, 2) {
    Dynamic v = liveResult(args[0])->column(wholeArgument(args[1], "column index"));
    if (v.isNull() || v.isFloat()) return v;
    if (v.isInt()) return Dynamic(double(v.asInt64()));
    return Dynamic(std::strtod(rt::toString(v).c_str(), nullptr));
}

RT_PRIMITIVE(sqlite_release_result, 1) {
    liveResult(args[0])->end();
    return Dynamic();
}

RT_PRIMITIVE(sqlite_blob_open, 4) {
    Locked<ConnectionHandle> locked = openConnection(args[0]);
    ConnectionHandle& connection = locked.handle;
    const String& table = wholeText(args[1], "table name");
    const String& column = wholeText(args[2], "column name");
    if (!args[3].isNumber()) rt::throwError(String("Invalid row id: a number expected"));
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(connection.db(), "main", table.c_str(), column.c_str(), args[3].asInt64(), 1, &blob);
    if (rc == SQLITE_READONLY)
        rc = sqlite3_blob_open(connection.db(), "main", table.c_str(), column.c_str(), args[3].asInt64(), 0, &blob);
    if (rc != SQLITE_OK) {
        String message(sqlite3_errmsg(connection.db()));
        if (blob) sqlite3_blob_close(blob);
        throwIfStoppedWhileBusy();
        rt::throwError(message);
    }
    return Dynamic(rt::make<BlobHandle>(rt::Ref<ConnectionHandle>(&connection), blob));
}

RT_PRIMITIVE(sqlite_blob_size, 1) { return Dynamic(sqlite3_blob_bytes(openBlob(args[0])->blob())); }

RT_PRIMITIVE(sqlite_blob_close, 2) {
    Locked<BlobHandle> blob = openBlob(args[1]);
    if (!args[0].isNull() && args[0].asObject() != blob->connection())
        rt::throwError(String("Invalid sqlite connection handle for this BLOB"));
    blob->close();
    return Dynamic();
}

RT_PRIMITIVE(sqlite_blob_write, 1) {
    BlobRange r = blobRange(args[0]);
    if (sqlite3_blob_write(r.blob->blob(), r.buffer->data() + r.pos, r.len, r.offset) != SQLITE_OK)
        fail(r.blob->connection()->db());
    return Dynamic(r.len);
}

RT_PRIMITIVE(sqlite_blob_read, 1) {
    BlobRange r = blobRange(args[0]);
    if (sqlite3_blob_read(r.blob->blob(), r.buffer->data() + r.pos, r.len, r.offset) != SQLITE_OK)
        fail(r.blob->connection()->db());
    return Dynamic(r.len);
}
