/*
 * Loads an image into a Loader from a path, a network address or bytes. Each route ends in finish,
 * which decodes the image, replaces the child with a Bitmap and fills the LoaderInfo, or in fail.
 * Both of these queue their events for a later main-thread step. loadSerial_ numbers the loads, so
 * a network result that arrives after a newer load or a close is dropped.
 */
#include "kit/display/Loader.hpp"

#include "kit/events/IOErrorEvent.hpp"
#include "kit/events/ProgressEvent.hpp"
#include "kit/net/NetworkFetch.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/File.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {

namespace {

const char* mimeOf(ImageFormat f) {
    switch (f) {
        case ImageFormat::Png:
            return "image/png";
        case ImageFormat::Jpeg:
            return "image/jpeg";
        case ImageFormat::Gif:
            return "image/gif";
        case ImageFormat::Bmp:
            return "image/bmp";
        default:
            // Unrecognised sniffed formats report a generic binary type.
            return "application/octet-stream";
    }
}

// Sends the events from the poll step, so listeners added right after load() hear them. The
// loader lives at least until then, as its info names it only weakly.
void later(const rt::Ref<Loader>& loader, std::vector<rt::Ref<Event>> events) {
    // The lambda holds a strong Ref, keeping the loader alive until its events are sent.
    rt::MainThread::post([loader, events = std::move(events)] {
        for (auto& e : events) loader->get_contentLoaderInfo()->dispatchEvent(e);
    });
}

}  // namespace

Loader::Loader() : DisplayObjectContainer("Loader"), info_(LoaderInfo::create(rt::Dynamic())) {
    // Names this loader through a raw pointer, so the info holds it weakly and makes no reference
    // cycle.
    info_->setLoader(this);
}

void Loader::load(const rt::Dynamic& request, const rt::Dynamic&) {
    // Cancels a pending fetch, and the serial bump voids any callback still outstanding.
    close();
    ++loadSerial_;
    rt::Dynamic url = request.isString()   ? request
                      : request.isObject() ? rt::getField(request, rt::String("url"))
                                           : rt::Dynamic();
    // A request that is neither a string nor an object gives an empty path, which fails as not
    // found.
    std::string path = url.isNull() ? std::string() : rt::toString(url).str();
    info_->url = rt::String(path);
    if (isNetworkAddress(path)) {
        auto* asked = request.as<URLRequest>();
        // A script's URLRequest is passed on as given; a string address is wrapped in a new one.
        fetch(asked ? rt::Ref<URLRequest>(asked) : rt::make<URLRequest>(info_->url));
        return;
    }
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    // Only a regular file within the read limit: a device or a FIFO is refused unread.
    rt::Ref<rt::Bytes> bytes;
    try {
        if (!path.empty()) bytes = rt::File::getRegularBytes(rt::String(path));
    } catch (const rt::Thrown&) {}
    if (!bytes) {
        fail(rt::String("Error #2035: URL Not Found: " + info_->url.str()));
        return;
    }
    finish(bytes->buffer(), info_->url);
}

void Loader::fetch(const rt::Ref<URLRequest>& request) {
    const rt::String notFound("Error #2035: URL Not Found: " + info_->url.str());
    if (!hasNetworkFetcher()) {
        fail(rt::String(notFound.str() + " (no network access)"));
        return;
    }
    rt::Ref<Loader> self(this);
    const int serial = loadSerial_;
    stopFetch_ = fetchFromNetwork(request, [self, serial, notFound](const FetchOutcome& outcome) {
        // A load started or closed since this fetch began has changed the serial, so this outcome
        // is ignored.
        if (serial != self->loadSerial_) return;
        // Cleared before reporting, so a close() from a listener finds no fetch to stop.
        self->stopFetch_ = nullptr;
        if (!outcome.ok || !outcome.bytes) self->fail(rt::String(notFound.str() + " (" + outcome.error.str() + ")"));
        else self->finish(outcome.bytes->buffer(), self->info_->url);
    });
}

void Loader::close() {
    if (!stopFetch_) return;
    ++loadSerial_;
    // Moved out before the call, so stopFetch_ is already empty if stop() reenters.
    auto stop = std::move(stopFetch_);
    stopFetch_ = nullptr;
    stop();
}

void Loader::loadBytes(const rt::Ref<ByteArray>& bytes, const rt::Dynamic&) {
    close();
    ++loadSerial_;
    if (!bytes) {
        fail(rt::String("Error #2007: Parameter bytes must be non-null."));
        return;
    }
    finish(bytes->buffer(), rt::String(""));
}

void Loader::finish(const std::vector<uint8_t>& bytes, const rt::String& url) {
    Surface pixels;
    std::string error;
    // A decode failure leaves the previous content in place.
    if (!decodeImage(bytes.data(), bytes.size(), pixels, error)) {
        fail(rt::String("Error #2124: Loaded file is an unknown type. " + error +
                        (url.isNull() ? "" : " " + url.str())));
        return;
    }
    // The old content goes only once the new image has decoded.
    unload();
    auto data = BitmapData::fromSurface(std::move(pixels));
    content_ = rt::make<Bitmap>(data);
    addChild(content_);
    info_->setContent(content_);
    info_->contentType = rt::String(mimeOf(sniffImageFormat(bytes.data(), bytes.size())));
    info_->width = data->get_width();
    info_->height = data->get_height();
    info_->bytesLoaded = info_->bytesTotal = int(bytes.size());
    // Events go out in the order open, progress (loaded equals total), init, complete.
    later(rt::Ref<Loader>(this),
          {rt::make<Event>(rt::String("open")),
           rt::make<ProgressEvent>(rt::String("progress"), false, false, int(bytes.size()), int(bytes.size())),
           rt::make<Event>(rt::String("init")), rt::make<Event>(rt::String("complete"))});
}

void Loader::fail(const rt::String& text) {
    later(rt::Ref<Loader>(this), {rt::make<IOErrorEvent>(rt::String("ioError"), true, false, text, 0)});
}

void Loader::unload() {
    // The content is removed only if it is still this loader's child, since a script may have
    // reparented it.
    if (content_ && content_->parentLink() == this) removeChild(content_);
    content_ = nullptr;
    info_->setContent(nullptr);
}

RT_REGISTER(Loader, "nme.display.Loader", [](rt::ClassBuilder<Loader>& b) {
    b.extends<DisplayObjectContainer>()
        .constructor<>()
        .method<&Loader::load>("load(request, context)")
        .method<&Loader::loadBytes>("loadBytes(bytes, context)")
        .method<&Loader::unload>("unload")
        .method<&Loader::close>("close")
        .property<&Loader::get_contentLoaderInfo>("contentLoaderInfo")
        .property<&Loader::get_content>("content");
});

}  // namespace nme
