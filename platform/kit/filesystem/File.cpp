#include "kit/filesystem/File.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "kit/errors/Error.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/text/StringTools.hpp"

namespace fs = std::filesystem;

namespace nme {

namespace {

// Lexically normal and absolute, without a trailing separator (except the root).
std::string normalized(const fs::path& p) {
    fs::path abs = p.is_absolute() ? p : fs::current_path() / p;
    // This is purely lexical, so symlinks are not followed. For "/a/./b/../c/" it gives "/a/c/",
    // and the loop below drops the trailing slash to store "/a/c". The root "/" keeps its single
    // character.
    std::string s = abs.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string home() {
    // An unset or empty HOME falls back to the root folder.
    const char* h = std::getenv("HOME");
    return h && *h ? h : "/";
}

// A folder of the user's XDG settings ("DOCUMENTS" -> ~/Documents), with the usual fallback.
std::string userFolder(const char* key, const char* fallback) {
    // Reads $XDG_CONFIG_HOME/user-dirs.dirs, or ~/.config/user-dirs.dirs when that variable is
    // unset or empty. A missing file just ends the loop and yields the fallback.
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::string file = (cfg && *cfg ? std::string(cfg) : home() + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line, prefix = std::string("XDG_") + key + "_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // A value such as "$HOME/Documents" (quotes already removed) becomes home() +
        // "/Documents". Only an absolute result is accepted; otherwise the scan goes on to later
        // lines.
        if (v.rfind("$HOME", 0) == 0) v = home() + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return home() + "/" + fallback;
}

std::mutex& idLock() {
    static std::mutex m;
    return m;
}

std::string& applicationId() {
    // Computed once, on first use, from the executable's file name via /proc/self/exe, or a fixed
    // name when that link cannot be read. Callers hold idLock while using it.
    static std::string id = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string("kestrin") : exe.filename().string();
    }();
    return id;
}

rt::Ref<File> fileAt(const std::string& path) { return rt::make<File>(rt::String(path)); }

}  // namespace

File::File(const rt::String& path) { set_nativePath(path); }

void File::set_nativePath(const rt::String& path) {
    // Null and empty text both store a null path, which every getter treats as no file.
    if (path.isNull() || path.empty()) {
        nativePath = rt::String();
        return;
    }
    std::string p = path.str();
    if (p.rfind("file://", 0) == 0) p = rt::StringTools::urlDecode(rt::String(p.substr(7))).str();
    nativePath = rt::String(normalized(p));
}

rt::String File::get_url() const {
    if (nativePath.isNull()) return rt::String();
    std::string out = "file://";
    bool first = true;
    for (const rt::String& part : nativePath.split("/")) {
        if (!first) out += "/";
        first = false;
        out += rt::StringTools::urlEncode(part).str();
    }
    return rt::String(out);
}

rt::String File::get_name() const {
    if (nativePath.isNull()) return rt::String();
    return rt::String(fs::path(nativePath.str()).filename().string());
}

rt::String File::get_extension() const {
    std::string name = get_name().str();
    size_t dot = name.rfind('.');
    // No dot, or a dot only at the start as in ".profile", means no extension. "a.tar.gz" gives
    // "gz", and a trailing dot gives an empty string rather than null.
    if (dot == std::string::npos || dot == 0) return rt::String();
    return rt::String(name.substr(dot + 1));
}

rt::Ref<File> File::get_parent() const {
    // Because nativePath has no trailing separator, parent_path drops exactly one segment: "/a/b"
    // gives "/a" and "/a" gives "/".
    if (nativePath.isNull() || nativePath == "/") return nullptr;
    return fileAt(fs::path(nativePath.str()).parent_path().string());
}

bool File::get_exists() const {
    std::error_code ec;
    // The error_code overload turns a failed check, such as a denied permission, into false
    // instead of an exception.
    return !nativePath.isNull() && fs::exists(nativePath.str(), ec);
}

bool File::get_isDirectory() const {
    std::error_code ec;
    return !nativePath.isNull() && fs::is_directory(nativePath.str(), ec);
}

bool File::get_isHidden() const {
    std::string name = get_name().str();
    return !name.empty() && name[0] == '.';
}

double File::get_size() const {
    std::error_code ec;
    // A null path, a missing file and any other error from file_size all give 0.
    auto n = nativePath.isNull() ? 0 : fs::file_size(nativePath.str(), ec);
    return ec ? 0 : double(n);
}

rt::Ref<File> File::resolvePath(const rt::String& path) const {
    fs::path rel(path.isNull() ? "" : path.str());
    // An absolute argument replaces this path. A relative one is joined to this path (to "/" when
    // it is null) and normalized, so "/home/u" with "../x" gives "/home/x". A null argument
    // resolves to this same folder.
    if (rel.is_absolute()) return fileAt(normalized(rel));
    return fileAt(normalized(fs::path(nativePath.isNull() ? "/" : nativePath.str()) / rel));
}

rt::Ref<rt::Array> File::getDirectoryListing() const {
    if (!get_isDirectory())
        throw rt::Thrown(rt::Dynamic(rt::make<IOError>(
            rt::String("Error #3007: The file or directory is not a directory: ") + nativePath, 3007)));
    std::vector<std::string> names;
    std::error_code ec;
    // An error partway through stops the loop but keeps the names already read. The iterator never
    // yields "." or "..".
    for (fs::directory_iterator it(nativePath.str(), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    auto out = rt::make<rt::Array>();
    // Names are sorted by byte order. The root check avoids a doubled separator when the folder is
    // "/".
    for (const auto& n : names) out->push(rt::Dynamic(fileAt(nativePath.str() + (nativePath == "/" ? "" : "/") + n)));
    return out;
}

void File::createDirectory() const {
    std::error_code ec;
    // create_directories also makes missing parents. It returns false without an error when the
    // folder already exists, and that case is not treated as a failure.
    if (nativePath.isNull() || (!fs::create_directories(nativePath.str(), ec) && ec))
        throw rt::Thrown(rt::Dynamic(
            rt::make<IOError>(rt::String("Error #3001: Cannot create the directory: ") + nativePath, 3001)));
}

rt::Ref<File> File::applicationDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Gives the folder holding the running executable, or the working folder when /proc/self/exe
    // cannot be read.
    return fileAt(ec ? normalized(fs::current_path()) : exe.parent_path().string());
}

rt::Ref<File> File::applicationStorageDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is absolute; otherwise ~/.local/share is used. The
    // application id is appended as a single folder name.
    std::string base = data && *data && data[0] == '/' ? data : home() + "/.local/share";
    std::lock_guard<std::mutex> g(idLock());
    return fileAt(base + "/" + applicationId());
}

rt::Ref<File> File::documentsDirectory() { return fileAt(userFolder("DOCUMENTS", "Documents")); }
rt::Ref<File> File::desktopDirectory() { return fileAt(userFolder("DESKTOP", "Desktop")); }
rt::Ref<File> File::userDirectory() { return fileAt(home()); }

void File::setApplicationId(const rt::String& id) {
    std::string s = id.str();
    // One folder name: separators and dot names would point elsewhere.
    if (s.empty() || s == "." || s == ".." || s.find('/') != std::string::npos)
        throwKitError<ArgumentError>(2004, "One of the parameters is invalid.");
    // Takes the same mutex as applicationStorageDirectory, so a reader never sees a half-written
    // id.
    std::lock_guard<std::mutex> g(idLock());
    applicationId() = s;
}

RT_REGISTER(File, "nme.filesystem.File", [](rt::ClassBuilder<File>& b) {
    // Static properties are bound to the static functions, so each read builds a new File from the
    // current environment.
    b.constructor([](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<File>(textArg(a, 0))); })
        .property<&File::get_nativePath, &File::set_nativePath>("nativePath")
        .property<&File::get_url>("url")
        .property<&File::get_name>("name")
        .property<&File::get_extension>("extension")
        .property<&File::get_parent>("parent")
        .property<&File::get_exists>("exists")
        .property<&File::get_isDirectory>("isDirectory")
        .property<&File::get_isHidden>("isHidden")
        .property<&File::get_size>("size")
        .method<&File::resolvePath>("resolvePath(path)")
        .method<&File::getDirectoryListing>("getDirectoryListing")
        .method<&File::createDirectory>("createDirectory")
        .method<&File::toString>("toString")
        .staticProperty<&File::applicationDirectory>("applicationDirectory")
        .staticProperty<&File::applicationStorageDirectory>("applicationStorageDirectory")
        .staticProperty<&File::documentsDirectory>("documentsDirectory")
        .staticProperty<&File::desktopDirectory>("desktopDirectory")
        .staticProperty<&File::userDirectory>("userDirectory");
});

}  // namespace nme
