/*
 * Implements the script Error class and its standard kinds. Each constructor records up to 24
 * native return addresses at the moment the error is built. getStackTrace turns these into symbol
 * names after the text form. The kinds differ only in the name passed to the protected
 * constructor, and all of them share one script constructor taking a message and an id.
 */
#include "kit/errors/Error.hpp"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

Error::Error(const rt::String& message, int id) : Error("Error", message, id) {}

Error::Error(const char* kind, const rt::String& text, int id) : message(text), errorID(id), name(kind) {
    // backtrace fills at most 24 entries, the size of frames_, so frameCount_ never exceeds the
    // buffer.
    frameCount_ = backtrace(frames_, 24);
}

rt::String Error::getStackTrace() const {
    rt::StringBuilder b;
    b.add(toString());
    // backtrace_symbols returns one malloc'd block, which is released with std::free; if it
    // returns null, only the text form is produced.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames_, frameCount_), std::free);
    if (symbols)
        for (int i = 2; i < frameCount_; ++i) b.add("\n\tat ").add(symbols.get()[i]);
    return b.build();
}

// The message alone, as scripts show a caught error; one without a message still says what it is.
rt::String Error::toString() const { return message.empty() ? name : message; }

template <class T>
static void describe(rt::ClassBuilder<T>& b) {
    // Missing script arguments default to an empty message and id 0.
    b.constructor(
        [](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<T>(textArg(a, 0, ""), intArg(a, 1, 0))); });
}

RT_REGISTER(Error, "nme.errors.Error", [](rt::ClassBuilder<Error>& b) {
    describe(b);
    b.field<&Error::message>("message")
        .field<&Error::name>("name")
        .property<&Error::get_errorID>("errorID")
        .method<&Error::getStackTrace>("getStackTrace")
        .method<&Error::toString>("toString");
});

// Each kind reuses describe, so its script constructor makes the subclass itself, whose name is
// the kind's own.
#define NME_REGISTER_ERROR_KIND(Kind)                                      \
    RT_REGISTER(Kind, "nme.errors." #Kind, [](rt::ClassBuilder<Kind>& b) { \
        b.extends<Error>();                                                \
        describe(b);                                                       \
    })
NME_REGISTER_ERROR_KIND(ArgumentError);
NME_REGISTER_ERROR_KIND(RangeError);
NME_REGISTER_ERROR_KIND(EOFError);
NME_REGISTER_ERROR_KIND(IOError);
NME_REGISTER_ERROR_KIND(SecurityError);
NME_REGISTER_ERROR_KIND(TypeError);

}  // namespace nme
