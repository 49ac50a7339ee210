/*
 * Backs sys.net.Poll: prepare checks two socket lists against the fixed capacity and keeps
 * references to them, and events waits on all of them at once and records which positions became
 * ready. Read watches come first in the combined list and write watches after them, so write
 * results sit at an offset of read_.size(). poll chains both calls for a read-only wait and maps
 * indexes back to sockets.
 */
#include "runtime/net/Poll.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/Socket.hpp"
#include "runtime/net/SocketSet.hpp"

namespace rt {

Poll::Poll(int capacity) : readIndexes(makeArray()), writeIndexes(makeArray()), capacity_(capacity) {
    if (capacity < 0) throwError(String("Invalid poll capacity: ") + String::fromInt(capacity));
}

void Poll::prepare(const Ref<Array>& read, const Ref<Array>& write) {
    std::vector<Socket*> r = net::socketsOf(read, "poll"), w = net::socketsOf(write, "poll");
    // Both lists are checked before either is replaced, so a refused call leaves the previous
    // lists in place.
    if (r.size() > size_t(capacity_) || w.size() > size_t(capacity_)) throwError(String("Too many sockets in poll"));
    read_.assign(r.begin(), r.end());
    write_.assign(w.begin(), w.end());
}

void Poll::events(const Dynamic& timeout) {
    std::vector<net::SocketWatch> watches;
    watches.reserve(read_.size() + write_.size());
    for (const auto& s : read_) watches.push_back({s.get(), true, false, false});
    for (const auto& s : write_) watches.push_back({s.get(), false, true, false});
    std::vector<net::SocketReadiness> ready = net::waitForSockets(watches, net::pollTimeoutMillis(timeout));
    // Fresh arrays each time, so an array a script kept from an earlier wait is left unchanged.
    readIndexes = makeArray();
    writeIndexes = makeArray();
    for (size_t i = 0; i < read_.size(); ++i)
        if (ready[i].read) readIndexes->push(Dynamic(int(i)));
    for (size_t i = 0; i < write_.size(); ++i)
        if (ready[read_.size() + i].write) writeIndexes->push(Dynamic(int(i)));
}

Ref<Array> Poll::poll(const Ref<Array>& sockets, const Dynamic& timeout) {
    prepare(sockets, nullptr);
    events(timeout);
    Ref<Array> out = makeArray();
    for (const Dynamic& i : readIndexes->items()) out->push(Dynamic(read_[size_t(i.asInt())]));
    return out;
}

RT_REGISTER(Poll, "sys.net.Poll", [](ClassBuilder<Poll>& b) {
    b.constructor<int>("capacity")
        .readOnlyField<&Poll::readIndexes>("readIndexes")
        .readOnlyField<&Poll::writeIndexes>("writeIndexes")
        .method<&Poll::prepare>("prepare(read, write)")
        .method<&Poll::events>("events(timeout)")
        .method<&Poll::poll>("poll");
});

}  // namespace rt
