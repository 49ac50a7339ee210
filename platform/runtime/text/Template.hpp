#pragma once
// Text templates (`Template`). Between pairs of "::" stand:
//   ::expr::                      the value's text form, inserted as it is (no escaping: the
//                                 templates produce HTML and SVG from values that hold markup)
//   ::if expr:: ::elseif expr:: ::else:: ::end::
//   ::foreach expr:: ... ::end::  once per item, with the item's fields in scope and the item
//                                 itself as __current__
// and $$name(arg, ...) calls the function `name` of the macros record with a resolver of names
// first and then the arguments: plain text, or ::expr:: for a value.
#include <memory>

#include "runtime/core/Dynamic.hpp"

namespace rt {

namespace tmpl {
struct Block;
}

class Template : public Object {
    RT_CLASS(Template)
public:
    // Throws a "Template error: ..." text when the template is malformed.
    explicit Template(const String& source);
    ~Template() override;

    String execute(const Dynamic& context, const Dynamic& macros = Dynamic()) const;

private:
    std::shared_ptr<const tmpl::Block> body_;
};

}  // namespace rt
