#include "Prepare.hpp"

#include "runtime/core/Error.hpp"

namespace sqlitemod {

namespace {

bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Whether the text holds nothing but white space, ";" and comments; SQLite reads a block comment
// left open at the end as a comment.
bool onlyCommentsIn(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (isSpace(s[i]) || s[i] == ';') {
            ++i;
        } else if (s.substr(i, 2) == "--") {
            const size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else if (s.substr(i, 2) == "/*") {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

Prepared prepareOne(sqlite3* db, std::string_view sql) {
    Prepared prepared;
    prepared.sql = sql;
    const char* from = sql.data();
    const char* end = sql.data() + sql.size();
    const char* tail = from;
    // Empty statements before the first real one compile to nothing and are passed over.
    while (!prepared.stmt && from < end) {
        if (sqlite3_prepare_v2(db, from, int(end - from), &prepared.stmt, &tail) != SQLITE_OK) fail(db);
        if (tail <= from) break;
        from = tail;
    }
    if (prepared.stmt && !onlyCommentsIn(std::string_view(tail, size_t(end - tail)))) {
        sqlite3_finalize(prepared.stmt);
        rt::throwError(rt::String("More than one statement in the SQL text"));
    }
    if (prepared.stmt) prepared.writes = WriterSeat::writes(prepared.stmt);
    return prepared;
}

}  // namespace sqlitemod
