#pragma once
// The kit's loop headless for the stream tests: a 64 x 48 stage at 50 frames a second, on the
// virtual clock unless asked otherwise, with something to do at chosen frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "kit/app/Lib.hpp"
#include "kit/app/SnapshotFile.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/events/EventDispatcher.hpp"
#include "kit/events/NetStatusEvent.hpp"
#include "kit/net/NetConnection.hpp"
#include "kit/video/NetStream.hpp"
#include "runtime/core/Function.hpp"

namespace video_test {

struct StreamRun {
    int frames = 100;
    bool virtualClock = true;
    std::string snapshot;  // the last frame's picture, when set
    std::function<void()> onLoaded;
    std::map<int, std::function<void()>> atFrame;  // frame numbers from 1

    int run() {
        setenv("KESTRIN_HEADLESS", "1", 1);
        if (virtualClock) setenv("KESTRIN_VIRTUAL_CLOCK", "1", 1);
        else unsetenv("KESTRIN_VIRTUAL_CLOCK");
        setenv("KESTRIN_FRAMES", std::to_string(frames).c_str(), 1);
        setenv("KESTRIN_SNAPSHOT", snapshot.c_str(), 1);
        nme::Lib::setExitAtEnd(false);
        auto loaded = rt::makeFunction(0, [this](rt::Args) {
            ticker_ = rt::make<nme::Sprite>();
            nme::Lib::get_current()->addChild(ticker_);
            nme::listen(*ticker_, rt::String("enterFrame"), [this](nme::Event&) {
                auto step = atFrame.find(++frame_);
                if (step != atFrame.end()) step->second();
            });
            if (onLoaded) onLoaded();
            return rt::Dynamic();
        });
        const int status = nme::Lib::create(rt::Dynamic(loaded), 64, 48, 50, 0xffffff, nme::Lib::RESIZABLE,
                                            rt::String("video"), rt::Dynamic(), rt::Dynamic());
        // One stage per process: nothing of this run may reach the next.
        nme::NetStream::closeAll();
        if (auto current = nme::Lib::get_current()) current->removeChildren();
        ticker_ = nullptr;
        return status;
    }

private:
    int frame_ = 0;
    rt::Ref<nme::Sprite> ticker_;
};

// A stream over a local connection, its status codes noted in order.
struct NotedStream {
    rt::Ref<nme::NetStream> stream;
    std::vector<std::string> codes;

    NotedStream() {
        auto connection = rt::make<nme::NetConnection>();
        connection->connect(rt::String());
        stream = rt::make<nme::NetStream>(connection);
        nme::listen(*stream, rt::String("netStatus"), [this](nme::Event& e) {
            const rt::Dynamic& info = static_cast<nme::NetStatusEvent&>(e).info;
            codes.push_back(rt::toString(rt::getField(info, rt::String("code"))).str());
        });
    }
};

}  // namespace video_test
