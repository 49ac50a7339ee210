// Rows share their query's field names and hold only their values; to every reader they are
// records like any other.
#include <gtest/gtest.h>

#include <thread>

#include "../TempDir.hpp"
#include "app/db/Sqlite.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/text/Json.hpp"

using namespace kestrin::db;
using rt::Dynamic;
using rt::String;

namespace {

class RowRecord : public ::testing::Test {
protected:
    TempDir dir;
    rt::Ref<SqliteConnection> db = Sqlite::open(String(dir.file("rows.db")));
    std::vector<Dynamic> rows(const char* sql) {
        std::vector<Dynamic> out;
        auto rs = db->request(String(sql));
        while (rs->hasNext()) out.push_back(rs->next());
        return out;
    }
    static std::string names(const Dynamic& row) {
        std::string out;
        auto fields = rt::Reflect::fields(row);
        for (const Dynamic& name : fields->items()) out += rt::toString(name).str() + " ";
        return out;
    }
};

TEST_F(RowRecord, FieldsKeepColumnOrderAndEachRowItsOwnValues) {
    auto two = rows("SELECT 1 AS b, 'x' AS a UNION ALL SELECT 2, 'y'");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(rt::toString(two[0]), "{ b : 1, a : x }");
    EXPECT_EQ(rt::toString(two[1]), "{ b : 2, a : y }");
    EXPECT_EQ(names(two[1]), "b a ");
    EXPECT_EQ(rt::Json::stringify(two[1]), "{\"b\":2,\"a\":\"y\"}");

    // A write to a field it has changes that row alone; a new field makes its layout its own.
    rt::setField(two[0], String("a"), Dynamic("changed"));
    rt::setField(two[0], String("extra"), Dynamic(3));
    EXPECT_EQ(rt::toString(two[0]), "{ b : 1, a : changed, extra : 3 }");
    EXPECT_EQ(rt::toString(two[1]), "{ b : 2, a : y }");
    EXPECT_TRUE(rt::Reflect::deleteField(two[1], String("b")));
    EXPECT_FALSE(rt::Reflect::deleteField(two[1], String("b")));
    EXPECT_EQ(rt::toString(two[1]), "{ a : y }");
    EXPECT_TRUE(rt::getField(two[1], String("b")).isNull());

    // Rows made afterwards from the same statement still have every column.
    EXPECT_EQ(rt::toString(rows("SELECT 1 AS b, 'x' AS a UNION ALL SELECT 2, 'y'")[1]), "{ b : 2, a : y }");
    auto copy = rt::Reflect::copy(two[0]);
    EXPECT_EQ(rt::toString(copy), "{ b : 1, a : changed, extra : 3 }");
    EXPECT_TRUE(rt::equals(two[0], two[0]));
}

TEST_F(RowRecord, ManyColumnsAreFoundByName) {
    std::string sql = "SELECT ";
    for (int i = 0; i < 40; ++i) sql += (i ? ", " : "") + std::to_string(i) + " AS c" + std::to_string(i);
    Dynamic row = rows(sql.c_str())[0];
    for (int i = 0; i < 40; ++i) EXPECT_EQ(rt::getField(row, String("c" + std::to_string(i))).asInt(), i);
    rt::setField(row, String("c40"), Dynamic(40));
    EXPECT_EQ(rt::getField(row, String("c40")).asInt(), 40);
    EXPECT_EQ(rt::getField(row, String("c7")).asInt(), 7);
}

TEST_F(RowRecord, RowsCrossIntoLuaAsTables) {
    db->request(String("CREATE TABLE t (id INTEGER, name TEXT)"));
    db->request(String("INSERT INTO t VALUES (7, 'seven')"));
    Dynamic row = rows("SELECT id, name FROM t")[0];
    auto vm = rt::make<kestrin::LuaJIT>(Dynamic());
    vm->loadLibs(rt::makeArray({Dynamic("base"), Dynamic("string")}));
    vm->setVars(Dynamic(rt::makeAnon({{String("row"), row}})));
    Dynamic back = vm->execute(String("local n = 0 for _ in pairs(row) do n = n + 1 end\n"
                                      "return {text = row.name .. row.id, fields = n}"),
                               String("rows"));
    EXPECT_EQ(rt::toString(rt::getField(back, String("text"))), "seven7");
    EXPECT_EQ(rt::getField(back, String("fields")).asInt(), 2);
    vm->terminate();
}

// Short texts live in their row's block, longer ones apart; either kind outlives the row, on any
// thread, and a row whose layout became its own still releases its block.
TEST_F(RowRecord, TextsOutliveTheirRow) {
    const std::string longText(300, 'L');
    db->request(String("CREATE TABLE t (a TEXT, b TEXT, c INTEGER, d TEXT)"));
    db->startTransaction();
    for (int i = 0; i < 2000; ++i)
        db->request(String("INSERT INTO t VALUES (?, ?, ?, ?)"),
                    rt::makeArray({Dynamic("short " + std::to_string(i)), Dynamic(longText), Dynamic(i), Dynamic("")}));
    db->request(String("COMMIT"));
    std::vector<Dynamic> kept;
    {
        auto all = rows("SELECT a, b, c, d FROM t");
        ASSERT_EQ(all.size(), 2000u);
        for (const Dynamic& row : all) kept.push_back(rt::getField(row, String("a")));
        kept.push_back(rt::getField(all[0], String("b")));
        kept.push_back(rt::getField(all[0], String("d")));
        rt::setField(all[1], String("extra"), Dynamic(1));
        rt::setField(all[2], String("a"), Dynamic("replaced"));
        EXPECT_EQ(rt::toString(all[1]).str(), "{ a : short 1, b : " + longText + ", c : 1, d : , extra : 1 }");
        EXPECT_EQ(rt::toString(rt::getField(all[2], String("a"))), "replaced");
        // Half the texts go on another thread while the rows go here.
        std::vector<Dynamic> elsewhere(kept.begin(), kept.begin() + 1000);
        std::thread away([moved = std::move(elsewhere)]() mutable { moved.clear(); });
        all.clear();
        away.join();
    }
    ASSERT_EQ(kept.size(), 2002u);
    EXPECT_EQ(kept[0].rawString().view(), "short 0");
    EXPECT_EQ(kept[1999].rawString().view(), "short 1999");
    EXPECT_EQ(kept[2000].rawString().view(), longText);
    EXPECT_TRUE(kept[2001].isString());
    EXPECT_EQ(kept[2001].rawString().length(), 0u);
}

// A row that its reader released lends its block to the next one; whatever a reader still holds of
// an earlier row, on this thread or another, keeps its values. Rows with short texts alone and rows
// with a long one too are told reusable in different ways, so both are read.
TEST_F(RowRecord, WhatAReaderKeptOfARowStaysAsItWas) {
    db->request(String("CREATE TABLE t (n INTEGER, s TEXT, l TEXT)"));
    db->startTransaction();
    const std::string longText(100, 'L');
    for (int i = 0; i < 60; ++i)
        db->request(String("INSERT INTO t VALUES (?, ?, ?)"),
                    rt::makeArray({Dynamic(i), Dynamic("text " + std::to_string(i) + std::string(size_t(i % 7), '+')),
                                   Dynamic(longText + std::to_string(i))}));
    db->request(String("COMMIT"));
    struct Kept {
        int n;
        Dynamic row, text;
        rt::WeakRef<rt::Object> weak;
    };
    for (const bool withLong : {true, false}) {
        SCOPED_TRACE(withLong ? "with a long text" : "short texts alone");
        std::vector<Kept> kept;
        std::vector<Dynamic> toOtherThread;
        auto rs = db->request(String(withLong ? "SELECT n, s, l FROM t" : "SELECT n, s FROM t"));
        for (int i = 0; rs->hasNext(); ++i) {
            Dynamic row = rs->next();
            switch (i % 7) {
                case 0:
                    kept.push_back({i, Dynamic(), rt::getField(row, String("s")), {}});
                    break;
                case 1:
                    kept.push_back({i, row, Dynamic(), {}});
                    break;
                case 2:
                    kept.push_back({i, Dynamic(), Dynamic(), rt::WeakRef<rt::Object>(row.asObject())});
                    break;
                case 3:
                    rt::setField(row, String("s"), Dynamic(rt::makeArray({Dynamic(i)})));
                    break;
                case 4:
                    toOtherThread.push_back(row);
                    break;
                // A text of its own written over a placed one, and a text kept after its row was written.
                case 5:
                    rt::setField(row, String("n"), Dynamic(String(std::string(80, 'x'))));
                    kept.push_back({i, Dynamic(), rt::getField(row, String("s")), {}});
                    break;
                default:
                    break;  // released at once
            }
            if (toOtherThread.size() == 3) {
                std::thread reader([rows = std::move(toOtherThread)] {
                    for (const Dynamic& r : rows)
                        EXPECT_TRUE(rt::toString(rt::getField(r, String("s"))).view().starts_with("text "));
                });
                reader.join();
                toOtherThread.clear();
            }
        }
        rs->close();
        ASSERT_EQ(kept.size(), 35u);
        for (const Kept& k : kept) {
            const std::string text = "text " + std::to_string(k.n) + std::string(size_t(k.n % 7), '+');
            if (!k.text.isNull()) {
                EXPECT_EQ(k.text.rawString().view(), text);
            }
            if (!k.row.isNull()) {
                EXPECT_EQ(rt::getField(k.row, String("n")).asInt(), k.n);
                EXPECT_EQ(rt::toString(rt::getField(k.row, String("s"))).str(), text);
                if (withLong) {
                    EXPECT_EQ(rt::toString(rt::getField(k.row, String("l"))).str(), longText + std::to_string(k.n));
                }
            }
            // A row still reachable through a weak link is not filled again.
            if (rt::Ref<rt::Object> row = k.weak.lock()) {
                EXPECT_EQ(rt::getField(Dynamic(row), String("n")).asInt(), k.n);
            }
        }
    }
    // Once its rows are done, the statement holds none of them.
    auto last = db->request(String("SELECT n, s, l FROM t WHERE n = 59"));
    rt::WeakRef<rt::Object> lastRow(last->next().asObject());
    EXPECT_FALSE(last->hasNext());
    EXPECT_TRUE(lastRow.expired());
}

}  // namespace
