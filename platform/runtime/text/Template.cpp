/*
 * Turns template source into a tree of Blocks and Items once, then renders that tree against a
 * context as often as asked. Scanner cuts the source into text, directive and macro tokens. Parser
 * turns the tokens into nested Blocks, checks that each ::if:: and ::foreach:: is closed by
 * ::end::, and hands every expression to Expression::parse. Runner walks the tree and appends to
 * one output string. It keeps a stack of contexts: ::foreach:: pushes each item onto it, and names
 * are looked up innermost first. Template's constructor scans and parses, and each execute renders
 * with a fresh Runner.
 */
#include "runtime/text/Template.hpp"

#include <cctype>
#include <string>
#include <vector>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/List.hpp"
#include "runtime/text/TemplateExpression.hpp"

namespace rt {

namespace tmpl {

// Item is declared ahead so that Block can hold a vector of Items while Item in turn holds Blocks.
struct Item;
struct Block {
    std::vector<Item> items;
};

// The parser fills exactly one of the two: expr for an argument written as ::...::, text
// otherwise.
struct MacroArg {
    String text;  // a plain argument
    std::unique_ptr<Expression> expr;  // an ::expr:: argument
};

// One node of the parsed tree; kind decides which of the fields below the runner reads, and the
// others stay empty.
struct Item {
    enum Kind { Text, Value, If, Foreach, Macro } kind = Text;
    String text;  // Text; the macro's name
    std::unique_ptr<Expression> expr;  // Value; the list of Foreach
    // If: the branches in order; the else branch has no condition.
    std::vector<std::pair<std::unique_ptr<Expression>, Block>> branches;
    Block body;  // Foreach
    std::vector<MacroArg> args;
};

namespace {

// Limit on how deeply ::if:: and ::foreach:: blocks may nest, checked in Parser::block, so deep
// nesting fails with a template error instead of recursing further.
constexpr int kMaxNesting = 128;

// pos is a byte offset into the template source, taken from the token that caused the error.
[[noreturn]] void fail(const std::string& what, size_t pos) {
    throwError(String("Template error: " + what + " at position " + std::to_string(pos)));
}

// Strips blanks, tabs and line breaks from both ends; used for directive contents, macro arguments
// and the text after a keyword.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// pos is the byte offset where the token starts in the source (the first ':' or '$' for directives
// and macros); args holds each macro argument trimmed, an ::expr:: argument still with its colons.
struct Token {
    enum Kind { Text, Directive, Macro } kind;
    std::string_view text;  // the text, the directive's content, the macro's name
    size_t pos;
    std::vector<std::string_view> args;
};

// Cuts the source into text, "::...::" directives and "$$name(...)" macro calls. A "::" or "$$"
// that opens nothing complete is plain text.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    std::vector<Token> run() {
        // dollars caches the next "$$" position and is searched again only once i has moved past
        // it.
        size_t textStart = 0, i = 0, dollars = s_.find("$$");
        while (i < s_.size()) {
            // Each search starts where the last one left off, so scanning stays linear.
            size_t colons = s_.find("::", i);
            if (dollars != std::string_view::npos && dollars < i) dollars = s_.find("$$", i);
            size_t at = std::min(colons, dollars);
            if (at == std::string_view::npos) break;
            size_t after = at == colons ? directive(at) : macro(at);
            // After a failed read, scanning resumes two bytes on, so the unmatched "::" or "$$"
            // ends up inside the surrounding text token; for "a::b" no closing "::" exists and the
            // whole source becomes one Text token.
            if (after == 0) {
                i = at + 2;
                continue;
            }
            // The reader appended its token; the text before it goes in front.
            if (at > textStart)
                tokens_.insert(tokens_.end() - 1, {Token::Text, s_.substr(textStart, at - textStart), textStart, {}});
            // Both the start of the next text and the search position move past the token just
            // read.
            textStart = i = after;
        }
        // Whatever follows the last token, or the whole source when there was none, becomes a
        // final Text token; an empty source gives no tokens.
        if (textStart < s_.size()) tokens_.push_back({Token::Text, s_.substr(textStart), textStart, {}});
        return std::move(tokens_);
    }

private:
    // Each reader appends its token and returns the position after it, or 0 when there is none.
    size_t directive(size_t at) {
        // The directive ends at the very next "::", so its content can't contain "::"; "::if a::"
        // gives the content "if a" at the position of its first colon.
        size_t close = s_.find("::", at + 2);
        if (close == std::string_view::npos) return 0;
        tokens_.push_back({Token::Directive, trimmed(s_.substr(at + 2, close - at - 2)), at, {}});
        return close + 2;
    }

