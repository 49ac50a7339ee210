// One connection used by several threads at once, as script threads share the project's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../TempDir.hpp"
#include "app/db/Sqlite.hpp"
#include "app/db/SqliteBlob.hpp"
#include "app/db/SqliteResultSet.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"

using namespace kestrin::db;
using rt::Dynamic;
using rt::String;

namespace {

TEST(SharedConnection, ThreadsTakeTurnsOnTheListsAndTheRowCache) {
    TempDir dir;
    auto db = Sqlite::open(String(dir.file("shared.db")));
    db->request(String("CREATE TABLE t (n INTEGER)"));
    db->request(String("INSERT INTO t VALUES (1), (2), (3)"));
    db->request(String("CREATE TABLE b (data BLOB)"));
    db->request(String("INSERT INTO b VALUES (zeroblob(4))"));
    // One result set read by every thread: its cached rows are shared too.
    auto shared = db->request(
        String("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x, 'row ' || x AS s FROM c"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            try {
                for (int i = 0; i < 20000; ++i) {
                    auto rs = db->request(String("SELECT n FROM t"));
                    if (rs->get_length() != 3) ++failures;
                    if (i % 100) rs->close();  // every hundredth stays listed until the end
                    shared->hasNext();
                    // Rows go on whichever thread took them, while others fill the next ones.
                    Dynamic row = shared->next();
                    if (rt::toString(rt::getField(row, String("s"))).str() !=
                        "row " + std::to_string(rt::getField(row, String("x")).asInt()))
                        ++failures;
                    if (t == 0 && i % 100 == 0) db->blobOpen(String("b"), String("data"), 1)->close();
                    // Seen as a list while the others take the row waiting in front.
                    if (t == 1 && i % 10 == 0) rt::getField(Dynamic(shared), String("cache"));
                }
            } catch (...) {
                ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(db->requests->length(), 4u + 4u * 200u + 1u);  // the set-up, every hundredth and `shared`
    EXPECT_EQ(db->blobs->length(), 0u);
    db->close();
    EXPECT_EQ(db->requests->length(), 0u);
}

}  // namespace

namespace {

// Result sets are made in blocks their connection shares out; they outlive the connection and
// may go on another thread, in any order.
TEST(SharedConnection, ResultSetsOutliveTheirConnectionAndGoOnAnyThread) {
    TempDir dir;
    std::vector<rt::Ref<ResultSet>> kept;
    {
        auto db = Sqlite::open(String(dir.file("outlive.db")));
        db->request(String("CREATE TABLE t (n INTEGER)"));
        for (int i = 0; i < 300; ++i)
            kept.push_back(db->request(String("INSERT INTO t VALUES (?)"), rt::makeArray({Dynamic(i)})));
        kept.push_back(db->request(String("SELECT n FROM t")));
        db->close();
    }
    auto* last = static_cast<SqliteResultSet*>(kept.back().get());
    EXPECT_EQ(last->connection(), nullptr);
    EXPECT_ANY_THROW(last->close());  // its handle was ended with the connection
    std::thread other([&] {
        for (size_t i = 0; i < kept.size(); i += 2) kept[i] = nullptr;
    });
    other.join();
    kept.clear();
}

TEST(SharedDatabase, ASecondWriterWaitsForTheFirst) {
    TempDir dir;
    const String file(dir.file("busy.db"));
    auto first = Sqlite::open(file);
    auto second = Sqlite::open(file);
    first->request(String("CREATE TABLE t (n)"));
    first->request(String("BEGIN IMMEDIATE"));
    first->request(String("INSERT INTO t VALUES (1)"));
    std::thread finishing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the second writer waits meanwhile
        first->request(String("COMMIT"));
    });
    std::string outcome = "inserted";
    try {
        second->request(String("INSERT INTO t VALUES (2)"));
    } catch (...) {
        outcome = rt::describeCurrentException().str();
    }
    finishing.join();
    EXPECT_EQ(outcome, "inserted");
    EXPECT_EQ(second->request(String("SELECT count(*) FROM t"))->getIntResult(0), 2);
    first->close();
    second->close();
}

// However a writing transaction ends, the next writer of the file gets the turn, instead of waiting
// it out and failing with "database is locked".
TEST(SharedDatabase, TheWritersTurnGoesWhenTheTransactionEnds) {
    const char* const endings[][3] = {
        {"BEGIN", "COMMIT", ""},
        {"BEGIN", "ROLLBACK", ""},
        {"BEGIN IMMEDIATE", "END", ""},
        {"SAVEPOINT s", "RELEASE s", ""},
        // A failing statement inside the transaction keeps it open until its end.
        {"BEGIN", "ROLLBACK", "INSERT INTO t VALUES (1)"},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending[1]);
        TempDir dir;
        const String file(dir.file("turn.db"));
        auto first = Sqlite::open(file);
        auto second = Sqlite::open(file);
        first->request(String("CREATE TABLE t (n PRIMARY KEY)"));
        first->request(String(ending[0]));
        first->request(String("INSERT INTO t VALUES (1)"));
        first->request(String("INSERT INTO t VALUES (2)"));
        if (*ending[2]) {
            EXPECT_ANY_THROW(first->request(String(ending[2])));
        }
        first->request(String(ending[1]));
        EXPECT_NO_THROW(second->request(String("INSERT INTO t VALUES (3)")));
        first->close();
        second->close();
    }
}

}  // namespace
