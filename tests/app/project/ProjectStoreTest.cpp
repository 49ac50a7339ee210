/*
 * Tests ProjectHelper::openProject on SQLite files prepared in a temporary directory. It reads the
 * single ProjectConfiguration row, upgrades older schema versions to 1.01 by running the schema
 * asset once as an all-or-nothing step, and registers the opened connection in ProjectConnection.
 * On failure it throws and leaves no connection registered. The fixture swaps the asset reader for
 * a counting wrapper around the previous reader and restores it in TearDown. ProjectTree adds a
 * ProjectStructure table of folders and files and tests lookups between paths and ids in both
 * directions.
 */
#include <gtest/gtest.h>

#include "../TempDir.hpp"
#include "app/db/Sqlite.hpp"
#include "app/project/ProjectConnection.hpp"
#include "app/project/ProjectHelper.hpp"
#include "runtime/core/Class.hpp"
#include "support/ThrownText.hpp"

using kestrin::db::Sqlite;
using kestrin::db::SqliteConnection;
using kestrin::project::ProjectConnection;
using kestrin::project::ProjectHelper;
using rt::Dynamic;
using rt::String;

namespace {

class ProjectStore : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir so the directory exists when the path is built.
    std::string file = dir.file("project.db");
    int schemaRuns = 0;
    // Holds the reader installed before SetUp; the counting lambda calls through it, so the real
    // schema asset is still read during upgrades.
    ProjectHelper::AssetReader previous;

    void SetUp() override {
        // Counts how often the real schema script is read.
        previous = ProjectHelper::setAssetReader([this](const String& name) {
            // Every asset read counts as one schema run, so a test expecting 0 proves no upgrade
            // happened.
            ++schemaRuns;
            return previous(name);
        });
    }
    void TearDown() override {
        ProjectHelper::setAssetReader(previous);
        // Clears the registered connection so no test sees one left over from an earlier test.
        ProjectConnection::set(nullptr);
    }

    // A database in the given state, closed again.
    void prepare(std::initializer_list<const char*> statements) {
        auto db = Sqlite::open(String(file));
        for (const char* sql : statements) db->request(String(sql));
        // Closed so that openProject is the only connection holding the file.
        db->close();
    }
    void withConfiguration(const char* values) {
        // The values text goes into the SQL as written; "1.01, 7, 'cloud'" gives INSERT INTO
        // ProjectConfiguration VALUES (1.01, 7, 'cloud').
        std::string insert = std::string("INSERT INTO ProjectConfiguration VALUES (") + values + ")";
        prepare({"CREATE TABLE ProjectConfiguration (schemaVersion, startId, defaultCloudSystemId)", insert.c_str()});
    }
    static rt::Ref<SqliteConnection> connectionOf(const rt::Ref<rt::Anon>& opened) {
        // openProject returns an anonymous object whose connection field holds the
        // SqliteConnection it opened.
        return opened->get("connection").ref<SqliteConnection>();
    }
};

TEST_F(ProjectStore, ACurrentDatabaseIsOpenedAsItIs) {
    // Version 1.01 is current, so no asset is read. startId appears as config_startId, and
    // defaultCloudSystemId appears under its own name.
    withConfiguration("1.01, 7, 'cloud'");
    auto opened = ProjectHelper::openProject(String(file));
    EXPECT_EQ(schemaRuns, 0);
    EXPECT_EQ(opened->get("config_startId").asInt(), 7);
    EXPECT_EQ(rt::toString(opened->get("defaultCloudSystemId")), "cloud");
    EXPECT_EQ(ProjectConnection::get(), connectionOf(opened));
    connectionOf(opened)->close();
}

TEST_F(ProjectStore, OlderVersionsAreUpgradedOnce) {
    const struct {
        const char* values;
        int startId;
    } cases[] = {
        {"1, 5, NULL", 5},
        {"NULL, 5, NULL", 5},
        {"'1.01', 5, NULL", 5},
        {"1.0, NULL, NULL", 0},
    };
    for (const auto& c : cases) {
        // Each case starts from a new file so one upgrade cannot mask the next.
        std::filesystem::remove(file);
        schemaRuns = 0;
        withConfiguration(c.values);
        auto opened = ProjectHelper::openProject(String(file));
        EXPECT_EQ(schemaRuns, 1) << c.values;
        EXPECT_EQ(opened->get("config_startId").asInt(), c.startId) << c.values;
        auto db = connectionOf(opened);
        EXPECT_DOUBLE_EQ(db->request(String("SELECT schemaVersion FROM ProjectConfiguration"))->getFloatResult(0),
                         1.01);
        // This query fails unless the upgrade created ProjectStructure with every listed column.
        db->request(String("SELECT id, parentId, type, name, extension, content, deleted FROM ProjectStructure"));
        db->close();
        // Upgraded: the next open runs nothing.
        schemaRuns = 0;
        connectionOf(ProjectHelper::openProject(String(file)))->close();
        EXPECT_EQ(schemaRuns, 0) << c.values;
    }
}

