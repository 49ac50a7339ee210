/*
 * Ends the process on an allocation failure that no handler caught, with a fixed message written
 * by one system call and status 255. Any other termination goes to the handler installed before,
 * then to abort.
 */
#include "runtime/core/OutOfMemory.hpp"

#include <cstdlib>
#include <exception>
#include <new>

#include <unistd.h>

namespace rt {

namespace {

std::terminate_handler previous = nullptr;

[[noreturn]] void onTerminate() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            exitOutOfMemory();
        } catch (...) {}
    }
    if (previous) previous();
    std::abort();
}

}  // namespace

void exitOutOfMemory() noexcept {
    static const char text[] = "Error : out of memory\n";
    [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, text, sizeof text - 1);
    // _Exit skips atexit handlers and static destructors, which could themselves need memory.
    std::_Exit(255);
}

void exitOnUncaughtOutOfMemory() { previous = std::set_terminate(onTerminate); }

}  // namespace rt
