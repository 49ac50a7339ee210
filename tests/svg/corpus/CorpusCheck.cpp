// The rendering corpus: every <chapter>/<name>.svg rendered as svg2png renders it (the
// document's size, on white) and held against <name>.png beside it, and at k times that size
// against each <name>@<k>x.png there is. A file named in known-differences.txt is reported, not
// failed.
//
//   corpus_check <chapter folder>          one test per document and scale of that folder
//   corpus_check --render <in.svg> <out.png> [scale]   writes this library's render of one document
//   corpus_check --compare <a.png> <b.png>  exits 0 when the two match within the tolerance
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ImageDifference.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "runtime/core/Error.hpp"
#include "support/ReferenceImage.hpp"
#include "svg/render/RenderSupport.hpp"

namespace fs = std::filesystem;

namespace kestrin::svg::corpus {
namespace {

// Reads the whole file as bytes, with no newline translation; a file that cannot be opened gives
// an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "<chapter>/<name>.svg <reason>" a line; '#' starts a comment.
std::map<std::string, std::string> knownDifferences(const fs::path& list) {
    // The key is the first blank-separated word, and the reason is the rest of the line after its
    // leading blanks. For "shapes/rect-01.svg  stroke misses" the key is "shapes/rect-01.svg" and
    // the reason is "stroke misses". A missing list reads as no lines and gives an empty map, and
    // a file listed twice keeps its last reason.
    std::map<std::string, std::string> known;
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        // Only a '#' in the first column marks a comment.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, reason;
        fields >> file;
        std::getline(fields >> std::ws, reason);
        // A line of only blanks gives an empty name and is dropped. A name with no reason is
        // stored with an empty reason, which CorpusFile treats as not listed.
        if (!file.empty()) known[file] = reason;
    }
    return known;
}

// Switches the working folder to the document's folder, so `svg` must be absolute. The Restore
// guard puts the previous folder back whether the render returns or throws, so one document's
// folder never carries into the next test.
rt::Ref<nme::BitmapData> renderFile(const fs::path& svg, double scale) {
    // Relative references in a document resolve from its own folder.
    fs::path previous = fs::current_path();
    fs::current_path(svg.parent_path());
    struct Restore {
        fs::path to;
        ~Restore() { fs::current_path(to); }
    } restore{previous};
    return test::renderOnWhite(readText(svg), scale);
}

// The text of a thrown runtime value, used in test verdicts and in the --render error output.
std::string thrownText(const rt::Thrown& e) { return rt::toString(e.value()).str(); }

// One registered test: a document, the reference PNG to hold it against, the scale that reference
// was made at, and the known-differences reason, which is empty when the file is not listed.
class CorpusFile : public ::testing::Test {
public:
    CorpusFile(fs::path svg, fs::path png, double scale, std::string knownReason)
        : svg_(std::move(svg)), png_(std::move(png)), scale_(scale), knownReason_(std::move(knownReason)) {}

    void TestBody() override {
        const fs::path& png = png_;
        std::vector<uint8_t> bytes = readFileBytes(png.string());
        // A missing or empty reference fails before the known-differences check, so a listed file
        // still needs its PNG.
        ASSERT_FALSE(bytes.empty()) << "no reference " << png << " (make one with tools/svg-reference)";
        nme::Surface reference;
        std::string error;
        ASSERT_TRUE(nme::decodeImage(bytes.data(), bytes.size(), reference, error)) << png << ": " << error;

        std::string verdict;
        bool fits = false;
        // A render that throws leaves fits false and puts the thrown text in the verdict. Only a
        // render that completes but falls outside the tolerance is written out by keepActual.
        try {
            rt::Ref<nme::BitmapData> actual = renderFile(svg_, scale_);
            Difference d = compareImages(actual->surface(), reference);
            fits = d.within(Tolerance{});
            verdict = d.describe();
            if (!fits) keepActual(actual->surface());
        } catch (const rt::Thrown& e) {
            verdict = "render failed: " + thrownText(e);
        }
        // A listed file is always skipped, whether it matches or not, with the verdict in the skip
        // message. A match only prints a note so the entry can be removed.
        if (!knownReason_.empty()) {
            if (fits)
                std::cout << "[ KNOWN    ] " << png_.filename().string() << " matches now; take it off the list\n";
            GTEST_SKIP() << "known difference (" << knownReason_ << "): " << verdict;
        }
        EXPECT_TRUE(fits) << svg_.string() << ": " << verdict;
    }

private:
    // A failing render is written beside the build's other outputs, to look at.
    void keepActual(const nme::Surface& surface) const {
        fs::path out = fs::path(KESTRIN_CORPUS_OUT) / svg_.parent_path().filename() / png_.filename();
        fs::create_directories(out.parent_path());
        std::vector<uint8_t> png = nme::encodePng(surface);
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        std::cout << "[ ACTUAL   ] " << out.string() << "\n";
    }

