#pragma once
// The messages of all a server's connections that wait for its one worker, held to a number of
// messages and of bytes. A message past either is refused; a run of refusals is reported when it
// starts and when the worker has caught up, never once a message.
#include <functional>
#include <string>

#include "net/RefusalRun.hpp"
#include "net/SharedAllowance.hpp"

namespace kestrin::net {

class WorkerBacklog {
public:
    // Bounds zero or negative: none.
    WorkerBacklog(int mostMessages, long long mostBytes, std::function<void(const std::string&)> report);

    // Counts in a message of `bytes`; false, and nothing counted, when the backlog is full.
    bool admit(size_t bytes);
    // The worker has done with a message admitted with `bytes`.
    void release(size_t bytes);

    long long messages() const { return messages_.used(); }

private:
    void refused();

    SharedAllowance messages_;
    SharedAllowance bytes_;
    const int mostMessages_;
    const long long mostBytes_;
    RefusalRun refusals_;
};

}  // namespace kestrin::net