    size_t macro(size_t at) {
        size_t i = at + 2, nameStart = i;
        while (i < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i])) || s_[i] == '_')) ++i;
        // A macro needs at least one name byte followed directly by "("; "$$ x(" and "$$(" stay
        // text.
        if (i == nameStart || i >= s_.size() || s_[i] != '(') return 0;
        Token t{Token::Macro, s_.substr(nameStart, i - nameStart), at, {}};
        // depth counts parentheses opened inside the argument list so that only an unmatched ')'
        // ends the call.
        int depth = 0;
        size_t argStart = ++i;
        for (; i < s_.size(); ++i) {
            // A ::...:: inside the arguments is skipped whole, so its commas and parentheses don't
            // split arguments; an unclosed one makes the whole "$$" plain text.
            if (s_.compare(i, 2, "::") == 0) {
                size_t close = s_.find("::", i + 2);
                if (close == std::string_view::npos) return 0;
                // The loop's ++i then lands just after the closing "::".
                i = close + 1;
            } else if (s_[i] == '(') {
                ++depth;
            } else if (s_[i] == ')' && depth > 0) {
                --depth;
            } else if (s_[i] == ',' || s_[i] == ')') {
                std::string_view a = trimmed(s_.substr(argStart, i - argStart));
                // An empty list yields no arguments: "$$m()" drops its single empty piece, while
                // "$$m(a,)" keeps an empty second argument.
                if (!(s_[i] == ')' && a.empty() && t.args.empty())) t.args.push_back(a);
                argStart = i + 1;
                if (s_[i] == ')') {
                    tokens_.push_back(std::move(t));
                    return i + 1;
                }
            }
        }
        // Reaching the end without the closing ')' means there is no macro here.
        return 0;
    }

    std::string_view s_;
    std::vector<Token> tokens_;
};

enum class Directive { Value, If, ElseIf, Else, End, Foreach };

// Exactly "end" or "else" are those directives; a keyword followed by a blank, tab or '(' sets
// rest to the trimmed remainder; anything else is a value with the whole content as rest. So
// "if(x)" is an If with rest "(x)", while "ifx" and a bare "if" are values.
Directive classify(std::string_view text, std::string_view& rest) {
    static const std::pair<std::string_view, Directive> keywords[] = {
        {"elseif", Directive::ElseIf}, {"if", Directive::If}, {"foreach", Directive::Foreach}};
    if (text == "end") return Directive::End;
    if (text == "else") return Directive::Else;
    for (const auto& [word, kind] : keywords) {
        if (text.size() > word.size() && text.starts_with(word) &&
            (text[word.size()] == ' ' || text[word.size()] == '(' || text[word.size()] == '\t')) {
            rest = trimmed(text.substr(word.size()));
            return kind;
        }
    }
    rest = text;
    return Directive::Value;
}

// Consumes the tokens front to back with next_ as the cursor; block and ifItem recurse for nested
// blocks, each raising depth by one.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Block run() {
        Block b = block(0);
        // block(0) stops early only at an ::end::, ::else:: or ::elseif:: that closes no open
        // block, which is reported here.
        if (next_ < tokens_.size()) fail("unexpected ::" + std::string(tokens_[next_].text) + "::", tokens_[next_].pos);
        return b;
    }

