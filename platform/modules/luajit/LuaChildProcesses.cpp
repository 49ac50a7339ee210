#include "LuaChildProcesses.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "ChildProcess.hpp"
#include "LuaFileHandles.hpp"
#include "LuaLibraryWraps.hpp"
#include "LuaVm.hpp"
#include "WaitingDescriptor.hpp"

namespace luajit {

namespace {

LibraryFunction ioClose, fileClose, osExecute;

// The stream of a pipe to a child: our end of the pipe (non-blocking) and the child.
struct PipeEnd {
    int fd = -1;
    ChildProcess child;
    const LuaVm* owner = nullptr;
};

// A stop reads as the end: the library's reads then end as at the end of the pipe (the lines
// loop too), and the wrapper raises the stop.
ssize_t pipeRead(void* cookie, char* into, size_t size) {
    return readWaiting(static_cast<PipeEnd*>(cookie)->fd, into, size);
}

ssize_t pipeWrite(void* cookie, const char* from, size_t size) {
    return writeWaiting(static_cast<PipeEnd*>(cookie)->fd, from, size);
}

// The child sees the end of its input (or a broken pipe) first, then is waited for.
int pipeClose(void* cookie) {
    std::unique_ptr<PipeEnd> end(static_cast<PipeEnd*>(cookie));
    ::close(end->fd);
    bool stopped = false;
    end->child.wait(end->owner, stopped);
    if (!stopped) return 0;
    pipeWaitStopped() = true;
    errno = ECANCELED;
    return -1;
}

constexpr cookie_io_functions_t kPipeFunctions{pipeRead, pipeWrite, nullptr, pipeClose};

// "r" or "w", and "e" after it, as the C library's popen takes them.
bool validMode(const char* mode) {
    return (mode[0] == 'r' || mode[0] == 'w') && (mode[1] == '\0' || (mode[1] == 'e' && mode[2] == '\0'));
}

int popenEntry(lua_State* L) {
    const char* command = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    // Made before the child starts, which would inherit a descriptor the handle held.
    std::FILE** slot = pushClosedFileHandle(L);
    if (!slot) return luaL_fileresult(L, 0, command);
    if (!validMode(mode)) {
        errno = EINVAL;
        return luaL_fileresult(L, 0, command);
    }
    const bool reads = mode[0] == 'r';
    std::fflush(nullptr);
    auto* end = new PipeEnd;
    end->owner = &LuaVm::of(L);
    std::FILE* stream = nullptr;
    if (end->child.start(command, reads ? ChildProcess::Pipe::FromChild : ChildProcess::Pipe::ToChild, end->fd)) {
        stream = fopencookie(end, reads ? "r" : "w", kPipeFunctions);
        if (!stream) pipeClose(end);  // a child that cannot be read or fed is not kept
    } else {
        const int failure = errno;
        delete end;
        errno = failure;
    }
    if (!stream) return luaL_fileresult(L, 0, command);
    *slot = stream;
    return 1;
}

template <LibraryFunction& original>
int closeEntry(lua_State* L) {
    pipeWaitStopped() = false;
    const int results = original.call(L);
    raiseIfPipeWaitStopped(L);
    return results;
}

// The wait status as the library gives it (system's); a command without a shell to run it
// exits with 127, as there.
int executeEntry(lua_State* L) {
    if (lua_isnoneornil(L, 1)) return osExecute.call(L);
    const char* command = luaL_checkstring(L, 1);
    ChildProcess child;
    int none = -1;
    bool stopped = false;
    const int status = child.start(command, ChildProcess::Pipe::None, none) ? child.wait(&LuaVm::of(L), stopped) : -1;
    pipeWaitStopped() = stopped;
    raiseIfPipeWaitStopped(L);
    lua_pushinteger(L, status);
    return 1;
}

}  // namespace

bool& pipeWaitStopped() {
    thread_local bool stopped = false;
    return stopped;
}

void raiseIfPipeWaitStopped(lua_State* L) {
    if (!pipeWaitStopped()) return;
    pipeWaitStopped() = false;
    lua_pushstring(L, kStoppedMessage);
    lua_error(L);
}

void stopAwarePipes(lua_State* L, int ioTable) {
    if (!keepLibraryOpen(L, ioTable)) return;
    lua_pushcfunction(L, popenEntry);
    lua_setfield(L, ioTable, "popen");
    ioClose.replaceIn(L, ioTable, "close", closeEntry<ioClose>);
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) fileClose.replaceIn(L, lua_gettop(L), "close", closeEntry<fileClose>);
    lua_pop(L, 1);
}

void stopAwareExecute(lua_State* L, int osTable) { osExecute.replaceIn(L, osTable, "execute", executeEntry); }

}  // namespace luajit
