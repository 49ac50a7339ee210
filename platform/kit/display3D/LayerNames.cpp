/*
 * Turns script values into GL enums. Text is folded by layerName and then matched against each
 * function's name table. Numbers are matched by GL value for blend factors and by table position
 * for compare modes and triangle faces. Stencil actions, vertex formats and program types accept
 * names only. Every miss goes through throwNotA, which reports the value and what was expected.
 */
#include "kit/display3D/LayerNames.hpp"

#include <cctype>
#include <utility>

#include "runtime/core/Error.hpp"

namespace nme {

namespace {

template <size_t N>
GLenum lookup(const rt::Dynamic& value, const std::pair<const char*, GLenum> (&names)[N], const char* what) {
    // A number reaching this point is read as its text, which matches no name and so throws.
    const std::string n = layerName(value);
    for (const auto& [name, gl] : names)
        if (n == name) return gl;
    // throwNotA is [[noreturn]], so the function needs no return after the loop.
    throwNotA(value, what);
}

// Tables the kit numbers in order (its constant tables count from 0): a number is a position.
template <size_t N>
GLenum lookupNumbered(const rt::Dynamic& value, const std::pair<const char*, GLenum> (&names)[N], const char* what) {
    // Text goes to the name lookup. Only numbers are read as positions.
    if (!value.isNumber()) return lookup(value, names, what);
    const int n = value.asInt();
    // A fraction such as 2.5 is rejected because its int form differs from its float value.
    // Numbers past the table also throw.
    if (n < 0 || size_t(n) >= N || n != value.asFloat()) throwNotA(value, what);
    // For example, 4 in the compare table gives GL_LESS, and 3 in the face table gives 0 (none).
    return names[n].second;
}

}  // namespace

std::string layerName(const rt::Dynamic& value) {
    std::string out;
    // "ONE_MINUS_SOURCE_ALPHA" and "oneMinusSourceAlpha" both fold to "oneminussourcealpha". The
    // unsigned char cast keeps tolower defined for bytes above 127.
    for (char c : value.asString().str())
        if (c != '_') out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void throwNotA(const rt::Dynamic& value, const char* what) {
    rt::throwError(rt::String("Context3D: \"" + value.asString().str() + "\" is not a " + what));
}

GLenum blendFactorNamed(const rt::Dynamic& value) {
    static const std::pair<const char*, GLenum> names[] = {
        {"zero", GL_ZERO},
        {"one", GL_ONE},
        {"sourcecolor", GL_SRC_COLOR},
        {"oneminussourcecolor", GL_ONE_MINUS_SRC_COLOR},
        {"sourcealpha", GL_SRC_ALPHA},
        {"oneminussourcealpha", GL_ONE_MINUS_SRC_ALPHA},
        {"destinationalpha", GL_DST_ALPHA},
        {"oneminusdestinationalpha", GL_ONE_MINUS_DST_ALPHA},
        {"destinationcolor", GL_DST_COLOR},
        {"oneminusdestinationcolor", GL_ONE_MINUS_DST_COLOR},
    };
    // Numbers are compared against the GL values and not positions, so 770 gives GL_SRC_ALPHA
    // while 4 throws. A non-whole number fails the float comparison.
    if (value.isNumber()) {
        const int n = value.asInt();
        for (const auto& [name, gl] : names)
            if (GLenum(n) == gl && n == value.asFloat()) return gl;
        throwNotA(value, "blend factor");
    }
    return lookup(value, names, "blend factor");
}

GLenum compareModeNamed(const rt::Dynamic& value) {
    static const std::pair<const char*, GLenum> names[] = {
        {"always", GL_ALWAYS}, {"equal", GL_EQUAL},      {"greater", GL_GREATER}, {"greaterequal", GL_GEQUAL},
        {"less", GL_LESS},     {"lessequal", GL_LEQUAL}, {"never", GL_NEVER},     {"notequal", GL_NOTEQUAL},
    };
    return lookupNumbered(value, names, "compare mode");
}

GLenum triangleFaceNamed(const rt::Dynamic& value) {
    static const std::pair<const char*, GLenum> names[] = {
        {"back", GL_BACK}, {"front", GL_FRONT}, {"frontandback", GL_FRONT_AND_BACK}, {"none", 0}};
    return lookupNumbered(value, names, "triangle face");
}

GLenum stencilActionNamed(const rt::Dynamic& value) {
    static const std::pair<const char*, GLenum> names[] = {
        {"decrementsaturate", GL_DECR},
        {"decrementwrap", GL_DECR_WRAP},
        {"incrementsaturate", GL_INCR},
        {"incrementwrap", GL_INCR_WRAP},
        {"invert", GL_INVERT},
        {"keep", GL_KEEP},
        {"set", GL_REPLACE},
        {"zero", GL_ZERO},
    };
    // Only names are accepted here. The plain lookup turns a number into text, which never
    // matches.
    return lookup(value, names, "stencil action");
}

VertexFormat vertexFormatNamed(const rt::Dynamic& value) {
    const std::string n = layerName(value);
    // The bytes format is four normalised byte components.
    if (n == "bytes4") return {4, true};
    // "FLOAT_3" folds to "float3" and gives three float components. "float0" and "float5" fail the
    // digit check and throw.
    if (n.size() == 6 && n.compare(0, 5, "float") == 0 && n[5] >= '1' && n[5] <= '4') return {n[5] - '0', false};
    throwNotA(value, "vertex buffer format");
}

bool isVertexProgram(const rt::Dynamic& value) {
    const std::string n = layerName(value);
    if (n == "vertex") return true;
    if (n == "fragment") return false;
    // Anything other than the two names throws, including numbers.
    throwNotA(value, "program type");
}

}  // namespace nme
