#include <gtest/gtest.h>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/text/StringBuf.hpp"

using namespace rt;

TEST(StringBuf, CollectsTextFormsCharactersAndSlices) {
    StringBuf b;
    b.add(Dynamic(String("n=")));
    b.add(Dynamic(1.5));
    b.add(Dynamic());
    b.add(Dynamic(makeArray({1, 2})));
    b.addChar(0xE9);
    b.addSub(String("hello"), 1, Dynamic(3));
    b.addSub(String("hello"), 3, Dynamic());
    b.addSub(String("hi"), 5, Dynamic(2));
    EXPECT_EQ(b.toString(), String("n=1.5null[1,2]\xC3\xA9"
                                   "elllo"));
    EXPECT_EQ(b.get_length(), 21);

    Class* c = Class::resolve("StringBuf");
    ASSERT_NE(c, nullptr);
    Dynamic buf = c->construct({});
    const Dynamic args[] = {Dynamic(String("abc")), Dynamic(1), Dynamic()};
    callMethod(buf, String("addSub"), Args(args, 3));
    EXPECT_EQ(callMethod(buf, String("toString"), {}).asString(), String("bc"));
    EXPECT_EQ(getField(buf, String("length")).asInt(), 2);
}
