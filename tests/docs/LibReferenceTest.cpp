// docs/lib-reference.md against what tools/libref writes from the tables of a real run: the
// page is regenerated into a scratch file and must be the committed one, byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "docs/PlayBundle.hpp"
#include "lua/ApiTables.hpp"
#include "runtime/core/Class.hpp"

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
        ADD_FAILURE()
            << "docs/lib-reference.md is stale: the Lib tables changed since it was written. Run `make libref` "
               "and commit docs/lib-reference.md.\nFirst difference, "
            << firstDifference(committed, generated);
}

TEST_F(LibReference, EveryTableHasItsSection) {
    for (const char* key : kestrin::lua::kApiTableOrder)
        EXPECT_NE(generated.find(std::string("\n## Lib.") + key + "\n"), std::string::npos)
            << "Lib." << key << " is missing from the reference: add \"" << key
            << "\" to lazyTables in tools/libref/assets/project/main.lua";
}

// Every class that a member takes or gives has an entry of its own: a binding's section or one
// under "Classes reached through members".
TEST_F(LibReference, EveryClassNamedInASignatureHasAnEntry) {
    // Values that Lua holds itself: numbers, texts, tables, functions.
    const std::set<std::string> kPlainTypes = {"Array", "Bool",   "Dynamic", "Float", "Function",
                                               "Int",   "Object", "String",  "Void"};
    std::set<std::string> headed, named;
    std::istringstream lines(generated);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("### `", 0) == 0) headed.insert(line.substr(5, line.size() - 6));
        if (line.rfind("Class `", 0) == 0) headed.insert(line.substr(7, line.find('`', 7) - 7));
        if (line.rfind("- `", 0) != 0) continue;
        for (size_t at = line.find(": "); at != std::string::npos; at = line.find(": ", at + 2)) {
            size_t end = at + 2;
            while (end < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '.' || line[end] == '_'))
                ++end;
            const std::string type = line.substr(at + 2, end - at - 2);
            if (!kPlainTypes.count(type) && rt::Class::resolve(type)) named.insert(type);
        }
    }
    ASSERT_FALSE(named.empty());
    for (const std::string& type : named)
        EXPECT_TRUE(headed.count(type)) << type << " is named in a signature but has no entry";
}

// The calls a newcomer could not guess show their parameters.
TEST_F(LibReference, HardCallsShowTheirParameters) {
    const char* calls[] = {
        "graphics:lineStyle(thickness: Float = NaN, color: Int = 0, alpha: Float = 1,",
        "graphics:beginGradientFill(type: String, colors: Array, alphas: Array, ratios: Array,",
        "graphics:drawRect(x: Float, y: Float, width: Float, height: Float)",
        "DropShadowFilter.new(distance: Float = 4, angle: Float = 45,",
        "bitmapData:perlinNoise(baseX: Float = 1, baseY: Float = 1, numOctaves: Int = 1,",
        "matrix:createGradientBox(width: Float, height: Float, rotation: Float = 0,",
        "KeyboardEvent.new(type: String, bubbles: Bool = false,",
        "Timer.new(delay: Float, repeatCount: Int = 0)",
        "Http.new(url: String, method: String)",
        "Writer.new(output: Output)",
        "HoverController.new(targetObject: away3d.entities.Entity = nil,",
        "DirectionalLight.new(xDir: Float = 0, yDir: Float = -1, zDir: Float = 1)",
        "connection:request(sql: String, params: Array = nil): SqliteResultSet",
        "Lib.Str.substr(s: String, pos: Int, len: Int = nil): String",
    };
    for (const char* call : calls) EXPECT_NE(generated.find("`" + std::string(call)), std::string::npos) << call;
}

// Every function, constructor, method and static on the page names its parameters: libref counts
// the call forms whose registration wrote none.
TEST_F(LibReference, EveryCallNamesItsParameters) {
    EXPECT_NE(played.out.find("call forms without parameter names: 0\n"), std::string::npos) << played.out;
    EXPECT_EQ(generated.find("parameters not described"), std::string::npos);
}

// libref reads every constant form it prints back in its session and names those that give nil.
TEST_F(LibReference, EveryConstantFormGivesAValue) {
    EXPECT_EQ(played.out.find("constant form reads nil"), std::string::npos) << played.out;
    EXPECT_NE(generated.find("`TextFieldType.INPUT` | `\"input\"`"), std::string::npos);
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
