#pragma once
// The `new` functions of `Lib.Media`: for each binding, the kit constructor's parameters in
// order and how each is taken from the script's arguments.
#include <initializer_list>
#include <span>
#include <vector>

#include "runtime/core/Function.hpp"

namespace kestrin::lua::media {

enum class ArgKind : unsigned char {
    Text,  // string form; nil stays nil unless a default text is given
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

struct ArgSpec {
    ArgKind kind;
    double fallback = 0;  // Integer, Number, Boolean
    const char* text = nullptr;  // Text: the default (null: nil); Instance: the class's script name
};

constexpr ArgSpec text(const char* fallback = nullptr) { return {ArgKind::Text, 0, fallback}; }
constexpr ArgSpec integer(int fallback) { return {ArgKind::Integer, double(fallback)}; }
constexpr ArgSpec number(double fallback) { return {ArgKind::Number, fallback}; }
constexpr ArgSpec boolean(bool fallback) { return {ArgKind::Boolean, fallback ? 1.0 : 0.0}; }
constexpr ArgSpec instance(const char* kitClass) { return {ArgKind::Instance, 0, kitClass}; }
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

// The kit constructor's arguments for a call of `row`'s function with `args`; trailing
// parameters left to the kit are dropped.
std::vector<rt::Dynamic> kitArguments(const ConstructorRow& row, rt::Args args);

}  // namespace kestrin::lua::media
