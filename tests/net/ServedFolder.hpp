#pragma once
// A page server over a fresh temporary folder, on a loopback port of its own, with its settings
// chosen before it starts; the folder goes with it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "RunningServer.hpp"
#include "net/WebServer.hpp"

namespace nettest {

class ServedFolder {
public:
    explicit ServedFolder(const std::function<void(std::filesystem::path&)>& fill,
                          const std::function<void(kestrin::net::WebServer&)>& configure = {})
        : dir(std::filesystem::temp_directory_path() /
              ("kestrin-served-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        fill(dir);
        server = rt::make<kestrin::net::WebServer>(rt::String("127.0.0.1"), 0, rt::String(dir.string()), rt::Dynamic());
        if (configure) configure(*server);
        running = std::make_unique<RunningServer>(server);
        port = running->port;
    }
    ~ServedFolder() {
        running.reset();
        std::filesystem::remove_all(dir);
    }
    static void write(const std::filesystem::path& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }
    // A file of `size` bytes that takes no room on disk.
    static void sparse(const std::filesystem::path& p, size_t size) {
        std::ofstream f(p, std::ios::binary);
        f.seekp(std::streamoff(size) - 1);
        f.put('z');
    }

    std::filesystem::path dir;
    rt::Ref<kestrin::net::WebServer> server;
    std::unique_ptr<RunningServer> running;
    int port = 0;

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
};

}  // namespace nettest
