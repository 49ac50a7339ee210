/*
 * Tests of the SQLite connection layer, each on a connection opened to a fresh file in its own
 * temporary folder. They check how result sets report rows and lengths, what column values and
 * parameters become, the text of failures, how closing a connection ends its result sets and
 * blobs, and how foreign handles, BLOB ranges, NUL characters and multi-statement texts are
 * refused. Several tests go through callMethod and setField to see what a script would see; others
 * write c or r directly to put a foreign or invalid handle in place. thrownText gives the text a
 * call threw, and it is compared with "<nothing thrown>" where the call must succeed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../TempDir.hpp"
#include "app/db/Sqlite.hpp"
#include "app/db/SqliteBlob.hpp"
#include "app/db/SqliteResultSet.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/io/Bytes.hpp"
#include "support/ThrownText.hpp"

using namespace kestrin::db;
using rt::Dynamic;
using rt::String;

namespace {

class SqliteLayer : public ::testing::Test {
protected:
    // Declared before db, so the folder exists when db opens in it and is removed only after db is
    // destroyed.
    TempDir dir;
    rt::Ref<SqliteConnection> db = Sqlite::open(String(dir.file("test.db")));

    // Closing at once keeps set-up statements off db->requests, whose length several tests count.
    void exec(const char* sql) { db->request(String(sql))->close(); }
    void threeRows() {
        exec("CREATE TABLE t (id INTEGER, name TEXT)");
        exec("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    }
    static int idOf(const Dynamic& row) { return rt::getField(row, String("id")).asInt(); }
};

// Reading the length consumes nothing: it is 3 twice, then 2 after one next, so it counts the rows
// not yet taken; results() takes the last one, and after that hasNext is false and next gives
// null.
TEST_F(SqliteLayer, RowsComeInOrderWhateverMixOfLengthHasNextAndNext) {
    threeRows();
    auto rs = db->request(String("SELECT id, name FROM t ORDER BY id"));
    EXPECT_EQ(rs->get_nfields(), 2);
    EXPECT_EQ(rs->get_length(), 3);
    EXPECT_EQ(rs->get_length(), 3);
    EXPECT_EQ(idOf(rs->next()), 1);
    EXPECT_EQ(rs->get_length(), 2);
    EXPECT_TRUE(rs->hasNext());
    EXPECT_TRUE(rs->hasNext());
    EXPECT_EQ(idOf(rs->next()), 2);
    auto rest = rs->results();
    ASSERT_EQ(rest->get_length(), 1);
    EXPECT_EQ(idOf(rest->first()), 3);
    EXPECT_FALSE(rs->hasNext());
    EXPECT_TRUE(rs->next().isNull());
}

TEST_F(SqliteLayer, EmptySelectAndStatementsWithoutColumns) {
    threeRows();
    auto none = db->request(String("SELECT * FROM t WHERE id > 10"));
    EXPECT_FALSE(none->hasNext());
    EXPECT_TRUE(none->next().isNull());
    EXPECT_EQ(none->get_length(), 0);
    EXPECT_EQ(none->results()->get_length(), 0);

    // Rows 2 and 3 match, so the length of this statement without columns is 2, the rows it
    // changed.
    auto update = db->request(String("UPDATE t SET name = 'x' WHERE id >= 2"));
    EXPECT_EQ(update->get_nfields(), 0);
    EXPECT_EQ(update->get_length(), 2);
    EXPECT_EQ(db->request(String("DELETE FROM t"))->get_length(), 3);
    EXPECT_EQ(db->request(String("CREATE TABLE u (x)"))->get_length(), 0);
}

// The length of a statement without columns is the rows it changed, whatever came before it and
// however its text begins.
TEST_F(SqliteLayer, ALengthCountsTheRowsOfItsOwnStatementOnly) {
    threeRows();
    // Traced in order: the table has ids 1 to 3, the insert adds 4, REPLACE 5, the WITH insert 6,
    // the delete of ids 5 and 6 leaves four rows for the update, and BEGIN and COMMIT report 0
    // rather than the count of an earlier statement.
    const struct {
        const char* sql;
        int rows;
    } cases[] = {
        {"  /* note */ -- and a line\n insert into t values (4, 'd')", 1},
        {"REPLACE INTO t VALUES (5, 'e')", 1},
        {"UPDATE t SET name = 'y' WHERE id > 100", 0},
        {"WITH n(v) AS (SELECT 6) INSERT INTO t SELECT v, 'w' FROM n", 1},
        {"DELETE FROM t WHERE id >= 5", 2},
        {"CREATE TABLE u (x)", 0},
        {"update t set name = 'z'", 4},
        {"BEGIN", 0},
        {"INSERT INTO t VALUES (7, 'g'), (8, 'h')", 2},
        {"COMMIT", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto rs = db->request(String(c.sql));
        EXPECT_EQ(rs->get_nfields(), 0);
        EXPECT_EQ(rs->get_length(), c.rows);
    }
    // RETURNING gives the statement a column, so it is read as rows instead of a count.
    auto returning = db->request(String("INSERT INTO t VALUES (9, 'i') RETURNING id"));
    EXPECT_EQ(returning->get_nfields(), 1);
    EXPECT_EQ(idOf(returning->next()), 9);
}

