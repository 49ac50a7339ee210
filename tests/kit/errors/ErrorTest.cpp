/*
 * Checks the script-visible error classes and the throw helper. Each class resolved by name must
 * be an instance of nme.errors.Error and take a message and an id as constructor arguments. It
 * must read back as its message, or as its class name when given no arguments, and expose errorID
 * and name through reflection. Kit errors thrown by throwKitError read as "Error #id: text", and a
 * stack trace starts with the message.
 */
#include <gtest/gtest.h>

#include "kit/errors/Error.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

TEST(KitError, TextNameAndIdOfEveryKind) {
    struct Case {
        const char* cls;
        const char* name;
    };
    const Case kinds[] = {{"nme.errors.Error", "Error"},           {"nme.errors.ArgumentError", "ArgumentError"},
                          {"nme.errors.RangeError", "RangeError"}, {"nme.errors.EOFError", "EOFError"},
                          {"nme.errors.IOError", "IOError"},       {"nme.errors.SecurityError", "SecurityError"},
                          {"nme.errors.TypeError", "TypeError"}};
    rt::Class* base = rt::Type::resolveClass("nme.errors.Error");
    for (const auto& k : kinds) {
        rt::Class* c = rt::Type::resolveClass(k.cls);
        ASSERT_NE(c, nullptr) << k.cls;
        auto err =
            rt::Type::createInstance(c, rt::Dynamic(rt::make<rt::Array>(std::vector<rt::Dynamic>{"bad thing", 42})));
        EXPECT_TRUE(base->isInstance(err)) << k.cls;
        EXPECT_EQ(rt::toString(err).str(), "bad thing") << k.cls;
        EXPECT_EQ(rt::Reflect::getProperty(err, "errorID").asInt(), 42);
        EXPECT_EQ(rt::toString(rt::Reflect::getProperty(err, "name")).str(), k.name);
        // With no arguments the text falls back to the kind's name and the id to 0.
        auto bare = rt::Type::createInstance(c, rt::Dynamic(rt::make<rt::Array>()));
        EXPECT_EQ(rt::toString(bare).str(), k.name);
        EXPECT_EQ(rt::Reflect::getProperty(bare, "errorID").asInt(), 0);
    }
}

TEST(KitError, ThrownKitErrorsReadAsTheirText) {
    // throwKitError puts "Error #2030: " in front of the message text.
    EXPECT_EQ(thrownText([] { throwKitError<EOFError>(2030, "End of file was encountered."); }),
              "Error #2030: End of file was encountered.");
    Error e("oops", 7);
    std::string trace = e.getStackTrace().str();
    // The trace opens with the message and a newline, followed by at least one tab-indented frame
    // line.
    EXPECT_EQ(trace.substr(0, 5), "oops\n");
    EXPECT_NE(trace.find("\n\tat "), std::string::npos);
}
