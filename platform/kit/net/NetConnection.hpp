#pragma once
// nme.net.NetConnection: the channel a NetStream plays over. Only local connections
// (connect(null)) exist on this player; media servers are refused with a status event.
#include "kit/events/EventDispatcher.hpp"

namespace nme {

class NetConnection : public EventDispatcher {
    RT_CLASS(NetConnection)
public:
    NetConnection() = default;

    bool connected = false;
    rt::String uri;
    rt::Dynamic client;

    void connect(const rt::String& command);
    void close();
};

}  // namespace nme