TEST_F(SqliteLayer, ColumnValuesKeepTheirStorageClass) {
    exec("CREATE TABLE v (i, big, r, s, n, b)");
    auto blob = rt::Bytes::ofHex(String("00ff10"));
    // 5000000000 is past the 32-bit range, so reading it back needs a 64-bit value.
    db->request(String("INSERT INTO v VALUES (?, ?, ?, ?, ?, ?)"),
                rt::makeArray({Dynamic(7), Dynamic((long long)5000000000LL), Dynamic(2.5), Dynamic("t\0x"), Dynamic(),
                               Dynamic(blob)}));
    Dynamic row = db->request(String("SELECT * FROM v"))->next();
    EXPECT_EQ(rt::getField(row, String("i")).type(), Dynamic::Type::Int);
    EXPECT_EQ(rt::getField(row, String("big")).asInt64(), 5000000000LL);
    EXPECT_EQ(rt::getField(row, String("r")).type(), Dynamic::Type::Float);
    EXPECT_EQ(rt::getField(row, String("s")).type(), Dynamic::Type::String);
    EXPECT_TRUE(rt::getField(row, String("n")).isNull());
    auto* back = rt::getField(row, String("b")).as<rt::Bytes>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toHex(), "00ff10");

    auto rs = db->request(String("SELECT i, r, n FROM v"));
    EXPECT_EQ(rs->getResult(0), "7");
    // getIntResult cuts the real 2.5 to 2, and the null in column 2 reads as 0 here though
    // getResult gives null for it.
    EXPECT_EQ(rs->getIntResult(1), 2);
    EXPECT_EQ(rs->getFloatResult(0), 7.0);
    EXPECT_TRUE(rs->getResult(2).isNull());
    EXPECT_EQ(rs->getIntResult(2), 0);
}

// Three columns name two fields; the later column with the same name overwrites the earlier, so a
// is 3.
TEST_F(SqliteLayer, ARepeatedColumnNameIsOneFieldHoldingTheLastColumn) {
    Dynamic row = db->request(String("SELECT 1 AS a, 2 AS b, 3 AS a"))->next();
    auto* record = row.as<rt::Anon>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size(), 2u);
    EXPECT_EQ(rt::getField(row, String("a")).asInt(), 3);
}