TEST_F(ProjectStore, TheUpgradeKeepsColumnsItDoesNotKnowAndAddsThoseItReads) {
    const struct {
        const char* table;
        const char* row;
    } cases[] = {
        {"CREATE TABLE ProjectConfiguration (schemaVersion, startId, defaultCloudSystemId, owner TEXT NOT NULL)",
         "INSERT INTO ProjectConfiguration VALUES (1, 5, 'cloud', 'me')"},
        {"CREATE TABLE ProjectConfiguration (owner, SchemaVersion)",
         "INSERT INTO ProjectConfiguration VALUES ('me', 1)"},
        {"CREATE TABLE ProjectConfiguration (owner)", "INSERT INTO ProjectConfiguration VALUES ('me')"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        prepare({c.table, c.row});
        auto db = connectionOf(ProjectHelper::openProject(String(file)));
        auto rs =
            db->request(String("SELECT owner, schemaVersion, startId, defaultCloudSystemId FROM ProjectConfiguration"));
        EXPECT_EQ(rs->getResult(0), "me") << c.table;
        EXPECT_DOUBLE_EQ(rs->getFloatResult(1), 1.01) << c.table;
        db->close();
    }
}

TEST_F(ProjectStore, ABrokenDatabaseFailsTheOpenAndClosesTheConnection) {
    const struct {
        const char* what;
        std::vector<const char*> setup;
        const char* error;
    } cases[] = {
        {"no configuration row",
         {"CREATE TABLE ProjectConfiguration (schemaVersion, startId, defaultCloudSystemId)"},
         "Broken project configuration structure"},
        {"two configuration rows",
         {"CREATE TABLE ProjectConfiguration (schemaVersion, startId, defaultCloudSystemId)",
          "INSERT INTO ProjectConfiguration VALUES (1.01, 1, NULL), (1.01, 2, NULL)"},
         "Broken project configuration structure"},
        {"no configuration table",
         {},
         "Error while executing SELECT count(*) as Cnt FROM (SELECT * FROM ProjectConfiguration) "
         "(no such table: ProjectConfiguration)"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        auto db = Sqlite::open(String(file));
        for (const char* sql : c.setup) db->request(String(sql));
        db->close();
        // Cleared per case so the null check after the throw reflects this open alone.
        ProjectConnection::set(nullptr);
        EXPECT_EQ(thrownText([&] { ProjectHelper::openProject(String(file)); }), c.error) << c.what;
        EXPECT_EQ(ProjectConnection::get(), nullptr) << c.what;
    }
}

TEST_F(ProjectStore, AMissingSchemaAssetFailsTheOpen) {
    withConfiguration("1, 5, NULL");
    // A reader that returns a null String counts as a missing asset, and the message names the
    // file for version 1.01.
    ProjectHelper::setAssetReader([](const String&) { return String(); });
    EXPECT_EQ(thrownText([&] { ProjectHelper::openProject(String(file)); }),
              "Missing asset assets/initProject_1_01.sql");
    EXPECT_EQ(ProjectConnection::get(), nullptr);
    // Nothing was changed on disk.
    auto db = Sqlite::open(String(file));
    EXPECT_EQ(db->request(String("SELECT schemaVersion FROM ProjectConfiguration"))->getFloatResult(0), 1.0);
    db->close();
}

TEST_F(ProjectStore, AFailingSchemaScriptIsRolledBack) {
    withConfiguration("1, 5, NULL");
    // The first statement succeeds and the second fails. The version still reading 1.0 afterwards
    // shows the first was undone too. The error quotes the failing statement without its trailing
    // semicolon.
    ProjectHelper::setAssetReader([](const String&) {
        return String("UPDATE ProjectConfiguration SET schemaVersion = 2;\nINSERT INTO nowhere VALUES (1);");
    });
    EXPECT_EQ(thrownText([&] { ProjectHelper::openProject(String(file)); }),
              "Error while executing INSERT INTO nowhere VALUES (1) (no such table: nowhere)");
    auto db = Sqlite::open(String(file));
    EXPECT_EQ(db->request(String("SELECT schemaVersion FROM ProjectConfiguration"))->getFloatResult(0), 1.0);
    db->close();
}

// Folders have type 0 and files type 1, and parentId -1 marks the top level. The rows include a
// deleted folder with a child, the folders 9 and 10 as each other's parents, a row with a NULL
// parent, and a type of 1.7, which /top.md shows is still treated as a file.
class ProjectTree : public ProjectStore {
protected:
    rt::Ref<SqliteConnection> db;
    void SetUp() override {
        ProjectStore::SetUp();
        // Version 1.01, so the open runs no upgrade and ProjectStructure stays exactly as
        // prepared.
        withConfiguration("1.01, 2, NULL");
        prepare(
            {"CREATE TABLE ProjectStructure (id INTEGER PRIMARY KEY, parentId, type, name, extension, content, "
             "deleted)",
             "INSERT INTO ProjectStructure VALUES "
             "(1, -1, 0, 'src', NULL, NULL, NULL), (2, 1, 1, 'main', 'lua', 'print(1)', NULL),"
             "(3, 1, 1, 'archive.tar', 'gz', NULL, NULL), (4, 1, 1, '.profile', NULL, NULL, NULL),"
             "(5, 1, 1, '.config.old', NULL, NULL, NULL), (6, 1, 1, 'notes', '', NULL, NULL),"
             "(7, -1, 0, 'gone', NULL, NULL, 1), (8, 7, 1, 'inside', 'txt', NULL, NULL),"
             "(9, 10, 0, 'loopA', NULL, NULL, NULL), (10, 9, 0, 'loopB', NULL, NULL, NULL),"
             "(11, NULL, 1, 'orphan', NULL, NULL, NULL), (12, -1, 1.7, 'top', 'md', NULL, NULL)"});
        db = connectionOf(ProjectHelper::openProject(String(file)));
    }
    void TearDown() override {
        db->close();
        ProjectStore::TearDown();
    }
    rt::Ref<rt::Array> parts(std::initializer_list<const char*> items) {
        auto a = rt::makeArray();
        // A nullptr item becomes a null array element, which getProjectIDFromPath skips just as it
        // skips empty ones.
        for (const char* p : items) a->push(p ? Dynamic(p) : Dynamic());
        return a;
    }
};

TEST_F(ProjectTree, PathsAndIdsBothWays) {
    const struct {
        int id;
        const char* path;
    } items[] = {
        {1, "/src/"},         {2, "/src/main.lua"},    {3, "/src/archive.tar.gz"},
        {4, "/src/.profile"}, {5, "/src/.config.old"}, {6, "/src/notes."},
        {12, "/top.md"},
    };
    for (const auto& item : items) {
        EXPECT_EQ(ProjectHelper::getProjectPathFromID(db, Dynamic(item.id)), item.path);
        std::string path = item.path;
        // The reverse lookup takes a folder path without its trailing slash.
        if (path.back() == '/') path.pop_back();
        EXPECT_EQ(ProjectHelper::getProjectPathID(db, String(path)), item.id) << item.path;
    }
    EXPECT_EQ(ProjectHelper::getProjectIDFromPath(db, parts({"", "src", nullptr, "main.lua"})), 2);
    // Surrounding blanks are trimmed and backslashes count as slashes; the next line shows that
    // doubled slashes count as one.
    EXPECT_EQ(ProjectHelper::getProjectPathID(db, String(" \t\\src\\main.lua \n")), 2);
    EXPECT_EQ(ProjectHelper::getProjectPathID(db, String("//src//main.lua")), 2);
}

TEST_F(ProjectTree, MissingDeletedBrokenAndCircularItemsHaveNoPath) {
    // No path for an unknown id, the deleted folder 7, its child 8, the NULL-parent row 11, or
    // folder 9 in the loop with 10.
    for (int id : {99, 7, 8, 11, 9}) EXPECT_TRUE(ProjectHelper::getProjectPathFromID(db, Dynamic(id)).isNull()) << id;
    // Lookups need the leading slash and the full file name with its extension. The root, blank
    // text, a deleted folder's contents and a path continuing past a file all give -1.
    const char* unknown[] = {"src/main.lua", "/", "", "   ", "/src/main", "/gone/inside.txt", "/src/main.lua/x"};
    for (const char* path : unknown) EXPECT_EQ(ProjectHelper::getProjectPathID(db, String(path)), -1) << path;
    EXPECT_EQ(ProjectHelper::getProjectPathID(db, String()), -1);
    // A null connection gives -1 instead of throwing.
    EXPECT_EQ(ProjectHelper::getProjectPathID(nullptr, String("/src/")), -1);
    EXPECT_EQ(ProjectHelper::getProjectIDFromPath(db, parts({})), -1);
    EXPECT_EQ(ProjectHelper::getProjectIDFromPath(db, parts({"", ""})), -1);
}

TEST_F(ProjectTree, LookupsBindTheirValues) {
    // The quote characters are matched literally as part of a name, so nothing is found, and the
    // unchanged row count of 12 confirms nothing else ran.
    EXPECT_EQ(ProjectHelper::getProjectPathID(db, String("/src/x' OR '1'='1")), -1);
    EXPECT_EQ(db->request(String("SELECT count(*) FROM ProjectStructure"))->getIntResult(0), 12);
}

}  // namespace
