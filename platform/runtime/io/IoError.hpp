#pragma once
// The errors of byte buffers and streams. "IoError" values (Blocked, Overflow,
// OutsideBounds, Custom(value)) are thrown as enumeration values; end of input is an instance of
// "Eof", whose text is "Eof".
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

class Eof : public Object {
    RT_CLASS(Eof)
public:
    String toString() const override { return String("Eof"); }
};

namespace io {

// Constructor indexes of the "IoError" enumeration.
enum class ErrorKind : int { Blocked = 0, Overflow = 1, OutsideBounds = 2, Custom = 3 };

Class* errorEnum();

[[noreturn]] void throwEof();
[[noreturn]] void throwBlocked();
[[noreturn]] void throwOverflow();
[[noreturn]] void throwOutsideBounds();
[[noreturn]] void throwCustom(const Dynamic& value);

// For callers that catch rt::Thrown and need to tell the cases apart.
bool isEof(const Dynamic& thrown);
bool isError(const Dynamic& thrown, ErrorKind kind);

}  // namespace io
}  // namespace rt
