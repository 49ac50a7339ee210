// Lib.SQLight in a real session on a real SQLite file: connections listed until closed, and
// closed by the session's end.
#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "TempProject.hpp"
#include "lua/LuaSession.hpp"

namespace {

using Resource = kestrin::lua::LuaSession::Resource;

TEST(LuaSQLightTest, ConnectionsAreListedUntilClosed) {
    apitest::TempProject folder;
    apitest::SessionUnderTest under;
    // Both connections open the same file, so B's select sees the row A wrote.
    under.run(R"(
        local R = Lib.Reflect.callMethod
        A = Lib.SQLight.Connection.new('db.sqlite')
        B = Lib.SQLight.Connection.new('db.sqlite')
        R(A, 'request', {'CREATE TABLE t (x INTEGER)'})
        R(A, 'request', {'INSERT INTO t VALUES (7)'})
        Lib.Sys.trace(#Lib.Reflect.callMethod(B, 'request', {'SELECT x FROM t'}) ~= nil)
    )");
    // The logged lines are printed if the count is wrong, to show what the script reported.
    EXPECT_EQ(under.session->snapshot(Resource::openedConnections).size(), 2u)
        << ::testing::PrintToString(under.logged());
    under.more("Lib.Reflect.callMethod(A, 'close', {})");
    ASSERT_EQ(under.session->snapshot(Resource::openedConnections).size(), 1u);
    // Closing A again and calling B.__onCloseConnection with an empty List both leave B listed.
    under.more("Lib.Reflect.callMethod(A, 'close', {})  B.__onCloseConnection(Lib.Sys.List.new())");
    EXPECT_EQ(under.session->snapshot(Resource::openedConnections).size(), 1u);
    // a path that cannot be opened fails in the script and lists nothing
    under.more("Lib.SQLight.Connection.new('no/such/folder/db.sqlite')");
    EXPECT_EQ(under.session->snapshot(Resource::openedConnections).size(), 1u);
    bool failed = false;
    // The failure is expected in the log at level 1, unlike the level 0 of traces.
    for (const auto& line : under.logged()) failed = failed || line.find("@1") != std::string::npos;
    EXPECT_TRUE(failed);
}

TEST(LuaSQLightTest, ParametersComeAsASequenceOrNilAndAConnectionClosesOnce) {
    apitest::TempProject folder;
    apitest::SessionUnderTest under;
    under.run(R"(
        C = Lib.SQLight.Connection.new('db.sqlite')
        C:request('CREATE TABLE t (a, b)')
        C:request('INSERT INTO t VALUES (?, ?)', {7, 'seven'})
        C:request('INSERT INTO t VALUES (?, ?)', {})
        C:request('INSERT INTO t VALUES (?, ?)')
        for _, params in ipairs({'x', {a = 1}}) do
            Lib.Sys.trace(select(2, pcall(function() C:request('INSERT INTO t VALUES (?, ?)', params) end)))
        end
        local row = C:request('SELECT count(*) AS n, sum(a) AS s, max(b) AS b FROM t'):next()
        Lib.Sys.trace(row.n .. ' ' .. row.s .. ' ' .. row.b)
        C:close()
        C:close()
        Lib.Sys.trace(select(2, pcall(function() C:request('SELECT 1') end)))
    )");
    const std::string refused = "test:8: TypeError: SqliteConnection.request: argument 2 must be an array or nil, got ";
    EXPECT_EQ(under.logged(), (std::vector<std::string>{
                                  refused + "a string (\"x\")@0",
                                  refused + "a table@0",
                                  "3 7 seven@0",
                                  "test:14: Error while executing SELECT 1 (Sqlite connection is closed)@0",
                              }));
    // After the close the session lists no connection.
    EXPECT_TRUE(under.session->snapshot(Resource::openedConnections).empty());
}

TEST(LuaSQLightTest, TheSessionsEndClosesWhatIsStillOpen) {
    apitest::TempProject folder;
    apitest::SessionUnderTest under;
    under.run("C = Lib.SQLight.Connection.new('db.sqlite')");
    std::vector<rt::Dynamic> open = under.session->snapshot(Resource::openedConnections);
    ASSERT_EQ(open.size(), 1u);
    // Terminating the session leaves it not alive, so the fixture's destructor does not terminate
    // it again.
    under.manager->terminateLuaInstance(under.session);
    EXPECT_TRUE(under.session->snapshot(Resource::openedConnections).empty());
    // closed: a request on it fails
    EXPECT_ANY_THROW(rt::callMethod(open[0], "request", rt::Args()));
    const rt::Dynamic sql(rt::String("SELECT 1"));
    EXPECT_ANY_THROW(rt::callMethod(open[0], "request", rt::Args(&sql, 1)));
}

}  // namespace
