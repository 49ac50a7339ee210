#include "LuaInputReads.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "LuaChildProcesses.hpp"
#include "LuaFileHandles.hpp"
#include "LuaLibraryWraps.hpp"
#include "LuaVm.hpp"
#include "WaitingStreamReads.hpp"
#include "runtime/io/InputWait.hpp"

namespace luajit {

namespace {

LibraryFunction ioRead, fileRead, ioLines, fileLines;
std::atomic<lua_CFunction> ioInput{nullptr};  // the library's io.input, the same in every state

void raiseStop(lua_State* L) {
    lua_pushstring(L, kStoppedMessage);
    lua_error(L);
}

// Raises the stop on a stopped VM; no C++ object is alive when it does.
void waitForInputOf(lua_State* L, std::FILE* f) {
    bool stopped = false;
    try {
        rt::io::waitForInput(f);
    } catch (...) {
        stopped = true;
    }
    if (stopped) raiseStop(L);
}

// The formats the library reads, as it tells them apart, and the three it refuses: a string it
// does not know, a value of another type, a count that is negative or past an int.
struct Format {
    enum Kind { line, number, all, bytes, unknownFormat, notAnOption, countTooLarge } kind;
    bool keepNewline = false;
    size_t count = 0;
    bool refused() const { return kind >= unknownFormat; }
};

Format formatAt(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        const double n = lua_tonumber(L, index);
        if (!(n >= 0 && n <= 2147483647.0)) return {Format::countTooLarge};
        return {Format::bytes, false, size_t(n)};
    }
    if (lua_type(L, index) != LUA_TSTRING) return {Format::notAnOption};
    const char* p = lua_tostring(L, index);
    if (*p == '*') ++p;
    if (*p == 'n') return {Format::number};
    if (*p == 'l' || *p == 'L') return {Format::line, *p == 'L'};
    if (*p == 'a') return {Format::all};
    return {Format::unknownFormat};
}

// The library's error for a refused format, raised where it raises it: before anything is read
// for it. `argument` is its number as the library counts it. No C++ object may be alive.
[[noreturn]] void raiseRefused(lua_State* L, const Format& format, int argument) {
    if (format.kind == Format::countTooLarge) {
        // The library asks for a buffer of that size and fails for memory.
        lua_pushliteral(L, "not enough memory");
        lua_error(L);
    }
    luaL_argerror(L, argument, format.kind == Format::unknownFormat ? "invalid format" : "invalid option");
    std::abort();  // not reached: luaL_argerror raises
}

// True when the formats at [first, last] are only lines.
bool onlyLines(lua_State* L, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (formatAt(L, i).kind != Format::line) return false;
    return true;
}

// True when a read of the formats at [first, last] from `f` is made here: its descriptor's reads
// may wait for a writer, it is a stream of the bridge's own (no descriptor: a pipe to a child, a
// FIFO), or a line read finds the whole line in the stream's buffer (no wait, no system call).
bool readHere(lua_State* L, std::FILE* f, int first, int last) {
    if (!f) return false;
    if (fileno(f) < 0 || rt::io::mayWaitForAWriter(fileno(f))) return true;
    return rt::io::hasBufferedInput(f) && onlyLines(L, first, last) &&
           std::memchr(f->_IO_read_ptr, '\n', size_t(f->_IO_read_end - f->_IO_read_ptr));
}

// One format read into `text` or `number`; false when it found nothing (the library's nil).
bool readFormat(std::FILE* f, const Format& format, std::string& text, double& number) {
    switch (format.kind) {
        case Format::line:
            return readLineWaiting(f, text, format.keepNewline);
        case Format::number:
            return readNumberWaiting(f, number);
        case Format::all:
            readAllWaiting(f, text);
            return true;
        case Format::bytes:
            return format.count > 0 ? readCountWaiting(f, text, format.count) : moreToReadWaiting(f);
        default:
            break;
    }
    return false;
}

// The library's read of the formats at [first, last] (none: one "l"), its results pushed as it
// pushes them: what it gives, how many, and nil, message, code on an error. -1 when a stop ended
// a wait. A refused format raises the library's error once the formats before it were read;
// `firstArgument` is the number the library gives the format at `first`.
int readFormats(lua_State* L, std::FILE* f, int first, int last, int firstArgument) {
    std::clearerr(f);
    const int formats = last < first ? 1 : last - first + 1;
    luaL_checkstack(L, formats + LUA_MINSTACK, "too many arguments");
    bool ok = true;
    int pushed = 0;
    pipeWaitStopped() = false;
    for (int i = 0; i < formats && ok; ++i) {
        const Format format = last < first ? Format{Format::line} : formatAt(L, first + i);
        if (format.refused()) raiseRefused(L, format, firstArgument + i);
        bool stopped = false;
        {
            thread_local std::string text;  // kept, so that a line costs no allocation
            text.clear();
            double number = 0;
            try {
                ok = readFormat(f, format, text, number);
            } catch (...) {
                stopped = true;
            }
            stopped = stopped || std::exchange(pipeWaitStopped(), false);
            if (!stopped && format.kind == Format::number) {
                if (ok) lua_pushnumber(L, number);
                else lua_pushnil(L);
            } else if (!stopped) {
                lua_pushlstring(L, text.data(), text.size());
            }
            if (text.capacity() > (size_t(1) << 20)) std::string().swap(text);  // a whole file keeps no memory
        }
        if (stopped) return -1;
        ++pushed;
    }
    if (std::ferror(f)) return luaL_fileresult(L, 0, nullptr);
    if (!ok) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return pushed;
}

// The library's own read, of a file that does not wait.
int libraryRead(lua_State* L, const LibraryFunction& original, std::FILE* f) {
    waitForInputOf(L, f);
    pipeWaitStopped() = false;
    const int results = original.call(L);
    raiseIfPipeWaitStopped(L);
    return results;
}

int ioReadEntry(lua_State* L) {
    const int top = lua_gettop(L);
    std::FILE* f = defaultStream(L, ioInput.load(std::memory_order_acquire));
    if (readHere(L, f, 1, top)) {
        const int results = readFormats(L, f, 1, top, 1);
        if (results < 0) raiseStop(L);
        return results;
    }
    return libraryRead(L, ioRead, f);
}

int fileReadEntry(lua_State* L) {
    std::FILE* f = fileOf(L, 1);
    if (readHere(L, f, 2, lua_gettop(L))) {
        const int results = readFormats(L, f, 2, lua_gettop(L), 2);
        if (results < 0) raiseStop(L);
        return results;
    }
    return libraryRead(L, fileRead, f);
}

// The end of a lines loop that read the end (or failed) itself, as the library's iterator ends
// it: an error is raised, a file that io.lines(name) opened is closed.
int endOfLines(lua_State* L, int file, int results) {
    if (results > 1) {
        luaL_where(L, 1);
        lua_pushvalue(L, -results);  // the message
        lua_concat(L, 2);
        lua_error(L);
    }
    if (closesAfterLines(L, file)) {
        lua_getfield(L, file, "close");
        lua_pushvalue(L, file);
        lua_call(L, 1, 0);
    }
    return 0;
}

// The library's line iterator, with the file and its formats as upvalues: read here as io.read
// reads, else waited for before each step.
int linesStep(lua_State* L) {
    lua_settop(L, 0);  // the loop's state and control value: the iterator takes none
    lua_pushvalue(L, lua_upvalueindex(1));
    std::FILE* f = nullptr;
    if (lua_getupvalue(L, 1, 1)) f = fileOf(L, -1);
    else lua_pushnil(L);
    int formats = 0;
    while (lua_getupvalue(L, 1, 2 + formats)) ++formats;
    if (readHere(L, f, 3, 2 + formats)) {
        // The library's iterator has its formats from the first slot on.
        const int results = readFormats(L, f, 3, 2 + formats, 1);
        if (results < 0) raiseStop(L);
        if (results > 0 && !lua_isnil(L, -results)) return results;
        return endOfLines(L, 2, results);
    }
    waitForInputOf(L, f);
    lua_settop(L, 1);
    pipeWaitStopped() = false;
    lua_call(L, 0, LUA_MULTRET);
    raiseIfPipeWaitStopped(L);
    return lua_gettop(L);
}

template <LibraryFunction& original>
int linesEntry(lua_State* L) {
    const int results = original.call(L);
    if (results != 1 || !lua_iscfunction(L, -1)) return results;
    lua_pushcclosure(L, linesStep, 1);
    return 1;
}

}  // namespace

void stopAwareInputReads(lua_State* L, int ioTable) {
    lua_CFunction input = cFunctionIn(L, ioTable, "input");
    if (!input) return;
    ioInput.store(input, std::memory_order_release);
    replaceInIoAndFiles(L, ioTable, "read", ioRead, ioReadEntry, fileRead, fileReadEntry);
    replaceInIoAndFiles(L, ioTable, "lines", ioLines, linesEntry<ioLines>, fileLines, linesEntry<fileLines>);
}

}  // namespace luajit
