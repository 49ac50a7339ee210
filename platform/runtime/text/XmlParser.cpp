// The XML reader: one pass over the text with an explicit stack of open elements, so nesting
// depth costs heap, not call stack.
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "runtime/core/Error.hpp"
#include "runtime/text/Utf8Codec.hpp"
#include "runtime/text/Xml.hpp"
#include "runtime/text/XmlName.hpp"

namespace rt {

namespace {

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the character reference between "&#" and ";"; false when it names no character.
bool readCharReference(std::string_view digits, uint32_t& code) {
    int base = 10;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * uint32_t(base) + uint32_t(d);
    }
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    code = v;
    return true;
}

// Replaces the predefined entities and character references. Anything else that starts with "&"
// stays as written, so a reference to an entity of the document's own DocType survives for
// whoever expands it.
String decodeEntities(std::string_view raw) {
    size_t amp = raw.find('&');
    if (amp == std::string_view::npos) return String(raw);
    std::string out(raw.substr(0, amp));
    size_t i = amp;
    while (i < raw.size()) {
        if (raw[i] != '&') {
            size_t next = raw.find('&', i);
            if (next == std::string_view::npos) next = raw.size();
            out.append(raw.substr(i, next - i));
            i = next;
            continue;
        }
        size_t semi = raw.find(';', i + 1);
        if (semi == std::string_view::npos || semi - i > 12) {
            out.push_back('&');
            ++i;
            continue;
        }
        std::string_view name = raw.substr(i + 1, semi - i - 1);
        uint32_t code = 0;
        if (name == "lt") out.push_back('<');
        else if (name == "gt") out.push_back('>');
        else if (name == "amp") out.push_back('&');
        else if (name == "quot") out.push_back('"');
        else if (name == "apos") out.push_back('\'');
        else if (!name.empty() && name[0] == '#' && readCharReference(name.substr(1), code)) utf8::append(out, code);
        else {
            out.push_back('&');
            ++i;
            continue;
        }
        i = semi + 1;
    }
    return String(out);
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        char c = text[at + k];
        if (c >= 'a' && c <= 'z') c = char(c - 32);
        if (c != word[k]) return false;
    }
    return true;
}

}  // namespace

class XmlParser {
public:
    explicit XmlParser(std::string_view text) : s_(text) {}

    Ref<Xml> run() {
        Ref<Xml> doc = Xml::createDocument();
        open_.push_back({doc.get(), 0});
        while (p_ < s_.size()) {
            if (s_[p_] != '<') readText();
            else if (s_.compare(p_, 4, "<!--") == 0) readDelimited(4, "-->", Xml::Comment, "Unclosed comment");
            else if (s_.compare(p_, 9, "<![CDATA[") == 0) readDelimited(9, "]]>", Xml::CData, "Unclosed CDATA");
            else if (startsWithNoCase(s_, p_, "<!DOCTYPE")) readDocType();
            else if (s_.compare(p_, 2, "<?") == 0) readDelimited(2, "?>", Xml::ProcessingInstruction, "Unclosed processing instruction");
            else if (s_.compare(p_, 2, "</") == 0) readCloseTag();
            else readElement();
        }
        if (open_.size() > 1)
            fail(open_.back().start, "Unclosed node <" + open_.back().node->name_.str() + ">");
        return doc;
    }

private:
    struct Open {
        Xml* node;
        size_t start;
    };

