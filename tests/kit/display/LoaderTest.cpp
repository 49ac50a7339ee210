/*
 * Checks that a Loader decodes a PNG read through a file URL, and that it reports an ioError for a
 * missing file or for bytes that are not an image. Listeners are attached after load or loadBytes
 * has returned, and events arrive only when rt::MainThread::runPending runs, so every outcome is
 * delivered later rather than during the call. The last test checks that the LoaderInfo reaches
 * its loader while the load is dispatching its event but does not keep it alive.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kit/display/Loader.hpp"
#include "kit/events/IOErrorEvent.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {
namespace {

// Listens for four event types and runs pending work, then returns the types in order, each
// followed by a space. An IOErrorEvent also adds the first 11 characters of its text in
// parentheses. Each call has its own shared log, and the listeners from earlier calls stay
// attached but write only to their own old log.
std::string record(Loader& loader) {
    auto log = std::make_shared<std::string>();
    for (const char* t : {"open", "progress", "complete", "ioError"})
        listen(*loader.get_contentLoaderInfo(), rt::String(t), [log](Event& e) {
            *log += e.type.str();
            if (auto* io = dynamic_cast<IOErrorEvent*>(&e)) *log += "(" + io->text.str().substr(0, 11) + ")";
            *log += " ";
        });
    // Load outcomes are queued, so without this the log would still be empty.
    rt::MainThread::runPending();
    return *log;
}

TEST(Loader, LoadsAPngFileAndTellsAfterLoadReturns) {
    // A 3 by 2 surface, so the width checks below expect 3.
    Surface image(3, 2, 0xff00ff00u);
    auto png = encodePng(image);
    const std::string path = testing::TempDir() + "loader_test.png";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    auto loader = rt::make<Loader>();
    loader->load(rt::Dynamic(rt::String("file://" + path)), rt::Dynamic());
    auto log = std::make_shared<std::string>();
    // Attached after load returned, yet it still hears complete, because dispatch waits for
    // runPending.
    listen(*loader->get_contentLoaderInfo(), rt::String("complete"), [log](Event&) { *log += "complete"; });
    rt::MainThread::runPending();
    EXPECT_EQ(*log, "complete");
    ASSERT_TRUE(loader->get_content());
    // The decoded image becomes the loader's single child.
    EXPECT_EQ(loader->get_numChildren(), 1);
    EXPECT_EQ(loader->get_contentLoaderInfo()->width, 3);
    EXPECT_EQ(loader->get_contentLoaderInfo()->contentType.str(), "image/png");
    EXPECT_DOUBLE_EQ(loader->get_width(), 3);
}

TEST(Loader, MissingFilesAndBadBytesGiveIoErrors) {
    auto loader = rt::make<Loader>();
    loader->load(rt::Dynamic(rt::String("/no/such/file.png")), rt::Dynamic());
    // Only the first 11 characters of the error text are compared.
    EXPECT_EQ(record(*loader), "ioError(Error #2035) ");
    auto bytes = rt::make<ByteArray>("not an image", 12);
    loader->loadBytes(bytes, rt::Dynamic());
    EXPECT_EQ(record(*loader), "ioError(Error #2124) ");
    // After a failed load or loadBytes, the content stays empty.
    EXPECT_FALSE(loader->get_content());
}

// The info names its loader without keeping it: a loader nobody holds still tells its load's
// outcome, then goes.
TEST(Loader, ItsInfoNamesItWithoutKeepingIt) {
    // Owns nothing, so the loader can be freed when the inner scope ends.
    rt::WeakRef<Loader> weak;
    rt::Ref<LoaderInfo> info;
    {
        auto loader = rt::make<Loader>();
        weak = loader;
        info = loader->get_contentLoaderInfo();
        EXPECT_EQ(info->get_loader().asObject(), loader.get());
        // The only strong reference is dropped at the closing brace while the error event is still
        // queued.
        loader->load(rt::Dynamic(rt::String("/no/such/file.png")), rt::Dynamic());
    }
    bool named = false;
    // Captures by reference and records whether the loader can still be reached during dispatch.
    listen(*info, rt::String("ioError"), [&](Event&) { named = info->get_loader().asObject() != nullptr; });
    rt::MainThread::runPending();
    EXPECT_TRUE(named);
    // Once dispatch ends, nothing keeps the loader alive.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(info->get_loader().isNull());
    info->set_loader(rt::Dynamic(rt::String("root")));  // what is no object is kept as it is
    EXPECT_EQ(rt::toString(info->get_loader()), "root");
}

}  // namespace
}  // namespace nme
