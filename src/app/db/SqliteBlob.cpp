/*
 * Opens, sizes, reads, writes and closes one BLOB through the sqlite module's primitives, each
 * step under the lock of the connection that opened it. The constructor lists the blob in that
 * connection's blobs list so that closing the connection closes it too. close removes it from the
 * list unless the connection is the one closing it. read and write share transfer, which checks
 * that the handle is still open and passes the arguments to the module unchanged.
 */
#include "app/db/SqliteBlob.hpp"

#include "app/db/SqliteNative.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace kestrin::db {

SqliteBlob::SqliteBlob(const rt::Ref<SqliteConnection>& connection, const rt::String& table, const rt::String& column,
                       int64_t rowid)
    : connection_(connection), lock_(connection ? connection->lock() : rt::make<ConnectionLock>()) {
    ConnectionLock::Held held = hold();
    // Without a connection c stays null and goes to blobOpen as null.
    if (connection) c = connection->c;
    const rt::Dynamic args[] = {c, rt::Dynamic(table), rt::Dynamic(column), rt::Dynamic((long long)rowid)};
    b = sqliteNative().blobOpen->call(rt::Args(args, 4));
    // Listing happens under the hold taken above, as every other use of the list does.
    if (connection && connection->blobs) connection->blobs->push(rt::Dynamic(this));
}

int SqliteBlob::size() {
    ConnectionLock::Held held = hold();
    // b is null once closed, so size after close throws.
    if (b.isNull()) rt::throwError(rt::String("BLOB field not open"));
    return (*sqliteNative().blobSize)(b).asInt();
}

void SqliteBlob::transfer(const rt::Ref<rt::Primitive>& fn, const rt::Dynamic& bytes, const rt::Dynamic& pos,
                          const rt::Dynamic& len, const rt::Dynamic& offset) {
    ConnectionLock::Held held = hold();
    if (b.isNull()) rt::throwError(rt::String("BLOB field not open"));
    // The open check comes first, so a closed blob throws even for a null buffer.
    if (bytes.isNull()) return;
    (*fn)(rt::makeArray({c, b, bytes, pos, len, offset}));
}

void SqliteBlob::write(const rt::Dynamic& bytes, const rt::Dynamic& pos, const rt::Dynamic& len,
                       const rt::Dynamic& offset) {
    transfer(sqliteNative().blobWrite, bytes, pos, len, offset);
}

void SqliteBlob::read(const rt::Dynamic& bytes, const rt::Dynamic& pos, const rt::Dynamic& len,
                      const rt::Dynamic& offset) {
    transfer(sqliteNative().blobRead, bytes, pos, len, offset);
}

void SqliteBlob::close() {
    ConnectionLock::Held held = hold();
    // Closing twice does nothing the second time.
    if (b.isNull()) return;
    (*sqliteNative().blobClose)(c, b);
    rt::Ref<SqliteConnection> owner = connection();
    // While the connection closes its blobs, closeListed drops the closed entries itself in one
    // sweep, so removing one here would shift the list it is walking.
    if (owner && !owner->closing_) SqliteConnection::unlist(owner->blobs, this);
    // Cleared only after blobClose returns, so a failing close leaves the blob open and still
    // listed.
    b = rt::Dynamic();
}

RT_REGISTER(SqliteBlob, "SqliteBlob", [](rt::ClassBuilder<SqliteBlob>& b) {
    // Read and written under its connection's lock, by name as well.
    b.threadUse(rt::ThreadUse::AnyThread);
    // Scripts read and write b and c only while holding the connection's lock.
    b.field<&SqliteBlob::b>("b", rt::guardedBy<&SqliteBlob::hold>)
        .field<&SqliteBlob::c>("c", rt::guardedBy<&SqliteBlob::hold>)
        .property(
            "connection", [](SqliteBlob& self) { return rt::Dynamic(self.connection()); },
            [](SqliteBlob& self, const rt::Dynamic& v) { self.setConnection(v.ref<SqliteConnection>()); })
        .method<&SqliteBlob::size>("size")
        .method<&SqliteBlob::close>("close")
        .method<&SqliteBlob::write>("write(bytes, pos, len, offset)")
        .method<&SqliteBlob::read>("read(bytes, pos, len, offset)");
});

}  // namespace kestrin::db
