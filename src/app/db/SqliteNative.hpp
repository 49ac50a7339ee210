#pragma once
// The primitives of the native module "sqlite3", looked up once by name and argument count.
#include "runtime/core/Module.hpp"

namespace kestrin::db {

struct SqliteNative {
    // SqliteConnection
    rt::Ref<rt::Primitive> connect, close, request, lastId;
    // SqliteBlob; write and read take their six values as one array
    rt::Ref<rt::Primitive> blobOpen, blobSize, blobClose, blobWrite, blobRead;
    // SqliteResultSet
    rt::Ref<rt::Primitive> resultNext, resultLength, resultFields, resultGet, resultGetInt, resultGetFloat,
        resultRelease;
};

// Calls a one-argument primitive with a value held elsewhere, without a copy of it.
inline rt::Dynamic callWith(rt::Primitive& primitive, const rt::Dynamic& value) {
    return primitive.call(rt::Args(&value, 1));
}

// Loads the primitives on first use; start-up calls it early so a missing module ends the
// program before anything else runs. Throws "Could not load module ..." when the module is absent.
const SqliteNative& sqliteNative();

}  // namespace kestrin::db
