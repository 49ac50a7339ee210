/*
 * Registers the "zip.FlushMode" enumeration once and turns its values into zlib flush constants by
 * constructor index, so kFlushValues must stay in step with the registration order.
 */
#include "runtime/codec/FlushMode.hpp"

#include <zlib.h>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

namespace {
// In the order of the enumeration's constructors.
constexpr int kFlushValues[] = {Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_FINISH, Z_BLOCK};
}  // namespace

Class* flushModeEnum() {
    static Class* c = registerEnum("zip.FlushMode", {{"NO", 0}, {"SYNC", 0}, {"FULL", 0}, {"FINISH", 0}, {"BLOCK", 0}});
    return c;
}
// Forces registration during static initialisation, before any lookup by name.
[[maybe_unused]] static const bool flushModeRegistered = (flushModeEnum(), true);

int zlibFlushOf(const Dynamic& mode) {
    auto* value = mode.as<EnumValue>();
    if (!value || value->enumClass() != flushModeEnum()) throwError("setFlushMode: FlushMode expected");
    return kFlushValues[value->index()];
}

}  // namespace rt
