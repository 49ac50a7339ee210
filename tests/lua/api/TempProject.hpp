/*
 * Makes a folder under the system temp directory, named from the process id and a per-process
 * count, and switches the working directory into it after noting the old one. The destructor
 * switches back, then deletes the folder and everything in it. write and path resolve against the
 * folder, not the current directory.
 */
#pragma once
// A temporary folder made the working directory while it lives, with files written into it.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace apitest {

class TempProject {
public:
    TempProject() {
        // The count keeps projects in one process apart, e.g. process 4120's third project is
        // kestrin-api-4120-2.
        root_ = std::filesystem::temp_directory_path() /
                ("kestrin-api-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(root_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    ~TempProject() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(root_, ignored);
    }
    void write(const std::string& path, const std::string& content) const {
        std::filesystem::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path, std::ios::binary) << content;
    }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path root_, previous_;
};

}  // namespace apitest
