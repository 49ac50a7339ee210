// An OBJ model with its MTL and texture, loaded from files and drawn.
#include <filesystem>
#include <fstream>

#include "kit/raster/ImageCodec.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/events/Asset3DEvent.hpp"
#include "kit3d/loaders/Loader3D.hpp"
#include "kit3d/loaders/parsers/OBJParser.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/loaders/misc/ResourceDependency.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/Error.hpp"
#include "render/SceneFixture.hpp"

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
            fs::copy_file(fs::path(KESTRIN_TEST_DIR) / "fixtures" / f, folder / f, fs::copy_options::overwrite_existing);
        auto tile = rt::make<nme::BitmapData>(4, 4, true, 0xffff00ffu);
        std::vector<uint8_t> png = nme::encodePng(tile->surface());
        std::ofstream(folder / "tile.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    }
    void TearDown() override {
        SceneFixture::TearDown();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    rt::Ref<Loader3D> load(const std::string& file, std::vector<std::string>* events = nullptr) {
        auto loader = rt::make<Loader3D>(false);
        if (events)
            for (const char* type : {Asset3DEvent::ASSET_COMPLETE, LoaderEvent::RESOURCE_COMPLETE, LoaderEvent::LOAD_ERROR})
                loader->addEventListener(rt::String(type), rt::Dynamic(rt::makeFunction(1, [events](rt::Args a) {
                    auto* asset = rt::arg(a, 0).as<Asset3DEvent>();
                    events->push_back(asset ? "asset:" + rt::toString(rt::getField(asset->asset, rt::String("assetType"))).str()
                                            : rt::arg(a, 0).as<nme::Event>()->type.str());
                    return rt::Dynamic();
                })));
        loader->load(rt::make<nme::URLRequest>(rt::String((folder / file).string())).get(), rt::Dynamic(), rt::String(),
                     nullptr);
        return loader;
    }
    fs::path folder;
};

TEST_F(OBJLoad, ModelWithMaterialsLoadsAndRenders) {
    std::vector<std::string> events;
    auto loader = load("twotone.obj", &events);
    ASSERT_EQ(loader->get_numChildren(), 1);
    auto* mesh = dynamic_cast<Mesh*>(loader->getChildAt(0).get());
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
    EXPECT_EQ(events.back(), "resourceComplete");
    EXPECT_NE(std::find(events.begin(), events.end(), "asset:mesh"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "asset:material"), events.end());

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
    // Without a listener the failure is thrown.
    EXPECT_THROW(load("absent.obj"), rt::Thrown);
    // A model whose MTL is gone still loads, with plain materials.
    fs::remove(folder / "twotone.mtl");
    auto loader = load("twotone.obj", &events);
    ASSERT_EQ(loader->get_numChildren(), 1);
    auto* mesh = dynamic_cast<Mesh*>(loader->getChildAt(0).get());
    EXPECT_NE(dynamic_cast<ColorMaterial*>(mesh->subMeshes()[1]->effectiveMaterial()), nullptr);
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
