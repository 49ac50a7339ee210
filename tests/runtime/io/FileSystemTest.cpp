/*
 * Checks the static FileSystem calls against a scratch folder from iotest::TempDir, whose path()
 * joins a name onto dir_. Each test builds its own tree with createDirectory and
 * File::saveContent, then reads it back through the listing, stat, rename and delete calls.
 * Failures are checked by matching part of the thrown text returned by errorText. The last test
 * reaches the same calls by class name through the runtime's reflection.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "IoTestSupport.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/io/Date.hpp"
#include "runtime/io/File.hpp"
#include "runtime/io/FileSystem.hpp"

using namespace rt;
using iotest::errorText;

namespace {

using FileSystem_ = iotest::TempDir;

TEST_F(FileSystem_, CreateListStatRenameDelete) {
    FileSystem::createDirectory(path("a/b/c"));
    // A second create on an existing directory must not throw; the failure cases below show that
    // the same call on an existing plain file does.
    FileSystem::createDirectory(path("a/b/c"));  // existing is fine
    EXPECT_TRUE(FileSystem::isDirectory(path("a/b/c")));
    File::saveContent(path("a/z.txt"), "12345");
    File::saveContent(path("a/m.txt"), "");

    // The listing holds bare names, the folder b among them, and the expectation needs them in
    // name order.
    EXPECT_EQ(FileSystem::readDirectory(path("a"))->join(","), "b,m.txt,z.txt");
    EXPECT_TRUE(FileSystem::exists(path("a/z.txt")));
    EXPECT_FALSE(FileSystem::isDirectory(path("a/z.txt")));
    EXPECT_FALSE(FileSystem::isDirectory(path("nothing")));
    EXPECT_FALSE(FileSystem::exists(path("nothing")));

    auto st = FileSystem::stat(path("a/z.txt"));
    EXPECT_EQ(st->get("size").asInt(), 5);
    auto* mtime = st->get("mtime").as<Date>();
    ASSERT_NE(mtime, nullptr);
    // Date times are in milliseconds, so the window is one minute either side of now.
    EXPECT_NEAR(mtime->getTime(), Date::now()->getTime(), 60000.0);
    for (const char* f : {"gid", "uid", "atime", "ctime", "dev", "ino", "nlink", "rdev", "mode"})
        EXPECT_TRUE(st->has(f)) << f;

    FileSystem::rename(path("a/z.txt"), path("a/b/y.txt"));
    EXPECT_FALSE(FileSystem::exists(path("a/z.txt")));
    EXPECT_EQ(File::getContent(path("a/b/y.txt")), "12345");

    FileSystem::deleteFile(path("a/b/y.txt"));
    FileSystem::deleteDirectory(path("a/b/c"));
    // With y.txt and c gone, b is empty, so its listing has no entries.
    EXPECT_EQ(FileSystem::readDirectory(path("a/b"))->length(), 0u);
}

TEST_F(FileSystem_, FailuresAreClearTexts) {
    FileSystem::createDirectory(path("full"));
    File::saveContent(path("full/f"), "x");
    // Each pair is a call and a part of its error text. Deleting full fails because it is not
    // empty. Creating a path that already exists as a plain file fails, though an existing folder
    // does not.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { FileSystem::stat(path("missing")); }, "Could not stat " + dir_ + "/missing: No such file"},
        {[&] { FileSystem::readDirectory(path("missing")); }, "Could not read directory"},
        {[&] { FileSystem::readDirectory(path("full/f")); }, "Not a directory"},
        {[&] { FileSystem::deleteFile(path("missing")); }, "Could not delete file"},
        {[&] { FileSystem::deleteFile(path("full")); }, "Is a directory"},
        {[&] { FileSystem::deleteDirectory(path("full")); }, "Could not delete directory"},
        {[&] { FileSystem::deleteDirectory(path("full/f")); }, "Could not delete directory"},
        {[&] { FileSystem::rename(path("missing"), path("other")); }, "Could not rename"},
        {[&] { FileSystem::createDirectory(path("full/f/sub")); }, "Could not create directory"},
        {[&] { FileSystem::createDirectory(path("full/f")); }, "Could not create directory"},
        {[&] { FileSystem::exists(String()); }, "Invalid path"},
    };
    for (const auto& [fn, expected] : cases)
        EXPECT_NE(errorText(fn).find(expected), std::string::npos) << errorText(fn);
    EXPECT_EQ(File::getContent(path("full/f")), "x");  // nothing was lost on the way
}

TEST_F(FileSystem_, FullAndAbsolutePaths) {
    FileSystem::createDirectory(path("real"));
    ASSERT_EQ(symlink((dir_ + "/real").c_str(), (dir_ + "/link").c_str()), 0);
    std::string real = std::filesystem::canonical(dir_ + "/real").string();
    // fullPath follows the link and resolves ".." and ".", so both spellings end at the canonical
    // real folder; a path that does not exist gives a null string.
    EXPECT_EQ(FileSystem::fullPath(path("link")).str(), real);
    EXPECT_EQ(FileSystem::fullPath(path("link/../real/.")).str(), real);
    EXPECT_TRUE(FileSystem::fullPath(path("missing")).isNull());

    std::string cwd = std::filesystem::current_path().string();
    // absolutePath works on the text alone: it puts the working directory in front, drops "." and
    // folds "y/.." away, and the path need not exist.
    EXPECT_EQ(FileSystem::absolutePath("x/./y/../z").str(), cwd + "/x/z");
    // Doubled and trailing slashes collapse, while the root on its own stays "/".
    EXPECT_EQ(FileSystem::absolutePath("/a//b/"), "/a/b");
    EXPECT_EQ(FileSystem::absolutePath("/"), "/");
}

TEST_F(FileSystem_, ReachableByName) {
    // Resolved by dotted name, then called through callMethod with the arguments in a vector, as a
    // script would call it.
    Class* fs = Class::resolve("sys.FileSystem");
    ASSERT_NE(fs, nullptr);
    callMethod(Dynamic(fs), "createDirectory", std::vector<Dynamic>{path("d/e")});
    EXPECT_TRUE(callMethod(Dynamic(fs), "isDirectory", std::vector<Dynamic>{path("d/e")}).asBool());
    EXPECT_EQ(toString(callMethod(Dynamic(fs), "readDirectory", std::vector<Dynamic>{path("d")})), "[e]");
    for (const char* name : {"exists", "rename", "stat", "fullPath", "absolutePath", "isDirectory", "createDirectory",
                             "deleteFile", "deleteDirectory", "readDirectory"})
        EXPECT_NE(fs->findStatic(name), nullptr) << name;
}

}  // namespace
