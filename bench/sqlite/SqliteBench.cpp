// 100,000 rows inserted in one transaction and read back: through SqliteConnection and
// SqliteResultSet, and the same work through the raw sqlite3 C API, in the same run. The machine
// may change speed between repetitions: compare minimums, or medians of like runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/db/Sqlite.hpp"
#include "app/db/SqliteResultSet.hpp"

namespace {

constexpr int kRows = 100000;

// The bench binary lives apart from the module folder; tell the loader where it is.
[[maybe_unused]] const bool modulePath = setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0) == 0;

std::string dbFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("kestrin-bench-") + name + ".db")).string();
}

std::string textFor(int i) { return "row number " + std::to_string(i); }

void fresh(const std::string& file) {
    std::filesystem::remove(file);
    std::filesystem::remove(file + "-journal");
}

// The same open as the module's: a connection used by one thread at a time.
sqlite3* rawOpen(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        std::abort();
    return db;
}

void rawExec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// kRows rows in one transaction, through the C API alone.
void rawInsertRows(sqlite3* db) {
    rawExec(db, "BEGIN TRANSACTION");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &stmt, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const std::string text = textFor(i);
        sqlite3_bind_int64(stmt, 1, i);
        sqlite3_bind_text(stmt, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 3, i * 0.5);
        if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    rawExec(db, "COMMIT");
}

void BM_Insert_Layer(benchmark::State& state) {
    const std::string file = dbFile("layer-insert");
    for (auto _ : state) {
        state.PauseTiming();
        fresh(file);
        auto db = kestrin::db::Sqlite::open(rt::String(file));
        db->request(rt::String("CREATE TABLE t (a INTEGER, b TEXT, c REAL)"))->close();
        const rt::String insert("INSERT INTO t VALUES (?, ?, ?)");
        state.ResumeTiming();
        db->startTransaction();
        for (int i = 0; i < kRows; ++i) db->request(insert, rt::makeArray(i, textFor(i), i * 0.5));
        db->request(rt::String("COMMIT"));
        state.PauseTiming();
        db->close();
        state.ResumeTiming();
    }
    fresh(file);
}

// kRows rows into a fresh file through the C API alone, with `journal` run first when given.
void rawInsertBench(benchmark::State& state, const char* name, const char* journal) {
    const std::string file = dbFile(name);
    for (auto _ : state) {
        state.PauseTiming();
        fresh(file);
        sqlite3* db = rawOpen(file);
        if (journal) rawExec(db, journal);
        rawExec(db, "CREATE TABLE t (a INTEGER, b TEXT, c REAL)");
        state.ResumeTiming();
        rawInsertRows(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    fresh(file);
}

void BM_Insert_RawApi(benchmark::State& state) { rawInsertBench(state, "raw-insert", nullptr); }

// The file in write-ahead logging, as the module opens every file database: the layer's own
// cost is the ratio to this row, the journal's the ratio of the two raw rows.
void BM_Insert_RawApiWriteAhead(benchmark::State& state) {
    rawInsertBench(state, "raw-insert-wal", "PRAGMA journal_mode=WAL");
}

// One database of kRows rows, made once for both read benchmarks.
const std::string& readFixture() {
    static const std::string file = [] {
        std::string f = dbFile("read");
        fresh(f);
        sqlite3* db = rawOpen(f);
        rawExec(db, "CREATE TABLE t (a INTEGER, b TEXT, c REAL)");
        rawInsertRows(db);
        sqlite3_close(db);
        std::atexit([] { fresh(dbFile("read")); });
        return f;
    }();
    return file;
}

void BM_Read_Layer(benchmark::State& state) {
    auto db = kestrin::db::Sqlite::open(rt::String(readFixture()));
    for (auto _ : state) {
        int64_t sum = 0;
        size_t textBytes = 0;
        double reals = 0;
        auto rs = db->request(rt::String("SELECT a, b, c FROM t"));
        // Fields by position, as the raw loop reads its columns.
        while (rs->hasNext()) {
            rt::Dynamic row = rs->next();
            const rt::Anon& r = *row.as<rt::Anon>();
            sum += r.valueAt(0).asInt64();
            textBytes += r.valueAt(1).rawString().length();
            reals += r.valueAt(2).asFloat();
        }
        rs->close();
        if (sum != int64_t(kRows) * (kRows - 1) / 2) std::abort();
        benchmark::DoNotOptimize(textBytes);
        benchmark::DoNotOptimize(reals);
    }
    db->close();
}

void BM_Read_RawApi(benchmark::State& state) {
    sqlite3* db = rawOpen(readFixture());
    for (auto _ : state) {
        int64_t sum = 0;
        size_t textBytes = 0;
        double reals = 0;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT a, b, c FROM t", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 0);
            // A copy of the text, as any caller that keeps a row needs.
            std::string text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                             size_t(sqlite3_column_bytes(stmt, 1)));
            textBytes += text.size();
            reals += sqlite3_column_double(stmt, 2);
        }
        sqlite3_finalize(stmt);
        if (sum != int64_t(kRows) * (kRows - 1) / 2) std::abort();
        benchmark::DoNotOptimize(textBytes);
        benchmark::DoNotOptimize(reals);
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_Insert_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert_RawApi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert_RawApiWriteAhead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_RawApi)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