    fs::path svg_, png_;
    double scale_;
    std::string knownReason_;
};

// One known-differences list sits in the parent folder and is shared by every chapter. The files
// are sorted so tests register in the same order on each run.
void registerChapter(const fs::path& folder) {
    std::string chapter = folder.filename().string();
    auto known = knownDifferences(folder.parent_path() / "known-differences.txt");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".svg") files.push_back(fs::absolute(entry.path()));
    std::sort(files.begin(), files.end());
    for (const fs::path& svg : files) {
        auto it = known.find(chapter + "/" + svg.filename().string());
        std::string reason = it == known.end() ? "" : it->second;
        // The suite is the chapter and the test is the reference's stem, as in shapes.rect and
        // shapes.rect@2x. The factory captures by value because gtest calls it after these locals
        // are gone.
        auto add = [&](const fs::path& png, double scale) {
            ::testing::RegisterTest(
                chapter.c_str(), png.stem().string().c_str(), nullptr, nullptr, __FILE__, __LINE__,
                [svg, png, scale, reason]() -> ::testing::Test* { return new CorpusFile(svg, png, scale, reason); });
        };
        // The 1x reference always gets a test; if its PNG is missing, that test fails in TestBody.
        add(fs::path(svg).replace_extension(".png"), 1);
        // Scaled references are looked for only at whole factors 2 to 8, and each gets a test only
        // when its file exists.
        for (int k = 2; k <= 8; ++k) {
            fs::path scaled = svg.parent_path() / (svg.stem().string() + "@" + std::to_string(k) + "x.png");
            if (fs::exists(scaled)) add(scaled, k);
        }
    }
}

// Returns 0 once the PNG is written, or 1 with the thrown text on stderr if rendering fails.
int renderOne(const fs::path& in, const fs::path& out, double scale) {
    try {
        rt::Ref<nme::BitmapData> bitmap = renderFile(fs::absolute(in), scale);
        std::vector<uint8_t> png = nme::encodePng(bitmap->surface());
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return 0;
    } catch (const rt::Thrown& e) {
        std::cerr << in.string() << ": " << thrownText(e) << "\n";
        return 1;
    }
}

// Returns 2 when either file is missing or cannot be decoded. Otherwise it prints the difference
// and returns 0 within the default tolerance, 1 outside it.
int compareTwo(const fs::path& a, const fs::path& b) {
    nme::Surface images[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path& path = i == 0 ? a : b;
        std::vector<uint8_t> bytes = readFileBytes(path.string());
        std::string error;
        if (bytes.empty() || !nme::decodeImage(bytes.data(), bytes.size(), images[i], error)) {
            std::cout << path.string() << ": not readable " << error << "\n";
            return 2;
        }
    }
    Difference d = compareImages(images[0], images[1]);
    std::cout << d.describe() << "\n";
    return d.within(Tolerance{}) ? 0 : 1;
}

}  // namespace
}  // namespace kestrin::svg::corpus

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    using namespace kestrin::svg::corpus;
    // InitGoogleTest has already removed gtest's own flags, so argc counts only this tool's
    // arguments.
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--render") {
        const double scale = argc == 5 ? std::atof(argv[4]) : 1;
        // atof gives 0 for text that is not a number, and a NaN fails both comparisons, so both
        // are refused here.
        if (!(scale > 0 && scale <= 64)) {
            std::cerr << "the scale is not a number from 0 to 64: " << argv[4] << "\n";
            return 2;
        }
        return renderOne(argv[2], argv[3], scale);
    }
    if (argc == 4 && std::string(argv[1]) == "--compare") return compareTwo(argv[2], argv[3]);
    if (argc != 2) {
        std::cerr << "usage: " << argv[0]
                  << " <chapter folder> | --render <in.svg> <out.png> [scale] | --compare <a.png> <b.png>\n";
        return 2;
    }
    // Tests are only registered here; RUN_ALL_TESTS then runs one test per document and scale.
    registerChapter(fs::absolute(argv[1]));
    return RUN_ALL_TESTS();
}
