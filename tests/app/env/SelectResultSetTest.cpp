/*
 * Tests Env::selectResultSet, which counts a query's rows and hands the count to one callback,
 * then reads the query page by page with LIMIT and OFFSET, passes each row to a second callback,
 * and reports the number of rows it delivered to a third. The fixture opens a SQLite file in a
 * temporary directory and fills table t with ids 1 to 5. It wraps that file in a
 * RecordingConnection, whose sent list the tests compare with the exact statements issued. The
 * callbacks are script functions built with rt::makeFunction that append to the fixture's vectors.
 */
#include <gtest/gtest.h>

#include "../TempDir.hpp"
#include "RecordingConnection.hpp"
#include "app/Env.hpp"
#include "app/db/Sqlite.hpp"
#include "runtime/core/Class.hpp"

using kestrin::Env;
using Statements = std::vector<std::string>;

namespace {

class SelectResultSet : public ::testing::Test {
protected:
    TempDir dir;
    // Members are initialized in declaration order, so dir exists before db opens a file in it,
    // and db exists before conn wraps it.
    rt::Ref<kestrin::db::SqliteConnection> db = kestrin::db::Sqlite::open(rt::String(dir.file("t.db")));
    rt::Ref<RecordingConnection> conn = rt::make<RecordingConnection>(db);
    // Each vector gets one int per callback call, in call order: counts from the count callback,
    // rows with the id of each delivered row, and dones from the final callback.
    std::vector<int> counts, rows, dones;

    void SetUp() override {
        db->request(rt::String("CREATE TABLE t (id INTEGER)"));
        db->request(rt::String("INSERT INTO t VALUES (1), (2), (3), (4), (5)"));
    }
    rt::Dynamic recorder(std::vector<int>& into) {
        // The lambda captures the vector by reference, so the vector must outlive every call of
        // the function; fixture members do.
        return rt::Dynamic(rt::makeFunction(1, [&into](rt::Args a) {
            into.push_back(a[0].asInt());
            return rt::Dynamic();
        }));
    }
    rt::Dynamic rowRecorder() {
        return rt::Dynamic(rt::makeFunction(1, [this](rt::Args a) {
            // Each row arrives as one object, and only its id field is recorded.
            rows.push_back(rt::getField(a[0], rt::String("id")).asInt());
            return rt::Dynamic();
        }));
    }
    void select(int pageSize, const char* sql, rt::Dynamic onCount = {}) {
        // An onCount passed in by a test replaces the count recorder, so counts stays empty in
        // that case, while rows and dones are still recorded.
        Env::selectResultSet(*conn, pageSize, rt::String(sql), onCount.isNull() ? recorder(counts) : onCount,
                             rowRecorder(), recorder(dones));
    }
};

TEST_F(SelectResultSet, PagesThroughTheRowsInQueryOrder) {
    // Taken before the call, so the last check shows that selectResultSet leaves no more entries
    // in db->requests than it found.
    const size_t listedBefore = db->requests->length();
    select(2, "SELECT id FROM t ORDER BY id");
    EXPECT_EQ(counts, (std::vector<int>{5}));
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(dones, (std::vector<int>{5}));
    // Five rows with page size 2 give offsets 0, 2 and 4, and the last page holds only id 5; no
    // statement is sent for offset 6.
    EXPECT_EQ(conn->sent, (Statements{"SELECT count(*) as Cnt FROM (SELECT id FROM t ORDER BY id)",
                                      "SELECT id FROM t ORDER BY id LIMIT 2 OFFSET 0",
                                      "SELECT id FROM t ORDER BY id LIMIT 2 OFFSET 2",
                                      "SELECT id FROM t ORDER BY id LIMIT 2 OFFSET 4"}));
    // The count and the pages are closed once read.
    EXPECT_EQ(db->requests->length(), listedBefore);
}

TEST_F(SelectResultSet, NoRowsMeansNoPageQuery) {
    // A count of zero sends only the count statement, and the done callback still gets 0.
    select(1, "SELECT id FROM t WHERE id > 9");
    EXPECT_EQ(counts, (std::vector<int>{0}));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(dones, (std::vector<int>{0}));
    EXPECT_EQ(conn->sent.size(), 1u);
}

TEST_F(SelectResultSet, APageSizeOfZeroDeliversNothing) {
    // With page size 0, one LIMIT 0 page is read and returns nothing, so the loop ends and done
    // gets 0 although the count was 5.
    select(0, "SELECT id FROM t");
    EXPECT_EQ(counts, (std::vector<int>{5}));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(dones, (std::vector<int>{0}));
    EXPECT_EQ(conn->sent.back(), "SELECT id FROM t LIMIT 0 OFFSET 0");
}

TEST_F(SelectResultSet, RowsDeletedAfterTheCountEndTheLoopEarly) {
    // This runs in place of the count recorder, after the count of 5 is taken and before the first
    // page, so only ids 1 and 2 remain to be read.
    auto deleteAfterCount = rt::Dynamic(rt::makeFunction(1, [this](rt::Args) {
        db->request(rt::String("DELETE FROM t WHERE id > 2"));
        return rt::Dynamic();
    }));
    // The page at offset 2 comes back empty and ends the loop early; done reports the 2 rows
    // actually delivered, not the count.
    select(2, "SELECT id FROM t ORDER BY id", deleteAfterCount);
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    EXPECT_EQ(dones, (std::vector<int>{2}));
}

TEST_F(SelectResultSet, ARowCallbackMayDropTheTableBeingRead) {
    auto drop = rt::Dynamic(rt::makeFunction(1, [this](rt::Args) {
        db->request(rt::String("DROP TABLE IF EXISTS t"));
        return rt::Dynamic();
    }));
    // Runs on the bare connection with null count and done callbacks; the final check shows the
    // DROP succeeded although it ran inside the row callback.
    Env::selectResultSet(*db, 1, rt::String("SELECT id FROM t WHERE id = 1"), {}, drop, {});
    EXPECT_EQ(db->request(rt::String("SELECT count(*) FROM sqlite_master WHERE name = 't'"))->getIntResult(0), 0);
}

TEST_F(SelectResultSet, ParametersAreBoundToEveryQuery) {
    // The trailing array holds the bind values for '?'. The count query uses them, giving 2 rows
    // above 3, and so does the page query that returns 4 and 5.
    Env::selectResultSet(*conn, 1, rt::String("SELECT id FROM t WHERE id > ?"), recorder(counts), rowRecorder(), {},
                         rt::makeArray({rt::Dynamic(3)}));
    EXPECT_EQ(counts, (std::vector<int>{2}));
    EXPECT_EQ(rows, (std::vector<int>{4, 5}));
}

}  // namespace
