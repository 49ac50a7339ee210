#include "lua/api/media/MediaConstructors.hpp"

#include "lua/api/Declaration.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua::media {

int ConstructorRow::arity() const {
    int n = 0;
    for (const ArgSpec& param : params) n += param.kind == ArgKind::Absent ? 0 : 1;
    return n;
}

namespace {

// The default `kit`'s constructor gives parameter `i`, nil when it has none. A typed
// constructor's defaults are those of its last parameters; written ones start at `first`.
rt::Dynamic kitDefault(const rt::Class& kit, size_t i) {
    const rt::DefaultArgs* d = kit.constructorDefaults();
    if (!d) return rt::Dynamic();
    const rt::Signature& s = kit.constructorSignature();
    const size_t first = s.types ? s.types()->params.size() - d->trailing.size() : d->first;
    return i >= first && i - first < d->trailing.size() ? d->trailing[i - first] : rt::Dynamic();
}

// Argument `i` of the script's call for parameter `at` of `kit`'s constructor.
rt::Dynamic convert(const ArgSpec& param, const rt::Class& kit, size_t at, const api::Params& p, size_t i) {
    auto dflt = [&] { return param.own ? rt::Dynamic(param.fallback) : kitDefault(kit, at); };
    switch (param.kind) {
        case ArgKind::Text:
            return rt::Dynamic(p.text(i));
        case ArgKind::KitText: {
            const rt::Dynamic d = dflt();
            return d.isNull() ? rt::Dynamic(p.text(i)) : rt::Dynamic(p.text(i, rt::toString(d)));
        }
        case ArgKind::Integer:
            return p.integer(i, dflt().asInt());
        case ArgKind::Number:
            return p.number(i, dflt().asFloat());
        case ArgKind::Boolean:
            return p.boolean(i, dflt().asBool());
        case ArgKind::Instance:
            return p.instanceOf(i, rt::Class::resolve(param.kitClass));
        case ArgKind::IntegerArray:
            return rt::Dynamic(p.array(i));
        case ArgKind::NumberArray:
            return rt::Dynamic(p.numbers(i));
        case ArgKind::Value:
            return p.value(i);
        case ArgKind::NumberOrAbsent:
            return p.isNil(i) ? rt::Dynamic() : rt::Dynamic(p.number(i));
        case ArgKind::IntegerOrAbsent:
            return p.isNil(i) ? rt::Dynamic() : rt::Dynamic(p.integer(i));
        case ArgKind::Absent:
            break;
    }
    return rt::Dynamic();
}

bool leftToKit(const ArgSpec& param, const rt::Dynamic& converted) {
    switch (param.kind) {
        case ArgKind::Absent:
            return true;
        case ArgKind::NumberOrAbsent:
        case ArgKind::IntegerOrAbsent:
            return converted.isNull();
        default:
            return false;
    }
}

}  // namespace

std::vector<rt::Dynamic> kitArguments(const ConstructorRow& row, const rt::Class& kit, rt::Args args) {
    const api::Params p(args.first(std::min(args.size(), size_t(row.arity()))), row.path);
    std::vector<rt::Dynamic> out;
    out.reserve(row.params.size());
    size_t kept = 0;  // parameters up to the last one the call gives the kit
    size_t next = 0;
    for (const ArgSpec& param : row.params) {
        rt::Dynamic v = param.kind == ArgKind::Absent ? rt::Dynamic() : convert(param, kit, out.size(), p, next++);
        const bool toKit = !leftToKit(param, v);
        out.push_back(std::move(v));
        if (toKit) kept = out.size();
    }
    // An absent parameter in the middle is passed as nil, which the kit's constructors read as
    // "use the default"; trailing ones are left out.
    out.resize(kept);
    return out;
}

}  // namespace kestrin::lua::media