TEST_F(SqliteLayer, FailuresNameTheStatementAndTheModulesMessage) {
    // The thrown text is the statement followed by the module's message in parentheses.
    EXPECT_EQ(thrownText([&] { db->request(String("SELEC 1")); }),
              "Error while executing SELEC 1 (near \"SELEC\": syntax error)");
    EXPECT_EQ(thrownText([&] { db->request(String("SELECT * FROM missing")); }),
              "Error while executing SELECT * FROM missing (no such table: missing)");
    exec("CREATE TABLE k (x UNIQUE)");
    exec("INSERT INTO k VALUES (1)");
    EXPECT_EQ(thrownText([&] { db->request(String("INSERT INTO k VALUES (?)"), rt::makeArray({Dynamic(1)})); }),
              "Error while executing INSERT INTO k VALUES (?) (UNIQUE constraint failed: k.x)");
    // A request that failed leaves no result set listed.
    EXPECT_TRUE(db->requests->length() == 0u);
}

// lastInsertId gives 1, the rowid of the first row; after commit a new transaction is already
// open, so the ROLLBACK undoes only the row with 2.
TEST_F(SqliteLayer, CommitLeavesANewTransactionOpen) {
    exec("CREATE TABLE t (x)");
    db->startTransaction();
    exec("INSERT INTO t VALUES (1)");
    EXPECT_EQ(db->lastInsertId(), 1);
    db->commit();
    exec("INSERT INTO t VALUES (2)");
    db->request(String("ROLLBACK"));
    auto rows = db->request(String("SELECT x FROM t"))->results();
    ASSERT_EQ(rows->get_length(), 1);
    EXPECT_EQ(rt::getField(rows->first(), String("x")).asInt(), 1);
}

TEST_F(SqliteLayer, ClosingTheConnectionEndsResultSetsAndBlobsFirst) {
    threeRows();
    exec("CREATE TABLE b (data BLOB)");
    exec("INSERT INTO b VALUES (zeroblob(4))");
    auto first = db->request(String("SELECT * FROM t"));
    auto second = db->request(String("SELECT * FROM t"));
    auto blob = db->blobOpen(String("b"), String("data"), 1);
    EXPECT_EQ(db->requests->length(), 2u);
    EXPECT_EQ(db->blobs->length(), 1u);

    // Closing ends both listed result sets and the blob and empties both lists.
    db->close();
    EXPECT_EQ(db->requests->length(), 0u);
    EXPECT_EQ(db->blobs->length(), 0u);
    EXPECT_TRUE(blob->b.isNull());
    EXPECT_EQ(thrownText([&] { blob->size(); }), "BLOB field not open");
    EXPECT_NE(thrownText([&] { first->getResult(0); }), "<nothing thrown>");
    // The ended handles are refused, never freed twice; closing again is harmless, as with a
    // socket or a file, and using the connection still fails.
    EXPECT_NE(thrownText([&] { second->close(); }), "<nothing thrown>");
    // A second and third close of a closed connection do not throw.
    EXPECT_EQ(thrownText([&] { db->close(); }), "<nothing thrown>");
    EXPECT_EQ(thrownText([&] { db->close(); }), "<nothing thrown>");
    EXPECT_EQ(thrownText([&] { db->request(String("SELECT 1")); }),
              "Error while executing SELECT 1 (Sqlite connection is closed)");
    EXPECT_NE(thrownText([&] { db->lastInsertId(); }), "<nothing thrown>");
}

// With an array in c the module refuses the close; the repeated refusal shows the failed close did
// not mark the connection closed, and the close with the handle put back succeeds.
TEST_F(SqliteLayer, ClosingAgainAfterAFailedCloseStillTries) {
    // A close that the module refuses ended nothing, so the next one goes to the module again.
    Dynamic handle = db->c;
    db->c = Dynamic(rt::makeArray());
    EXPECT_EQ(thrownText([&] { db->close(); }), "Invalid sqlite connection handle");
    EXPECT_EQ(thrownText([&] { db->close(); }), "Invalid sqlite connection handle");
    db->c = handle;
    EXPECT_EQ(thrownText([&] { db->close(); }), "<nothing thrown>");
}

