/*
 * Throws the class named by className, built from message and errorID, falling back to
 * nme.errors.Error; if neither class resolves, only the message is thrown.
 */
#include "kit/events/KitError.hpp"

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

void throwKitError(const char* message, int errorID, const char* className) {
    rt::Class* error = rt::Class::resolve(className);
    if (!error) error = rt::Class::resolve("nme.errors.Error");
    if (error) {
        const rt::Dynamic args[] = {rt::Dynamic(message), rt::Dynamic(errorID)};
        rt::throwValue(error->construct(rt::Args(args)));
    }
    rt::throwError(rt::String(message));
}

}  // namespace nme
