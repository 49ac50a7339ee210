#pragma once
// Throws the kit's Error (nme.errors.Error, when its class is loaded) with a message and an id;
// without that class the bare message is thrown.
namespace nme {

[[noreturn]] void throwKitError(const char* message, int errorID = 0, const char* className = "nme.errors.Error");

}  // namespace nme
