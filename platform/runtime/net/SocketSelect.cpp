// Socket.select: readiness of three lists of sockets at once.
#include "runtime/net/Socket.hpp"
#include "runtime/net/SocketSet.hpp"

namespace rt {

Ref<Anon> Socket::select(const Ref<Array>& read, const Ref<Array>& write, const Ref<Array>& others,
                         const Dynamic& timeout) {
    // Every array is checked before any waiting: an item that is not a socket throws, and a null
    // array adds no sockets.
    const std::vector<Socket*> lists[3] = {net::socketsOf(read, "select"), net::socketsOf(write, "select"),
                                           net::socketsOf(others, "select")};
    std::vector<net::SocketWatch> watches;
    for (int kind = 0; kind < 3; ++kind)
        for (Socket* s : lists[kind]) watches.push_back({s, kind == 0, kind == 1, kind == 2});
    // A null timeout waits without limit, and a negative or NaN one throws before polling;
    // ready[i] answers watches[i].
    std::vector<net::SocketReadiness> ready = net::waitForSockets(watches, net::pollTimeoutMillis(timeout));
    Ref<Array> result[3] = {makeArray(), makeArray(), makeArray()};
    for (size_t i = 0; i < watches.size(); ++i) {
        if (ready[i].read) result[0]->push(Dynamic(watches[i].socket));
        if (ready[i].write) result[1]->push(Dynamic(watches[i].socket));
        if (ready[i].other) result[2]->push(Dynamic(watches[i].socket));
    }
    return makeAnon({{String("read"), Dynamic(result[0])},
                     {String("write"), Dynamic(result[1])},
                     {String("others"), Dynamic(result[2])}});
}

}  // namespace rt
