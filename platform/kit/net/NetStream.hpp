#pragma once
// nme.net.NetStream: a video stream over a NetConnection. Playing video is not supported on
// this player: play() answers with a "NetStream.Play.Failed" status event.
#include "kit/net/NetConnection.hpp"

namespace nme {

class NetStream : public EventDispatcher {
    RT_CLASS(NetStream)
public:
    explicit NetStream(const rt::Ref<NetConnection>& connection, const rt::String& peerID = rt::String());

    rt::Ref<NetConnection> connection;
    rt::String peerID;
    rt::Dynamic client;
    double bufferTime = 0.1;
    double time = 0;
    int bytesLoaded = 0;
    int bytesTotal = 0;
    rt::Dynamic soundTransform;

    void play(const rt::Dynamic& name);
    void pause() {}
    void resume() {}
    void togglePause() {}
    void seek(double offset) { (void)offset; }
    void close();
};

}  // namespace nme