    [[noreturn]] void fail(size_t at, const std::string& what) const {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at && i < s_.size(); ++i) {
            if (s_[i] == '\n') { ++line; column = 1; }
            else ++column;
        }
        throwError(String("Xml parse error: " + what + " at line " + std::to_string(line) + ", column " +
                          std::to_string(column)));
    }

    void append(Xml::Kind kind, String value) {
        Ref<Xml> node = make<Xml>(kind, std::move(value));
        Xml* parent = open_.back().node;
        node->parent_ = parent;
        parent->children_.push_back(std::move(node));
    }

    void readText() {
        size_t end = s_.find('<', p_);
        if (end == std::string_view::npos) end = s_.size();
        append(Xml::PCData, decodeEntities(s_.substr(p_, end - p_)));
        p_ = end;
    }

    void readDelimited(size_t openLength, std::string_view close, Xml::Kind kind, const char* unclosed) {
        size_t end = s_.find(close, p_ + openLength);
        if (end == std::string_view::npos) fail(p_, unclosed);
        append(kind, String(s_.substr(p_ + openLength, end - p_ - openLength)));
        p_ = end + close.size();
    }

    // The declaration's text after the keyword, without the closing ">". An internal subset in
    // brackets may hold ">" of its own, in declarations and in quoted values.
    void readDocType() {
        size_t i = p_ + 9;
        int depth = 0;
        char quote = 0;
        for (; i < s_.size(); ++i) {
            char c = s_[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (depth > 0) --depth;
            } else if (c == '>' && depth == 0) {
                break;
            }
        }
        if (i >= s_.size()) fail(p_, "Unclosed DOCTYPE");
        size_t from = p_ + 9;
        while (from < i && isBlank(static_cast<unsigned char>(s_[from]))) ++from;
        append(Xml::DocType, String(s_.substr(from, i - from)));
        p_ = i + 1;
    }

    std::string_view readName() {
        size_t start = p_;
        if (p_ < s_.size() && isXmlNameStart(static_cast<unsigned char>(s_[p_]))) {
            ++p_;
            while (p_ < s_.size() && isXmlNameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
        }
        return s_.substr(start, p_ - start);
    }

    void skipBlanks() {
        while (p_ < s_.size() && isBlank(static_cast<unsigned char>(s_[p_]))) ++p_;
    }

    void readCloseTag() {
        size_t start = p_;
        p_ += 2;
        std::string_view name = readName();
        skipBlanks();
        if (p_ >= s_.size() || s_[p_] != '>') fail(p_, "Expected > to close </" + std::string(name));
        ++p_;
        if (open_.size() == 1) fail(start, "Unexpected </" + std::string(name) + ">");
        const String& expected = open_.back().node->name_;
        if (expected.view() != name) fail(start, "Expected </" + expected.str() + "> but found </" + std::string(name) + ">");
        open_.pop_back();
    }

    void readElement() {
        size_t start = p_;
        ++p_;
        std::string_view name = readName();
        if (name.empty()) fail(start, "Invalid character after <");
        Ref<Xml> node = make<Xml>(Xml::Element, shared(name));
        names_.clear();
        for (;;) {
            size_t before = p_;
            skipBlanks();
            if (p_ >= s_.size()) fail(start, "Unclosed tag <" + std::string(name));
            char c = s_[p_];
            if (c == '>' || (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '>')) break;
            if (before == p_) fail(p_, "Expected white space before an attribute");
            readAttribute(*node);
        }
        bool selfClosing = s_[p_] == '/';
        p_ += selfClosing ? 2 : 1;
        Xml* parent = open_.back().node;
        node->parent_ = parent;
        parent->children_.push_back(node);
        if (!selfClosing) open_.push_back({node.get(), start});
    }

    void readAttribute(Xml& node) {
        size_t start = p_;
        std::string_view name = readName();
        if (name.empty()) fail(p_, "Expected attribute name");
        skipBlanks();
        if (p_ >= s_.size() || s_[p_] != '=') fail(p_, "Expected = after attribute " + std::string(name));
        ++p_;
        skipBlanks();
        if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) fail(p_, "Expected quoted value of attribute " + std::string(name));
        char quote = s_[p_];
        size_t end = s_.find(quote, p_ + 1);
        if (end == std::string_view::npos) fail(p_, "Unclosed value of attribute " + std::string(name));
        if (isDuplicate(node, name)) fail(start, "Duplicate attribute " + std::string(name));
        node.attrs_.emplace_back(shared(name), decodeEntities(s_.substr(p_ + 1, end - p_ - 1)));
        p_ = end + 1;
    }

    // A scan of the attributes read so far is quickest for the few most elements have; a tag
    // with thousands would make it quadratic, so past a handful their names go into a set.
    bool isDuplicate(const Xml& node, std::string_view name) {
        constexpr size_t kScanned = 16;
        const auto& attrs = node.attributeList();
        if (attrs.size() < kScanned) return node.attributeIndex(name) >= 0;
        if (names_.empty())
            for (const auto& a : attrs) names_.insert(a.first.str());
        return !names_.insert(std::string(name)).second;
    }

    // One string for every use of a name: a document of many like elements repeats a few names.
    const String& shared(std::string_view name) {
        auto [at, fresh] = sharedNames_.try_emplace(name);
        if (fresh) at->second = String(name);
        return at->second;
    }

    std::string_view s_;
    size_t p_ = 0;
    std::vector<Open> open_;
    std::unordered_map<std::string_view, String> sharedNames_;  // the views are into s_
    std::unordered_set<std::string> names_;  // of the element being read, once it has many
};

Ref<Xml> Xml::parse(const String& text) {
    if (text.isNull()) throwError("Xml parse error: null text");
    return XmlParser(text.view()).run();
}

}  // namespace rt
