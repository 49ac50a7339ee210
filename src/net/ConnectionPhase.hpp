#pragma once
// Where one connection of the socket server is in its life, and the moves it may make. Only the
// connection's socket thread moves it; the worker may read it.
#include <cstdint>

namespace kestrin::net {

enum class ConnectionPhase : uint8_t {
    reading,  // its input is read and cut into messages
    held,  // whole messages wait in its buffer until the worker has room for more of them
    inputClosed,  // after a last or refused message: input is read and dropped, answers still go
    peerEnded,  // end of stream from the peer: what it asked for is still answered, then it goes
    lingering,  // answered and our side shut: input is drained until the peer's end or a deadline
};

// Whether a connection in `from` may move to `to`. Staying is always allowed; apart from held
// going back to reading, a connection never returns to an earlier phase, and the last two end
// only when the connection is dropped.
constexpr bool canMove(ConnectionPhase from, ConnectionPhase to) {
    using P = ConnectionPhase;
    if (from == to) return true;
    switch (from) {
        case P::reading:
        case P::held:
            return true;
        case P::inputClosed:
            return to == P::peerEnded || to == P::lingering;
        case P::peerEnded:
        case P::lingering:
            return false;
    }
    return false;
}

// Whether the connection's input is still cut into messages; otherwise what comes is dropped.
constexpr bool cutsInput(ConnectionPhase p) { return p == ConnectionPhase::reading || p == ConnectionPhase::held; }

}  // namespace kestrin::net
