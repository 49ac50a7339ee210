#pragma once
// What the rest of the system relies on from a database connection.
#include "app/db/ResultSet.hpp"

namespace kestrin::db {

class Connection : public rt::Object {
public:
    static rt::Class* interfaceClass();

    // Runs one statement with `params` bound to its "?" placeholders in order (null: none).
    virtual rt::Ref<ResultSet> request(const rt::String& sql, const rt::Ref<rt::Array>& params = nullptr) = 0;
    virtual void close() = 0;
    virtual rt::String escape(const rt::String& s) = 0;
    virtual rt::String quote(const rt::String& s) = 0;
    virtual void addValue(rt::StringBuilder& buffer, const rt::Dynamic& value) = 0;
    virtual int64_t lastInsertId() = 0;
    virtual rt::String dbName() = 0;
    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

}  // namespace kestrin::db
