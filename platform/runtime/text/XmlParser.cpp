// The XML reader: one pass over the text with an explicit stack of open elements, so nesting
// depth costs heap, not call stack.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "runtime/core/Error.hpp"
#include "runtime/text/Utf8Codec.hpp"
#include "runtime/text/Xml.hpp"
#include "runtime/text/XmlDocType.hpp"
#include "runtime/text/XmlEncoding.hpp"
#include "runtime/text/XmlName.hpp"

namespace rt {

namespace {

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What a document's entities may expand to, in bytes of replacement text all told: enough for
// any document that uses them to shorten itself, and a bound on one whose entities refer to
// each other to blow up ("billion laughs").
constexpr size_t kMinExpansionBudget = size_t(16) << 20;
constexpr size_t kExpansionPerByte = 4;
// Entities inside entities, as deep as this.
constexpr size_t kMaxEntityNesting = 32;

// The five entities every document has.
bool predefinedEntity(std::string_view name, char& c) {
    if (name == "lt") c = '<';
    else if (name == "gt") c = '>';
    else if (name == "amp") c = '&';
    else if (name == "quot") c = '"';
    else if (name == "apos") c = '\'';
    else return false;
    return true;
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

// What the parses of one document share: its entities and what they may still expand to.
struct XmlExpansion {
    XmlEntities entities;
    bool docTypeRead = false;
    size_t budget = 0;
    std::vector<std::string_view> active;  // the entities being expanded, outermost first
    std::unordered_map<std::string_view, bool> markup;  // by entity: holdsMarkup
};

class XmlParser {
public:
    XmlParser(std::string_view text, XmlExpansion& expansion, std::string_view entity = {})
        : s_(text), expansion_(expansion), entity_(entity) {}

    Ref<Xml> run() {
        Ref<Xml> doc = Xml::createDocument();
        open_.push_back({doc.get(), 0});
        readContent();
        return doc;
    }

private:
    struct Open {
        Xml* node;
        size_t start;
    };

    void readContent() {
        while (p_ < s_.size()) {
            if (s_[p_] != '<') readText();
            else if (s_.compare(p_, 4, "<!--") == 0) readDelimited(4, "-->", Xml::Comment, "Unclosed comment");
            else if (s_.compare(p_, 9, "<![CDATA[") == 0) readDelimited(9, "]]>", Xml::CData, "Unclosed CDATA");
            else if (startsWithNoCase(s_, p_, "<!DOCTYPE")) readDocType();
            else if (s_.compare(p_, 2, "<?") == 0)
                readDelimited(2, "?>", Xml::ProcessingInstruction, "Unclosed processing instruction");
            else if (s_.compare(p_, 2, "</") == 0) readCloseTag();
            else readElement();
        }
        if (open_.size() > 1) fail(open_.back().start, "Unclosed node <" + open_.back().node->name_.str() + ">");
    }

    [[noreturn]] void fail(size_t at, const std::string& what) const {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                column = 1;
            } else ++column;
        }
        const std::string where = entity_.empty() ? "" : " in entity &" + std::string(entity_) + ";";
        throwError(String("Xml parse error: " + what + where + " at line " + std::to_string(line) + ", column " +
                          std::to_string(column)));
    }

    // Text that follows text (the parts around an entity's) joins it in one node.
    void append(Xml::Kind kind, String value) {
        Xml* parent = open_.back().node;
        if (kind == Xml::PCData && !parent->children_.empty() && parent->children_.back()->kind_ == Xml::PCData) {
            Xml& last = *parent->children_.back();
            last.value_ = String(last.value_.str() + value.str());
            return;
        }
        Ref<Xml> node = make<Xml>(kind, std::move(value));
        node->parent_ = parent;
        parent->children_.push_back(std::move(node));
    }

    // Text up to the next "<": the five predefined entities and character references replaced,
    // the document's own entities expanded (their markup read as markup), and anything else
    // that starts with "&" kept as written.
    void readText() {
        size_t end = s_.find('<', p_);
        if (end == std::string_view::npos) end = s_.size();
        if (s_.substr(p_, end - p_).find('&') == std::string_view::npos) {  // most text: no copy on the way
            append(Xml::PCData, String(s_.substr(p_, end - p_)));
            p_ = end;
            return;
        }
        std::string out;
        while (p_ < end) {
            const size_t amp = s_.find('&', p_);
            if (amp == std::string_view::npos || amp >= end) {
                out.append(s_.substr(p_, end - p_));
                p_ = end;
                break;
            }
            out.append(s_.substr(p_, amp - p_));
            p_ = amp;
            const std::string* replacement = nullptr;
            if (!readReference(s_, p_, end, out, replacement)) continue;
            if (!holdsMarkup(current_)) {
                enterEntity(amp, *replacement);
                decodeText(*replacement, amp, out);
                leaveEntity();
                continue;
            }
            if (!out.empty()) append(Xml::PCData, String(out));
            out.clear();
            expandContent(amp, *replacement);
        }
        if (!out.empty()) append(Xml::PCData, String(out));
    }

    // The reference at `pos` in `text` (an "&" before `end`): a predefined entity or a character
    // reference goes into `out`; an internal entity of the document is given in `replacement`
    // (true, and current_ names it); anything else puts the "&" into `out` as text. `pos` moves
    // past what was read.
    bool readReference(std::string_view text, size_t& pos, size_t end, std::string& out,
                       const std::string*& replacement) {
        size_t i = pos + 1;
        if (i < end && text[i] == '#') ++i;
        while (i < end && isXmlNameChar(static_cast<unsigned char>(text[i]))) ++i;
        const std::string_view name = text.substr(pos + 1, i - pos - 1);
        if (i < end && text[i] == ';' && !name.empty()) {
            char c;
            if (name[0] == '#') {
                if (uint32_t code = xmlCharReference(name.substr(1))) {
                    utf8::append(out, code);
                    pos = i + 1;
                    return false;
                }
            } else if (predefinedEntity(name, c)) {
                out.push_back(c);
                pos = i + 1;
                return false;
            } else if (auto found = expansion_.entities.internal.find(std::string(name));
                       found != expansion_.entities.internal.end()) {
                replacement = &found->second;
                current_ = found->first;
                pos = i + 1;
                return true;
            }
        }
        out.push_back('&');
        ++pos;
        return false;
    }

