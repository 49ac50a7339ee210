#pragma once
// A resolved IPv4 host ("sys.net.Host"). `ip` is the address as the runtime keeps it: the four
// address bytes in network order as laid out in memory, read as a native Int (127.0.0.1 is
// 0x0100007F on this little-endian machine).
#include <cstdint>
#include <optional>

#include "runtime/core/Object.hpp"

namespace rt {

namespace net {
class LookupCancel;
}

class Host : public Object {
    RT_CLASS(Host)
public:
    // Takes a dotted address as is and resolves any other name; "Unknown host: " + name when
    // that fails.
    explicit Host(const String& name);
    static Ref<Host> fromAddress(uint32_t networkOrderAddress);
    // The network-order address of a dotted address or a name (see runtime/net/NameLookup: the
    // wait ends with the stop of a VM the caller holds); nothing when unknown, after `timeoutMs`
    // (< 0: no limit) or once `cancel` is cancelled.
    static std::optional<uint32_t> resolve(const String& name, int timeoutMs = -1, net::LookupCancel* cancel = nullptr);

    String host;  // the name as given
    int ip = 0;

    uint32_t address() const { return uint32_t(ip); }
    String toString() const override;  // the dotted address
    // The name found for the address; "Unknown address: " + address when there is none.
    String reverse() const;
    // The machine's own host name.
    static String localhost();

private:
    friend struct detail::Maker;
    Host() = default;
};

}  // namespace rt
