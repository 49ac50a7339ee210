// The database helpers of Env: the paged select and the SQL script runner.
#include <algorithm>
#include <exception>

#include "app/Env.hpp"
#include "app/LineStart.hpp"
#include "app/SqlStatementSplitter.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/io/File.hpp"

namespace kestrin {

namespace {

// Closes a result set when it goes out of scope; a close failing while an error is already on
// its way out is dropped in favour of that error.
class ClosingResult {
public:
    explicit ClosingResult(rt::Ref<db::ResultSet> rs) : rs_(std::move(rs)) {}
    ~ClosingResult() noexcept(false) {
        if (!rs_) return;
        if (std::uncaught_exceptions() > 0) {
            try {
                rs_->close();
            } catch (...) {}
        } else {
            rs_->close();
        }
    }
    db::ResultSet* operator->() const { return rs_.get(); }

private:
    rt::Ref<db::ResultSet> rs_;
};

void callIfSet(const rt::Dynamic& fn, const rt::Dynamic& value) {
    if (fn.isNull()) return;
    rt::callFunction(fn, rt::Args(&value, 1));
}

}  // namespace

void Env::selectResultSet(db::Connection& connection, int pageSize, const rt::String& sql, const rt::Dynamic& onCount,
                          const rt::Dynamic& onRow, const rt::Dynamic& onDone, const rt::Ref<rt::Array>& params) {
    int64_t count;
    {
        // Closed once read: a count(*) result left open would keep its read going on the database.
        ClosingResult counted(connection.request(rt::String("SELECT count(*) as Cnt FROM (") + sql + ")", params));
        count = counted->getIntResult(0);
    }
    callIfSet(onCount, rt::Dynamic((long long)count));
    const int64_t limit = std::min<int64_t>(pageSize, count);
    int64_t offset = 0, remaining = count;
    while (remaining > 0) {
        ClosingResult page(connection.request(
            sql + " LIMIT " + rt::String::fromInt(limit) + " OFFSET " + rt::String::fromInt(offset), params));
        const int n = page->get_length();
        offset += n;
        while (page->hasNext()) callIfSet(onRow, page->next());
        remaining -= n;
        if (n == 0) break;
    }
    callIfSet(onDone, rt::Dynamic((long long)offset));
}

namespace {

// Where the script's lines come from: a file, read whole, or a text cut into lines.
class ScriptLines {
public:
    ScriptLines(const rt::String& script, bool isFile) {
        if (isFile) file_ = rt::File::read(script);
        else if (!script.isNull()) text_ = script;
    }
    ~ScriptLines() { closeQuietly(); }

    void forEach(SqlStatementSplitter& splitter) {
        std::string_view lineBreak;
        if (file_) {
            rt::Ref<rt::Bytes> content = file_->readAll();
            const std::string_view bytes(reinterpret_cast<const char*>(content->data()), content->size());
            for (const ScriptLine& line : splitScriptFile(bytes)) {
                splitter.addLine(withoutByteOrderMark(line.text), lineBreak);
                lineBreak = line.end;
            }
        } else {
            for (const ScriptLine& line : splitScriptText(text_.view())) {
                splitter.addLine(line.text, lineBreak);
                lineBreak = line.end;
            }
        }
    }
    void close() {
        if (file_) file_->close();
    }
    void closeQuietly() {
        try {
            close();
        } catch (...) {}
    }

private:
    rt::Ref<rt::FileInput> file_;
    rt::String text_;
};

}  // namespace

void Env::runSQL(db::Connection& connection, const rt::String& script, bool isFile, bool transaction) {
    if (isFile && script.isNull()) rt::throwError(rt::String("runSQL: no script file given"));
    ScriptLines lines(script, isFile);
    if (transaction) connection.request(rt::String("BEGIN TRANSACTION"))->close();
    try {
        SqlStatementSplitter splitter([&](const rt::String& statement) { connection.request(statement)->close(); });
        lines.forEach(splitter);
        splitter.finish();
        // A COMMIT that fails (a deferred constraint, a full disk) leaves the transaction open
        // with the script's rows in it; it is undone like any other failure.
        if (transaction) connection.request(rt::String("COMMIT"))->close();
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (transaction) {
            // The error that stopped the script is what the caller hears about, also when the
            // rollback itself fails.
            try {
                connection.request(rt::String("ROLLBACK"))->close();
            } catch (...) {}
        }
        lines.closeQuietly();
        std::rethrow_exception(failure);
    }
    lines.close();
}

}  // namespace kestrin