TEST_F(SqliteLayer, ScriptParametersMustBeAnArrayOrNil) {
    exec("CREATE TABLE t (a)");
    // The connection is reached through callMethod, as a script reaches it, so the argument check
    // of the script path is what is tested.
    const Dynamic conn(db);
    auto request = [&](const Dynamic& params) {
        const Dynamic args[] = {Dynamic(String("INSERT INTO t VALUES (?)")), params};
        return thrownText([&] { rt::callMethod(conn, String("request"), rt::Args(args, 2)); });
    };
    // An array binds its values, an empty record (an empty script table) none, nil none.
    EXPECT_EQ(request(Dynamic(rt::makeArray(7))), "<nothing thrown>");
    EXPECT_EQ(request(Dynamic(rt::make<rt::Anon>())), "<nothing thrown>");
    EXPECT_EQ(request(Dynamic()), "<nothing thrown>");
    const struct {
        Dynamic params;
        const char* given;
    } refused[] = {
        {Dynamic(String("x")), "a string (\"x\")"},
        {Dynamic(5), "a number (5)"},
        {Dynamic(rt::makeAnon({{String("a"), Dynamic(1)}})), "a table"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(
            request(c.params),
            std::string("TypeError: SqliteConnection.request: argument 2 must be an array or nil, got ") + c.given);
    // Only the three accepted calls inserted a row, and just one of them set a, so n is 3 and set_
    // is 1; the refused calls added nothing.
    auto rows = db->request(String("SELECT count(*) AS n, count(a) AS set_ FROM t"));
    const Dynamic counts = rows->next();
    EXPECT_EQ(rt::getField(counts, String("n")).asInt(), 3);
    EXPECT_EQ(rt::getField(counts, String("set_")).asInt(), 1);
}

TEST_F(SqliteLayer, AResultSetNoLongerListedEndsWithItsConnection) {
    threeRows();
    auto insert = db->request(String("INSERT INTO t VALUES (4, 'd')"));
    auto empty = db->request(String("SELECT * FROM t WHERE id > 9"));
    auto pending = db->request(String("SELECT * FROM t"));
    // The replaced list no longer holds the three result sets, yet the close below still ends
    // them.
    db->requests = rt::makeArray();  // a script may replace the list
    db->close();
    // Done or not, their handles are ended: any use is refused.
    for (auto* rs : {insert.get(), empty.get(), pending.get()})
        EXPECT_EQ(thrownText([&] { rs->get_nfields(); }), "Sqlite result is released");
}

TEST_F(SqliteLayer, ADoneOrClosedReadHoldsNoLock) {
    threeRows();
    auto exhausted = db->request(String("SELECT * FROM t"));
    // results() reads the set to its end.
    exhausted->results();
    auto pending = db->request(String("SELECT * FROM t"));
    pending->close();
    // Neither result set locks the table any more.
    EXPECT_EQ(thrownText([&] { exec("DROP TABLE t"); }), "<nothing thrown>");
}

TEST_F(SqliteLayer, ForeignHandlesAreRefused) {
    threeRows();
    auto rs = db->request(String("SELECT * FROM t")).get();
    auto* set = static_cast<SqliteResultSet*>(rs);
    Dynamic resultHandle = set->r;
    // Handles carry their kind: a connection handle in r is refused as a result handle, and a
    // result handle in c as a connection handle.
    set->r = db->c;  // a connection handle where a result handle belongs
    EXPECT_EQ(thrownText([&] { set->doNext(); }), "Invalid sqlite result handle");
    set->r = resultHandle;
    db->c = resultHandle;
    EXPECT_EQ(thrownText([&] { db->lastInsertId(); }), "Invalid sqlite connection handle");
    db->c = Dynamic(rt::makeArray());
    EXPECT_EQ(thrownText([&] { db->close(); }), "Invalid sqlite connection handle");
}

struct ValueCase {
    Dynamic value;
    const char* sql;
};

// escape doubles each single quote; quote does that and wraps the text in quotes, so "" becomes
// two quotes.
TEST_F(SqliteLayer, EscapeQuoteAndAddValue) {
    EXPECT_EQ(db->escape(String("it's")), "it''s");
    EXPECT_EQ(db->quote(String("")), "''");
    EXPECT_EQ(db->quote(String("a'b'")), "'a''b'''");
    // A whole real within integer range is written bare, 2.0 as 2, while 2.5 and the whole 3e9 are
    // written as quoted text; booleans become 1 and 0.
    const ValueCase cases[] = {
        {Dynamic(), "null"},
        {Dynamic(true), "1"},
        {Dynamic(false), "0"},
        {Dynamic(42), "42"},
        {Dynamic(2.0), "2"},
        {Dynamic(2.5), "'2.5'"},
        {Dynamic((long long)-7), "-7"},
        {Dynamic(3e9), "'3000000000'"},
        {Dynamic("o'k"), "'o''k'"},
    };
    for (const auto& c : cases) {
        rt::StringBuilder b;
        db->addValue(b, c.value);
        EXPECT_EQ(b.build(), c.sql) << rt::toString(c.value).view();
    }
}

TEST_F(SqliteLayer, BlobRangesAreCheckedAgainstBufferAndBlob) {
    exec("CREATE TABLE b (data BLOB)");
    exec("INSERT INTO b VALUES (zeroblob(8))");
    auto blob = db->blobOpen(String("b"), String("data"), 1);
    EXPECT_EQ(blob->size(), 8);
    auto source = rt::Bytes::ofString(String("abcd"));
    // Copies bytes 1 to 3 of "abcd", that is "bcd", to BLOB offsets 5, 6 and 7, the last three of
    // its eight bytes.
    blob->write(source, 1, 3, 5);  // "bcd" at the end of the BLOB
    auto target = rt::make<rt::Bytes>(size_t(4));
    blob->read(target, 0, 3, 5);
    EXPECT_EQ(target->getString(0, 3), "bcd");

    struct Range {
        int pos, len, offset;
    };
    // Each is refused: 5 bytes do not fit the 4-byte buffer, 2 + 3 passes its end, offset 6 + 3
    // passes the BLOB's 8 bytes, offset 8 leaves no byte, and any negative value is out of range.
    const Range bad[] = {{0, 5, 0}, {2, 3, 0}, {0, 3, 6}, {0, 1, 8}, {-1, 1, 0}, {0, -1, 0}, {0, 1, -1}};
    for (const auto& r : bad) {
        EXPECT_EQ(thrownText([&] { blob->read(target, r.pos, r.len, r.offset); }), "BLOB range out of bounds")
            << r.pos << " " << r.len << " " << r.offset;
        EXPECT_EQ(thrownText([&] { blob->write(target, r.pos, r.len, r.offset); }), "BLOB range out of bounds");
    }
    // Values reach the check whole, as scripts pass them: nothing wraps into range.
    const struct {
        Dynamic buffer, pos, len, offset;
        const char* error;
    } refused[] = {
        {Dynamic(target), Dynamic((long long)1 << 33), Dynamic(1), Dynamic(0), "BLOB range out of bounds"},
        {Dynamic(target), Dynamic(0), Dynamic((long long)1 << 32), Dynamic(0), "BLOB range out of bounds"},
        {Dynamic(target), Dynamic(0), Dynamic(1), Dynamic(8589934592.0), "BLOB range out of bounds"},
        {Dynamic(target), Dynamic(0), Dynamic(1), Dynamic(-4294967296.0), "BLOB range out of bounds"},
        {Dynamic(target), Dynamic(0.5), Dynamic(1), Dynamic(0), "Invalid buffer position: a whole number expected"},
        {Dynamic(target), Dynamic(0), Dynamic(1e300), Dynamic(0), "Invalid length: a whole number expected"},
        {Dynamic(target), Dynamic(0), Dynamic(1), Dynamic("1"), "Invalid BLOB offset: a whole number expected"},
        {Dynamic(target), Dynamic(0), Dynamic(std::nan("")), Dynamic(0), "Invalid length: a whole number expected"},
        {Dynamic("abcd"), Dynamic(0), Dynamic(1), Dynamic(0), "Invalid BLOB buffer: bytes expected"},
        {Dynamic(rt::makeArray({Dynamic(1)})), Dynamic(0), Dynamic(1), Dynamic(0),
         "Invalid BLOB buffer: bytes expected"},
    };
    for (const auto& r : refused)
        for (const char* op : {"read", "write"}) {
            const Dynamic args[] = {r.buffer, r.pos, r.len, r.offset};
            EXPECT_EQ(thrownText([&] { rt::callMethod(Dynamic(blob), String(op), rt::Args(args, 4)); }), r.error)
                << op << " " << rt::toString(r.pos).view() << " " << rt::toString(r.len).view() << " "
                << rt::toString(r.offset).view();
        }
    // Whole-valued reals and a 64-bit integer are accepted: two bytes from offset 6, "cd", go to
    // buffer positions 1 and 2.
    const Dynamic whole[] = {Dynamic(target), Dynamic(1.0), Dynamic((long long)2), Dynamic(6.0)};
    rt::callMethod(Dynamic(blob), String("read"), rt::Args(whole, 4));
    EXPECT_EQ(target->getString(1, 2), "cd");

    blob->read(nullptr, 0, 100, 0);
    blob->write(nullptr, 0, 100, 0);
    blob->close();
    // A second close does not throw, and the closed blob is off db->blobs.
    blob->close();
    EXPECT_EQ(thrownText([&] { blob->size(); }), "BLOB field not open");
    EXPECT_EQ(thrownText([&] { blob->read(target, 0, 1, 0); }), "BLOB field not open");
    EXPECT_EQ(db->blobs->length(), 0u);
    // Row 99 does not exist, so the open fails and leaves nothing in db->blobs.
    EXPECT_NE(thrownText([&] { db->blobOpen(String("b"), String("data"), 99); }), "<nothing thrown>");
    EXPECT_EQ(db->blobs->length(), 0u);
}

TEST_F(SqliteLayer, ReflectionSeesTheNamedMembersAndRefusesOtherWrites) {
    threeRows();
    Dynamic conn(db);
    Dynamic rs(db->request(String("SELECT * FROM t")));
    EXPECT_TRUE(Connection::interfaceClass()->isInstance(conn));
    EXPECT_TRUE(ResultSet::interfaceClass()->isInstance(rs));
    EXPECT_EQ(rt::toString(rt::callMethod(conn, String("dbName"), {})), "SQLite");
    // A write to length is ignored without an error; the length is still the 3 rows.
    rt::setField(rs, String("length"), Dynamic(99));
    EXPECT_EQ(rt::getField(rs, String("length")).asInt(), 3);
    // Members the class names but does not let scripts write, and names it does not have at all,
    // are both refused with "Invalid field:" and the name.
    EXPECT_EQ(thrownText([&] { rt::setField(conn, String("dbName"), Dynamic(1)); }), "Invalid field:dbName");
    EXPECT_EQ(thrownText([&] { rt::setField(rs, String("hasNext"), Dynamic(1)); }), "Invalid field:hasNext");
    EXPECT_EQ(thrownText([&] { rt::setField(conn, String("other"), Dynamic(1)); }), "Invalid field:other");
    // requests is writable from a script, and the write replaces the list the connection holds.
    rt::setField(conn, String("requests"), Dynamic(rt::makeArray()));
    EXPECT_EQ(db->requests->length(), 0u);
}

}  // namespace

#include <thread>

#include "app/db/SqliteNative.hpp"

namespace {

// Scripts on several threads may share one connection; the module lets them take turns.
TEST(SqliteModule, ThreadsSharingAConnectionTakeTurns) {
    TempDir dir;
    const auto& native = sqliteNative();
    // Uses the module's functions without the connection class, so the turns are those the module
    // itself gives.
    Dynamic c = (*native.connect)(String(dir.file("shared.db")));
    (*native.request)(c, String("CREATE TABLE t (n INTEGER)"), Dynamic());
    (*native.request)(c, String("BEGIN"), Dynamic());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                (*native.request)(c, String("INSERT INTO t VALUES (?)"),
                                  Dynamic(rt::makeArray({Dynamic(t * 1000 + i)})));
                Dynamic r = (*native.request)(c, String("SELECT count(*) AS n FROM t"), Dynamic());
                (*native.resultNext)(r);
                (*native.resultRelease)(r);
            }
        });
    for (auto& th : threads) th.join();
    Dynamic r = (*native.request)(c, String("SELECT count(*) AS n FROM t"), Dynamic());
    EXPECT_EQ(rt::getField((*native.resultNext)(r), String("n")).asInt(), 800);
    (*native.close)(c);
}

}  // namespace

