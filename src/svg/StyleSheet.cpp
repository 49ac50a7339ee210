/*
 * Collects CSS rules from style elements and text, and finds the rules that apply to an XML
 * element. add strips comments, splits the text into rule blocks and skips at-rules. addRule
 * splits selectors on commas, parses each into compounds and combinators, and stores the
 * declarations once in blocks_, shared by every selector of that rule. matching tests each rule in
 * rules_ from the element right to left under its own try budget. It returns the declarations of
 * the matching rules in ascending specificity, with ties kept in sheet order.
 */
#include "svg/StyleSheet.hpp"

#include <algorithm>

namespace kestrin::svg {

namespace {

// Descendant combinators try every ancestor; a selector gives up after this many tries.
constexpr int kMatchBudget = 4096;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Bytes 0x80 and above count as name characters, so UTF-8 encoded non-ASCII names are read whole,
// byte by byte.
bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           u >= 0x80;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII letters are lowered; all other bytes pass unchanged, so multibyte UTF-8 text is left
// intact.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string withoutComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (size_t i = 0; i < css.size();) {
        if (css.compare(i, 2, "/*") == 0) {
            size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 2;
            out += ' ';
        } else {
            out += css[i++];
        }
    }
    return out;
}

// The end of the block whose '{' is at `open`: just past its matching '}' (or the text's end).
size_t blockEnd(std::string_view css, size_t open) {
    // The depth counts every brace from the opening one, so '{a{b}c}' ends after its last '}', and
    // a nested block ends at its own match.
    int depth = 0;
    for (size_t i = open; i < css.size(); ++i) {
        if (css[i] == '{') ++depth;
        else if (css[i] == '}' && --depth == 0) return i + 1;
    }
    return css.size();
}

// A name of the selector at `at`, which moves past it; empty when none starts there.
std::string_view nameAt(std::string_view text, size_t& at) {
    // When no name character starts at `at`, the position is left unchanged.
    size_t start = at;
    while (at < text.size() && isNameChar(text[at])) ++at;
    return text.substr(start, at - start);
}

// An element's name without its namespace prefix ("svg:rect" is a rect).
std::string_view localName(const std::string& name) {
    // Only the text after the first colon is kept: 'a:b:c' gives 'b:c'.
    size_t colon = name.find(':');
    return colon == std::string::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
}

// The element siblings before `element` under its parent, nearest first.
std::vector<const rt::Xml*> earlierSiblings(const rt::Xml& element) {
    std::vector<const rt::Xml*> out;
    // An element without a parent has no siblings.
    rt::Ref<rt::Xml> parent = element.get_parent();
    if (!parent) return out;
    for (const auto& child : parent->children()) {
        if (child.get() == &element) break;
        // Inserting at the front reverses document order, so front() is the nearest element
        // sibling, which '+' relies on. Text and other non-element nodes are skipped.
        if (child->kind() == rt::Xml::Element) out.insert(out.begin(), child.get());
    }
    return out;
}

bool isLastChild(const rt::Xml& element) {
    rt::Ref<rt::Xml> parent = element.get_parent();
    // An element without a parent counts as last.
    if (!parent) return true;
    const auto& children = parent->children();
    // The walk stops at the first element from the end, so trailing text nodes do not stop an
    // element from being last.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if ((*child)->kind() == rt::Xml::Element) return child->get() == &element;
    return true;
}

// Compares whole whitespace-separated tokens, so 'a' is not found in 'ab c'; an empty name never
// matches because empty tokens are skipped.
bool hasClass(std::string_view list, std::string_view name) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && isSpace(list[i])) ++i;
        size_t start = i;
        while (i < list.size() && !isSpace(list[i])) ++i;
        if (i > start && list.substr(start, i - start) == name) return true;
    }
    return false;
}

}  // namespace

