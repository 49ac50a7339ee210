#pragma once
// Loading small SVG texts into real documents for the element and loader tests.
#include <functional>
#include <string>
#include <vector>

#include "lua/LuaJIT.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/document/SVGData.hpp"

namespace svgtest {

using namespace kestrin::svg;

inline std::string thrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Thrown& e) {
        return rt::toString(e.value()).str();
    }
    return "";
}

// A document loaded from text, sized 400 by 300 unless told otherwise.
struct Loaded {
    rt::Ref<SVGData> svg;
    explicit Loaded(const std::string& text, rt::Ref<kestrin::LuaJIT> lua = nullptr, double w = 400, double h = 300)
        : svg(rt::make<SVGData>(nullptr, false, std::move(lua))) {
        svg->parse(rt::Xml::parse(rt::String(text)), false, w, h);
    }
    DOMElement& node(const char* id) const {
        auto n = svg->mDocument->getElementById(id);
        if (!n) throw std::runtime_error(std::string("no node ") + id);
        return *n;
    }
    template <class T>
    T& element(const char* id) const {
        auto* e = dynamic_cast<T*>(node(id).element.get());
        if (!e) throw std::runtime_error(std::string("no element of that class for ") + id);
        return *e;
    }
};

// Keeps the traced texts while it lives.
class Traces {
public:
    Traces() {
        previous_ = rt::setTrace([this](const rt::Dynamic& v, const rt::PosInfos* pos) {
            lines.push_back(rt::toString(v).str());
            if (pos) where.push_back(std::string(pos->className) + "." + pos->methodName);
        });
    }
    ~Traces() { rt::setTrace(previous_); }
    std::vector<std::string> lines, where;

private:
    rt::TraceFunction previous_;
};

// A real Lua VM with the base libraries; its error handler traces.
inline rt::Ref<kestrin::LuaJIT> luaVm() {
    auto vm = rt::make<kestrin::LuaJIT>(rt::Dynamic());
    vm->loadLibs(rt::makeArray({"base", "string", "table", "math"}));
    return vm;
}

}  // namespace svgtest
