#include "app/db/SqliteResultSet.hpp"

#include "app/db/SqliteConnection.hpp"
#include "app/db/SqliteNative.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/NativeRows.hpp"

namespace kestrin::db {

// What every request and row step runs is marked hot, as in the connection.

[[gnu::hot]] SqliteResultSet::SqliteResultSet(SqliteConnection& connection, rt::Dynamic handle, bool fetch)
    : r(std::move(handle)) {
    ConnectionLock::Held held = hold();
    if (fetch) hasNext();
}

[[gnu::hot]] void* SqliteResultSet::operator new(size_t size, SqliteConnection& maker) {
    // Only this class is made there; a class derived from it would not fit its slot.
    if (size != sizeof(SqliteResultSet)) throw std::bad_alloc();
    return maker.resultSlab_.take();
}

[[gnu::hot]] rt::Ref<ResultSet> SqliteResultSet::open(SqliteConnection& connection, rt::Dynamic handle,
                                                      bool mayHaveRows) {
    // A fetch that could only give null (a statement without rows, or done) is not made.
    // Listed only once the first fetch went through, so a failing fetch leaves nothing behind.
    rt::Ref<SqliteResultSet> set =
        rt::adoptNew(new (connection) SqliteResultSet(connection, std::move(handle), mayHaveRows));
    // Nobody else can reach it before the connection's lock is given back, so the list's count
    // is set without an atomic add.
    if (connection.requests) {
        set->retainUnshared();
        std::vector<rt::Dynamic>& listed = connection.requests->items();
        listed.emplace_back(rt::Ref<rt::Object>::adopt(set.get()));
        // The next entries' line is fetched ahead, as the slab does for its slots.
        if (listed.capacity() - listed.size() > 4) __builtin_prefetch(listed.data() + listed.size() + 4, 1);
    }
    return rt::Ref<ResultSet>::adopt(set.detach());
}

rt::Ref<SqliteConnection> SqliteResultSet::connection() const {
    ConnectionLock::Held held = hold();
    return written_ ? written_->lock() : owner().connection.lock();
}

void SqliteResultSet::setConnection(const rt::Ref<SqliteConnection>& c) {
    ConnectionLock::Held held = hold();
    written_ = std::make_unique<rt::WeakRef<SqliteConnection>>(c);
}

int SqliteResultSet::get_nfields() {
    ConnectionLock::Held held = hold();
    return callWith(*sqliteNative().resultFields, r).asInt();
}

int SqliteResultSet::get_length() {
    ConnectionLock::Held held = hold();
    if (get_nfields() == 0) return callWith(*sqliteNative().resultLength, r).asInt();
    for (rt::Dynamic row = doNext(); !row.isNull(); row = doNext()) cache.pushBack(std::move(row));
    return int(cache.size());
}

[[gnu::hot]] bool SqliteResultSet::hasNext() {
    if (cache.hasReady()) return true;
    ConnectionLock::Held held = hold();
    if (!cache.empty()) return true;
    rt::Dynamic row = fetch();
    if (row.isNull()) return false;
    cache.putFirst(std::move(row));
    return true;
}

[[gnu::hot]] rt::Dynamic SqliteResultSet::next() {
    ConnectionLock::Held held = hold();
    // One value throughout, so that the row goes back without a move.
    rt::Dynamic row = cache.takeReady();
    if (row.isNull() && !cache.popFront(row)) row = fetch();
    return row;
}

rt::Dynamic SqliteResultSet::doNext() {
    ConnectionLock::Held held = hold();
    return fetch();
}

rt::Dynamic SqliteResultSet::fetchByPrimitive() { return callWith(*sqliteNative().resultNext, r); }

rt::Ref<rt::List> SqliteResultSet::results() {
    ConnectionLock::Held held = hold();
    auto rows = rt::make<rt::List>();
    for (rt::Dynamic row = next(); !row.isNull(); row = next()) rows->add(row);
    return rows;
}

rt::String SqliteResultSet::getResult(int n) {
    rt::Dynamic v;
    {
        ConnectionLock::Held held = hold();
        v = (*sqliteNative().resultGet)(r, n);
    }
    return v.isNull() ? rt::String() : rt::toString(v);
}

int64_t SqliteResultSet::getIntResult(int n) {
    ConnectionLock::Held held = hold();
    return (*sqliteNative().resultGetInt)(r, n).asInt64();
}

double SqliteResultSet::getFloatResult(int n) {
    ConnectionLock::Held held = hold();
    return (*sqliteNative().resultGetFloat)(r, n).asFloat();
}

void SqliteResultSet::close() {
    ConnectionLock::Held held = hold();
    callWith(*sqliteNative().resultRelease, r);
    rt::Ref<SqliteConnection> owner = connection();
    if (owner && !owner->closing_) SqliteConnection::unlist(owner->requests, this);
    cache.clear();
}

namespace {
// Scripts see the cache as a list of its rows; a list or an array written to it replaces it.
rt::Dynamic cacheAsList(SqliteResultSet& self) {
    ConnectionLock::Held held = self.hold();
    auto rows = rt::make<rt::List>();
    self.cache.forEach([&](const rt::Dynamic& row) { rows->add(row); });
    return rt::Dynamic(rows);
}
void setCache(SqliteResultSet& self, const rt::Dynamic& v) {
    ConnectionLock::Held held = self.hold();
    self.cache.clear();
    if (auto* list = v.as<rt::List>())
        for (const rt::Dynamic& row : list->items()) self.cache.pushBack(row);
    else if (auto* rows = v.as<rt::Array>())
        for (const rt::Dynamic& row : rows->items()) self.cache.pushBack(row);
}
}  // namespace

RT_REGISTER(SqliteResultSet, "SqliteResultSet", [](rt::ClassBuilder<SqliteResultSet>& b) {
    // Its rows are taken under its connection's lock, on any thread.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.implements(ResultSet::interfaceClass())
        .field<&SqliteResultSet::r>("r", rt::guardedBy<&SqliteResultSet::hold>)
        .property("cache", cacheAsList, setCache)
        .property(
            "connection", [](SqliteResultSet& self) { return rt::Dynamic(self.connection()); },
            [](SqliteResultSet& self, const rt::Dynamic& v) { self.setConnection(v.ref<SqliteConnection>()); })
        // Writes are accepted and forgotten: both are computed on every read.
        .property(
            "length", [](SqliteResultSet& self) { return rt::Dynamic(self.get_length()); },
            [](SqliteResultSet&, const rt::Dynamic&) {})
        .property(
            "nfields", [](SqliteResultSet& self) { return rt::Dynamic(self.get_nfields()); },
            [](SqliteResultSet&, const rt::Dynamic&) {})
        .method<&SqliteResultSet::get_length>("get_length")
        .method<&SqliteResultSet::get_nfields>("get_nfields")
        .method<&SqliteResultSet::hasNext>("hasNext")
        .method<&SqliteResultSet::next>("next")
        .method<&SqliteResultSet::doNext>("doNext")
        .method<&SqliteResultSet::results>("results")
        .method<&SqliteResultSet::getResult>("getResult(n)")
        .method<&SqliteResultSet::getIntResult>("getIntResult(n)")
        .method<&SqliteResultSet::getFloatResult>("getFloatResult(n)")
        .method<&SqliteResultSet::close>("close");
});

}  // namespace kestrin::db