void StyleSheet::add(std::string_view text) {
    // Comments go first, so a '{' or ';' inside one never splits a rule.
    const std::string css = withoutComments(text);
    const std::string_view all(css);
    size_t at = 0;
    while (at < all.size()) {
        while (at < all.size() && isSpace(all[at])) ++at;
        if (at >= all.size()) break;
        // The markup comment delimiters a sheet may be wrapped in are not part of any rule.
        if (all.compare(at, 4, "<!--") == 0) {
            at += 4;
            continue;
        }
        if (all.compare(at, 3, "-->") == 0) {
            at += 3;
            continue;
        }
        // The '{' is looked up first so that an at-rule ends at its ';' only when that ';' comes
        // before any '{'. '@media ... {...}' instead skips its whole block, nested rules included.
        size_t open = all.find('{', at);
        if (all[at] == '@') {
            // At-rules (media, font faces, imports) hold nothing this sheet applies.
            size_t semicolon = all.find(';', at);
            if (semicolon != std::string_view::npos && (open == std::string_view::npos || semicolon < open)) {
                at = semicolon + 1;
                continue;
            }
        }
        // Text with no further '{' holds no rule and is dropped.
        if (open == std::string_view::npos) break;
        size_t end = blockEnd(all, open);
        if (all[at] != '@') {
            // A final '}' is left out of the block: 'a{fill:red}' gives selectors 'a' and block
            // 'fill:red'.
            size_t close = end > open + 1 && all[end - 1] == '}' ? end - 1 : end;
            addRule(all.substr(at, open - at), all.substr(open + 1, close - open - 1));
        }
        at = end;
    }
}

void StyleSheet::addRule(std::string_view selectors, std::string_view block) {
    std::vector<Selector> parsed;
    size_t start = 0;
    // The '<=' also parses the text after a trailing comma: 'a,' gives an empty selector, which
    // parseSelector refuses, and that drops the whole rule.
    while (start <= selectors.size()) {
        size_t comma = selectors.find(',', start);
        if (comma == std::string_view::npos) comma = selectors.size();
        Selector selector;
        // One selector it cannot read drops the whole rule, as CSS does.
        if (!parseSelector(trim(selectors.substr(start, comma - start)), selector)) return;
        parsed.push_back(std::move(selector));
        start = comma + 1;
    }

    std::vector<Declaration> declarations;
    size_t at = 0;
    while (at < block.size()) {
        // Each piece up to a ';' is one declaration.
        size_t semicolon = block.find(';', at);
        if (semicolon == std::string_view::npos) semicolon = block.size();
        std::string_view piece = block.substr(at, semicolon - at);
        at = semicolon + 1;
        // A piece without ':' is skipped; the first colon divides name from value, so 'a:b:c' has
        // the value 'b:c'.
        size_t colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = trim(piece.substr(0, colon));
        std::string_view value = trim(piece.substr(colon + 1));
        bool important = false;
        // The last '!' is checked for a case-insensitive 'important' after trimming: 'red !
        // IMPORTANT' is important with the value 'red'.
        if (size_t bang = value.rfind('!');
            bang != std::string_view::npos && lower(trim(value.substr(bang + 1))) == "important") {
            important = true;
            value = trim(value.substr(0, bang));
        }
        // A declaration left empty, such as 'fill:' or 'fill:!important', is dropped.
        if (name.empty() || value.empty()) continue;
        // Property names are lowered, and values are kept as written.
        declarations.push_back({lower(name), std::string(value), important});
    }
    // A rule with no usable declarations adds neither a block nor any rule.
    if (declarations.empty()) return;

    // One block serves every selector of the rule; rules hold its index, which stays valid as
    // blocks_ grows.
    blocks_.push_back(std::move(declarations));
    for (Selector& selector : parsed) {
        // Past kMaxRules the remaining selectors are dropped while the block stays stored. The
        // third field is the rule's position in rules_.
        if (rules_.size() >= kMaxRules) return;
        rules_.push_back({std::move(selector), blocks_.size() - 1, rules_.size()});
    }
}

void StyleSheet::addStyleElements(const rt::Xml& root) {
    // An explicit stack stands in for recursion. Children are pushed in reverse so they pop in
    // document order, which adds the sheets in document order.
    std::vector<const rt::Xml*> pending{&root};
    while (!pending.empty()) {
        const rt::Xml* node = pending.back();
        pending.pop_back();
        if (node->kind() != rt::Xml::Element) continue;
        std::string name = node->get_nodeName().str();
        if (localName(name) == "style") {
            rt::String type = node->get("type");
            // A style element without a type, or with text/css in any case and spacing, is read;
            // all others are skipped.
            if (type.isNull() || lower(trim(type.view())) == "text/css") {
                std::string css;
                for (const auto& child : node->children())
                    if (child->kind() == rt::Xml::PCData || child->kind() == rt::Xml::CData)
                        css += child->get_nodeValue().str();
                add(css);
            }
            // The children of a style element are not searched for more style elements.
            continue;
        }
        const auto& children = node->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(child->get());
    }
}

