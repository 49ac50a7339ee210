// Images that are SVG documents: the file or inline data read and parsed as a document of its
// own, which the renderer draws in the image's box. Documents showing each other are bounded
// as use copies are: a file inside itself is refused, and so are too deep or too many.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/core/Error.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/text/StringTools.hpp"
#include "svg/Href.hpp"
#include "svg/document/ImageLoading.hpp"
#include "svg/document/SVGData.hpp"

namespace kestrin::svg {

namespace {

constexpr std::string_view kSvgData = "data:image/svg+xml";
// A document's text read for an image is at most this long.
constexpr std::uintmax_t kMaxDocumentBytes = 64u << 20;

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// "%3C" and the like decoded; a broken escape stays as it is.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The document text of inline data: Base64, else percent-encoded (or plain) after the comma.
std::string inlineText(const rt::String& href) {
    const std::string_view v = href.view();
    const size_t comma = v.find(',');
    if (comma == std::string_view::npos) rt::throwError("Incorrect image href format");
    if (v.substr(0, comma).find("base64") != std::string_view::npos) {
        rt::Ref<rt::Bytes> bytes = inlineBytes(href);
        return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->length());
    }
    return percentDecoded(v.substr(comma + 1));
}

std::string fileText(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) rt::throwError(rt::String("Can't read " + path));
    if (size > kMaxDocumentBytes) rt::throwError(rt::String("SVG image too large: " + path));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) rt::throwError(rt::String("Can't read " + path));
    return text.str();
}

}  // namespace

bool SVGData::isDocumentImage(const rt::String& href) {
    const std::string h = lowerAscii(rt::StringTools::trim(href).view());
    if (h.starts_with("data:")) return h.starts_with(kSvgData);
    const std::string path = h.substr(0, h.find_first_of("?#"));
    return path.ends_with(".svg");
}

void SVGData::loadDocumentImage(DOMElement& node, element::Image& img) {
    rt::Ref<DOMElement> keepNode(&node);
    rt::Ref<element::Image> keepImage(&img);
    if (!mImageDocuments) mImageDocuments = rt::make<ImageDocuments>();
    rt::Ref<ImageDocuments> chain = mImageDocuments;
    mImageLoading = true;
    try {
        std::string text, key, folder = baseFolder.isNull() ? std::string() : baseFolder.str();
        if (img.isString) {
            text = inlineText(rt::StringTools::trim(hrefOf(*node.xml)));
        } else {
            const rt::String url = resolvedIn(baseFolder, img.href);
            std::string path(url.view());
            if (path.rfind("file://", 0) == 0) path = path.substr(7);
            if (path.find("://") != std::string::npos)
                rt::throwError(rt::String("only local SVG images are read: " + path));
            requireReadableFile(rt::String(path));
            std::error_code error;
            key = std::filesystem::weakly_canonical(path, error).string();
            if (error) key = path;
            if (std::find(chain->reading.begin(), chain->reading.end(), key) != chain->reading.end())
                rt::throwError(rt::String("an SVG image shows itself: " + img.href.str()));
            text = fileText(path);
            folder = std::filesystem::path(path).parent_path().string();
        }
        if (chain->reading.size() >= kMaxImageDocumentNesting)
            rt::throwError(rt::String("SVG images nested too deeply: " + img.href.str()));
        if (chain->loaded >= kMaxImageDocuments) rt::throwError(rt::String("too many SVG images in one document"));
        ++chain->loaded;
        auto document = rt::make<SVGData>(nullptr, mConvertCubics, nullptr);
        document->baseFolder = rt::String(folder);
        document->mImageDocuments = chain;
        // The image holds its document from the start, so the document lives while its own
        // images load.
        img.document = document;
        // Heard before the parse, which reports a document without images as complete at once;
        // the next image of this one waits until the parse is over.
        auto state = std::make_shared<int>(0);  // 0 parsing, 1 complete while parsing, 2 parsed
        document->addEventListener(
            rt::String("complete"),
            rt::Dynamic(rt::makeFunction(
                1, [state, weak = rt::WeakRef<SVGData>(this), weakImage = rt::WeakRef<element::Image>(&img)](rt::Args) {
                    if (*state == 0) *state = 1;
                    else if (auto self = weak.lock(); self && *state == 2)
                        self->documentImageDone(weakImage.lock().get(), true);
                    return rt::Dynamic();
                })));
        {
            chain->reading.push_back(key);
            struct Leave {
                ImageDocuments& chain;
                ~Leave() { chain.reading.pop_back(); }
            } leave{*chain};
            document->parse(rt::Xml::parse(rt::String(text)), false, img.width, img.height);
        }
        const bool complete = *state == 1;
        *state = 2;
        if (complete) documentImageDone(&img, true);
    } catch (const rt::Thrown& e) {
        rt::trace(rt::Dynamic(rt::String("Can't load image ") + rt::toString(e.value())));
        documentImageDone(&img, false);
    }
}

void SVGData::documentImageDone(element::Image* img, bool loaded) {
    mImageLoading = false;
    if (mImagesNeedToLoad->length() > 0) mImagesNeedToLoad->shift();
    if (img && !loaded) img->document = nullptr;
    if (img && loaded) {
        rt::Ref<element::Image> keep(img);
        dispatchEvent(rt::make<SVGEvent>(rt::staticValue(IMAGE_READY_EVENT), rt::Dynamic(keep), rt::Dynamic(keep)));
    }
    loadNextImage(*this);
}

}  // namespace kestrin::svg
