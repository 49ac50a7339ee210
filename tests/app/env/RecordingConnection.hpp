/*
 * Records every statement sent, so tests can compare the exact sequence that runSQL produced,
 * including transaction commands. request is the only member with behaviour; the other overrides
 * are no-ops or return fixed values, and EmptyResult stands for a result with no rows or fields.
 * Tests read `sent` and fill `failOn` directly between calls.
 */
#pragma once
// A Connection that writes down every statement it gets. With an inner connection it passes
// them on; without one each gives an empty result. A statement listed in `failOn` throws.
#include <set>
#include <string>
#include <vector>

#include "app/db/Connection.hpp"
#include "runtime/core/Error.hpp"

// A result with zero rows and zero fields, returned when no inner connection is set.
class EmptyResult : public kestrin::db::ResultSet {
public:
    int get_nfields() override { return 0; }
    int get_length() override { return 0; }
    bool hasNext() override { return false; }
    rt::Dynamic next() override { return {}; }
    rt::Ref<rt::List> results() override { return rt::make<rt::List>(); }
    rt::String getResult(int) override { return {}; }
    int64_t getIntResult(int) override { return 0; }
    double getFloatResult(int) override { return 0; }
    void close() override {}
};

class RecordingConnection : public kestrin::db::Connection {
public:
    explicit RecordingConnection(rt::Ref<kestrin::db::Connection> inner = nullptr) : inner_(std::move(inner)) {}

    std::vector<std::string> sent;
    std::set<std::string> failOn;

    rt::Ref<kestrin::db::ResultSet> request(const rt::String& sql, const rt::Ref<rt::Array>& params) override {
        // The statement is recorded before the failure check, so a failing statement still shows
        // up in `sent`.
        sent.push_back(sql.str());
        // The message is "failed: " followed by the statement, which the tests compare against.
        if (failOn.count(sql.str())) rt::throwError(rt::String("failed: ") + sql);
        if (inner_) return inner_->request(sql, params);
        return rt::make<EmptyResult>();
    }
    void close() override {}
    // escape and quote return their input unchanged.
    rt::String escape(const rt::String& s) override { return s; }
    rt::String quote(const rt::String& s) override { return s; }
    void addValue(rt::StringBuilder&, const rt::Dynamic&) override {}
    int64_t lastInsertId() override { return 0; }
    rt::String dbName() override { return rt::String("recording"); }
    void startTransaction() override {}
    void commit() override {}
    void rollback() override {}

private:
    // May be null; when set, every statement that does not fail is forwarded to it.
    rt::Ref<kestrin::db::Connection> inner_;
};
