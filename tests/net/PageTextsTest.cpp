// A page's text is kept only as long as its file's identity stays what it was when read, and
// never for a file changed so lately that a second change could leave its times unchanged.
#include <gtest/gtest.h>

#include <ctime>

#include "net/PageTexts.hpp"

using kestrin::net::PageTexts;

namespace {

struct stat settledStatus() {
    struct stat s {};
    s.st_dev = 8;
    s.st_ino = 1234;
    s.st_size = 5;
    s.st_mtim = {std::time(nullptr) - 60, 100};
    s.st_ctim = {std::time(nullptr) - 50, 200};
    return s;
}

}  // namespace

TEST(PageTexts, AKeptTextAnswersOnlyTheSameFileUnchanged) {
    PageTexts texts;
    const struct stat kept = settledStatus();
    texts.keep("/site/a.lua", kept, rt::String("hello"));
    EXPECT_EQ(texts.find("/site/a.lua", kept).str(), "hello");
    EXPECT_TRUE(texts.find("/site/b.lua", kept).isNull());

    const std::pair<const char*, void (*)(struct stat&)> changes[] = {
        {"device", [](struct stat& s) { ++s.st_dev; }},
        {"inode", [](struct stat& s) { ++s.st_ino; }},
        {"size", [](struct stat& s) { ++s.st_size; }},
        {"modified", [](struct stat& s) { ++s.st_mtim.tv_nsec; }},
        {"changed", [](struct stat& s) { ++s.st_ctim.tv_sec; }},
    };
    for (const auto& [what, change] : changes) {
        struct stat now = kept;
        change(now);
        EXPECT_TRUE(texts.find("/site/a.lua", now).isNull()) << what;
    }
}

TEST(PageTexts, LatelyChangedOrOversizedTextsAreNotKept) {
    PageTexts texts;
    struct stat fresh = settledStatus();
    fresh.st_ctim.tv_sec = std::time(nullptr);
    texts.keep("/site/a.lua", fresh, rt::String("hello"));
    EXPECT_TRUE(texts.find("/site/a.lua", fresh).isNull());

    // Keeping a newer text of a path releases the older one, even when the newer is not kept.
    const struct stat kept = settledStatus();
    texts.keep("/site/b.lua", kept, rt::String("older"));
    texts.keep("/site/b.lua", fresh, rt::String("newer"));
    EXPECT_TRUE(texts.find("/site/b.lua", kept).isNull());

    texts.keep("/site/big.lua", kept, rt::String(std::string(PageTexts::kMostBytes + 1, 'x')));
    EXPECT_TRUE(texts.find("/site/big.lua", kept).isNull());
}
