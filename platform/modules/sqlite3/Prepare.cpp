#include "Prepare.hpp"

#include <cctype>
#include <string>

#include "runtime/core/Error.hpp"

namespace sqlitemod {

namespace {

bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Where the first thing that is no white space, ";" or comment begins; SQLite reads a block
// comment left open at the end as a comment.
size_t firstWordIn(std::string_view s) {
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
            break;
        }
    }
    return i;
}

bool onlyCommentsIn(std::string_view s) { return firstWordIn(s) == s.size(); }

// A statement of one of the kinds whose changed rows SQLite counts itself (not one that begins
// with WITH, which may be any of them or a query), and without result columns (RETURNING).
bool changesRows(sqlite3_stmt* stmt) {
    if (sqlite3_column_count(stmt) != 0) return false;
    const char* text = sqlite3_sql(stmt);
    std::string_view sql = text ? text : "";
    sql.remove_prefix(firstWordIn(sql));
    size_t length = 0;
    while (length < sql.size() && std::isalpha(static_cast<unsigned char>(sql[length]))) ++length;
    std::string word(sql.substr(0, length));
    for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
    return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE";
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
    if (prepared.stmt) {
        prepared.writes = WriterSeat::writes(prepared.stmt);
        prepared.changesRows = changesRows(prepared.stmt);
        prepared.slots = sqlite3_bind_parameter_count(prepared.stmt);
    }
    return prepared;
}

}  // namespace sqlitemod