namespace {

TEST_F(SqliteLayer, ARequestRunsExactlyOneStatement) {
    exec("CREATE TABLE t (x)");
    // The whole text is refused before any part runs, so t still has no row afterwards.
    EXPECT_EQ(thrownText([&] { db->request(String("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)")); }),
              "Error while executing INSERT INTO t VALUES (1); INSERT INTO t VALUES (2) "
              "(More than one statement in the SQL text)");
    EXPECT_NE(thrownText([&] { db->request(String("INSERT INTO t VALUES (1); garbage")); }), "<nothing thrown>");
    EXPECT_EQ(db->request(String("SELECT count(*) FROM t"))->getIntResult(0), 0);  // no part of them ran
    // Empty statements, white space and comments around the one statement are no second one.
    for (const char* sql : {"SELECT 7;", "SELECT 7;; ;", " ; ;SELECT 7", "SELECT 7; -- done", "SELECT 7 /* done */",
                            "SELECT 7; /* left open"})
        EXPECT_EQ(db->request(String(sql))->getIntResult(0), 7) << sql;
    // A text with only a comment runs as no statement and has no columns.
    EXPECT_EQ(db->request(String("-- nothing"))->get_nfields(), 0);
}

TEST_F(SqliteLayer, IntegerReadsStopAtTheEndsOfTheRange) {
    auto rs =
        db->request(String("SELECT '5000000000', 1e300, -1e300, '99999999999999999999', '-99999999999999999999', 'x', "
                           "2.9, -2.9, 1e300 * 1e300 - 1e300 * 1e300"));
    // Integer reads clamp and truncate: a text too large for 64 bits gives INT64_MAX or INT64_MIN,
    // 1e300 the same, 'x' gives 0, 2.9 and -2.9 go toward zero, and the last column, which has no
    // finite value, reads as 0.
    const int64_t expected[] = {5000000000LL, INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN, 0, 2, -2, 0};
    for (int i = 0; i < int(std::size(expected)); ++i) EXPECT_EQ(rs->getIntResult(i), expected[i]) << i;
}

TEST_F(SqliteLayer, NamesHoldingANulAreRefused) {
    const std::string name = dir.file("a") + '\0' + "b";
    EXPECT_EQ(thrownText([&] { Sqlite::open(String(name)); }), "Invalid database file name: it holds a NUL character");
    // Refused before opening, so no file named by the text before the NUL is made.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    exec("CREATE TABLE b (data BLOB)");
    exec("INSERT INTO b VALUES (zeroblob(1))");
    EXPECT_EQ(thrownText([&] { db->blobOpen(String(std::string("b\0x", 3)), String("data"), 1); }),
              "Invalid table name: it holds a NUL character");
    using namespace std::string_literals;
    // Also when a statement of the text before the NUL waits for reuse.
    exec("SELECT 1");
    // The s literals keep the NUL and the text after it in both the request and the expected
    // message.
    EXPECT_EQ(thrownText([&] { db->request(String("SELECT 1\0; DROP TABLE b"s)); }),
              "Error while executing SELECT 1\0; DROP TABLE b (Invalid SQL text: it holds a NUL character)"s);
}

}  // namespace

