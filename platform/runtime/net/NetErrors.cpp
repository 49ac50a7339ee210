/*
 * Maps socket results and errno values to the runtime's I/O errors and converts seconds to poll
 * milliseconds.
 */
#include "runtime/net/NetErrors.hpp"

#include <cmath>
#include <cstring>

#include "runtime/io/IoError.hpp"

namespace rt::net {

String systemErrorText(int err) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be in `buffer`.
    const char* text = strerror_r(err, buffer, sizeof buffer);
    return String(text);
}

void throwSocketClosed() { io::throwCustom(Dynamic(String("Socket closed"))); }

void throwIoResult(const IoResult& result) {
    // Each case but Failed and Done throws in its own branch; those two fall through to Custom
    // with the system text.
    switch (result.status) {
        case IoStatus::Eof:
            io::throwEof();
        case IoStatus::WouldBlock:
        case IoStatus::TimedOut:
            io::throwBlocked();
        case IoStatus::Closed:
            throwSocketClosed();
        case IoStatus::Failed:
        case IoStatus::Done:
            break;
    }
    io::throwCustom(Dynamic(systemErrorText(result.error)));
}

int timeoutToMillis(double seconds) {
    if (!(seconds >= 0)) return -1;  // negative or NaN
    // Rounds up so a wait is never shorter than asked: 0.0015 s gives 2 ms; anything beyond
    // INT32_MAX ms is capped.
    double ms = std::ceil(seconds * 1000.0);
    return ms > 2147483647.0 ? 2147483647 : int(ms);
}

}  // namespace rt::net
