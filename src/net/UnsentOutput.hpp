#pragma once
// The bytes all a server's connections have queued that their peers have not taken yet, held to
// a bound: while past it, new messages are refused, and a run of refusals is reported when it
// starts and once the peers have taken half of it. Peers that never read each hold an answer
// until their write timeout; together they must not hold the process's memory.
#include <memory>
#include <string>

#include "net/RefusalRun.hpp"
#include "net/SharedAllowance.hpp"

namespace kestrin::net {

class UnsentOutput {
public:
    // `most` zero or negative: no bound.
    UnsentOutput(long long most, RefusalRun::Report report)
        : bytes_(std::make_shared<SharedAllowance>(most)), most_(most), refusals_(std::move(report)) {}

    // What each connection's send queue counts its bytes into; it may outlive the server.
    const std::shared_ptr<SharedAllowance>& bytes() const { return bytes_; }

    // Whether a new message may be taken now; a refusal is counted when not.
    bool admits() {
        if (!bytes_->hasRoomFor(0)) {
            refusals_.refused([this] {
                return "Answers wait unsent (at most " + std::to_string(most_) +
                       " bytes may): new messages are refused until the peers take them\n";
            });
            return false;
        }
        if (refusals_.refusing() && bytes_->halfFree())
            refusals_.end([](long refused) {
                return "Unsent answers are back within bounds: " + std::to_string(refused) +
                       " messages were refused meanwhile\n";
            });
        return true;
    }

private:
    const std::shared_ptr<SharedAllowance> bytes_;
    const long long most_;
    RefusalRun refusals_;
};

}  // namespace kestrin::net