namespace {

TEST_F(SqliteLayer, AStatementRunAgainKeepsNoValueOfTheRunBefore) {
    exec("CREATE TABLE t (a, b)");
    const String insert("INSERT INTO t VALUES (?, ?)");
    db->request(insert, rt::makeArray({Dynamic(1), Dynamic("one")}));
    // The second value is not bound this time, so b is null rather than the "one" of the run
    // before; with no parameters both columns are null.
    db->request(insert, rt::makeArray({Dynamic(2)}));
    db->request(insert);
    auto rows = db->request(String("SELECT a, b FROM t ORDER BY rowid"))->results();
    EXPECT_EQ(rt::toString(Dynamic(rows)), "{{ a : 1, b : one }, { a : 2, b : null }, { a : null, b : null }}");
}

// A query's later steps still compare with its parameters after the caller released them.
TEST_F(SqliteLayer, ParametersOutliveTheRequestWhileRowsRemain) {
    exec("CREATE TABLE t (n INTEGER, s TEXT, b BLOB)");
    for (int i = 0; i < 200; ++i) {
        auto blob = rt::make<rt::Bytes>("key", 3);
        // Every odd i gets an "odd" text, and each i divisible by 4 gets the BLOB, so the query
        // below matches n = 0, 4, 8 and so on up to 196: 50 rows.
        db->request(String("INSERT INTO t VALUES (?, ?, ?)"),
                    rt::makeArray({Dynamic(i), Dynamic(std::string(i % 2 ? "odd " : "even ") + std::string(40, 'x')),
                                   i % 4 == 0 ? Dynamic(blob) : Dynamic()}));
    }
    auto rs =
        db->request(String("SELECT n FROM t WHERE s = ? AND b = ?"),
                    rt::makeArray({Dynamic("even " + std::string(40, 'x')), Dynamic(rt::make<rt::Bytes>("key", 3))}));
    // Other texts of the same length take the memory the parameters had.
    std::vector<String> churn;
    for (int i = 0; i < 100; ++i) churn.emplace_back("even " + std::string(40, 'y'));
    int count = 0;
    while (rs->hasNext()) EXPECT_EQ(rt::getField(rs->next(), String("n")).asInt(), 4 * count++);
    EXPECT_EQ(count, 50);
}

}  // namespace

