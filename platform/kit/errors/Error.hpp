#pragma once
// nme.errors.Error and the standard error kinds scripts catch by class: thrown as values,
// they read as their message (the kind is their `name`).
#include "runtime/core/Dynamic.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

class Error : public rt::Object {
    RT_CLASS(Error)
public:
    explicit Error(const rt::String& message = rt::String(""), int id = 0);

    rt::String message;
    int errorID = 0;
    rt::String name;

    int get_errorID() const { return errorID; }
    // The text form, then the native frames where the error was made.
    rt::String getStackTrace() const;
    rt::String toString() const override;

protected:
    Error(const char* kind, const rt::String& message, int id);

private:
    void* frames_[24];
    int frameCount_ = 0;
};

#define NME_ERROR_KIND(Kind)                                                                                 \
    class Kind : public Error {                                                                              \
        RT_CLASS(Kind)                                                                                       \
    public:                                                                                                  \
        explicit Kind(const rt::String& message = rt::String(""), int id = 0) : Error(#Kind, message, id) {} \
    };
NME_ERROR_KIND(ArgumentError)
NME_ERROR_KIND(RangeError)
NME_ERROR_KIND(EOFError)
NME_ERROR_KIND(IOError)
NME_ERROR_KIND(SecurityError)
NME_ERROR_KIND(TypeError)
#undef NME_ERROR_KIND

// Throws a new error of the kind, message "Error #<id>: <text>" as the conventional errors read.
template <class Kind>
[[noreturn]] void throwKitError(int id, const char* text) {
    throw rt::Thrown(rt::Dynamic(rt::make<Kind>(rt::String("Error #") + rt::String::fromInt(id) + ": " + text, id)));
}

}  // namespace nme
