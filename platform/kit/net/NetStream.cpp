/*
 * Registers NetStream, a stream that never plays: play answers with a queued failure status. The
 * pause, resume and seek methods do nothing. close only resets time. The remaining fields are
 * stored for scripts to read and write.
 */
#include "kit/net/NetStream.hpp"

#include "kit/geom/ArgDefaults.hpp"
#include "kit/net/NetStatus.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

NetStream::NetStream(const rt::Ref<NetConnection>& c, const rt::String& peer) : connection(c), peerID(peer) {}

void NetStream::play(const rt::Dynamic& name) {
    (void)name;
    // The name is ignored; every call posts the same failure, one per call.
    postNetStatus(*this, "NetStream.Play.Failed", "error", "Video playback is not supported by this player.");
}

// The other counters and the buffer time are left as they were.
void NetStream::close() { time = 0; }

RT_REGISTER(NetStream, "nme.net.NetStream", [](rt::ClassBuilder<NetStream>& b) {
    b.extends<EventDispatcher>()
     .constructor("connection: nme.net.NetConnection, peerID: String = nil", [](rt::Args a) -> rt::Dynamic {
         // The first argument is converted to a NetConnection, and peerID takes the second,
         // declared nil by default.
         return rt::Dynamic(rt::make<NetStream>(rt::Ref<NetConnection>(rt::arg(a, 0).as<NetConnection>()), textArg(a, 1)));
     })
     .field<&NetStream::client>("client")
     .field<&NetStream::bufferTime>("bufferTime")
     .readOnlyField<&NetStream::time>("time")
     .readOnlyField<&NetStream::bytesLoaded>("bytesLoaded")
     .readOnlyField<&NetStream::bytesTotal>("bytesTotal")
     .readOnlyField<&NetStream::peerID>("peerID")
     .field<&NetStream::soundTransform>("soundTransform")
     .method("play(name: Dynamic)", 1, [](NetStream& s, rt::Args a) -> rt::Dynamic {
         // Registered by hand so the name reaches play as a Dynamic of any type; the script
         // receives an empty value back.
         s.play(rt::arg(a, 0));
         return {};
     })
     .method<&NetStream::pause>("pause")
     .method<&NetStream::resume>("resume")
     .method<&NetStream::togglePause>("togglePause")
     .method<&NetStream::seek>("seek(offset)")
     .method<&NetStream::close>("close");
});

}  // namespace nme
