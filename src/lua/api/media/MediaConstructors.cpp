#include "lua/api/media/MediaConstructors.hpp"

#include "lua/api/Declaration.hpp"
#include "runtime/core/Class.hpp"

namespace kestrin::lua::media {

int ConstructorRow::arity() const {
    int n = 0;
    for (const ArgSpec& param : params) n += param.kind == ArgKind::Absent ? 0 : 1;
    return n;
}

namespace {

rt::Dynamic convert(const ArgSpec& param, const api::Params& p, size_t i) {
    switch (param.kind) {
        case ArgKind::Text:
            return param.text ? rt::Dynamic(p.text(i, rt::String(param.text))) : rt::Dynamic(p.text(i));
        case ArgKind::Integer:
            return p.integer(i, int(param.fallback));
        case ArgKind::Number:
            return p.number(i, param.fallback);
        case ArgKind::Boolean:
            return p.boolean(i, param.fallback != 0);
        case ArgKind::Instance:
            return p.instanceOf(i, rt::Class::resolve(param.text));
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

std::vector<rt::Dynamic> kitArguments(const ConstructorRow& row, rt::Args args) {
    const api::Params p(args.first(std::min(args.size(), size_t(row.arity()))), row.path);
    std::vector<rt::Dynamic> out;
    out.reserve(row.params.size());
    size_t kept = 0;  // parameters up to the last one the call gives the kit
    size_t next = 0;
    for (const ArgSpec& param : row.params) {
        rt::Dynamic v = param.kind == ArgKind::Absent ? rt::Dynamic() : convert(param, p, next++);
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
