#pragma once
// nme.system.System: memory figures, collection and ending the process.
#include <functional>

#include "runtime/core/Object.hpp"

namespace nme {

class System : public rt::Object {
    RT_CLASS(System)
public:
    // Bytes the process holds in memory now.
    static double totalMemory();
    // Objects are freed when their last reference goes; this hands freed memory back.
    static void gc();
    // Ends the run with `code`: through the exit hook when the application set one (its main
    // loop ends cleanly), else by ending the process.
    static void exit(int code);
    static std::function<void(int)>& exitHook();
};

}  // namespace nme
