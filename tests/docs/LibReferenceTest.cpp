// docs/lib-reference.md against what tools/libref writes from the tables of a real run: the
// page is regenerated into a scratch file and must be the committed one, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "docs/PlayBundle.hpp"
#include "lua/ApiTables.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KESTRIN_SOURCE_DIR;
const fs::path kBundle = kSource / "tools/libref";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where the two texts part, as "line N: committed | generated".
std::string firstDifference(const std::string& committed, const std::string& generated) {
    std::istringstream a(committed), b(generated);
    std::string left, right;
    for (int line = 1;; ++line) {
        const bool more = bool(std::getline(a, left)), moreGenerated = bool(std::getline(b, right));
        if (!more && !moreGenerated) return "only the line ends differ";
        if (!more) left = "(end of file)";
        if (!moreGenerated) right = "(end of file)";
        if (left != right || !more || !moreGenerated)
            return "line " + std::to_string(line) + ":\n  committed: " + left + "\n  generated: " + right;
    }
}

class LibReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new docs::ScratchFolder("kestrin_libref");
        const fs::path out = scratch->path() / "lib-reference.md";
        played = docs::playBundle(kBundle, "LIBREF_OUT='" + out.string() + "'");
        generated = readFile(out);
    }
    static void TearDownTestSuite() {
        delete scratch;
        scratch = nullptr;
    }

    static inline docs::ScratchFolder* scratch = nullptr;
    static inline docs::Played played;
    static inline std::string generated;
};

TEST_F(LibReference, CommittedPageIsCurrent) {
    ASSERT_EQ(played.status, 0) << played.out;
    ASSERT_FALSE(generated.empty());
    const std::string committed = readFile(kSource / "docs/lib-reference.md");
    if (committed != generated)
        ADD_FAILURE() << "docs/lib-reference.md is stale: the Lib tables changed since it was written. Run `make libref` "
                         "and commit docs/lib-reference.md.\nFirst difference, "
                      << firstDifference(committed, generated);
}

TEST_F(LibReference, EveryTableHasItsSection) {
    for (const char* key : kestrin::lua::kApiTableOrder)
        EXPECT_NE(generated.find(std::string("\n## Lib.") + key + "\n"), std::string::npos)
            << "Lib." << key << " is missing from the reference: add \"" << key
            << "\" to lazyTables in tools/libref/assets/project/main.lua";
}

TEST(LibReferenceBundle, FailsWithoutAWritableTarget) {
    docs::ScratchFolder scratch("kestrin_libref_bad");
    const std::pair<std::string, const char*> cases[] = {
        {"LIBREF_OUT=", "libref: LIBREF_OUT names no file to write the reference to"},
        {"LIBREF_OUT='" + scratch.path().string() + "'", "libref: cannot write the reference: "},
    };
    for (const auto& [env, message] : cases) {
        const docs::Played p = docs::playBundle(kBundle, env);
        EXPECT_EQ(p.status, 1) << env;
        EXPECT_NE(p.out.find(message), std::string::npos) << env << " printed: " << p.out;
    }
}

}  // namespace
