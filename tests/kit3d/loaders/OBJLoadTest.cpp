// An OBJ model with its MTL and texture, loaded from files and drawn.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "kit/net/NetworkFetch.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/events/Asset3DEvent.hpp"
#include "kit3d/loaders/Loader3D.hpp"
#include "kit3d/loaders/misc/ResourceDependency.hpp"
#include "kit3d/loaders/parsers/OBJParser.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/textures/Textures.hpp"
#include "render/SceneFixture.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/File.hpp"
#include "runtime/thread/MainThread.hpp"
#include "support/WaitUntil.hpp"

namespace away3d::test {
namespace {

namespace fs = std::filesystem;

// The fixture's OBJ and MTL in a folder of their own, beside a 4 x 4 magenta texture.
class OBJLoad : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Parsers::enableAllBundled();
        folder = fs::path(::testing::TempDir()) / ("kit3d-obj-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        for (const char* f : {"twotone.obj", "twotone.mtl"})
            fs::copy_file(fs::path(KESTRIN_TEST_DIR) / "fixtures" / f, folder / f,
                          fs::copy_options::overwrite_existing);
        auto tile = rt::make<nme::BitmapData>(4, 4, true, 0xffff00ffu);
        std::vector<uint8_t> png = nme::encodePng(tile->surface());
        std::ofstream(folder / "tile.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    }
    void TearDown() override {
        nme::setNetworkFetcher(nullptr);
        SceneFixture::TearDown();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Listens for the three outcomes, writing each as "asset:<type>" or the event's type.
    // The listener is returned so that one on a long-lived dispatcher can be taken off again.
    static rt::Dynamic record(nme::EventDispatcher& target, std::vector<std::string>* events) {
        rt::Dynamic listener(rt::makeFunction(1, [events](rt::Args a) {
            auto* asset = rt::arg(a, 0).as<Asset3DEvent>();
            events->push_back(asset ? "asset:" + rt::toString(rt::getField(asset->asset, rt::String("assetType"))).str()
                                    : rt::arg(a, 0).as<nme::Event>()->type.str());
            return rt::Dynamic();
        }));
        for (const char* type : kOutcomes) target.addEventListener(rt::String(type), listener);
        return listener;
    }
    static constexpr const char* kOutcomes[] = {Asset3DEvent::ASSET_COMPLETE, LoaderEvent::RESOURCE_COMPLETE,
                                                LoaderEvent::LOAD_ERROR};
    // Runs the main thread's polls until the load has ended (file reads finish on another thread),
    // or, for a load that goes on past a file refused, until it completes.
    static void settle(const std::vector<std::string>& events, bool pastRefusals = false) {
        for (int i = 0; i < 2000; ++i) {
            rt::MainThread::runPending();
            if (!events.empty() &&
                (events.back() == "resourceComplete" || (events.back() == "loadError" && !pastRefusals)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    rt::Ref<Loader3D> start(const std::string& url, std::vector<std::string>* events) {
        auto loader = rt::make<Loader3D>(false);
        record(*loader, events);
        loader->load(rt::make<nme::URLRequest>(rt::String(url)).get(), rt::Dynamic(), rt::String(), nullptr);
        return loader;
    }
    rt::Ref<Loader3D> load(const std::string& file, std::vector<std::string>* events) {
        auto loader = start((folder / file).string(), events);
        settle(*events);
        return loader;
    }
    // The model loads whole, its textured material left plain.
    void expectTexturePlain() {
        std::vector<std::string> events;
        auto loader = load("twotone.obj", &events);
        ASSERT_EQ(loader->get_numChildren(), 1);
        auto* mesh = dynamic_cast<Mesh*>(loader->getChildAt(0).get());
        EXPECT_NE(dynamic_cast<ColorMaterial*>(mesh->subMeshes()[1]->effectiveMaterial()), nullptr);
        EXPECT_EQ(events.back(), "resourceComplete");
    }
    void expectTwoTone(Loader3D& loader, const std::vector<std::string>& events) {
        ASSERT_EQ(loader.get_numChildren(), 1);
        auto* mesh = dynamic_cast<Mesh*>(loader.getChildAt(0).get());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->get_name().str(), "TwoTone");
        ASSERT_EQ(mesh->subMeshes().size(), 2u);
        auto* leaf = dynamic_cast<ColorMaterial*>(mesh->subMeshes()[0]->effectiveMaterial());
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->color, 0x00ff00);
        auto* tiled = dynamic_cast<TextureMaterial*>(mesh->subMeshes()[1]->effectiveMaterial());
        ASSERT_NE(tiled, nullptr);
        ASSERT_TRUE(tiled->texture && tiled->texture->pixels());
        EXPECT_EQ(tiled->texture->get_width(), 4);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "resourceComplete");
        EXPECT_EQ(std::count(events.begin(), events.end(), "resourceComplete"), 1);
        EXPECT_NE(std::find(events.begin(), events.end(), "asset:mesh"), events.end());
        EXPECT_NE(std::find(events.begin(), events.end(), "asset:material"), events.end());
    }
    fs::path folder;
};

TEST_F(OBJLoad, ModelWithMaterialsLoadsAndRenders) {
    std::vector<std::string> events;
    auto loader = start((folder / "twotone.obj").string(), &events);
    // Nothing is read or announced inside the call.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(loader->get_numChildren(), 0);
    settle(events);
    expectTwoTone(*loader, events);

    loader->set_scaleX(100), loader->set_scaleY(100), loader->set_scaleZ(100);
    view->get_scene()->addChild(loader.get());
    auto f = frame();
    EXPECT_EQ(f->getPixel32(22, 32), 0xff00ff00u);  // left square: the MTL's colour
    EXPECT_EQ(f->getPixel32(42, 32), 0xffff00ffu);  // right square: its texture
    EXPECT_EQ(f->getPixel32(32, 4), 0xff000040u);
    EXPECT_TRUE(matchesReference(f->surface(), "obj_twotone"));
}

TEST_F(OBJLoad, MissingFilesAreReportedNotFatal) {
    std::vector<std::string> events;
    load("absent.obj", &events);
    EXPECT_EQ(events, std::vector<std::string>{"loadError"});
    // Without a listener the failure is reported from the poll, which goes on.
    auto unheard = rt::make<Loader3D>(false);
    EXPECT_NO_THROW(unheard->load(rt::make<nme::URLRequest>(rt::String((folder / "absent.obj").string())).get(),
                                  rt::Dynamic(), rt::String(), nullptr));
    testsupport::waitUntil([] { return rt::MainThread::pendingCount() > 0; }, std::chrono::seconds(5),
                           "the failed load's report");
    EXPECT_NO_THROW(rt::MainThread::runPending());
    // A model whose MTL is gone still loads, with plain materials.
    fs::remove(folder / "twotone.mtl");
    expectTexturePlain();
}

// Models and their dependencies are read as any file is: a name with a NUL byte is refused, not
// cut short at it, a folder is no model, and the read stops at File.maxReadBytes.
TEST_F(OBJLoad, HostilePathsAreLoadErrors) {
    const std::string model = (folder / "twotone.obj").string();
    for (const std::string& url : {model + std::string("\0.png", 5), folder.string(), "file://" + folder.string()}) {
        std::vector<std::string> events;
        auto loader = start(url, &events);
        settle(events);
        EXPECT_EQ(events, std::vector<std::string>{"loadError"}) << url;
        EXPECT_EQ(loader->get_numChildren(), 0) << url;
    }
    const int limit = rt::File::maxReadBytes.exchange(64);
    std::vector<std::string> events;
    load("twotone.obj", &events);
    rt::File::maxReadBytes = limit;
    EXPECT_EQ(events, std::vector<std::string>{"loadError"});
    // A dependency that is a folder leaves its material plain.
    std::ofstream(folder / "twotone.mtl") << "newmtl Tiled\nmap_Kd .\n";
    expectTexturePlain();
}

// The names a model gives its MTL and its textures are the model's to choose, not the files
// they reach: none outside the model's folder is read. Each is refused by name, and the model
// loads without it.
TEST_F(OBJLoad, FilesOutsideTheModelsFolderAreNotRead) {
    std::ifstream in(folder / "twotone.obj");
    const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::create_directories(folder / "models/sub");
    for (const char* f : {"twotone.mtl", "tile.png"}) fs::copy_file(folder / f, folder / "models" / f);
    std::ofstream(folder / "secret.mtl") << "newmtl Tiled\nKd 1 0 0\n";  // red, were it read
    // Loads models/m.obj naming `mtl`; the loadError messages, and the colour its right square gets.
    auto loadNaming = [&](const std::string& mtl, std::vector<std::string>* messages) -> int {
        std::string text = model;
        text.replace(text.find("twotone.mtl"), 11, mtl);
        std::ofstream(folder / "models/m.obj") << text;
        std::vector<std::string> events;
        auto loader = rt::make<Loader3D>(false);
        record(*loader, &events);
        loader->addEventListener(rt::String(LoaderEvent::LOAD_ERROR),
                                 rt::Dynamic(rt::makeFunction(1, [messages](rt::Args a) {
                                     messages->push_back(rt::arg(a, 0).as<LoaderEvent>()->message.str());
                                     return rt::Dynamic();
                                 })));
        loader->load(rt::make<nme::URLRequest>(rt::String((folder / "models/m.obj").string())).get(), rt::Dynamic(),
                     rt::String(), nullptr);
        settle(events, true);
        EXPECT_EQ(events.back(), "resourceComplete") << mtl;
        if (loader->get_numChildren() != 1) return -1;
        auto* material = dynamic_cast<Mesh*>(loader->getChildAt(0).get())->subMeshes()[1]->effectiveMaterial();
        if (dynamic_cast<TextureMaterial*>(material)) return 0x01000000;  // textured
        return dynamic_cast<ColorMaterial*>(material)->color;
    };
    const std::string secret = (folder / "secret.mtl").string();
    struct Case {
        std::string name, reason;
    };
    const Case refused[] = {
        {secret, "an absolute path"},
        {"file://" + secret, "an address of its own"},
        {"http://elsewhere.test/secret.mtl", "an address of its own"},
        {"../secret.mtl", "a path that climbs out of the model's folder"},
        {"sub/../../secret.mtl", "a path that climbs out of the model's folder"},
        {"..\\secret.mtl", "a path that climbs out of the model's folder"},
    };
    for (const Case& c : refused) {
        std::vector<std::string> messages;
        EXPECT_EQ(loadNaming(c.name, &messages), 0xcccccc) << c.name;  // the plain default, not red
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0], "Loader3D: " + (folder / "models/m.obj").string() + " names " + c.name +
                                   " as a file it needs, " + c.reason + "; it is not read");
    }
    // Inside the folder, by any way round, the files are read.
    std::vector<std::string> messages;
    EXPECT_EQ(loadNaming("sub/../twotone.mtl", &messages), 0x01000000);
    EXPECT_TRUE(messages.empty());
    // So are a material's images: one outside leaves its material plain.
    std::ofstream(folder / "models/twotone.mtl") << "newmtl Tiled\nKd 0 0 1\nmap_Kd ../tile.png\n";
    EXPECT_EQ(loadNaming("twotone.mtl", &messages), 0x0000ff);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("names ../tile.png as a file it needs"), std::string::npos);
}

TEST_F(OBJLoad, DataAndTheLibraryLoadLaterAndANewerLoadVoidsAnOlder) {
    std::ifstream in(folder / "twotone.obj");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // loadData: the text is parsed on the next poll; its MTL is looked for in the working folder.
    std::vector<std::string> events;
    auto loader = rt::make<Loader3D>(false);
    record(*loader, &events);
    loader->loadData(rt::Dynamic(rt::String(text)), rt::Dynamic(), rt::String(), nullptr);
    EXPECT_TRUE(events.empty());
    settle(events);
    EXPECT_EQ(events.back(), "resourceComplete");
    EXPECT_EQ(loader->get_numChildren(), 1);

    // A second load before the first has ended: only the second is heard.
    events.clear();
    auto twice = start((folder / "absent.obj").string(), &events);
    twice->load(rt::make<nme::URLRequest>(rt::String((folder / "twotone.obj").string())).get(), rt::Dynamic(),
                rt::String(), nullptr);
    settle(events);
    expectTwoTone(*twice, events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "loadError"), 0);

