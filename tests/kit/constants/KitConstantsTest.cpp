/*
 * Checks the registered kit constants against the kGolden table. Each entry's class is resolved,
 * its static field is read by reflection, and the field is compared as text for string entries or
 * as an integer otherwise. Unregistered classes are gathered and reported once instead of failing
 * entry by entry.
 */
#include <gtest/gtest.h>

#include <set>

#include "kit/constants/KitConstantsGolden.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"

using goldens::kGolden;

TEST(KitConstants, EveryConstantHasItsExactNameTypeAndValue) {
    std::set<std::string> missing;
    for (const auto& g : kGolden) {
        rt::Class* c = rt::Type::resolveClass(g.cls);
        if (!c) {
            missing.insert(g.cls);
            continue;
        }
        rt::Dynamic got = rt::Reflect::field(rt::Dynamic(c), g.name);
        // A string entry must come back as a string and any other entry as an int, so a constant
        // with the right value but the wrong type still fails.
        if (g.value.isString()) {
            EXPECT_TRUE(got.isString()) << g.cls << "." << g.name;
            EXPECT_EQ(rt::toString(got).str(), rt::toString(g.value).str()) << g.cls << "." << g.name;
        } else {
            EXPECT_TRUE(got.isInt()) << g.cls << "." << g.name << " = " << rt::toString(got).str();
            EXPECT_EQ(got.asInt(), g.value.asInt()) << g.cls << "." << g.name;
        }
    }
    std::string absent;
    for (const auto& m : missing) absent += m + " ";
    EXPECT_TRUE(missing.empty()) << "classes not registered: " << absent;
    int tableInts = 0;
    for (const auto& g : kGolden) tableInts += g.value.isString() ? 0 : 1;
    // The table's split, 160 integers and 96 strings, is fixed here, so adding or removing a
    // golden entry means updating both counts.
    EXPECT_EQ(tableInts, 160);
    EXPECT_EQ(int(std::size(kGolden)) - tableInts, 96);
}

TEST(KitConstants, TheEdgeCasesScriptsLeanOn) {
    auto field = [](const char* cls, const char* name) {
        rt::Class* c = rt::Type::resolveClass(cls);
        // An unregistered class yields an empty Dynamic rather than a null dereference.
        return c ? rt::Reflect::field(rt::Dynamic(c), name) : rt::Dynamic();
    };
    EXPECT_EQ(field("nme.ui.Keyboard", "NUMPAD_ENTER").asInt(), 108);
    EXPECT_EQ(field("nme.ui.Keyboard", "ENTER").asInt(), 13);
    EXPECT_EQ(field("nme.net.URLRequest", "AUTH_DIGEST_ANY").asInt(), 15);
    EXPECT_EQ(field("nme.display3D.Context3DClearMask", "ALL").asInt(),
              field("nme.display3D.Context3DClearMask", "COLOR").asInt() +
                  field("nme.display3D.Context3DClearMask", "DEPTH").asInt() +
                  field("nme.display3D.Context3DClearMask", "STENCIL").asInt());
    EXPECT_EQ(rt::toString(field("nme.media.CameraPosition", "FRONT")).str(), "front");
    EXPECT_EQ(rt::toString(field("nme.net.URLRequestMethod", "GET")).str(), "GET");
}
