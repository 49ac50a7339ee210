#pragma once
// The `new` functions of `Lib.Media`: for each binding, the kit constructor's parameters in
// order and how each is taken from the script's arguments.
#include <initializer_list>
#include <span>
#include <vector>

#include "runtime/core/Function.hpp"

namespace kestrin::lua::media {

enum class ArgKind : unsigned char {
    Text,  // string form; nil stays nil
    KitText,  // string form; nil gives the kit constructor's default
    Integer,  // integer conversion; nil gives the default
    Number,  // floating-point conversion; nil gives the default
    Boolean,  // integer conversion != 0; nil gives the default
    Instance,  // the value when it is of the named kit class, else nil
    IntegerArray,  // an array as it came, anything else nil
    NumberArray,
    Value,  // as it came
    NumberOrAbsent,  // a number; nil is left to the kit's own default
    IntegerOrAbsent,
    Absent,  // a kit parameter the function does not take: the kit's default applies
};

// The default of an Integer, Number or Boolean parameter is the one the kit constructor's
// signature gives it (none: 0 or false), unless the row writes one of its own where Lib.Media's
// differs.
struct ArgSpec {
    ArgKind kind;
    bool own = false;  // `fallback` is the default, not the kit's
    double fallback = 0;
    const char* kitClass = nullptr;  // Instance: the class's script name
};

constexpr ArgSpec text() { return {ArgKind::Text}; }
constexpr ArgSpec kitText() { return {ArgKind::KitText}; }
constexpr ArgSpec integer() { return {ArgKind::Integer}; }
constexpr ArgSpec integer(int own) { return {ArgKind::Integer, true, double(own)}; }
constexpr ArgSpec number() { return {ArgKind::Number}; }
constexpr ArgSpec boolean() { return {ArgKind::Boolean}; }
constexpr ArgSpec instance(const char* kitClass) { return {ArgKind::Instance, false, 0, kitClass}; }
constexpr ArgSpec integers() { return {ArgKind::IntegerArray}; }
constexpr ArgSpec numbers() { return {ArgKind::NumberArray}; }
constexpr ArgSpec value() { return {ArgKind::Value}; }
constexpr ArgSpec numberOrAbsent() { return {ArgKind::NumberOrAbsent}; }
constexpr ArgSpec integerOrAbsent() { return {ArgKind::IntegerOrAbsent}; }
constexpr ArgSpec absent() { return {ArgKind::Absent}; }

// What a constructor records in the session besides making the object.
enum class Tracking : unsigned char { None, Sound, Timer };

struct ConstructorRow {
    const char* path;  // the binding's path below `Lib.Media`
    std::initializer_list<ArgSpec> params;
    Tracking tracking = Tracking::None;

    // The number of script arguments the function takes.
    int arity() const;
};

std::span<const ConstructorRow> mediaConstructors();
const ConstructorRow* findConstructor(const char* path);

// The arguments for `kit`'s constructor from a call of `row`'s function with `args`; trailing
// parameters left to the kit are dropped.
std::vector<rt::Dynamic> kitArguments(const ConstructorRow& row, const rt::Class& kit, rt::Args args);

}  // namespace kestrin::lua::media
