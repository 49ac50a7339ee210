#pragma once
// A poll set of fixed capacity ("sys.net.Poll"), made once and reused for every wait.
// `readIndexes` and `writeIndexes` list, after `events`, the positions of the ready sockets in
// the lists given to `prepare`.
#include "runtime/core/Containers.hpp"

namespace rt {

class Socket;

class Poll : public Object {
    RT_CLASS(Poll)
public:
    explicit Poll(int capacity);

    Ref<Array> readIndexes;
    Ref<Array> writeIndexes;

    // "Too many sockets in poll" when a list is longer than the capacity.
    void prepare(const Ref<Array>& read, const Ref<Array>& write);
    // Waits up to `timeout` seconds (null or negative: no limit).
    void events(const Dynamic& timeout);
    // The sockets of `sockets` that are ready for reading.
    Ref<Array> poll(const Ref<Array>& sockets, const Dynamic& timeout);

    int capacity() const { return capacity_; }

private:
    int capacity_;
    std::vector<Ref<Socket>> read_, write_;
};

}  // namespace rt
