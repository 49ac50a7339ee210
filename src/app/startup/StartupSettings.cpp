/*
 * Reads only as much XML as it takes to get the root element's attributes. It skips the prolog,
 * reads the root tag's attributes one at a time and keeps the entity-decoded startPath and title.
 * Any malformed piece throws through broken, with a message that names the settings file.
 * References to entities the doctype declares are not expanded, so they reach the value as
 * written.
 */
#include "app/startup/StartupSettings.hpp"

#include <vector>

#include "lua/DefaultLuaVars.hpp"
#include "runtime/core/Error.hpp"

namespace {

// Used only to name the file in error messages; the text itself comes from the caller.
const char* const kSettingsFile = "assets/config.xml";

// Every parse error passes through here, so each message starts with the file's name.
[[noreturn]] void broken(const std::string& why) {
    rt::throwError(rt::String(std::string("Broken settings file ") + kSettingsFile + ": " + why));
}

// These four characters are the only blanks, so a form feed before the root counts as text before
// the root element.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Replaces the five named entities and numeric character references.
// References to entities the doctype declares stay as written.
std::string decodeEntities(std::string_view raw, std::string_view declared) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        // The name runs to the next ';' wherever it is: in "a & b;" the name is " b", which fails
        // as unknown.
        size_t end = raw.find(';', i);
        if (end == std::string_view::npos) broken("unterminated entity");
        std::string_view name = raw.substr(i + 1, end - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            // "&#x41;" reads "41" in base 16 and "&#65;" reads "65" in base 10, and both give code
            // 65. "&#x;" leaves nothing to read, so stoul throws and the parse fails.
            bool hex = name[1] == 'x' || name[1] == 'X';
            unsigned long code = 0;
            try {
                code = std::stoul(std::string(name.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10);
            } catch (...) {
                broken("bad character reference &" + std::string(name) + ";");
            }
            if (code == 0 || code > 0x10FFFF) broken("bad character reference &" + std::string(name) + ";");
            out += rt::String::fromCharCode(uint32_t(code)).str();
        } else if (declared.find("<!ENTITY " + std::string(name)) != std::string_view::npos) {
            out.append(raw.substr(i, end - i + 1));
        } else {
            broken("unknown entity &" + std::string(name) + ";");
        }
        // The loop's ++i then steps past the ';'.
        i = end;
    }
    return out;
}

// The position just past `terminator` from `from` on.
size_t past(std::string_view xml, size_t from, std::string_view terminator) {
    size_t end = xml.find(terminator, from);
    if (end == std::string_view::npos) broken("unterminated markup before the root element");
    return end + terminator.size();
}

// The position just past a "<!...>" declaration: a doctype's internal subset in "[...]" holds
// declarations with ">" of their own, and quoted text may hold "]" and ">". Its entities are not
// read; a reference to one stays as written.
size_t pastDeclaration(std::string_view xml, size_t from) {
    // Starts past "<!". The depth counts "[" nesting, so a ">" inside the internal subset does not
    // end the declaration, and quoted text is skipped whole.
    int depth = 0;
    for (size_t i = from + 2; i < xml.size(); ++i) {
        const char c = xml[i];
        if (c == '"' || c == '\'') {
            const size_t end = xml.find(c, i + 1);
            // An unclosed quote stops the scan, which then fails as unterminated.
            if (end == std::string_view::npos) break;
            i = end;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return i + 1;
        }
    }
    broken("unterminated markup before the root element");
}

// Skips the prolog (declaration, comments, processing instructions, doctype) up to the root's "<".
size_t rootStart(std::string_view xml) {
    // A UTF-8 byte order mark is skipped.
    size_t i = xml.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (;;) {
        while (i < xml.size() && isBlank(xml[i])) ++i;
        if (i >= xml.size()) broken("no root element");
        if (xml[i] != '<') broken("text before the root element");
        std::string_view rest = xml.substr(i);
        // Comments are tested first because "<!--" also begins with "<!".
        if (rest.substr(0, 4) == "<!--") i = past(xml, i, "-->");
        else if (rest.substr(0, 2) == "<?") i = past(xml, i, "?>");
        else if (rest.substr(0, 2) == "<!") i = pastDeclaration(xml, i);
        else return i;
    }
}

}  // namespace

StartupSettings StartupSettings::parse(std::string_view xml) {
    const size_t root = rootStart(xml);
    // Skips '<' and the element name; the name itself is never checked.
    size_t i = root + 1;
    while (i < xml.size() && !isBlank(xml[i]) && xml[i] != '>' && xml[i] != '/') ++i;  // the element name
    rt::String startPath, title;
    for (;;) {
        while (i < xml.size() && isBlank(xml[i])) ++i;
        if (i >= xml.size()) broken("unterminated root element");
        // The tag ends at '>' or "/>"; the element's content and closing tag are never read.
        if (xml[i] == '>' || xml.substr(i, 2) == "/>") break;
        size_t nameStart = i;
        while (i < xml.size() && !isBlank(xml[i]) && xml[i] != '=' && xml[i] != '>' && xml[i] != '/') ++i;
        std::string_view name = xml.substr(nameStart, i - nameStart);
        while (i < xml.size() && isBlank(xml[i])) ++i;
        // Every attribute needs '=' and a quoted value, as in startPath="/Main.lua"; a bare name
        // fails.
        if (name.empty() || i >= xml.size() || xml[i] != '=') broken("attribute without value");
        ++i;
        while (i < xml.size() && isBlank(xml[i])) ++i;
        if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) broken("attribute value without quotes");
        char quote = xml[i++];
        // The value ends at the next quote of the same kind, so it may contain the other kind.
        size_t end = xml.find(quote, i);
        if (end == std::string_view::npos) broken("unterminated attribute value");
        // Every attribute is decoded, including ones that are ignored, so a bad reference anywhere
        // in the tag fails the parse.
        rt::String value(decodeEntities(xml.substr(i, end - i), xml.substr(0, root)));
        // If an attribute is repeated, its last value wins.
        if (name == "startPath") startPath = value;
        else if (name == "title") title = value;
        i = end + 1;
    }
    // title stays null when the tag has none; startPath, null when absent, is passed to
    // normalizePath as it is.
    return StartupSettings{kestrin::lua::DefaultLuaVars::normalizePath(startPath), title};
}