private:
    std::unique_ptr<Expression> expression(std::string_view text, size_t pos) {
        // Catches "::::" and "$$m(::  ::)" with a positioned error before the expression parser
        // sees empty text.
        if (text.empty()) fail("empty expression", pos);
        return Expression::parse(text);
    }

    // Reads items up to an ::end::, ::else:: or ::elseif:: (left unread) or the end of the tokens.
    Block block(int depth) {
        // The position reported is that of the opening token consumed just before this recursion.
        if (depth > kMaxNesting) fail("blocks nested too deep", tokens_[next_ - 1].pos);
        Block b;
        while (next_ < tokens_.size()) {
            const Token& t = tokens_[next_];
            Item item;
            if (t.kind == Token::Text) {
                item.text = String(t.text);
            } else if (t.kind == Token::Macro) {
                item.kind = Item::Macro;
                item.text = String(t.text);
                for (std::string_view a : t.args) {
                    MacroArg arg;
                    // An argument is an expression only when the whole trimmed argument is wrapped
                    // in "::"; "::a::x" stays text.
                    if (a.size() >= 4 && a.starts_with("::") && a.ends_with("::"))
                        arg.expr = expression(trimmed(a.substr(2, a.size() - 4)), t.pos);
                    else arg.text = String(a);
                    item.args.push_back(std::move(arg));
                }
            } else {
                std::string_view rest;
                switch (classify(t.text, rest)) {
                    case Directive::End:
                    case Directive::Else:
                    case Directive::ElseIf:
                        // Left unread so that the caller (ifItem, expectEnd or run) can check it.
                        return b;
                    case Directive::Value:
                        item.kind = Item::Value;
                        item.expr = expression(rest, t.pos);
                        break;
                    case Directive::If:
                        // The opening token is consumed before the body is parsed; ifItem and
                        // expectEnd consume the closing ones.
                        ++next_;
                        ifItem(item, rest, t.pos, depth);
                        b.items.push_back(std::move(item));
                        continue;
                    case Directive::Foreach:
                        ++next_;
                        item.kind = Item::Foreach;
                        item.expr = expression(rest, t.pos);
                        item.body = block(depth + 1);
                        expectEnd("::foreach::", t.pos);
                        b.items.push_back(std::move(item));
                        continue;
                }
            }
            ++next_;
            b.items.push_back(std::move(item));
        }
        return b;
    }

    // Reads branches until ::end::: each ::elseif:: adds a condition and body, and ::else:: adds a
    // branch with a null condition that must be followed by ::end::. "::if a::x::elseif
    // b::y::else::z::end::" gives three branches.
    void ifItem(Item& item, std::string_view condition, size_t pos, int depth) {
        item.kind = Item::If;
        item.branches.emplace_back(expression(condition, pos), block(depth + 1));
        for (;;) {
            // block ran out of tokens, so the ::if:: has no ::end::.
            if (next_ >= tokens_.size()) fail("unclosed ::if::", pos);
            std::string_view rest;
            // The token here is one at which block stopped, so it is an ::end::, ::elseif:: or
            // ::else::.
            Directive d = classify(tokens_[next_].text, rest);
            size_t at = tokens_[next_].pos;
            ++next_;
            if (d == Directive::End) return;
            if (d == Directive::ElseIf) {
                item.branches.emplace_back(expression(rest, at), block(depth + 1));
                continue;
            }
            item.branches.emplace_back(nullptr, block(depth + 1));  // ::else::
            expectEnd("::if::", pos);
            return;
        }
    }

    // Consumes the ::end:: that must follow a ::foreach:: body or an ::else:: branch; anything
    // else there is reported with the name of the open block.
    void expectEnd(const char* what, size_t pos) {
        std::string_view rest;
        if (next_ >= tokens_.size()) fail(std::string("unclosed ") + what, pos);
        if (classify(tokens_[next_].text, rest) != Directive::End)
            fail("unexpected ::" + std::string(tokens_[next_].text) + ":: in " + what, tokens_[next_].pos);
        ++next_;
    }

    std::vector<Token> tokens_;
    size_t next_ = 0;
};

// Looks a name up from the innermost context outwards.
Dynamic lookUp(const std::vector<Dynamic>& contexts, std::string_view name) {
    // __current__ is the innermost context itself, such as the item of the innermost ::foreach::,
    // even when an item has a field of that name.
    if (name == "__current__") return contexts.back();
    const String key(name);
    for (auto it = contexts.rbegin(); it != contexts.rend(); ++it) {
        // A map is searched by key and any other context by field; a context without the name lets
        // the search go outwards, and a name found nowhere gives null.
        if (auto* map = it->as<StringMap>()) {
            if (map->exists(key)) return map->get(key);
        } else if (hasField(*it, key)) {
            return getField(*it, key, true);
        }
    }
    return Dynamic();
}

