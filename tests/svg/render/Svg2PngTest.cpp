// The svg2png bundle through the player binary: a document becomes a PNG of its size on white,
// a document that cannot load is reported with exit status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/raster/ImageCodec.hpp"
#include "support/ReferenceImage.hpp"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome svg2png(const fs::path& in, const fs::path& out) {
    std::string command = "KESTRIN_HEADLESS=1 SVG_IN='" + in.string() + "' SVG_OUT='" + out.string() + "' '" +
                          (fs::path(KESTRIN_BIN_DIR) / "kestrin").string() + "' '" +
                          (fs::path(KESTRIN_SOURCE_DIR) / "examples/svg2png").string() + "' 2>&1";
    Outcome run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("kestrin_svg2png_" + std::to_string(::getpid()) + "_" + name);
}

TEST(Svg2Png, WritesTheDocumentAtItsSizeOnWhite) {
    fs::path out = scratch("shapes.png");
    Outcome run = svg2png(fs::path(KESTRIN_TEST_DIR) / "fixtures/shapes.svg", out);
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<uint8_t> bytes = readFileBytes(out.string());
    fs::remove(out);
    nme::Surface png;
    std::string error;
    ASSERT_TRUE(nme::decodeImage(bytes.data(), bytes.size(), png, error)) << error;
    EXPECT_EQ(png.at(10, 10), 0xffff0000u);
    EXPECT_EQ(png.at(63, 0), 0xffffffffu);  // opaque white where nothing is drawn
    EXPECT_TRUE(matchesReference(png, "shapes", 16));
}

TEST(Svg2Png, ADocumentThatCannotLoadExitsWithOne) {
    struct Case {
        const char* text;  // null: no such file
        const char* message;
    };
    const Case cases[] = {
        {"<svg", "Xml parse error"},
        {"<html/>", "Not an SVG file (html)"},
        {nullptr, "cannot read"},
    };
    for (const Case& c : cases) {
        fs::path in = scratch("in.svg"), out = scratch("out.png");
        if (c.text) std::ofstream(in) << c.text;
        Outcome run = svg2png(in, out);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(out));
        fs::remove(in);
    }
}

}  // namespace