// Fills parts with compounds and joins with the combinators between them, counting specificity as
// ids, then classes, attributes and pseudo-classes, then types: 'g > rect.a' gives parts g and
// rect.a, join '>', specificity 0,1,2.
bool StyleSheet::parseSelector(std::string_view text, Selector& out) {
    if (text.empty()) return false;
    size_t at = 0;
    char join = 0;
    while (at < text.size()) {
        if (isSpace(text[at])) {
            // Whitespace becomes a descendant join only when no combinator is pending, so 'a > b'
            // keeps '>'.
            if (!join) join = ' ';
            ++at;
            continue;
        }
        if (text[at] == '>' || text[at] == '+' || text[at] == '~') {
            // A combinator needs a compound before it and may not follow another: '> a' and 'a > +
            // b' both fail.
            if (out.parts.empty() || (join && join != ' ')) return false;
            join = text[at];
            ++at;
            continue;
        }
        if (!out.parts.empty()) {
            if (!join) return false;
            out.joins.push_back(join);
        }
        join = 0;
        Compound part;
        bool any = false;
        // '*' matches any type and adds no specificity.
        if (text[at] == '*') {
            ++at;
            any = true;
        } else if (isNameChar(text[at])) {
            part.type = std::string(nameAt(text, at));
            ++out.specificity[2];
            any = true;
        }
        // The rest of the compound runs to the next space or combinator, each item starting with
        // '.', '#', '[' or ':'.
        while (at < text.size() && !isSpace(text[at]) && text[at] != '>' && text[at] != '+' && text[at] != '~') {
            char kind = text[at++];
            if (kind == '.' || kind == '#') {
                std::string_view name = nameAt(text, at);
                if (name.empty()) return false;
                (kind == '#' ? part.ids : part.classes).emplace_back(name);
                ++out.specificity[kind == '#' ? 0 : 1];
            } else if (kind == '[') {
                size_t close = text.find(']', at);
                if (close == std::string_view::npos) return false;
                std::string_view inside = text.substr(at, close - at);
                at = close + 1;
                Attribute attribute;
                size_t equals = inside.find('=');
                // '[name]' without '=' keeps all of the inside as the name and tests presence
                // only. An operator such as '~=' leaves a '~' in the name, which the name check
                // refuses.
                attribute.name = std::string(trim(inside.substr(0, equals)));
                if (attribute.name.empty() || !std::all_of(attribute.name.begin(), attribute.name.end(), isNameChar))
                    return false;
                if (equals != std::string_view::npos) {
                    std::string_view value = trim(inside.substr(equals + 1));
                    // Matching quotes around the value are removed, so [x="1"] and [x=1] read the
                    // same.
                    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front())
                        value = value.substr(1, value.size() - 2);
                    attribute.value = std::string(value);
                    attribute.hasValue = true;
                }
                part.attributes.push_back(std::move(attribute));
                ++out.specificity[1];
            } else if (kind == ':') {
                std::string_view name = nameAt(text, at);
                // Only :first-child and :last-child are known; any other name, or '::' with its
                // empty name, drops the rule.
                if (name == "first-child") part.firstChild = true;
                else if (name == "last-child") part.lastChild = true;
                else return false;
                ++out.specificity[1];
            } else {
                return false;  // namespaces, escapes
            }
            any = true;
        }
        if (!any) return false;
        out.parts.push_back(std::move(part));
    }
    return !out.parts.empty() && out.joins.size() + 1 == out.parts.size();
}

