#include "net/WorkerBacklog.hpp"

namespace kestrin::net {

WorkerBacklog::WorkerBacklog(int mostMessages, long long mostBytes, std::function<void(const std::string&)> report)
    : messages_(mostMessages),
      bytes_(mostBytes),
      mostMessages_(mostMessages),
      mostBytes_(mostBytes),
      refusals_(std::move(report)) {}

bool WorkerBacklog::admit(size_t bytes) {
    if (!messages_.draw(1)) {
        refused();
        return false;
    }
    if (!bytes_.draw(bytes)) {
        messages_.giveBack(1);
        refused();
        return false;
    }
    // The run ends once the worker is well clear of the bounds, not at the first free place, so
    // a backlog hovering at its bound reports nothing more.
    if (refusals_.refusing() && messages_.halfFree() && bytes_.halfFree())
        refusals_.end([](long refused) {
            return "The worker has caught up: " + std::to_string(refused) + " messages were refused meanwhile\n";
        });
    return true;
}

void WorkerBacklog::release(size_t bytes) {
    bytes_.giveBack(bytes);
    messages_.giveBack(1);
}

void WorkerBacklog::refused() {
    refusals_.refused([this] {
        return "The worker is behind (at most " + std::to_string(mostMessages_) + " messages and " +
               std::to_string(mostBytes_) + " bytes may wait): new messages are refused until it catches up\n";
    });
}

}  // namespace kestrin::net
