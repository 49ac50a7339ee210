#include "app/db/SqliteConnection.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/db/SqliteBlob.hpp"
#include "app/db/SqliteNative.hpp"
#include "app/db/SqliteResultSet.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/NativeRows.hpp"
#include "runtime/core/ScriptConversion.hpp"
#include "runtime/io/Bytes.hpp"

namespace kestrin::db {

SqliteConnection::SqliteConnection(const rt::String& file)
    : blobs(rt::make<rt::Array>()), requests(rt::make<rt::Array>()), resultSlab_(sizeof(SqliteResultSet)) {
    c = (*sqliteNative().connect)(file);
    lock_ = rt::sharedLockOf(c);
    if (!lock_) lock_ = rt::make<ConnectionLock>();
    resultSlab_.share(rt::make<ResultOwner>(this, lock_, c));
}

ResultOwner::ResultOwner(SqliteConnection* connection, SharedConnectionLock lock, rt::Dynamic handle)
    : connection(connection),
      lock(std::move(lock)),
      handle(std::move(handle)),
      native(dynamic_cast<rt::NativeRows*>(this->handle.asObject())) {}

ResultOwner::~ResultOwner() = default;

namespace {
// Sets `slot` to `v`, leaving it alone when it already holds that object: no reference count
// changes for the handle and the SQL text that most requests share with the one before. True when
// it changed.
bool reuse(rt::Dynamic& slot, const rt::Dynamic& v) {
    if (slot.type() == v.type() && slot.isObject() && slot.asObject() == v.asObject()) return false;
    slot = v;
    return true;
}
void reuse(rt::Dynamic& slot, const rt::String& s) {
    if (slot.isString() && slot.rawString().identity() == s.identity()) return;
    slot = rt::Dynamic(s);
}
}  // namespace

// The hot path of a request: kept with the other hot code of the layer and the module, so that a
// request's code spreads over few cache lines and none of them crowds out SQLite's own.
[[gnu::hot]] rt::Ref<ResultSet> SqliteConnection::request(const rt::String& sql, const rt::Ref<rt::Array>& params) {
    ConnectionLock::Held held = lock_->hold();
    try {
        // Used under the lock only. Valid while the slot holds the handle.
        if (reuse(requestArgs_[0], c)) native_ = dynamic_cast<rt::NativeRows*>(c.asObject());
        reuse(requestArgs_[1], sql);
        // The caller holds the parameters for the whole call, so they go in borrowed, uncounted.
        struct Borrowed {
            rt::Dynamic value;
            explicit Borrowed(rt::Array* params)
                : value(params ? rt::Dynamic(rt::Ref<rt::Array>::adopt(params)) : rt::Dynamic()) {}
            ~Borrowed() { value.takeObject().detach(); }
        } borrowed(params.get());
        auto viaPrimitive = [&] {
            const rt::Dynamic args[] = {requestArgs_[0], requestArgs_[1], borrowed.value};
            return sqliteNative().request->call(rt::Args(args, 3));
        };
        bool mayHaveRows = true;
        rt::Dynamic handle =
            native_ ? native_->request(requestArgs_[0], requestArgs_[1], borrowed.value, mayHaveRows) : viaPrimitive();
        return SqliteResultSet::open(*this, std::move(handle), mayHaveRows);
    } catch (const rt::Thrown& e) {
        if (!e.value().isString()) throw;
        rt::throwError(rt::String("Error while executing ") + sql + " (" + e.value().rawString() + ")");
    }
}

void SqliteConnection::unlist(const rt::Ref<rt::Array>& list, const rt::Object* item) {
    if (!list) return;
    auto& items = list->items();
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->asObject() == item) {
            items.erase(it);
            return;
        }
}

template <class T>
void SqliteConnection::closeListed(rt::Ref<rt::Array> list) {
    if (!list) return;
    // Entries are closed in list order and the closed ones dropped in one sweep at the end, also
    // when a close fails, so whatever was not closed stays listed.
    size_t done = 0;
    closing_ = true;
    struct Sweep {
        SqliteConnection& self;
        rt::Ref<rt::Array>& list;
        size_t& done;
        ~Sweep() {
            self.closing_ = false;
            auto& items = list->items();
            items.erase(items.begin(), items.begin() + long(std::min(done, items.size())));
        }
    } sweep{*this, list, done};
    for (; done < list->length(); ++done)
        if (auto* item = list->items()[done].as<T>()) item->close();
}

void SqliteConnection::close() {
    ConnectionLock::Held held = lock_->hold();
    if (closed_.isObject() && closed_.asObject() == c.asObject()) return;
    // What the last request kept for the next one is released with the connection.
    for (rt::Dynamic& arg : requestArgs_) arg = rt::Dynamic();
    native_ = nullptr;
    closeListed<SqliteResultSet>(requests);
    closeListed<SqliteBlob>(blobs);
    (*sqliteNative().close)(c);
    closed_ = c;
}

