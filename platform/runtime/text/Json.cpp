/*
 * Registers Json with the runtime as two static methods, parse and stringify, where stringify's
 * replacer and space may be left out.
 */
#include "runtime/text/Json.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

RT_REGISTER(Json, "Json", [](ClassBuilder<Json>& b) {
    b.staticMethod<&Json::parse>("parse(text)")
        .staticMethod("stringify(value: Dynamic, replacer: Dynamic = nil, space: String = nil): String", 3,
                      [](Args a) -> Dynamic { return Json::stringify(arg(a, 0), arg(a, 1), arg(a, 2)); });
});

}  // namespace rt
