#pragma once
// One descriptor held back for the moment the process has no other. A server that cannot accept
// for want of descriptors releases it, takes the waiting connection, writes its refusal and closes
// it, so the waiting peers are answered at once instead of the accept failing on them over and over.
#include <string_view>

namespace kestrin::net {

class DescriptorReserve {
public:
    DescriptorReserve();
    ~DescriptorReserve();
    DescriptorReserve(const DescriptorReserve&) = delete;
    DescriptorReserve& operator=(const DescriptorReserve&) = delete;

    // Whether the process has no descriptor to spare right now.
    bool exhausted();
    // Takes one connection waiting on `listening` in the reserve's place, writes `refusal` without
    // waiting and closes it; the reserve is taken again. False when none could be taken.
    bool refuseOne(int listening, std::string_view refusal);

private:
    int fd_ = -1;
};

}  // namespace kestrin::net
