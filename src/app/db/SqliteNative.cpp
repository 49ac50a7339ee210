/*
 * Builds, once per process, the table of the "sqlite3" module's primitives that the connection,
 * BLOB and result-set code call through sqliteNative(). Each entry is looked up by its name and
 * argument count, and a lookup that throws leaves the table unbuilt.
 */
#include "app/db/SqliteNative.hpp"

namespace kestrin::db {

namespace {
SqliteNative load() {
    // A missing primitive is reported with its argument count ("sqlite_connect__1").
    auto p = [](const char* name, int argc) {
        return rt::loadPrimitive("sqlite3", name, argc, rt::MissingPrimitiveReport::BySymbol);
    };
    SqliteNative n;
    n.connect = p("sqlite_connect", 1);
    n.close = p("sqlite_close", 1);
    n.request = p("sqlite_request", 3);
    n.lastId = p("sqlite_last_insert_id", 1);
    n.blobOpen = p("sqlite_blob_open", 4);
    n.blobSize = p("sqlite_blob_size", 1);
    n.blobClose = p("sqlite_blob_close", 2);
    n.blobWrite = p("sqlite_blob_write", 1);
    n.blobRead = p("sqlite_blob_read", 1);
    n.resultNext = p("sqlite_result_next", 1);
    n.resultLength = p("sqlite_result_get_length", 1);
    n.resultFields = p("sqlite_result_get_nfields", 1);
    n.resultGet = p("sqlite_result_get", 2);
    n.resultGetInt = p("sqlite_result_get_int", 2);
    n.resultGetFloat = p("sqlite_result_get_float", 2);
    n.resultRelease = p("sqlite_release_result", 1);
    return n;
}
}  // namespace

const SqliteNative& sqliteNative() {
    // A function-local static is built only once, even when several threads call at the same time;
    // if load throws, the next call tries again.
    static const SqliteNative native = load();
    return native;
}

}  // namespace kestrin::db
