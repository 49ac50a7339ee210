// OpenGL ES and EGL, opened the first time the kit calls them. Linked at start, the GL dispatch
// libraries (some 700 KB resident, their relocations and lookups) cost every run, while a run
// that never shows anything (a converter, a page server) never makes a GL call. So the kit's GL
// and EGL calls are defined here, each forwarding through a table of the real library's calls;
// a library that cannot be opened answers every call with nothing (EGL then fails to make a
// context, and that failure is reported where it is made).
#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <type_traits>

#include "kit/render/GL.hpp"
#include "kit/render/GlCallList.hpp"
#include "kit/utils/LateLibrary.hpp"

namespace nme {

namespace {

struct GlesCalls {
#define KESTRIN_GL_FIELD(result, name, parameters, arguments) decltype(&::name) name = nullptr;
    KESTRIN_GLES_CALLS(KESTRIN_GL_FIELD)
};

struct EglCalls {
    KESTRIN_EGL_CALLS(KESTRIN_GL_FIELD)
#undef KESTRIN_GL_FIELD
};

#define KESTRIN_GL_FIND(result, name, parameters, arguments) library.find(table.name, #name);

const GlesCalls* loadGles(std::string& why) {
    return loadCallTable<GlesCalls>("libGLESv2.so.2", "OpenGL ES", why,
                                    [](LateLibrary& library, GlesCalls& table) { KESTRIN_GLES_CALLS(KESTRIN_GL_FIND) });
}

const EglCalls* loadEgl(std::string& why) {
    return loadCallTable<EglCalls>("libEGL.so.1", "EGL", why,
                                   [](LateLibrary& library, EglCalls& table) { KESTRIN_EGL_CALLS(KESTRIN_GL_FIND) });
}

#undef KESTRIN_GL_FIND

const GlesCalls* gles() {
    static LateCalls<GlesCalls>* calls = new LateCalls<GlesCalls>(loadGles);  // used until the process ends
    return calls->get();
}

const EglCalls* egl() {
    static LateCalls<EglCalls>* calls = new LateCalls<EglCalls>(loadEgl);
    return calls->get();
}

// What a call answers when its library cannot be had.
template <class Result>
Result nothing() {
    if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace

}  // namespace nme

// Both APIs share the Khronos calling convention.
#define KESTRIN_FORWARD(table, result, name, parameters, arguments)    \
    result KHRONOS_APIENTRY name parameters {                          \
        const auto* calls = nme::table();                              \
        return calls ? calls->name arguments : nme::nothing<result>(); \
    }
#define KESTRIN_GL_FORWARD(result, name, parameters, arguments) \
    KESTRIN_FORWARD(gles, result, name, parameters, arguments)
#define KESTRIN_EGL_FORWARD(result, name, parameters, arguments) \
    KESTRIN_FORWARD(egl, result, name, parameters, arguments)
KESTRIN_GLES_CALLS(KESTRIN_GL_FORWARD)
KESTRIN_EGL_CALLS(KESTRIN_EGL_FORWARD)
#undef KESTRIN_EGL_FORWARD
#undef KESTRIN_GL_FORWARD
#undef KESTRIN_FORWARD
