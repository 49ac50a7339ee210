// The Lib tables that a session makes field by field hold what their builders make whole (this
// binary links every one of them: Away3D, Media, Sys and WebServer).
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "api/ApiTestSupport.hpp"
#include "lua/ApiTables.hpp"
#include "runtime/core/Containers.hpp"

namespace {

namespace lua = kestrin::lua;

// The same names in the same order and the same shared values; where the session has a value
// of its own, one of the same kind, made again.
TEST(LibTablesFieldByField, HoldWhatTheWholeTablesHold) {
    apitest::SessionUnderTest s;
    std::vector<std::string> checked;
    for (size_t place = 0; place < std::size(lua::kApiTableOrder); ++place) {
        const lua::ApiTableFields* fields = lua::apiTableFieldsAt(place);
        if (!fields) continue;
        const std::string key = lua::kApiTableOrder[place];
        checked.push_back(key);
        const rt::Ref<rt::Anon> whole = (*lua::apiTableAt(place))(*s.manager, *s.session).ref<rt::Anon>();
        ASSERT_TRUE(whole) << key;
        const rt::Ref<rt::AnonShape>& shape = fields->shape(*s.session);
        ASSERT_EQ(shape->size(), whole->size()) << key;
        for (size_t i = 0; i < shape->size(); ++i) {
            const std::string name = key + "." + shape->name(i).str();
            EXPECT_EQ(shape->name(i), whole->nameAt(i)) << name;
            const rt::Dynamic one = fields->field(*s.manager, *s.session, i);
            const rt::Dynamic& all = whole->valueAt(i);
            rt::Object *a = one.asObject(), *b = all.asObject();
            if (a && b && a != b) EXPECT_EQ(typeid(*a), typeid(*b)) << name;
            else EXPECT_TRUE(rt::equals(one, all)) << name;
        }
    }
    EXPECT_EQ(checked, (std::vector<std::string>{"Away3D", "Media", "Sys", "WebServer"}));
}

}  // namespace
