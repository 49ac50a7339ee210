/*
 * Connects or refuses, and reports each outcome through a queued "netStatus" event. Only a null
 * command succeeds; every other command fails with an error-level status. The event arrives after
 * the call returns, so connected is already set when scripts hear of it.
 */
#include "kit/net/NetConnection.hpp"

#include "kit/net/NetStatus.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

void NetConnection::connect(const rt::String& command) {
    // A null command is stored as the text "null", so uri never stays null after connect.
    uri = command.isNull() ? rt::String("null") : command;
    if (command.isNull() || command == "null") {
        connected = true;
        postNetStatus(*this, "NetConnection.Connect.Success", "status");
        return;
    }
    connected = false;
    postNetStatus(*this, "NetConnection.Connect.Failed", "error", "Media servers are not supported by this player.");
}

void NetConnection::close() {
    // Closing an unconnected or already closed connection sends nothing.
    if (!connected) return;
    connected = false;
    postNetStatus(*this, "NetConnection.Connect.Closed", "status");
}

RT_REGISTER(NetConnection, "nme.net.NetConnection", [](rt::ClassBuilder<NetConnection>& b) {
    b.extends<EventDispatcher>()
        .constructor("", [](rt::Args) -> rt::Dynamic { return rt::Dynamic(rt::make<NetConnection>()); })
        .readOnlyField<&NetConnection::connected>("connected")
        .readOnlyField<&NetConnection::uri>("uri")
        .field<&NetConnection::client>("client")
        .method<&NetConnection::connect>("connect(command)")
        .method<&NetConnection::close>("close");
});

}  // namespace nme
