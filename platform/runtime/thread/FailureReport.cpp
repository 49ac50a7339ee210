/*
 * Reports the exception being handled without letting anything escape: the inner catch falls back
 * to standard error, the outer to a fixed text.
 */
#include "runtime/thread/FailureReport.hpp"

#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace rt {

void traceCurrentFailure() noexcept {
    try {
        String text = describeCurrentException();
        try {
            trace(Dynamic(text));
        } catch (...) {
            writeErr(text.str() + "\n");
        }
    } catch (...) {
        writeErr("unknown error\n");
    }
}

}  // namespace rt
