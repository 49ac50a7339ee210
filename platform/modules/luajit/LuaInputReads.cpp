#include "LuaInputReads.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "LuaChildProcesses.hpp"
#include "LuaFileHandles.hpp"
#include "LuaLibraryWraps.hpp"
#include "LuaVm.hpp"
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

// True when a line read of `f` is made here: its buffer holds a whole line (no wait, no system
// call), or its descriptor's reads may wait for a writer. A pipe to a child reads through its
// own stop-aware stream, which has no descriptor.
bool linesReadHere(std::FILE* f) {
    if (!f || fileno(f) < 0) return false;
    if (rt::io::hasBufferedInput(f) && std::memchr(f->_IO_read_ptr, '\n', size_t(f->_IO_read_end - f->_IO_read_ptr)))
        return true;
    return rt::io::mayWaitForAWriter(fileno(f));
}

// True when every format at [first, last] reads a line ("l", "L", "*l", ...); none reads one.
bool onlyLineFormats(lua_State* L, int first, int last) {
    for (int i = first; i <= last; ++i) {
        if (lua_type(L, i) != LUA_TSTRING) return false;
        const char* p = lua_tostring(L, i);
        if (*p == '*') ++p;
        if (*p != 'l' && *p != 'L') return false;
    }
    return true;
}

// One line of `f` into `line`, the newline kept when `keep`; false at the end with nothing read
// (or on an error: ferror). Each refill of the stream's buffer is waited for first, so a line
// that comes in pieces waits as its first byte does; the stream's lock is never held in a wait.
// What the buffer holds is taken in one piece, as getc would take it byte by byte.
bool readLineWaiting(std::FILE* f, std::string& line, bool keep) {
    for (;;) {
        if (!rt::io::hasBufferedInput(f)) rt::io::waitReadable(fileno(f));
        flockfile(f);
        const int c = getc_unlocked(f);  // refills an empty buffer
        bool ended = c == EOF || c == '\n';
        if (c != EOF) line.push_back(char(c));
        if (!ended) {
            char* from = f->_IO_read_ptr;
            char* newline = static_cast<char*>(std::memchr(from, '\n', size_t(f->_IO_read_end - from)));
            char* to = newline ? newline + 1 : f->_IO_read_end;
            line.append(from, size_t(to - from));
            f->_IO_read_ptr = to;
            ended = newline != nullptr;
        }
        funlockfile(f);
        if (c == EOF) return !line.empty();
        if (ended) {
            if (!keep) line.pop_back();
            return true;
        }
    }
}

// The library's read of the line formats at [first, last] (none: one "l"), its results pushed:
// what it gives, how many, and nil, message, code on an error. -1 when a stop ended the wait.
int readLines(lua_State* L, std::FILE* f, int first, int last) {
    std::clearerr(f);
    const int formats = last < first ? 1 : last - first + 1;
    luaL_checkstack(L, formats + LUA_MINSTACK, "too many arguments");
    bool ok = true;
    int pushed = 0;
    for (int i = 0; i < formats && ok; ++i) {
        bool keep = false;
        if (last >= first) {
            const char* p = lua_tostring(L, first + i);
            keep = (*p == '*' ? p[1] : p[0]) == 'L';
        }
        bool stopped = false;
        {
            thread_local std::string line;  // kept, so that a line costs no allocation
            line.clear();
            try {
                ok = readLineWaiting(f, line, keep);
            } catch (...) {
                stopped = true;
            }
            if (!stopped) lua_pushlstring(L, line.data(), line.size());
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

// The library's own read, once the first byte is there; a pipe's stream waits for the rest.
int libraryRead(lua_State* L, const LibraryFunction& original, std::FILE* f) {
    waitForInputOf(L, f);
    pipeWaitStopped() = false;
    const int results = original.call(L);
    raiseIfPipeWaitStopped(L);
    return results;
}

int ioReadEntry(lua_State* L) {
    // The default input, as io.input() gives it.
    const int top = lua_gettop(L);
    lua_pushcfunction(L, ioInput.load(std::memory_order_acquire));
    lua_call(L, 0, 1);
    std::FILE* f = fileOf(L, -1);
    lua_settop(L, top);
    if (onlyLineFormats(L, 1, top) && linesReadHere(f)) {
        const int results = readLines(L, f, 1, top);
        if (results < 0) raiseStop(L);
        return results;
    }
    return libraryRead(L, ioRead, f);
}

int fileReadEntry(lua_State* L) {
    std::FILE* f = fileOf(L, 1);
    if (onlyLineFormats(L, 2, lua_gettop(L)) && linesReadHere(f)) {
        const int results = readLines(L, f, 2, lua_gettop(L));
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

// The library's line iterator, with the file and its formats as upvalues: read here when its
// formats are lines, else waited for before each step.
int linesStep(lua_State* L) {
    lua_settop(L, 0);  // the loop's state and control value: the iterator takes none
    lua_pushvalue(L, lua_upvalueindex(1));
    std::FILE* f = nullptr;
    if (lua_getupvalue(L, 1, 1)) f = fileOf(L, -1);
    else lua_pushnil(L);
    int formats = 0;
    while (lua_getupvalue(L, 1, 2 + formats)) ++formats;
    if (onlyLineFormats(L, 3, 2 + formats) && linesReadHere(f)) {
        const int results = readLines(L, f, 3, 2 + formats);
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
    lua_getfield(L, ioTable, "input");
    lua_CFunction input = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!input) return;
    ioInput.store(input, std::memory_order_release);
    ioRead.replaceIn(L, ioTable, "read", ioReadEntry);
    ioLines.replaceIn(L, ioTable, "lines", linesEntry<ioLines>);
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) {
        fileRead.replaceIn(L, lua_gettop(L), "read", fileReadEntry);
        fileLines.replaceIn(L, lua_gettop(L), "lines", linesEntry<fileLines>);
    }
    lua_pop(L, 1);
}

}  // namespace luajit
