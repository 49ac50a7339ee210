/*
 * Builds a class object whose only content is the given named constants, in list order;
 * NME_KIT_CONSTANTS calls it at load time.
 */
#include "kit/utils/KitConstants.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

rt::Class* registerKitConstants(const char* name, std::initializer_list<KitConstant> constants) {
    return rt::detail::buildClass<rt::Object>(name, [&](rt::ClassBuilder<rt::Object>& b) {
        for (const auto& c : constants) b.constant(c.name, c.value);
    });
}

}  // namespace nme
