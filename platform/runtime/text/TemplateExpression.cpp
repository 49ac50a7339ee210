/*
 * Parses a template expression into a tree of Nodes and evaluates it against a Scope. Parser is a
 * recursive-descent reader with one method per precedence level, from || through &&, a single
 * comparison, + and -, * / %, unary ! and -, down to literals, dotted names and parentheses; it
 * builds Nodes as its calls return. Node::eval walks the tree, asking the Scope for the first name
 * of a path and reading the remaining names as fields. Integer arithmetic wraps around instead of
 * overflowing, and division always gives a float.
 */
#include "runtime/text/TemplateExpression.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

namespace rt::tmpl {

namespace {

// Bounds the nesting of unary operators and parentheses, counted in Parser::unary.
constexpr int kMaxNesting = 128;

[[noreturn]] void fail(const std::string& what, std::string_view text) {
    throwError(String("Template error: " + what + " in expression '" + std::string(text) + "'"));
}

// Literal and Path are leaves, Not and Neg use a, and the rest are binary over a and b.
enum class Op { Literal, Path, Not, Neg, Add, Sub, Mul, Div, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or };

bool bothInts(const Dynamic& a, const Dynamic& b) { return a.isInt() && b.isInt(); }

// Numbers by value, texts by bytes; anything else does not compare (every ordering is false).
int order(const Dynamic& a, const Dynamic& b, bool& comparable) {
    // comparable is set on every path; a NaN on either side clears it, so 1 < NaN and NaN >= NaN
    // are both false, and mixed ints and floats compare as floats.
    comparable = true;
    if (a.isNumber() && b.isNumber()) {
        double x = a.asFloat(), y = b.asFloat();
        if (std::isnan(x) || std::isnan(y)) comparable = false;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Texts compare byte by byte, so "B" < "a" and "10" < "9".
    if (a.isString() && b.isString()) return a.rawString().compare(b.rawString());
    comparable = false;
    return 0;
}

// Which fields are set depends on op: literal for Literal, path for Path, a for unary ops and both
// a and b for binary ones.
struct Node : Expression {
    Op op = Op::Literal;
    Dynamic literal;
    std::vector<String> path;
    std::unique_ptr<Node> a, b;

    Dynamic eval(const Scope& scope) const override {
        switch (op) {
            case Op::Literal:
                return literal;
            case Op::Path: {
                // The first name goes to the scope and each further name is read as a field; once
                // a step yields null the walk stops and null is returned.
                Dynamic v = scope.resolve(path[0].view());
                for (size_t i = 1; i < path.size() && !v.isNull(); ++i) v = getField(v, path[i], true);
                return v;
            }
            case Op::Not:
                return Dynamic(!truthy(a->eval(scope)));
            case Op::Neg: {
                Dynamic v = a->eval(scope);
                // Integer negation goes through unsigned arithmetic so it wraps: negating the
                // smallest 64-bit value gives that value back. Any other value is negated as a
                // float.
                return v.isInt() ? Dynamic((long long)(0 - uint64_t(v.asInt64()))) : Dynamic(-v.asFloat());
            }
            case Op::And:
                // && and || short-circuit and always yield a bool, not one of their operands: 1 &&
                // "x" is true.
                return Dynamic(truthy(a->eval(scope)) && truthy(b->eval(scope)));
            case Op::Or:
                return Dynamic(truthy(a->eval(scope)) || truthy(b->eval(scope)));
            default:
                break;
        }
        // Every remaining operator evaluates both sides, left before right.
        Dynamic x = a->eval(scope), y = b->eval(scope);
        bool comparable;
        switch (op) {
            case Op::Add:
                // A text on either side makes + join text forms, so "n=" + 1 gives "n=1"; two ints
                // add with 64-bit wraparound; other pairs add as floats, so 1 + 2.5 is 3.5.
                if (x.isString() || y.isString()) return Dynamic(toString(x) + toString(y));
                if (bothInts(x, y)) return Dynamic((long long)(uint64_t(x.asInt64()) + uint64_t(y.asInt64())));
                return Dynamic(x.asFloat() + y.asFloat());
            case Op::Sub:
                if (bothInts(x, y)) return Dynamic((long long)(uint64_t(x.asInt64()) - uint64_t(y.asInt64())));
                return Dynamic(x.asFloat() - y.asFloat());
            case Op::Mul:
                if (bothInts(x, y)) return Dynamic((long long)(uint64_t(x.asInt64()) * uint64_t(y.asInt64())));
                return Dynamic(x.asFloat() * y.asFloat());
            case Op::Div:
                // Division is always floating point: 7 / 2 gives 3.5, and dividing by zero follows
                // float rules.
                return Dynamic(x.asFloat() / y.asFloat());
            case Op::Mod:
                // The integer remainder is used except for a zero divisor or INT64_MIN % -1, which
                // overflows; those and float operands go to fmod, so 7 % 0 is NaN and 7.5 % 2 is
                // 1.5. The sign follows the left side: -7 % 2 is -1.
                if (bothInts(x, y) && y.asInt64() != 0 && !(x.asInt64() == INT64_MIN && y.asInt64() == -1))
                    return Dynamic((long long)(x.asInt64() % y.asInt64()));
                return Dynamic(std::fmod(x.asFloat(), y.asFloat()));
            case Op::Eq:
                return Dynamic(equals(x, y));
            case Op::Ne:
                return Dynamic(!equals(x, y));
            case Op::Lt: {
                int c = order(x, y, comparable);
                // Orderings are false for values that do not compare, so "a" < 1 and 1 >= "a" are
                // both false.
                return Dynamic(comparable && c < 0);
            }
            case Op::Le: {
                int c = order(x, y, comparable);
                return Dynamic(comparable && c <= 0);
            }
            case Op::Gt: {
                int c = order(x, y, comparable);
                return Dynamic(comparable && c > 0);
            }
            case Op::Ge: {
                int c = order(x, y, comparable);
                return Dynamic(comparable && c >= 0);
            }
            default:
                return Dynamic();
        }
    }
};

// Recursive descent over the expression text, one precedence level per method.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::unique_ptr<Node> run() {
        auto e = orExpr();
        skip();
        // Anything left after a full expression is an error; "a < b < c" stops at "< c", since a
        // level allows one comparison.
        if (p_ < s_.size()) fail("unexpected '" + std::string(s_.substr(p_)) + "'", s_);
        return e;
    }

private:
    void skip() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }
    // eat skips blanks first and consumes the token only on an exact byte match at the current
    // position.
    bool eat(std::string_view token) {
        skip();
        if (s_.compare(p_, token.size(), token) != 0) return false;
        p_ += token.size();
        return true;
    }
    static std::unique_ptr<Node> binary(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    // Each level reads its operands from the next tighter level and folds repeats to the left: a
    // || b || c is (a || b) || c.
    std::unique_ptr<Node> orExpr() {
        auto e = andExpr();
        while (eat("||")) e = binary(Op::Or, std::move(e), andExpr());
        return e;
    }
    std::unique_ptr<Node> andExpr() {
        auto e = comparison();
        while (eat("&&")) e = binary(Op::And, std::move(e), comparison());
        return e;
    }
    std::unique_ptr<Node> comparison() {
        auto e = sum();
        static const std::pair<std::string_view, Op> ops[] = {{"==", Op::Eq}, {"!=", Op::Ne}, {"<=", Op::Le},
                                                              {">=", Op::Ge}, {"<", Op::Lt},  {">", Op::Gt}};
        // At most one comparison is read; two-character operators are tried before < and > so that
        // "<=" is not read as "<" followed by "=".
        for (const auto& [token, op] : ops)
            if (eat(token)) return binary(op, std::move(e), sum());
        return e;
    }
    std::unique_ptr<Node> sum() {
        auto e = product();
        for (;;) {
            if (eat("+")) e = binary(Op::Add, std::move(e), product());
            else if (eat("-")) e = binary(Op::Sub, std::move(e), product());
            else return e;
        }
    }
    std::unique_ptr<Node> product() {
        auto e = unary();
        for (;;) {
            if (eat("*")) e = binary(Op::Mul, std::move(e), unary());
            else if (eat("/")) e = binary(Op::Div, std::move(e), unary());
            else if (eat("%")) e = binary(Op::Mod, std::move(e), unary());
            else return e;
        }
    }
    std::unique_ptr<Node> unary() {
        // depth_ rises on each unary or parenthesised level and falls on return, so "!!!x" and
        // "((x))" count one per level while a flat chain such as a+b+c stays at one.
        if (++depth_ > kMaxNesting) fail("nesting too deep", s_);
        std::unique_ptr<Node> e;
        skip();
        // A "!" that starts "!=" is not taken as negation.
        if (s_.compare(p_, 2, "!=") != 0 && eat("!")) {
            e = std::make_unique<Node>();
            e->op = Op::Not;
            e->a = unary();
        } else if (eat("-")) {
            // Minus here is negation, as in -x or 2 * -3; a binary minus has already been consumed
            // by sum.
            e = std::make_unique<Node>();
            e->op = Op::Neg;
            e->a = unary();
        } else {
            e = primary();
        }
        --depth_;
        return e;
    }

    std::unique_ptr<Node> primary() {
        skip();
        // Reached when an operator has nothing after it, as in "a +" or "()".
        if (p_ >= s_.size()) fail("missing operand", s_);
        auto n = std::make_unique<Node>();
        char c = s_[p_];
        if (c == '(') {
            ++p_;
            n = orExpr();
            if (!eat(")")) fail("missing ')'", s_);
            return n;
        }
        // Text literals end at the next quote of the same kind and have no escapes: 'say "hi"' is
        // the text say "hi".
        if (c == '"' || c == '\'') {
            size_t end = s_.find(c, p_ + 1);
            if (end == std::string_view::npos) fail("unclosed text", s_);
            n->literal = Dynamic(String(s_.substr(p_ + 1, end - p_ - 1)));
            p_ = end + 1;
            return n;
        }
        // Only unsigned numbers are read here; a leading minus becomes a Neg node.
        if (c >= '0' && c <= '9') return number();
        if (isIdentStart(c)) {
            n->op = Op::Path;
            n->path.emplace_back(identifier());
            // Dots join names into one path with no blanks around them; "a.1" is an error.
            while (p_ < s_.size() && s_[p_] == '.') {
                ++p_;
                if (p_ >= s_.size() || !isIdentStart(s_[p_])) fail("expected a name after '.'", s_);
                n->path.emplace_back(identifier());
            }
            // true, false and null become literals only as a single name; "true.x" stays a path.
            if (n->path.size() == 1) {
                const String& w = n->path[0];
                if (w == "true" || w == "false" || w == "null") {
                    n->op = Op::Literal;
                    n->literal = w == "null" ? Dynamic() : Dynamic(w == "true");
                    n->path.clear();
                }
            }
            return n;
        }
        fail(std::string("unexpected '") + c + "'", s_);
    }

    // Reads digits with at most one dot, taking a dot only when a digit follows: "1.5" is a float,
    // while "1.x" stops at 1 and the parse then fails on ".x".
    std::unique_ptr<Node> number() {
        size_t start = p_;
        bool fraction = false;
        while (p_ < s_.size() && ((s_[p_] >= '0' && s_[p_] <= '9') || (s_[p_] == '.' && !fraction))) {
            if (s_[p_] == '.') {
                if (p_ + 1 >= s_.size() || s_[p_ + 1] < '0' || s_[p_ + 1] > '9') break;
                fraction = true;
            }
            ++p_;
        }
        auto n = std::make_unique<Node>();
        const char* b = s_.data() + start;
        const char* e = s_.data() + p_;
        long long i = 0;
        // A number without a dot becomes a 64-bit integer; one too large for that, such as
        // 9223372036854775808, fails from_chars and is kept as a float.
        if (!fraction && std::from_chars(b, e, i).ec == std::errc()) {
            n->literal = Dynamic(i);
        } else {
            double d = 0;
            std::from_chars(b, e, d);
            n->literal = Dynamic(d);
        }
        return n;
    }

    static bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    std::string_view identifier() {
        size_t start = p_;
        while (p_ < s_.size() && (isIdentStart(s_[p_]) || (s_[p_] >= '0' && s_[p_] <= '9'))) ++p_;
        return s_.substr(start, p_ - start);
    }

    std::string_view s_;
    size_t p_ = 0;
    int depth_ = 0;
};

}  // namespace

// Only null and false count as false: 0, "" and empty lists are true.
bool truthy(const Dynamic& v) { return !v.isNull() && !(v.isBool() && !v.asBool()); }

// Each call uses a fresh Parser; the result is the root Node.
std::unique_ptr<Expression> Expression::parse(std::string_view text) { return Parser(text).run(); }

}  // namespace rt::tmpl
