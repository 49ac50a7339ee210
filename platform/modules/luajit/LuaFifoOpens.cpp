#include "LuaFifoOpens.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "LuaChildProcesses.hpp"
#include "LuaFileHandles.hpp"
#include "LuaLibraryWraps.hpp"
#include "WaitingDescriptor.hpp"
#include "runtime/core/Blocking.hpp"

namespace luajit {

namespace {

LibraryFunction ioOpen, ioLines, ioInput, ioOutput;

struct OpenMode {
    int flags;
    char stream[3];  // the stream's mode: "r", "w", "a", with "+"
};

constexpr OpenMode kReading{O_RDONLY, "r"};
constexpr OpenMode kWriting{O_WRONLY | O_CREAT | O_TRUNC, "w"};

// fopen's modes: "r", "w" or "a", then "+" for both ways, "x" and "e" as there; other letters
// are ignored. Nothing for a mode fopen refuses.
std::optional<OpenMode> openModeOf(const char* mode) {
    OpenMode m{};
    switch (mode[0]) {
        case 'r':
            m.flags = O_RDONLY;
            break;
        case 'w':
            m.flags = O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case 'a':
            m.flags = O_WRONLY | O_CREAT | O_APPEND;
            break;
        default:
            return std::nullopt;
    }
    bool both = false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+') both = true;
        else if (*p == 'x') m.flags |= O_EXCL;
        else if (*p == 'e') m.flags |= O_CLOEXEC;
    }
    if (both) m.flags = (m.flags & ~O_ACCMODE) | O_RDWR;
    m.stream[0] = mode[0];
    m.stream[1] = both ? '+' : '\0';
    m.stream[2] = '\0';
    return m;
}

// An open that waits for the other end, on a thread of its own; shared by the caller and that
// thread, whichever releases it last frees it.
struct PendingOpen {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;  // under `lock`
    bool abandoned = false;  // under `lock`: the caller left, the descriptor is closed
    int fd = -1;
    int error = 0;
};

// Ends an open of `path` that waits for its other end: that end opened without waiting (a FIFO
// takes a writer only while it has a reader) and closed again.
void releaseWaitingOpen(const std::string& path, int flags) {
    const int otherEnd = (flags & O_ACCMODE) == O_RDONLY ? O_WRONLY : O_RDONLY;
    const int fd = ::open(path.c_str(), otherEnd | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

// open() of a FIFO: -1 with errno on failure, ECANCELED with pipeWaitStopped() set when a stop
// came first. The thread that waited is released, so a run leaves none behind.
int openWaitingForTheOtherEnd(const char* path, int flags) {
    if ((flags & O_ACCMODE) == O_RDWR) return ::open(path, flags);  // its own other end
    auto pending = std::make_shared<PendingOpen>();
    const std::string name(path);
    rt::BlockingRegion region(pending->lock, pending->done);
    try {
        std::thread([pending, name, flags] {
            const int fd = ::open(name.c_str(), flags);
            const int error = errno;
            std::lock_guard<std::mutex> g(pending->lock);
            if (pending->abandoned && fd >= 0) ::close(fd);
            pending->fd = fd;
            pending->error = error;
            pending->finished = true;
            pending->done.notify_all();
        }).detach();
    } catch (...) {
        errno = EAGAIN;
        return -1;
    }
    std::unique_lock<std::mutex> g(pending->lock);
    pending->done.wait(g, [&] { return pending->finished || region.stopped(); });
    if (pending->finished) {
        errno = pending->error;
        return pending->fd;
    }
    pending->abandoned = true;
    // The thread may not be inside open() yet: knock until it is out.
    for (int tries = 0; tries < 50 && !pending->finished; ++tries) {
        g.unlock();
        releaseWaitingOpen(name, flags);
        g.lock();
        pending->done.wait_for(g, std::chrono::milliseconds(4), [&] { return pending->finished; });
    }
    pipeWaitStopped() = true;
    errno = ECANCELED;
    return -1;
}

int descriptorOf(void* cookie) { return int(reinterpret_cast<intptr_t>(cookie)); }

ssize_t fifoRead(void* cookie, char* into, size_t size) { return readWaiting(descriptorOf(cookie), into, size); }
ssize_t fifoWrite(void* cookie, const char* from, size_t size) {
    return writeWaiting(descriptorOf(cookie), from, size);
}
int fifoSeek(void*, off64_t*, int) {
    errno = ESPIPE;
    return -1;
}
int fifoClose(void* cookie) { return ::close(descriptorOf(cookie)); }

constexpr cookie_io_functions_t kFifoFunctions{fifoRead, fifoWrite, fifoSeek, fifoClose};

// The FIFO `path` as a stream whose reads and writes wait stop-aware; null with errno on failure.
std::FILE* openFifo(const char* path, const OpenMode& mode) {
    const int fd = openWaitingForTheOtherEnd(path, mode.flags);
    if (fd < 0) return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* stream = nullptr;
    if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0)
        stream = fopencookie(reinterpret_cast<void*>(intptr_t(fd)), mode.stream, kFifoFunctions);
    if (!stream) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
    }
    return stream;
}

// Pushes a library handle on the FIFO `path`; false, with errno and nothing pushed, when it does
// not open. Raises the stop.
bool pushFifoHandle(lua_State* L, const char* path, const OpenMode& mode) {
    std::FILE** slot = pushClosedFileHandle(L);
    if (!slot) return false;
    pipeWaitStopped() = false;
    std::FILE* stream = openFifo(path, mode);
    raiseIfPipeWaitStopped(L);
    if (!stream) {
        const int failure = errno;
        lua_pop(L, 1);
        errno = failure;
        return false;
    }
    *slot = stream;
    return true;
}

// The name at `index` when it names a FIFO; null for any other value.
const char* fifoNamed(lua_State* L, int index) {
    const char* path = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    return isFifo(path) ? path : nullptr;
}

// The library's failure to open a named file for io.lines, io.input and io.output.
int openFailure(lua_State* L, const char* path) {
    const char* reason = std::strerror(errno);
    return luaL_argerror(L, 1, lua_pushfstring(L, "%s: %s", path, reason));
}

int openEntry(lua_State* L) {
    const char* path = fifoNamed(L, 1);
    const std::optional<OpenMode> mode = path ? openModeOf(luaL_optstring(L, 2, "r")) : std::nullopt;
    if (!mode) return ioOpen.call(L);  // also the library's answer to a mode it refuses
    return pushFifoHandle(L, path, *mode) ? 1 : luaL_fileresult(L, 0, path);
}

// io.lines(name, ...): file:lines on a handle that the loop closes at its end.
int linesEntry(lua_State* L) {
    const char* path = fifoNamed(L, 1);
    if (!path) return ioLines.call(L);
    if (!pushFifoHandle(L, path, kReading)) return openFailure(L, path);
    reinterpret_cast<FileHandle*>(fileSlotOf(L, -1))->type |= 4u;
    lua_replace(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    lua_getfield(L, -1, "lines");
    lua_replace(L, -2);
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// io.input(name) and io.output(name): the library's, given the handle.
template <LibraryFunction& original, const OpenMode& mode>
int defaultStreamEntry(lua_State* L) {
    const char* path = fifoNamed(L, 1);
    if (!path) return original.call(L);
    if (!pushFifoHandle(L, path, mode)) return openFailure(L, path);
    lua_replace(L, 1);
    return original.call(L);
}

// The reader of luaL_loadfilex, in a userdata: no C++ object is alive when a stop is raised.
struct ChunkReader {
    std::FILE* stream;
    char buffer[LUAL_BUFFERSIZE];
};

const char* readChunk(lua_State*, void* data, size_t* size) {
    auto* reader = static_cast<ChunkReader*>(data);
    if (std::feof(reader->stream)) return nullptr;
    *size = std::fread(reader->buffer, 1, sizeof reader->buffer, reader->stream);
    return *size > 0 ? reader->buffer : nullptr;
}

}  // namespace

bool isFifo(const char* path) {
    struct stat st {};
    return path && ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

int loadFileWaiting(lua_State* L, const char* name, const char* mode) {
    if (!isFifo(name)) return luaL_loadfilex(L, name, mode);
    pipeWaitStopped() = false;
    std::FILE* stream = openFifo(name, kReading);
    raiseIfPipeWaitStopped(L);
    if (!stream) {
        const char* reason = std::strerror(errno);
        lua_pushfstring(L, "cannot open %s: %s", name, reason);
        return LUA_ERRFILE;
    }
    auto* reader = static_cast<ChunkReader*>(lua_newuserdata(L, sizeof(ChunkReader)));
    reader->stream = stream;
    const char* chunkName = lua_pushfstring(L, "@%s", name);
    const int status = lua_loadx(L, readChunk, reader, chunkName, mode);
    const bool failed = std::ferror(stream);
    const int failure = errno;
    std::fclose(stream);
    lua_replace(L, -3);  // the chunk or the message, in the reader's place
    lua_pop(L, 1);
    raiseIfPipeWaitStopped(L);
    if (!failed) return status;
    lua_pop(L, 1);
    const char* reason = std::strerror(failure);
    lua_pushfstring(L, "cannot read %s: %s", name, reason);
    return LUA_ERRFILE;
}

void stopAwareFifoOpens(lua_State* L, int ioTable) {
    ioOpen.replaceIn(L, ioTable, "open", openEntry);
    ioLines.replaceIn(L, ioTable, "lines", linesEntry);
    ioInput.replaceIn(L, ioTable, "input", defaultStreamEntry<ioInput, kReading>);
    ioOutput.replaceIn(L, ioTable, "output", defaultStreamEntry<ioOutput, kWriting>);
}

}  // namespace luajit
