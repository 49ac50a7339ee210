#pragma once
// The expressions inside a text template's placeholders: dotted names, number, text and truth
// literals, arithmetic, comparison and logic, with parentheses.
#include <memory>
#include <string_view>

#include "runtime/core/Dynamic.hpp"

namespace rt::tmpl {

// Where names are looked up while a template runs.
class Scope {
public:
    virtual ~Scope() = default;
    virtual Dynamic resolve(std::string_view name) const = 0;
};

class Expression {
public:
    virtual ~Expression() = default;
    virtual Dynamic eval(const Scope& scope) const = 0;

    // Throws a "Template error: ..." text when `text` is not an expression.
    static std::unique_ptr<Expression> parse(std::string_view text);
};

// What an `if` counts as false: null and false; everything else is true.
bool truthy(const Dynamic& v);

}  // namespace rt::tmpl
