/*
 * Tests Env::runSQL: how a script is cut into statements, how the transaction wraps them, which
 * error wins when several steps fail, and how script files are read. As these tests call it, a
 * third argument of false passes the script as text, leaving it out makes the string a file path,
 * and a fourth argument of false sends the statements without BEGIN TRANSACTION and COMMIT.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../TempDir.hpp"
#include "RecordingConnection.hpp"
#include "app/Env.hpp"
#include "app/db/Sqlite.hpp"
#include "support/ThrownText.hpp"

using kestrin::Env;
using Statements = std::vector<std::string>;

namespace {

// One script and the statements the connection must receive, in order.
struct ScriptCase {
    const char* what;
    const char* script;
    Statements sent;
};

// A ; ends a statement only outside literals, quoted or bracketed names and comments; -- comments
// run to line end; lines are joined by one space. In "lines joined by one space", "SELECT a,  "
// keeps its two trailing spaces, gains one joiner, and " b" loses its leading space, giving three
// spaces. A trigger body stays one statement through END, even with a CASE ... END inside it,
// while BEGIN TRANSACTION is an ordinary statement.
const ScriptCase kScripts[] = {
    {"statement ends, several on a line",
     "CREATE TABLE t (a);\n  INSERT INTO t VALUES (1);  INSERT INTO t VALUES (2);",
     {"CREATE TABLE t (a)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)"}},
    {"quoted ; and -- on one line",
     "INSERT INTO t VALUES ('a;b', \"c;d\"); -- tail;\nINSERT INTO t VALUES ('x -- y');",
     {"INSERT INTO t VALUES ('a;b', \"c;d\")", "INSERT INTO t VALUES ('x -- y')"}},
    {"lines joined by one space", "SELECT a,  \n   b\n\n -- between\n FROM t;", {"SELECT a,   b FROM t"}},
    {"trigger with BEGIN on its own line",
     "CREATE TRIGGER tr AFTER INSERT ON t\nBEGIN\n  INSERT INTO u VALUES (1);\n  UPDATE u SET x = 2;\nEND;\nSELECT 1;",
     {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1); UPDATE u SET x = 2; END", "SELECT 1"}},
    {"trigger with BEGIN ending its first line",
     "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  INSERT INTO u VALUES (1);\nEND;\nSELECT 1;",
     {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1); END", "SELECT 1"}},
    {"trigger body with a CASE",
     "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n SELECT CASE WHEN 1 THEN 2 END;\nEND;",
     {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT CASE WHEN 1 THEN 2 END; END"}},
    {"one-line CASE ... END",
     "SELECT CASE WHEN a THEN 1 ELSE 2 END FROM t;\nSELECT 2;",
     {"SELECT CASE WHEN a THEN 1 ELSE 2 END FROM t", "SELECT 2"}},
    {"BEGIN TRANSACTION inside the script",
     "BEGIN TRANSACTION;\nINSERT INTO t VALUES (1);\nEND TRANSACTION;",
     {"BEGIN TRANSACTION", "INSERT INTO t VALUES (1)", "END TRANSACTION"}},
    {"literal across ;, -- and a line break",
     "INSERT INTO t VALUES ('a;b\n  -- kept\nc');\nSELECT 1;",
     {"INSERT INTO t VALUES ('a;b\n  -- kept\nc')", "SELECT 1"}},
    {"literal across a CR LF break",
     "INSERT INTO t VALUES ('a\r\nb');\r\nSELECT 1;",
     {"INSERT INTO t VALUES ('a\r\nb')", "SELECT 1"}},
    {"doubled apostrophes", "INSERT INTO t VALUES ('it''s; -- fine');", {"INSERT INTO t VALUES ('it''s; -- fine')"}},
    {"block comment holding ;", "SELECT /* ; -- */ 1;", {"SELECT /* ; -- */ 1"}},
    {"quoted names holding ; and --",
     "SELECT [a;b], `c;d`, [x -- y] FROM t;\nSELECT `e``;f`;",
     {"SELECT [a;b], `c;d`, [x -- y] FROM t", "SELECT `e``;f`"}},
    {"a quoted name across a line break",
     "CREATE TABLE [two\nlines] (a);\nSELECT 1;",
     {"CREATE TABLE [two\nlines] (a)", "SELECT 1"}},
    {"no final ;", "SELECT 1;\nSELECT\n 2", {"SELECT 1", "SELECT 2"}},
    {"stray ;", ";; SELECT 1;;", {"SELECT 1"}},
    {"comments only", "-- one\n   -- two\n", {}},
    {"empty", "", {}},
};

// Each case gets a fresh connection and no transaction, so `sent` holds only the statements cut
// from the script.
TEST(RunSql, ScriptsAreCutIntoTheseStatements) {
    for (const auto& c : kScripts) {
        auto conn = rt::make<RecordingConnection>();
        Env::runSQL(*conn, rt::String(c.script), false, false);
        EXPECT_EQ(conn->sent, c.sent) << c.what;
    }
}

// A null script still opens and commits the transaction, sending nothing between.
TEST(RunSql, TransactionWrapsTheScriptAndANullScriptSendsNothingElse) {
    auto conn = rt::make<RecordingConnection>();
    Env::runSQL(*conn, rt::String("SELECT 1;"), false);
    EXPECT_EQ(conn->sent, (Statements{"BEGIN TRANSACTION", "SELECT 1", "COMMIT"}));
    conn->sent.clear();
    Env::runSQL(*conn, rt::String(), false);
    EXPECT_EQ(conn->sent, (Statements{"BEGIN TRANSACTION", "COMMIT"}));
}

