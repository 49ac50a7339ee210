// Document resources: image elements, their bitmaps from references, inline Base64 data or the
// owner, loaded one at a time in queue order.
#include <filesystem>

#include "kit/display/Bitmap.hpp"
#include "kit/display/Loader.hpp"
#include "kit/events/IOErrorEvent.hpp"
#include "kit/net/URLRequest.hpp"
#include "runtime/codec/Base64.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/text/StringTools.hpp"
#include "svg/Href.hpp"
#include "svg/document/ImageLoading.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Image.hpp"

namespace kestrin::svg {

namespace {

// Returns null when the node is missing or its element is not an Image; callers take null to mean
// the node was reloaded as something else or is gone.
element::Image* imageOf(const DOMElement* node) {
    return node ? dynamic_cast<element::Image*>(node->element.get()) : nullptr;
}

DOMElement* nodeAt(const rt::Array& list, size_t i) { return list.get(int64_t(i)).as<DOMElement>(); }

// Compares by pointer, scanning the queue in order; used to tell whether the node that first
// loaded a REFID is still waiting.
bool queued(const rt::Array& list, const DOMElement* node) {
    for (size_t i = 0; i < list.length(); ++i)
        if (nodeAt(list, i) == node) return true;
    return false;
}

// Only the first equal entry is erased, so each value passed removes at most one queued entry.
void removeFirst(rt::Array& list, const rt::Dynamic& value) {
    auto& items = list.items();
    for (auto it = items.begin(); it != items.end(); ++it)
        if (rt::equals(*it, value)) {
            items.erase(it);
            return;
        }
}

}  // namespace

// The bytes of an inline reference: "base64" after the first character, then "," (white space
// allowed before it and after it), then the Base64 text. Editors wrap long data over lines, so
// white space inside the text is passed over, as every reader of such references does.
rt::Ref<rt::Bytes> inlineBytes(const rt::String& href) {
    std::string_view text = href.view();
    // The search starts at index 1, then skips spaces before the comma and drops all white space
    // after it. Example: "data:image/png;base64 , iVBO\nRw==" decodes the text "iVBORw==".
    size_t at = text.find("base64", 1);
    if (at == std::string_view::npos) rt::throwError("Incorrect image href format");
    rt::String rest = rt::StringTools::ltrim(rt::String(text.substr(at + 6)));
    if (rest.empty() || rest.view()[0] != ',') rt::throwError("Incorrect image href format");
    std::string data;
    for (char c : rest.view().substr(1))
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') data.push_back(c);
    return rt::make<rt::Bytes>(rt::base64Decode(data));
}

namespace {

// A finished load releases its loader and info: our listeners hold both.
void letGoOfLoader(nme::LoaderInfo& info) { info.removeAllEvents(true, rt::Dynamic()); }

}  // namespace

// After each finished, failed or shared image: the next one, or "complete" after the last.
void loadNextImage(SVGData& svg) {
    // Calling loadImageByHref while a load is running returns at once, so this only starts work
    // when the queue head is free.
    if (svg.mImagesNeedToLoad->length() == 0)
        svg.dispatchEvent(rt::make<nme::Event>(rt::String("complete"), false, false));
    else svg.loadImageByHref();
}

namespace {

void imageLoaded(SVGData& svg, nme::Event& event, DOMElement& node) {
    // An empty queue means the head was already dropped, so nothing is shifted and no further load
    // starts from here.
    if (svg.mImagesNeedToLoad->length() == 0) return;
    // The head is shifted before the content is checked, so the queue moves on even when reading
    // fails below.
    svg.mImagesNeedToLoad->shift();
    try {
        auto* info = dynamic_cast<nme::LoaderInfo*>(event.target.get());
        auto content = info ? info->get_content() : nullptr;
        auto* bitmap = dynamic_cast<nme::Bitmap*>(content.get());
        if (!bitmap) rt::throwError("the loaded content is not a bitmap");
        rt::Ref<element::Image> img(imageOf(&node));
        if (!img) rt::throwError("the image element is gone");
        img->bitmapData = bitmap->get_bitmapData();
        svg.dispatchEvent(
            rt::make<SVGEvent>(rt::staticValue(SVGData::IMAGE_READY_EVENT), rt::Dynamic(img), rt::Dynamic(img)));
    } catch (const rt::Thrown& e) {
        rt::trace(rt::Dynamic(rt::String("Can't read image data: ") + rt::toString(e.value())));
        // The node's referrers are dropped from the queue, one entry for each, walking a copy of
        // the referrer list.
        if (node.referrers)
            for (const auto& r : node.referrers->copy()->items()) removeFirst(*svg.mImagesNeedToLoad, r);
    }
    loadNextImage(svg);
}

}  // namespace

// A local reference must name a regular file: a device or a pipe would be read without end.
void requireReadableFile(const rt::String& href) {
    // Only a local path that exists but is not a regular file throws. A missing file or a failed
    // status check passes here and fails later, in the loader.
    std::string path(href.view());
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    else if (path.find("://") != std::string::npos) return;  // not a local file: the kit decides
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        rt::throwError(rt::String("Not a file: ") + href);
}

// A local reference that is neither absolute nor a URL, read from the document's folder.
rt::String resolvedIn(const rt::String& folder, const rt::String& href) {
    // Example: folder "art" with href "img/a.png" gives "art/img/a.png". An empty folder or href,
    // a path starting with "/", a URL or a "file:" reference comes back unchanged.
    std::string_view h = href.view();
    if (folder.isNull() || folder.empty() || h.empty() || h.front() == '/' || h.find("://") != std::string_view::npos ||
        h.starts_with("file:"))
        return href;
    return rt::String((std::filesystem::path(folder.str()) / std::string(h)).string());
}

rt::Ref<element::Image> SVGData::loadImage(DOMElement& dom) {
    rt::Ref<element::Image> previous;
    // On a reload the node's current element must be an Image; anything else throws.
    if (dom.element) {
        previous = rt::Ref<element::Image>(dynamic_cast<element::Image*>(dom.element.get()));
        if (!previous) rt::throwError("Invalid Cast");
    }
    auto img = rt::make<element::Image>(*this, &dom);
    img->load();
    if (!hrefOf(*dom.xml).isNull()) {
        rt::String h = rt::StringTools::trim(hrefOf(*dom.xml));
        if (h.empty()) rt::throwError(rt::String("xlink is empty: ") + h);
        // A "data:" reference is read later from the node's own href, so only other references are
        // stored in href.
        if (h.view().starts_with("data:")) img->isString = true;
        else img->href = h;
    }
    // The REFID picks the entry in mImages that shares one loaded result between nodes. A node
    // without one uses the key "".
    const rt::String refid = dom.xml->get("REFID");
    const rt::String key = refid.isNull() ? rt::String("") : refid;
    if (previous) {
        // With an unchanged href the reload keeps the loaded bitmap and document, and nothing is
        // queued.
        if (!previous->isHrefModified) {
            img->bitmapData = previous->bitmapData;
            img->document = previous->document;
            return img;
        }
        // The old bitmap is disposed and also cleared on the node stored under the key, so no
        // later lookup hands it out.
        previous->document = nullptr;
        if (previous->bitmapData) {
            previous->bitmapData->dispose();
            previous->bitmapData = nullptr;
            if (auto* stored = imageOf(mImages->get(key).as<DOMElement>())) stored->bitmapData = nullptr;
        }
        // The new reference is loaded: this node no longer stands for what its REFID loaded.
        if (mImages->get(key).as<DOMElement>() == &dom) mImages->remove(key);
    }
    // While the node that owns the key is still queued, this node is queued behind it, and
    // loadImageByHref copies the finished result through REFID. Otherwise the result is copied at
    // once.
    if (mImages->exists(key)) {
        auto* otherNode = mImages->get(key).as<DOMElement>();
        if (otherNode && queued(*mImagesNeedToLoad, otherNode))
            mImagesNeedToLoad->push(rt::Dynamic(rt::Ref<DOMElement>(&dom)));
        else if (auto* other = imageOf(otherNode)) img->bitmapData = other->bitmapData, img->document = other->document;
        return img;
    }
    mImages->set(key, rt::Dynamic(rt::Ref<DOMElement>(&dom)));
    // A listener for the custom loader event takes over the loading, so nothing is queued.
    if (hasEventListener(rt::staticValue(CUSTOM_IMAGE_LOADER_EVENT))) {
        dispatchEvent(
            rt::make<SVGEvent>(rt::staticValue(CUSTOM_IMAGE_LOADER_EVENT), rt::Dynamic(img), rt::Dynamic(img)));
        return img;
    }
    if (img->isString || (!img->href.isNull() && !img->href.empty()))
        mImagesNeedToLoad->push(rt::Dynamic(rt::Ref<DOMElement>(&dom)));
    return img;
}

void SVGData::loadImageByHref() {
    // mImageLoading stays set from the start of a load until its complete, error or catch path
    // clears it, so only the queue head is ever in flight.
    if (mImagesNeedToLoad->length() == 0 || mImageLoading) return;  // one load at a time
    rt::Ref<DOMElement> node(nodeAt(*mImagesNeedToLoad, 0));
    rt::Ref<element::Image> img(imageOf(node.get()));
    if (!img) {  // the node was reloaded as something else meanwhile
        mImagesNeedToLoad->shift();
        loadNextImage(*this);
        return;
    }
    const rt::String refid = node->xml->get("REFID");
    // When the stored node already holds a bitmap or document, it is shared without a new load.
    // The head is shifted and the ready event sent as if loaded.
    if (!refid.isNull()) {
        auto* stored = imageOf(mImages->get(refid).as<DOMElement>());
        if (stored && (stored->bitmapData || stored->document)) {
            img->bitmapData = stored->bitmapData;
            img->document = stored->document;
            mImagesNeedToLoad->shift();
            dispatchEvent(rt::make<SVGEvent>(rt::staticValue(IMAGE_READY_EVENT), rt::Dynamic(img), rt::Dynamic(img)));
            loadNextImage(*this);
            return;
        }
    }
    // SVG documents are parsed by loadDocumentImage, whose completion shifts the queue and
    // continues through documentImageDone.
    if (isDocumentImage(img->isString ? hrefOf(*node->xml) : img->href)) {
        loadDocumentImage(*node, *img);
        return;
    }
    // Both listeners hold the loader and info until letGoOfLoader removes them. They hold this
    // SVGData only weakly and stop if it is gone.
    auto loader = rt::make<nme::Loader>();
    rt::WeakRef<SVGData> weak(this);
    auto info = loader->get_contentLoaderInfo();
    nme::listen(*info, rt::String("complete"), [weak, loader, info, node](nme::Event& e) {
        auto keepInfo = info;
        auto keepNode = node;
        auto self = weak.lock();
        letGoOfLoader(*keepInfo);
        if (!self) return;
        self->mImageLoading = false;
        // The flag is cleared before imageLoaded so that its call to loadNextImage can start the
        // next load.
        imageLoaded(*self, e, *keepNode);
    });
    nme::listen(*info, rt::String("ioError"), [weak, loader, info](nme::Event& e) {
        auto keepInfo = info;
        auto self = weak.lock();
        letGoOfLoader(*keepInfo);
        if (!self) return;
        self->mImageLoading = false;
        // On an I/O error the failed head is dropped and the event is dispatched again from the
        // SVGData before the queue moves on.
        self->mImagesNeedToLoad->shift();
        self->dispatchEvent(rt::Ref<nme::Event>(&e));
        loadNextImage(*self);
    });
    // The flag is set before the load starts, so any call that comes back into loadImageByHref
    // meanwhile returns early.
    mImageLoading = true;
    try {
        auto context = rt::make<rt::Anon>();
        context->set("checkPolicyFile", rt::Dynamic(true));
        if (img->isString)
            loader->loadBytes(nme::ByteArray::fromBytes(inlineBytes(hrefOf(*node->xml))), rt::Dynamic(context));
        else if (!img->href.isNull() && !img->href.empty()) {
            const rt::String url = resolvedIn(baseFolder, img->href);
            requireReadableFile(url);
            loader->load(rt::Dynamic(rt::make<nme::URLRequest>(url)), rt::Dynamic(context));
        }
    } catch (const rt::Thrown& e) {
        // A failure thrown before loading starts, such as bad Base64 or a path that is not a file,
        // undoes the flag and releases the listeners. It then drops the head and goes on to the
        // next image.
        mImageLoading = false;
        letGoOfLoader(*info);
        rt::trace(rt::Dynamic(rt::String("Can't load image ") + rt::toString(e.value())));
        mImagesNeedToLoad->shift();
        loadNextImage(*this);
    }
}

}  // namespace kestrin::svg
