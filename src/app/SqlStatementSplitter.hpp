#pragma once
// Cuts SQL script lines into statements. "--" starts a comment to the end of the line; a ";"
// outside quotes ends a statement once SQLite deems the text complete, so the ";" inside a
// trigger body (BEGIN ... END), a literal ('...') or a quoted name ("...", [...], `...`) does
// not. Outside quotes each line loses its leading white space and joins the one before with one
// space; quoted text, line breaks and all, is kept as written.
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/String.hpp"

namespace kestrin {

class SqlStatementSplitter {
public:
    using Sink = std::function<void(const rt::String& statement)>;
    explicit SqlStatementSplitter(Sink sink) : sink_(std::move(sink)) {}

    // `lineBreak` is what ended the line before this one, kept when a literal spans it.
    void addLine(std::string_view line, std::string_view lineBreak = "\n");
    // Sends what is left, complete or not.
    void finish();

private:
    void append(char c);
    void send();

    Sink sink_;
    std::string pending_;
    char quote_ = 0;  // the character that closes the quoted part being read, or 0
    bool inBlockComment_ = false;
    bool joinSpace_ = false;  // a space is due before the line's first text
};

// A line of a script and the line break that ended it ("" for a last line without one).
struct ScriptLine {
    std::string_view text;
    std::string_view end;
};

// A script's text split into lines at every "\r\n" when it holds one, else at every "\n".
std::vector<ScriptLine> splitScriptText(std::string_view text);
// A script file's content split at every "\n", each line keeping the break that ended it, so
// blank lines and CR LF inside a literal reach the statement as written.
std::vector<ScriptLine> splitScriptFile(std::string_view content);

}  // namespace kestrin