TEST(RunSql, AFailingStatementRollsBackAndItsErrorWinsOverAFailingRollback) {
    auto conn = rt::make<RecordingConnection>();
    conn->failOn = {"B"};
    // C is never sent: the first failure stops the script, rolls back and rethrows that
    // statement's error.
    EXPECT_EQ(thrownText([&] { Env::runSQL(*conn, rt::String("A; B; C;"), false); }), "failed: B");
    EXPECT_EQ(conn->sent, (Statements{"BEGIN TRANSACTION", "A", "B", "ROLLBACK"}));

    conn->sent.clear();
    conn->failOn = {"B", "ROLLBACK"};
    // The rollback fails as well, but the statement's error is the one that propagates.
    EXPECT_EQ(thrownText([&] { Env::runSQL(*conn, rt::String("A; B; C;"), false); }), "failed: B");

    conn->sent.clear();
    conn->failOn = {"BEGIN TRANSACTION"};
    // When BEGIN fails, nothing else is sent, not even a rollback.
    EXPECT_EQ(thrownText([&] { Env::runSQL(*conn, rt::String("A;"), false); }), "failed: BEGIN TRANSACTION");
    EXPECT_EQ(conn->sent, (Statements{"BEGIN TRANSACTION"}));
}

// The third insert names a missing table; the rollback removes the two rows already inserted.
TEST(RunSql, ARolledBackScriptLeavesNoRowInARealDatabase) {
    TempDir dir;
    auto db = kestrin::db::Sqlite::open(rt::String(dir.file("t.db")));
    db->request(rt::String("CREATE TABLE t (a)"));
    const char* script = "INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);\nINSERT INTO missing VALUES (3);";
    EXPECT_EQ(thrownText([&] { Env::runSQL(*db, rt::String(script), false); }),
              "Error while executing INSERT INTO missing VALUES (3) (no such table: missing)");
    EXPECT_EQ(db->request(rt::String("SELECT count(*) FROM t"))->getIntResult(0), 0);
    // No transaction: what ran before the error stays.
    EXPECT_NE(thrownText([&] { Env::runSQL(*db, rt::String(script), false, false); }), "<nothing thrown>");
    EXPECT_EQ(db->request(rt::String("SELECT count(*) FROM t"))->getIntResult(0), 2);
}

// A deferred foreign-key check fails only at COMMIT, and runSQL must then roll back.
TEST(RunSql, AFailingCommitIsRolledBack) {
    TempDir dir;
    auto db = kestrin::db::Sqlite::open(rt::String(dir.file("t.db")));
    db->request(rt::String("PRAGMA foreign_keys = ON"));
    db->request(rt::String("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
    db->request(rt::String("CREATE TABLE child (p REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)"));
    // The missing parent is found only when the script commits.
    EXPECT_EQ(thrownText([&] { Env::runSQL(*db, rt::String("INSERT INTO child VALUES (1);"), false); }),
              "Error while executing COMMIT (FOREIGN KEY constraint failed)");
    EXPECT_EQ(db->request(rt::String("SELECT count(*) FROM child"))->getIntResult(0), 0);
    // No transaction is left open: a new one can begin.
    EXPECT_EQ(thrownText([&] { db->request(rt::String("BEGIN")); }), "<nothing thrown>");
    db->close();
}

// The file starts with a byte-order mark and uses CR LF line ends; the mark and the comment line
// are dropped, and "SELECT\n\n 1" becomes "SELECT 1".
TEST(RunSql, ScriptFilesAreReadLineByLine) {
    TempDir dir;
    const std::string path = dir.file("script.sql");
    // A literal keeps its line ends and blank lines as the file has them.
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF-- schema\r\nCREATE TABLE t (a);\r\n\r\n"
                                             "INSERT INTO t VALUES ('x;\r\n\r\ny\n\nz\n');\nSELECT\n\n 1";
    auto conn = rt::make<RecordingConnection>();
    Env::runSQL(*conn, rt::String(path));
    EXPECT_EQ(conn->sent, (Statements{"BEGIN TRANSACTION", "CREATE TABLE t (a)",
                                      "INSERT INTO t VALUES ('x;\r\n\r\ny\n\nz\n')", "SELECT 1", "COMMIT"}));

    conn->sent.clear();
    // A missing file throws before BEGIN TRANSACTION is sent, so nothing is recorded.
    EXPECT_NE(thrownText([&] { Env::runSQL(*conn, rt::String(dir.file("missing.sql"))); }), "<nothing thrown>");
    EXPECT_TRUE(conn->sent.empty());
}

// Counts this process's open file descriptors by listing /proc/self/fd; the iterator's own
// descriptor is counted in every call, so two counts stay comparable.
size_t openFiles() {
    return size_t(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// When both B and ROLLBACK fail, the open-descriptor count must still match its value before the
// call, showing the script file was closed on that path too.
TEST(RunSql, TheScriptFileIsClosedWhenTheRollbackFailsToo) {
    TempDir dir;
    const std::string path = dir.file("failing.sql");
    std::ofstream(path) << "A;\nB;\n";
    auto conn = rt::make<RecordingConnection>();
    conn->failOn = {"B", "ROLLBACK"};
    const size_t before = openFiles();
    EXPECT_EQ(thrownText([&] { Env::runSQL(*conn, rt::String(path)); }), "failed: B");
    EXPECT_EQ(openFiles(), before);
}

}  // namespace