rt::String SqliteConnection::escape(const rt::String& s) {
    if (s.isNull()) return s;
    rt::StringBuilder b;
    for (char ch : s.view()) {
        if (ch == '\'') b.add('\'');
        b.add(ch);
    }
    return b.build();
}

rt::String SqliteConnection::quote(const rt::String& s) { return rt::String("'") + escape(s) + "'"; }

rt::String SqliteConnection::sqlValue(const rt::Dynamic& v) {
    if (v.isNull()) return rt::String("null");
    if (v.isNumber()) {
        const double f = v.asFloat();
        if (std::floor(f) == f && f >= INT_MIN && f <= INT_MAX) return rt::toString(v);
    }
    if (v.isBool()) return rt::String(v.asBool() ? "1" : "0");
    return quote(rt::toString(v));
}

void SqliteConnection::addValue(rt::StringBuilder& buffer, const rt::Dynamic& value) { buffer.add(sqlValue(value)); }

int64_t SqliteConnection::lastInsertId() {
    ConnectionLock::Held held = hold();
    return (*sqliteNative().lastId)(c).asInt64();
}

void SqliteConnection::startTransaction() { request(rt::String("BEGIN TRANSACTION")); }

void SqliteConnection::commit() {
    request(rt::String("COMMIT"));
    request(rt::String("BEGIN TRANSACTION"));
}

void SqliteConnection::rollback() {
    request(rt::String("ROLLBACK"));
    request(rt::String("BEGIN TRANSACTION"));
}

rt::Ref<SqliteBlob> SqliteConnection::blobOpen(const rt::String& table, const rt::String& column, int64_t rowid) {
    ConnectionLock::Held held = lock_->hold();
    return rt::make<SqliteBlob>(rt::Ref<SqliteConnection>(this), table, column, rowid);
}

namespace {
// The lists are read and replaced under the connection's lock, like every other use of them.
template <rt::Ref<rt::Array> SqliteConnection::*list>
rt::Dynamic listOf(SqliteConnection& self) {
    ConnectionLock::Held held = self.lock()->hold();
    return rt::Dynamic(self.*list);
}
template <rt::Ref<rt::Array> SqliteConnection::*list>
void setListOf(SqliteConnection& self, const rt::Dynamic& v) {
    ConnectionLock::Held held = self.lock()->hold();
    self.*list = rt::fromDynamic<rt::Ref<rt::Array>>(v);
}
}  // namespace

RT_REGISTER(SqliteConnection, "SqliteConnection", [](rt::ClassBuilder<SqliteConnection>& b) {
    // Shared by script threads: its lists and handle are used under the connection's lock, by
    // name as well.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.implements(Connection::interfaceClass())
        .constructor<rt::String>("path")
        .field<&SqliteConnection::c>("c", rt::guardedBy<&SqliteConnection::hold>)
        .property("blobs", listOf<&SqliteConnection::blobs>, setListOf<&SqliteConnection::blobs>)
        .property("requests", listOf<&SqliteConnection::requests>, setListOf<&SqliteConnection::requests>)
        .method<&SqliteConnection::close>("close")
        .method("request(sql: String, params: Array = nil): SqliteResultSet", 2,
                [](SqliteConnection& self, rt::Args a) -> rt::Dynamic {
                    const rt::Dynamic& given = rt::arg(a, 1);
                    rt::Ref<rt::Array> params = rt::fromDynamic<rt::Ref<rt::Array>>(given);
                    // Anything else would bind no value at all, so each placeholder would read NULL.
                    if (!params && !given.isNull())
                        rt::throwConversionError(
                            rt::ConversionSite{SqliteConnection::staticClass()->findMember("request"), nullptr, 1,
                                               a.size()},
                            "an array or nil", given);
                    return rt::Dynamic(self.request(rt::fromDynamic<rt::String>(rt::arg(a, 0)), params));
                })
        .method<&SqliteConnection::escape>("escape(s)")
        .method<&SqliteConnection::quote>("quote(s)")
        // Appends to any buffer object with an `add` method.
        .method("addValue(s: Dynamic, v: Dynamic): Void", 2,
                [](SqliteConnection& self, rt::Args a) -> rt::Dynamic {
                    const rt::Dynamic text[] = {rt::Dynamic(self.sqlValue(rt::arg(a, 1)))};
                    rt::callMethod(rt::arg(a, 0), rt::String("add"), rt::Args(text, 1));
                    return rt::Dynamic();
                })
        .method<&SqliteConnection::lastInsertId>("lastInsertId")
        .method<&SqliteConnection::dbName>("dbName")
        .method<&SqliteConnection::startTransaction>("startTransaction")
        .method<&SqliteConnection::commit>("commit")
        .method<&SqliteConnection::rollback>("rollback")
        .method<&SqliteConnection::blobOpen>("blobOpen(table, column, rowid)");
});

}  // namespace kestrin::db