namespace {

// Requests reuse what they hand the module from one call to the next: a handle written to `c` in
// between must still be the one the next request goes through.
TEST_F(SqliteLayer, ARequestGoesThroughTheHandleThatCHoldsAtTheTime) {
    exec("CREATE TABLE t (a)");
    auto other = Sqlite::open(String(dir.file("other.db")));
    other->request(String("CREATE TABLE t (a)"))->close();
    const String insert("INSERT INTO t VALUES (?)");
    auto insertValue = [&](int v) { db->request(insert, rt::makeArray({Dynamic(v)}))->close(); };
    insertValue(1);
    const Dynamic own = db->c;
    // The next insert goes through other's handle, so it lands in other.db.
    db->c = other->c;
    insertValue(2);
    db->c = Dynamic(String("not a handle"));
    // A string in c is refused, and the failure is reported as the statement's.
    EXPECT_EQ(thrownText([&] { insertValue(3); }),
              "Error while executing INSERT INTO t VALUES (?) (Invalid sqlite connection handle)");
    db->c = own;
    insertValue(4);
    auto all = [](SqliteConnection& c) {
        return rt::toString(Dynamic(c.request(String("SELECT a FROM t ORDER BY rowid"))->results()));
    };
    // Only 1 and 4 went through the connection's own handle, and 2 went to the other file.
    EXPECT_EQ(all(*db), "{{ a : 1 }, { a : 4 }}");
    EXPECT_EQ(all(*other), "{{ a : 2 }}");
    other->close();
}

}  // namespace