    // Counts one expansion of the entity just read (current_) against the document's bounds.
    void enterEntity(size_t at, const std::string& replacement) {
        for (std::string_view open : expansion_.active)
            if (open == current_) fail(at, "entity &" + std::string(current_) + "; refers to itself");
        if (expansion_.active.size() >= kMaxEntityNesting)
            fail(at, "entities nested deeper than " + std::to_string(kMaxEntityNesting));
        const size_t cost = replacement.size() + 1;
        if (cost > expansion_.budget)
            fail(at, "entities expand to more than the document may hold (&" + std::string(current_) + ";)");
        expansion_.budget -= cost;
        expansion_.active.push_back(current_);
    }
    void leaveEntity() { expansion_.active.pop_back(); }

    // An entity used in content holds content: its elements must close inside it.
    void expandContent(size_t at, const std::string& replacement) {
        enterEntity(at, replacement);
        XmlParser inner(replacement, expansion_, current_);
        inner.open_.push_back({open_.back().node, 0});
        inner.readContent();
        leaveEntity();
    }

    // Whether the entity's replacement text, with the entities it names, holds markup. One that
    // names itself counts as markup: reading it as content reports the loop.
    bool holdsMarkup(std::string_view name, size_t depth = 0) {
        if (auto known = expansion_.markup.find(name); known != expansion_.markup.end()) return known->second;
        const std::string& text = expansion_.entities.internal.find(std::string(name))->second;
        expansion_.markup[name] = true;  // until shown otherwise
        bool markup = text.find('<') != std::string::npos || depth >= kMaxEntityNesting;
        for (size_t at = text.find('&'); !markup && at != std::string::npos; at = text.find('&', at + 1)) {
            const size_t semi = text.find(';', at);
            if (semi == std::string::npos) break;
            auto named = expansion_.entities.internal.find(text.substr(at + 1, semi - at - 1));
            if (named != expansion_.entities.internal.end()) markup = holdsMarkup(named->first, depth + 1);
        }
        expansion_.markup[name] = markup;
        return markup;
    }

    // Text (an attribute value, or an entity's text without markup; `at` is where it is used),
    // references replaced and the document's entities expanded.
    void decodeText(std::string_view raw, size_t at, std::string& out) {
        size_t pos = 0;
        while (pos < raw.size()) {
            const size_t amp = raw.find('&', pos);
            if (amp == std::string_view::npos) {
                out.append(raw.substr(pos));
                break;
            }
            out.append(raw.substr(pos, amp - pos));
            pos = amp;
            const std::string* replacement = nullptr;
            if (!readReference(raw, pos, raw.size(), out, replacement)) continue;
            enterEntity(at, *replacement);
            decodeText(*replacement, at, out);
            leaveEntity();
        }
    }

    void readDelimited(size_t openLength, std::string_view close, Xml::Kind kind, const char* unclosed) {
        size_t end = s_.find(close, p_ + openLength);
        if (end == std::string_view::npos) fail(p_, unclosed);
        append(kind, String(s_.substr(p_ + openLength, end - p_ - openLength)));
        p_ = end + close.size();
    }

    // The declaration's text after the keyword, without the closing ">". The first one's
    // internal subset declares the entities the rest of the document uses.
    void readDocType() {
        const size_t i = scanDocType(s_, p_ + 9, expansion_.docTypeRead ? nullptr : &expansion_.entities);
        expansion_.docTypeRead = true;
        if (i == std::string_view::npos) fail(p_, "Unclosed DOCTYPE");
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
        if (expected.view() != name)
            fail(start, "Expected </" + expected.str() + "> but found </" + std::string(name) + ">");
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
        if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\''))
            fail(p_, "Expected quoted value of attribute " + std::string(name));
        char quote = s_[p_];
        size_t end = s_.find(quote, p_ + 1);
        if (end == std::string_view::npos) fail(p_, "Unclosed value of attribute " + std::string(name));
        if (isDuplicate(node, name)) fail(start, "Duplicate attribute " + std::string(name));
        const std::string_view raw = s_.substr(p_ + 1, end - p_ - 1);
        if (raw.find('&') == std::string_view::npos) {
            node.attrs_.emplace_back(shared(name), String(raw));
        } else {
            std::string value;
            decodeText(raw, p_, value);
            node.attrs_.emplace_back(shared(name), String(value));
        }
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
    XmlExpansion& expansion_;
    std::string_view entity_;  // the entity whose replacement text this is, if any
    std::string_view current_;  // the entity the last reference named
    std::vector<Open> open_;
    std::unordered_map<std::string_view, String> sharedNames_;  // the views are into s_
    std::unordered_set<std::string> names_;  // of the element being read, once it has many
};

Ref<Xml> Xml::parse(const String& text) {
    if (text.isNull()) throwError("Xml parse error: null text");
    std::string decoded;
    const std::string_view document = xmlDocumentText(text.view(), decoded);
    XmlExpansion expansion;
    expansion.budget = std::max(kMinExpansionBudget, kExpansionPerByte * document.size());
    return XmlParser(document, expansion).run();
}

}  // namespace rt
