/*
 * Drives a Lua script through the LuaJIT bridge against a real Stage. The script builds a button
 * and click listeners and exposes functions for the test to call. Simulated mouse presses go
 * through the stage's input router, and the script's log global is read back through execute.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/display/InputRouter.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"
#include "lua/LuaJIT.hpp"

namespace nme {
namespace {

// The display list as a script reaches it through the real LuaJIT bridge: properties, methods,
// listener functions that come back as the same value for removal, events driven by input.
TEST(KitFromLua, ScriptsBuildTheListAndHearInput) {
    // The last argument 0 keeps any module path already set in the environment.
    setenv("KESTRIN_MODULE_PATH", KESTRIN_BIN_DIR "/modules", 0);
    auto stage = rt::make<Stage>(100, 100);
    auto errors = rt::make<rt::Array>();
    // Every script error reaches this function and lands in errors, which the last check requires
    // to be empty.
    auto vm = rt::make<kestrin::LuaJIT>(rt::Dynamic(rt::makeFunction(1, [errors](rt::Args a) {
        errors->push(rt::arg(a, 0));
        return rt::Dynamic();
    })));
    vm->loadLibs(rt::makeArray({"base", "string"}));
    auto newSprite = rt::makeFunction(0, [](rt::Args) { return rt::Dynamic(rt::make<Sprite>()); });
    vm->setVars(rt::makeAnon({{"stage", stage}, {"newSprite", newSprite}}));
    vm->execute(R"(
        log = ""
        local button = newSprite()
        button.graphics:beginFill(0xff0000, 1)
        button.graphics:drawRect(0, 0, 40, 40)
        button.x, button.y = 10, 10
        button.name = "button"
        stage:addChild(button)
        local function onClick(e)
            log = log .. e.type .. "@" .. e.localX .. "," .. e.localY .. " target=" .. e.target.name .. ";"
        end
        button:addEventListener("click", onClick)
        stage:addEventListener("click", function(e) log = log .. "stage phase " .. e.eventPhase .. ";" end)
        function unhook() button:removeEventListener("click", onClick) end
        function width() return button.width, stage.numChildren end
    )",
                "kit");
    auto& in = stage->input();
    // Press and release at (15, 20), inside the 40-wide button placed at (10, 10), make one click
    // at local (5, 10).
    in.mouseButton(InputRouter::Left, true, 15, 20);
    in.mouseButton(InputRouter::Left, false, 15, 20);
    // Removal works only if onClick comes back as the same value, so the second click logs just
    // the stage line.
    vm->call("unhook", rt::makeArray({}));
    in.mouseButton(InputRouter::Left, true, 15, 20);
    in.mouseButton(InputRouter::Left, false, 15, 20);
    EXPECT_EQ(rt::toString(vm->execute("return log", "log")).str(),
              "click@5,10 target=button;stage phase 3;stage phase 3;");
    // Only the first of width's two results, the button's 40, shows in the text.
    EXPECT_EQ(rt::toString(vm->execute("return width()", "w")).str(), "40");
    EXPECT_EQ(errors->length(), 0u) << rt::toString(rt::Dynamic(errors)).str();
    vm->terminate();
}

}  // namespace
}  // namespace nme