bool StyleSheet::matchesCompound(const Compound& part, const rt::Xml& element) {
    if (element.kind() != rt::Xml::Element) return false;
    // The type is compared with the local name, so 'rect' matches svg:rect; the comparison is
    // case-sensitive.
    if (!part.type.empty() && localName(element.get_nodeName().str()) != part.type) return false;
    for (const std::string& id : part.ids)
        if (element.get("id").isNull() || element.get("id").view() != id) return false;
    if (!part.classes.empty()) {
        rt::String list = element.get("class");
        if (list.isNull()) return false;
        for (const std::string& name : part.classes)
            if (!hasClass(list.view(), name)) return false;
    }
    for (const Attribute& attribute : part.attributes) {
        rt::String value = element.get(rt::String(attribute.name));
        // '[name]' needs the attribute to be present; '[name=value]' needs an exact,
        // case-sensitive value.
        if (value.isNull() || (attribute.hasValue && value.view() != attribute.value)) return false;
    }
    // Only element siblings count, so text before the element does not stop it from being first.
    if (part.firstChild && !earlierSiblings(element).empty()) return false;
    return !part.lastChild || isLastChild(element);
}

// Tests compound `part` on `element`, then the part before it on a sibling or ancestor, as the
// join between them says. Every call spends one unit of budget, so a selector such as 'g g g g
// rect' on a deep tree stops after kMatchBudget tests instead of trying every ancestor
// combination.
bool StyleSheet::matchesFrom(const Selector& selector, size_t part, const rt::Xml& element, int& budget) {
    if (--budget < 0 || !matchesCompound(selector.parts[part], element)) return false;
    if (part == 0) return true;
    const char join = selector.joins[part - 1];
    if (join == '+' || join == '~') {
        std::vector<const rt::Xml*> before = earlierSiblings(element);
        // '+' tries only the nearest earlier element sibling.
        if (join == '+') return !before.empty() && matchesFrom(selector, part - 1, *before.front(), budget);
        // '~' tries the earlier siblings nearest first, until one matches or the budget runs out.
        for (const rt::Xml* sibling : before)
            if (budget <= 0) return false;
            else if (matchesFrom(selector, part - 1, *sibling, budget)) return true;
        return false;
    }
    rt::Ref<rt::Xml> above = element.get_parent();
    // '>' needs the parent itself to match; matchesCompound refuses a parent that is not an
    // element.
    if (join == '>') return above && matchesFrom(selector, part - 1, *above, budget);
    // A descendant join climbs the element ancestors nearest first, and stops at the first node
    // that is not an element.
    for (; above && above->kind() == rt::Xml::Element && budget > 0; above = above->get_parent())
        if (matchesFrom(selector, part - 1, *above, budget)) return true;
    return false;
}

void StyleSheet::standFor(const rt::Ref<rt::Xml>& copy, const rt::Ref<rt::Xml>& original) {
    // A null copy, or one standing for itself, is ignored; the entry keeps both Refs, keyed by the
    // copy's address.
    if (copy && copy != original) originals_[copy.get()] = {copy, original};
}

std::vector<const StyleSheet::Declaration*> StyleSheet::matching(const rt::Xml& element) const {
    const rt::Xml* subject = &element;
    // A copy of a copy matches as the first original.
    for (auto found = originals_.find(subject); found != originals_.end(); found = originals_.find(subject)) {
        // A copy whose original is null matches no rule.
        subject = found->second.second.get();
        if (!subject) return {};
    }
    std::vector<const Rule*> matched;
    for (const Rule& rule : rules_) {
        // Each rule gets a fresh budget, so one costly selector cannot use up the tries of the
        // others.
        int budget = kMatchBudget;
        // Matching starts at the last compound, which the element itself must satisfy.
        if (matchesFrom(rule.selector, rule.selector.parts.size() - 1, *subject, budget)) matched.push_back(&rule);
    }
    // Ascending specificity puts the most specific rules' declarations last; stable sorting keeps
    // sheet order among ties.
    std::stable_sort(matched.begin(), matched.end(),
                     [](const Rule* a, const Rule* b) { return a->selector.specificity < b->selector.specificity; });
    std::vector<const Declaration*> out;
    // A block shared by several matching selectors of one rule is listed once per match.
    for (const Rule* rule : matched)
        for (const Declaration& d : blocks_[rule->declarations]) out.push_back(&d);
    return out;
}

}  // namespace kestrin::svg
