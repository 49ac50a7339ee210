// Images that are SVG documents, past what the corpus shows: documents that show themselves,
// each other or too many others end in bounded time with a trace, and the rest still draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RenderSupport.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::svg::test {
namespace {

namespace fs = std::filesystem;

// A scratch folder named by process id, so test processes running at once do not share files; it
// is removed with everything in it when the test ends.
struct Folder {
    Folder() : path(fs::temp_directory_path() / ("svg_images_" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is handed out.
        std::ofstream(path / name) << text;
        return (path / name).string();
    }
    fs::path path;
};

std::string document(const std::string& content) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>" + content + "</svg>";
}

// An image element at (x, 0) of the given square size, showing href.
std::string image(const std::string& href, int x = 0, int size = 100) {
    return "<image x='" + std::to_string(x) + "' width='" + std::to_string(size) + "' height='" + std::to_string(size) +
           "' href='" + href + "'/>";
}

TEST(DocumentImages, DocumentsShowingThemselvesOrTooManyEndWithATraceAndTheRestDraws) {
    Folder folder;
    // A file showing itself; two showing each other ten times over; a chain deeper than allowed.
    const std::string self =
        folder.write("self.svg", document("<rect width='50' height='50' fill='#00ff00'/>" + image("self.svg", 50, 50)));
    std::string tenA, tenB;
    // a.svg and b.svg each show the other ten times, so a walk without limits would grow tenfold
    // at every level.
    for (int i = 0; i < 10; ++i) tenA += image("b.svg", i * 10, 10), tenB += image("a.svg", i * 10, 10);
    folder.write("a.svg", document("<rect width='100' height='100' fill='#00ff00'/>" + tenA));
    const std::string a = (folder.path / "a.svg").string();
    folder.write("b.svg", document("<rect width='100' height='100' fill='#00ff00'/>" + tenB));
    // deep0 to deep19 each show the next; deep20.svg is never written, and the chain is expected
    // to stop with a nesting trace.
    for (int i = 0; i < 20; ++i)
        folder.write("deep" + std::to_string(i) + ".svg", document("<rect width='100' height='100' fill='#00ff00'/>" +
                                                                   image("deep" + std::to_string(i + 1) + ".svg")));
    const std::string deep = (folder.path / "deep0.svg").string();
    // Filter images go the same way, and a device is no file to read.
    auto filtered = [&](const std::string& name, const std::string& href) {
        return folder.write(name, document("<filter id='f'><feImage href='" + href +
                                           "'/></filter><rect width='50' height='50' "
                                           "fill='#00ff00'/><rect x='50' width='50' height='50' filter='url(#f)'/>"));
    };
    const std::string selfFiltered = filtered("self-filter.svg", "self-filter.svg");
    // /dev/zero is a device, not a file, and is expected to be refused rather than read.
    const std::string device = filtered("device-filter.svg", "/dev/zero");
    const std::pair<std::string, const char*> cases[] = {{self, "shows itself"},
                                                         {a, "shows itself"},
                                                         {deep, "nested too deeply"},
                                                         {selfFiltered, "shows itself"},
                                                         {device, "Not a file"}};
    // Each case draws an outer document that shows the file. The trace is routed into lines and
    // restored right after, so later code logs as before.
    for (const auto& [file, traced] : cases) {
        SCOPED_TRACE(file);
        std::string lines;
        auto previous =
            rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { lines += rt::toString(v).str() + "\n"; });
        rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(image(file)));
        rt::setTrace(previous);
        EXPECT_NE(lines.find(traced), std::string::npos) << lines;
        // Pixel (10, 10) is covered by the green rectangle at the top of each file, so green there
        // shows the rest of the document still drew.
        EXPECT_EQ(bitmap->getPixel32(10, 10) & 0xFFFFFF, 0x00FF00u);
    }
}

TEST(DocumentImages, AnUnreadableDocumentLeavesTheImageEmpty) {
    Folder folder;
    const std::string broken = folder.write("broken.svg", "<svg><rect");
    std::string lines;
    auto previous =
        rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { lines += rt::toString(v).str() + "\n"; });
    // A file cut off mid-tag and a data URL holding a truncated document both fail to load; the
    // blue square after them must still draw.
    rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(image(broken) + image("data:image/svg+xml,%3Csvg") +
                                                             "<rect x='90' width='10' height='10' fill='#0000ff'/>"));
    rt::setTrace(previous);
    EXPECT_NE(lines.find("Can't load image"), std::string::npos);
    // The centre stays white: the failed images draw nothing.
    EXPECT_EQ(bitmap->getPixel32(50, 50) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bitmap->getPixel32(95, 5) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
}  // namespace kestrin::svg::test
