/*
 * Exercises File on a real temporary folder and on plain path strings. Listings come back sorted
 * by name with kind, extension, size, hidden flag and parent. Paths are normalised, turned into
 * file URLs and back, and resolved against others. A missing folder and a bad application id throw
 * their kit error text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/TempDir.hpp"
#include "kit/filesystem/File.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

TEST(File, ListsATempFolderSortedWithNamesAndKinds) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    std::ofstream(dir.file("b.txt")) << "bee";
    std::ofstream(dir.file("a.tar.gz")) << "x";
    std::ofstream(dir.file(".hidden")) << "";
    auto folder = rt::make<File>(rt::String(dir.file("")));
    auto list = folder->getDirectoryListing();
    std::vector<std::string> names, extensions;
    for (const auto& item : list->items()) {
        auto* f = item.as<File>();
        names.push_back(f->get_name().str());
        extensions.push_back(f->get_extension().isNull() ? "<null>" : f->get_extension().str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.tar.gz", "b.txt", "sub"}));
    // Only the last dot counts, so a.tar.gz has the extension gz, while a name that starts with a
    // dot and a folder have a null one.
    EXPECT_EQ(extensions, (std::vector<std::string>{"<null>", "gz", "txt", "<null>"}));
    EXPECT_TRUE(list->get(3).as<File>()->get_isDirectory());
    // b.txt holds the three bytes written above.
    EXPECT_EQ(list->get(2).as<File>()->get_size(), 3);
    EXPECT_TRUE(list->get(0).as<File>()->get_isHidden());
    EXPECT_EQ(list->get(2).as<File>()->get_parent()->nativePath.str(), folder->nativePath.str());

    auto missing = folder->resolvePath("nope");
    EXPECT_FALSE(missing->get_exists());
    // Listing a missing folder throws instead of returning an empty list.
    EXPECT_EQ(thrownText([&] { missing->getDirectoryListing(); }).substr(0, 12), "Error #3007:");
}

TEST(File, PathsResolveNormaliseAndBecomeUrls) {
    File f("/tmp/x/../y/./z file.txt");
    EXPECT_EQ(f.nativePath.str(), "/tmp/y/z file.txt");
    EXPECT_EQ(f.get_url().str(), "file:///tmp/y/z%20file.txt");
    EXPECT_EQ(File("file:///tmp/y/z%20file.txt").nativePath.str(), "/tmp/y/z file.txt");
    EXPECT_EQ(f.resolvePath("../w")->nativePath.str(), "/tmp/y/w");
    EXPECT_EQ(f.resolvePath("/etc")->nativePath.str(), "/etc");
    EXPECT_EQ(File("/").get_parent(), nullptr);
    EXPECT_EQ(File("/").get_url().str(), "file:///");
    EXPECT_EQ(File::userDirectory()->nativePath.str().empty(), false);
    EXPECT_TRUE(File::applicationDirectory()->get_isDirectory());
    // An application id holding "../" is refused with #2004, and a plain id then names the storage
    // folder.
    EXPECT_EQ(thrownText([] { File::setApplicationId("../elsewhere"); }),
              "Error #2004: One of the parameters is invalid.");
    File::setApplicationId("kit-test");
    EXPECT_EQ(File::applicationStorageDirectory()->get_name().str(), "kit-test");
}