    // The library's load tells the library's listeners too, later.
    std::vector<std::string> library;
    auto instance = AssetLibrary::getInstance();
    const rt::Dynamic listener = record(*instance, &library);
    auto viaLibrary = AssetLibrary::load(rt::make<nme::URLRequest>(rt::String((folder / "twotone.obj").string())).get(),
                                         rt::Dynamic(), rt::String("lib"), nullptr);
    EXPECT_TRUE(library.empty());
    settle(library);
    EXPECT_EQ(library.back(), "resourceComplete");
    EXPECT_FALSE(AssetLibrary::getAsset(rt::String("TwoTone"), rt::String("lib")).isNull());
    EXPECT_TRUE(AssetLibrary::getAsset(rt::String("TwoTone"), rt::String("elsewhere")).isNull());
    for (const char* type : kOutcomes) instance->removeEventListener(rt::String(type), listener);
    AssetLibrary::removeAllAssets(false);
}

TEST_F(OBJLoad, NetworkAddressesGoThroughTheFetcherModelAndDependencies) {
    // A stand-in for the networking layer serving the fixture folder, answering on the next poll.
    std::vector<std::string> asked;
    nme::setNetworkFetcher([&](const rt::Ref<nme::URLRequest>& request, nme::FetchDone done) {
        const std::string url = request->url.str();
        asked.push_back(url);
        std::ifstream in(folder / url.substr(url.find_last_of('/') + 1), std::ios::binary);
        nme::FetchOutcome outcome;
        if (in) {
            const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            outcome.ok = true;
            outcome.bytes = rt::make<nme::ByteArray>(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        } else {
            outcome.error = rt::String("404");
        }
        rt::MainThread::post([done, outcome] { done(outcome); });
        return std::function<void()>();
    });
    std::vector<std::string> events;
    auto loader = start("http://models.test/m/twotone.obj", &events);
    settle(events);
    expectTwoTone(*loader, events);
    EXPECT_EQ(asked, (std::vector<std::string>{"http://models.test/m/twotone.obj", "http://models.test/m/twotone.mtl",
                                               "http://models.test/m/tile.png"}));

    // A model from an address reaches no file of this machine and no other folder or host,
    // escaped or not; what it needs inside its folder still comes.
    asked.clear();
    std::ofstream(folder / "far.obj") << "mtllib /etc/hostname\nmtllib ../secret.mtl\nmtllib %2e%2e/secret.mtl\n"
                                         "mtllib a/..%2F..%2Fsecret.mtl\nmtllib //elsewhere.test/secret.mtl\n"
                                         "mtllib twotone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    events.clear();
    start("http://models.test/m/far.obj", &events);
    settle(events, true);
    EXPECT_EQ(std::count(events.begin(), events.end(), "loadError"), 5);
    EXPECT_EQ(events.back(), "resourceComplete");
    EXPECT_EQ(asked, (std::vector<std::string>{"http://models.test/m/far.obj", "http://models.test/m/twotone.mtl",
                                               "http://models.test/m/tile.png"}));

    events.clear();
    start("https://models.test/m/absent.obj", &events);
    settle(events);
    EXPECT_EQ(events, std::vector<std::string>{"loadError"});

    // Without a networking layer the address fails clearly.
    nme::setNetworkFetcher(nullptr);
    events.clear();
    start("http://models.test/m/twotone.obj", &events);
    settle(events);
    EXPECT_EQ(events, std::vector<std::string>{"loadError"});
}

TEST_F(OBJLoad, ParsesFacesOfManyCornersAndRelativeIndices) {
    auto parser = rt::make<OBJParser>(2.0);
    parser->parse("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nf -5 -4 -3 -2 -1\nf 1 2 99\n");
    parser->finish();
    Mesh* mesh = nullptr;
    for (const auto& a : parser->assets())
        if (auto* m = dynamic_cast<Mesh*>(a.get())) mesh = m;
    ASSERT_NE(mesh, nullptr);
    const auto& sub = *mesh->get_geometry()->subGeometries()[0];
    EXPECT_EQ(sub.get_numTriangles(), 3);  // the pentagon as a fan; the face naming vertex 99 is dropped
    EXPECT_FLOAT_EQ(sub.positions[3], 2.f);  // scaled
    EXPECT_EQ(sub.normals.size(), sub.positions.size());  // made from the faces
}

}  // namespace
}  // namespace away3d::test
