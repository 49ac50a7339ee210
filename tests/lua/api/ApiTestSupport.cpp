#include "ApiTestSupport.hpp"

#include <gtest/gtest.h>

#include "runtime/core/Containers.hpp"

namespace apitest {

LibVm::LibVm(const rt::Dynamic& lib) { vm.vm->setVars(rt::makeAnon({{"Lib", lib}})); }

rt::Dynamic LibVm::run(const std::string& chunk) { return vm.run(chunk); }

void expectResults(LibVm& vm, std::initializer_list<Expect> cases) {
    for (const Expect& c : cases) {
        rt::Dynamic v = vm.run(std::string("return tostring(") + c.expression + ")");
        EXPECT_EQ(rt::toString(v).str(), c.expected) << c.expression;
    }
}

std::string failureOf(LibVm& vm, const std::string& chunk) {
    rt::Dynamic v = vm.run("local ok, e = pcall(function() " + chunk + " end)\n"
                           "if ok then return '' end\nreturn tostring(e)");
    return v.isNull() ? std::string("(no result)") : rt::toString(v).str();
}

}  // namespace apitest
