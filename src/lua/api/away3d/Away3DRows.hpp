#pragma once
// The rows of `Lib.Away3D`: where each entry stands, and for each constructor function the
// kit constructor's positions in order, with their kinds and defaults.
#include <initializer_list>
#include <span>

#include "runtime/core/Function.hpp"

namespace kestrin::lua::away3dapi {

enum class Kind : unsigned char {
    Float,  // number; boolean 1 or 0; text by atof; else 0
    Int,  // integer part toward zero; boolean 1 or 0; text by atoi; else 0
    Bool,  // the Int reading is not 0 (a boolean keeps its value)
    String,  // text form; nil stays nil
    Class,  // the value when it is of the class (or a subclass), else nil
    Array,  // a host array, else nil
    Any,  // as it came
};

struct Position {
    Kind kind;
    bool hasDefault = false;
    double number = 0;  // default of Float, Int, Bool and Any (a number or false)
    const char* text = nullptr;  // default of String; class name of Class
};

constexpr Position floating() { return {Kind::Float}; }
constexpr Position floating(double d) { return {Kind::Float, true, d}; }
constexpr Position integer() { return {Kind::Int}; }
constexpr Position integer(int d) { return {Kind::Int, true, double(d)}; }
constexpr Position boolean() { return {Kind::Bool}; }
constexpr Position boolean(bool d) { return {Kind::Bool, true, d ? 1.0 : 0.0}; }
constexpr Position text() { return {Kind::String}; }
constexpr Position text(const char* d) { return {Kind::String, true, 0, d}; }
constexpr Position instance(const char* className) { return {Kind::Class, false, 0, className}; }
constexpr Position array() { return {Kind::Array}; }
constexpr Position any() { return {Kind::Any}; }
constexpr Position any(double d) { return {Kind::Any, true, d}; }
// An Any position whose default is the boolean false.
constexpr Position anyFalse() { return {Kind::Any, true, 0, "false"}; }

struct ConstructorRow {
    const char* path;  // below `Lib.Away3D`, e.g. "Primitives.SphereGeometry"
    std::initializer_list<Position> positions;
    int arity() const { return int(positions.size()); }
};

// Every binding with a `new` but Containers.View3D, which makes the system's own view.
std::span<const ConstructorRow> constructorRows();

// Class values and constant tables, by path.
std::span<const char* const> classValuePaths();
std::span<const char* const> constantTablePaths();

// The kit class an entry names: the path's namespaces in lower case below "away3d" (those under
// Text from "away3d.textfield"), then the entry's key.
std::string kitClassName(std::string_view path);

// The converted value of one position for the argument given (nil when missing).
rt::Dynamic convert(const Position& position, const rt::Dynamic& argument);

}  // namespace kestrin::lua::away3dapi
