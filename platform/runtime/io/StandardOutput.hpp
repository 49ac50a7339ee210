#pragma once
// Standard output and error as the player writes them. Each text is one unit, never mixed with
// another's. It goes out in pieces the descriptor takes without blocking (at most PIPE_BUF bytes,
// once poll finds room), so a reader that does not read holds nobody for good: the wait releases
// the VMs the caller holds and ends with their stop, and once the end of the run is coming
// (`setEndingTest`), a write that has made no progress for kGiveUpMs is dropped, as is every
// later one that finds no room at once. A text cut that way is followed by a line end before the
// next one, so what the reader gets is never one line run into another.
#include <string_view>

namespace rt::io {

class StandardOutput {
public:
    static void write(int fd, std::string_view text);
    static void out(std::string_view text) { write(1, text); }
    static void err(std::string_view text) { write(2, text); }
    // One line: the text and its line end, as one unit.
    static void line(std::string_view text);

    // `ending` tells a waiting write whether the end of the run is coming; asked from any thread.
    static void setEndingTest(bool (*ending)());

    static constexpr int kGiveUpMs = 100;
};

}  // namespace rt::io