// Renders a parsed Block into out_ and is also the Scope that expressions resolve names in, so
// every lookup sees the current context stack.
class Runner : public Scope {
public:
    // The given context is the outermost entry; pushes and pops in block are paired, so contexts_
    // is never empty during a run, which __current__ relies on.
    Runner(const Dynamic& context, const Dynamic& macros) : macros_(macros) { contexts_.push_back(context); }

    Dynamic resolve(std::string_view name) const override { return lookUp(contexts_, name); }

    String run(const Block& body) {
        block(body);
        return String(out_);
    }

private:
    void block(const Block& b) {
        for (const Item& item : b.items) {
            switch (item.kind) {
                case Item::Text:
                    out_.append(item.text.view());
                    break;
                case Item::Value:
                    out_.append(toString(item.expr->eval(*this)).view());
                    break;
                case Item::If:
                    for (const auto& [condition, branch] : item.branches) {
                        // Branches are tried in order and only the first whose condition holds
                        // runs; the else branch has no condition and runs whenever it is reached.
                        if (!condition || truthy(condition->eval(*this))) {
                            block(branch);
                            break;
                        }
                    }
                    break;
                case Item::Foreach:
                    // The list is evaluated once and collected into a vector before the body runs
                    // for each item.
                    for (const Dynamic& v : itemsOf(item.expr->eval(*this))) {
                        contexts_.push_back(v);
                        block(item.body);
                        contexts_.pop_back();
                    }
                    break;
                case Item::Macro:
                    out_.append(toString(callMacro(item)).view());
                    break;
            }
        }
    }

    // Pulls every remaining item from an object with hasNext and next methods.
    static std::vector<Dynamic> drain(const Dynamic& iterator) {
        std::vector<Dynamic> out;
        while (callMethod(iterator, String("hasNext"), {}).asBool())
            out.push_back(callMethod(iterator, String("next"), {}));
        return out;
    }

    // Accepts null (no iterations), arrays, lists, objects that are themselves iterators and
    // objects with an iterator() method, tried in that order; anything else is a template error.
    static std::vector<Dynamic> itemsOf(const Dynamic& v) {
        if (v.isNull()) return {};
        if (auto* a = v.as<Array>()) return a->items();
        if (auto* l = v.as<List>()) return {l->items().begin(), l->items().end()};
        if (hasField(v, String("hasNext")) && hasField(v, String("next"))) return drain(v);
        if (hasField(v, String("iterator"))) return drain(callMethod(v, String("iterator"), {}));
        throwError(String("Template error: cannot iterate over ") + toString(v));
    }

    Dynamic callMacro(const Item& item) {
        // The macro is read as a field of the macros value and must be a function.
        Dynamic fn = getField(macros_, item.text, true);
        if (!fn.as<Function>()) throwError(String("Template error: unknown macro ") + item.text);
        std::vector<Dynamic> args;
        // The resolver may outlive this run, so it keeps its own copy of the contexts.
        args.emplace_back(
            makeFunction(1, [contexts = contexts_](Args a) { return lookUp(contexts, toString(arg(a, 0)).view()); }));
        // The resolver is followed by the call's arguments in order: plain text as a text value,
        // ::expr:: arguments evaluated now against the current contexts.
        for (const MacroArg& a : item.args) args.push_back(a.expr ? a.expr->eval(*this) : Dynamic(a.text));
        return callFunction(fn, Args(args.data(), args.size()));
    }

    std::vector<Dynamic> contexts_;
    Dynamic macros_;
    std::string out_;
};

}  // namespace

}  // namespace tmpl

// Scanning and parsing happen here once, so a malformed template throws at construction; execute
// only reads the const Block.
Template::Template(const String& source)
    : body_(std::make_shared<tmpl::Block>(tmpl::Parser(tmpl::Scanner(source.view()).run()).run())) {}

Template::~Template() = default;

String Template::execute(const Dynamic& context, const Dynamic& macros) const {
    // A fresh Runner per call gives each execution its own context stack and output.
    return tmpl::Runner(context, macros).run(*body_);
}

// Exposes the class to the runtime as "Template", built from a source text, with execute taking a
// context and macros.
RT_REGISTER(Template, "Template", [](ClassBuilder<Template>& b) {
    b.constructor<String>("source").method<&Template::execute>("execute(context, macros)");
});

}  // namespace rt
