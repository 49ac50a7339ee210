/*
 * Turns script lines into statements for a sink. addLine copies characters into pending_ while it
 * tracks quotes and block comments, and it tests each ';' found outside them with
 * sqlite3_complete, so only a whole statement is sent. finish sends what is left and resets the
 * quote and comment state. The two split functions build the ScriptLine lists, each line with the
 * break that ended it, that feed addLine.
 */
#include "app/SqlStatementSplitter.hpp"

#include <sqlite3.h>

namespace kestrin {

namespace {
// Matches the space and the ASCII control characters 9 to 13: tab, line feed, vertical tab, form
// feed and carriage return.
bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}
}  // namespace

void SqlStatementSplitter::append(char c) {
    // The space owed by addLine is written only before real text, so a line that adds nothing
    // leaves no trailing space.
    if (joinSpace_) {
        pending_.push_back(' ');
        joinSpace_ = false;
    }
    pending_.push_back(c);
}

void SqlStatementSplitter::send() {
    std::string_view statement = trimmed(pending_);
    if (!statement.empty()) sink_(rt::String(statement));
    pending_.clear();
    joinSpace_ = false;
}

void SqlStatementSplitter::addLine(std::string_view line, std::string_view lineBreak) {
    // Inside a literal or block comment the original break is kept as written. Otherwise the line
    // joins the pending text with one space: "SELECT 1" followed by "FROM t" gives "SELECT 1 FROM
    // t".
    if (quote_ || inBlockComment_) pending_.append(lineBreak);
    else joinSpace_ = !pending_.empty();

    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (quote_) {
            pending_.push_back(c);
            if (c == quote_) quote_ = 0;  // a doubled quote closes and opens again
            continue;
        }
        if (inBlockComment_) {
            pending_.push_back(c);
            if (c == '*' && next == '/') {
                pending_.push_back('/');
                ++i;
                inBlockComment_ = false;
            }
            continue;
        }
        // A "--" outside quotes and block comments drops the rest of the line, so a ';' after it
        // ends no statement.
        if (c == '-' && next == '-') break;
        // Leading white space of a statement, and of each joined line, is skipped, because
        // joinSpace_ stays set until the first real character is appended.
        if (isSpace(c) && (pending_.empty() || joinSpace_)) continue;
        if (c == ';') {
            pending_.push_back(';');
            // sqlite3_complete accepts the text only when it ends a whole statement, so the ';'
            // after the first statement inside a trigger's BEGIN stays and reading goes on until
            // the trigger's END;.
            if (sqlite3_complete(pending_.c_str())) {
                // The ';' is taken off again, so the sink gets the statement without it.
                pending_.pop_back();
                send();
            }
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') quote_ = c;
        if (c == '[') quote_ = ']';
        if (c == '/' && next == '*') inBlockComment_ = true;
        append(c);
    }
}

void SqlStatementSplitter::finish() {
    send();
    quote_ = 0;
    inBlockComment_ = false;
}

std::vector<ScriptLine> splitScriptText(std::string_view text) {
    const std::string_view lineBreak = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::vector<ScriptLine> lines;
    size_t from = 0;
    while (true) {
        size_t at = text.find(lineBreak, from);
        // The last piece is still added, with an empty break; it is empty itself when the text
        // ends with a break.
        if (at == std::string_view::npos) {
            lines.push_back({text.substr(from), ""});
            return lines;
        }
        lines.push_back({text.substr(from, at - from), lineBreak});
        from = at + lineBreak.size();
    }
}

std::vector<ScriptLine> splitScriptFile(std::string_view content) {
    std::vector<ScriptLine> lines;
    size_t from = 0;
    // Unlike splitScriptText, a final newline adds no extra empty line, and empty content gives no
    // lines at all.
    while (from < content.size()) {
        size_t at = content.find('\n', from);
        if (at == std::string_view::npos) {
            lines.push_back({content.substr(from), ""});
            break;
        }
        const bool crlf = at > from && content[at - 1] == '\r';
        lines.push_back({content.substr(from, at - from - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
        from = at + 1;
    }
    return lines;
}

}  // namespace kestrin
