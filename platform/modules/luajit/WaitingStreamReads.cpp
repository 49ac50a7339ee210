#include "WaitingStreamReads.hpp"

#include <algorithm>
#include <cstring>

#include "LuaChildProcesses.hpp"
#include "runtime/io/InputWait.hpp"

namespace luajit {

namespace {

// Moves the next bytes of `f` to `into`: at least one and at most `most`, up to the first
// `delimiter` (kept) when one (>= 0) is given. An empty buffer is waited for before it is
// refilled; what the buffer holds is taken in one piece, as getc would take it byte by byte,
// and the stream's lock is never held in a descriptor's wait. 0 at the end, or on an error
// (ferror).
size_t takeInto(std::FILE* f, char* into, size_t most, int delimiter) {
    if (!rt::io::hasBufferedInput(f) && fileno(f) >= 0) rt::io::waitReadable(fileno(f));
    flockfile(f);
    const int c = getc_unlocked(f);  // refills an empty buffer
    size_t taken = 0;
    if (c != EOF) {
        into[taken++] = char(c);
        if (c != delimiter && most > 1) {
            char* from = f->_IO_read_ptr;
            size_t length = std::min(size_t(f->_IO_read_end - from), most - 1);
            if (delimiter >= 0)
                if (auto* found = static_cast<char*>(std::memchr(from, delimiter, length)))
                    length = size_t(found - from) + 1;
            std::memcpy(into + 1, from, length);
            f->_IO_read_ptr = from + length;
            taken += length;
        }
    }
    funlockfile(f);
    return taken;
}

// A number is scanned through a view of a descriptor's stream that reads it piece by piece,
// each refill waited for, and buffers nothing but what the scan puts back, which goes back to
// the stream: the scan is the library's own, and the stream is left as the scan leaves it.
ssize_t viewRead(void* stream, char* into, size_t size) {
    try {
        return ssize_t(takeInto(static_cast<std::FILE*>(stream), into, size, -1));
    } catch (...) {
        pipeWaitStopped() = true;  // reads as the end; the caller raises the stop
        return 0;
    }
}

constexpr cookie_io_functions_t kViewFunctions{viewRead, nullptr, nullptr, nullptr};

bool scanNumber(std::FILE* f, double& number) { return std::fscanf(f, "%lf", &number) == 1; }

}  // namespace

bool readLineWaiting(std::FILE* f, std::string& line, bool keep) {
    char chunk[4096];
    for (;;) {
        const size_t n = takeInto(f, chunk, sizeof chunk, '\n');
        if (n == 0) return !line.empty();
        line.append(chunk, n);
        if (chunk[n - 1] == '\n') {
            if (!keep) line.pop_back();
            return true;
        }
    }
}

bool readCountWaiting(std::FILE* f, std::string& into, size_t count) {
    char chunk[4096];
    size_t got = 0;
    while (got < count) {
        const size_t n = takeInto(f, chunk, std::min(sizeof chunk, count - got), -1);
        if (n == 0) break;
        into.append(chunk, n);
        got += n;
    }
    return got > 0;
}

void readAllWaiting(std::FILE* f, std::string& into) {
    char chunk[4096];
    for (size_t n; (n = takeInto(f, chunk, sizeof chunk, -1)) > 0;) into.append(chunk, n);
}

bool moreToReadWaiting(std::FILE* f) {
    char c;
    if (takeInto(f, &c, 1, -1) == 0) return false;
    std::ungetc(static_cast<unsigned char>(c), f);
    return true;
}

bool readNumberWaiting(std::FILE* f, double& number) {
    if (fileno(f) < 0) return scanNumber(f, number);  // a stream of the bridge's waits in its reads
    std::FILE* view = fopencookie(f, "r", kViewFunctions);
    if (!view || setvbuf(view, nullptr, _IONBF, 0) != 0) {
        if (view) std::fclose(view);
        return scanNumber(f, number);
    }
    const bool scanned = scanNumber(view, number);
    char back[8];
    int pending = 0;
    while (pending < int(sizeof back) && rt::io::hasBufferedInput(view)) back[pending++] = char(std::getc(view));
    flockfile(f);
    while (pending > 0) std::ungetc(static_cast<unsigned char>(back[--pending]), f);
    funlockfile(f);
    std::fclose(view);
    return scanned;
}

}  // namespace luajit
