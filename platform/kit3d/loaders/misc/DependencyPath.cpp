#include "kit3d/loaders/misc/DependencyPath.hpp"

#include <cctype>

#include "kit/net/NetworkFetch.hpp"
#include "runtime/io/FilePath.hpp"
#include "runtime/text/StringTools.hpp"

namespace away3d {

namespace {

// "scheme:" in front, as "http:", "file:" or a drive letter's "C:" would be.
bool hasScheme(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

}  // namespace

DependencyPath dependencyPath(const std::string& folder, const std::string& name) {
    DependencyPath out;
    if (name.empty()) out.refusal = "an empty name";
    else if (name.find('\0') != std::string::npos) out.refusal = "a name with a NUL byte";
    else if (name[0] == '/' || name[0] == '\\') out.refusal = "an absolute path";
    else if (hasScheme(name)) out.refusal = "an address of its own";
    else {
        // Of an address, the path before its query, looked at decoded too: a server reads
        // "%2e%2e" as "..". Of a file, the whole name, "?" and "#" included.
        const bool address = nme::isNetworkAddress(folder);
        const std::string path = address ? name.substr(0, name.find_first_of("?#")) : name;
        const bool climbs = !rt::io::staysBelow(path) ||
                            (address && !rt::io::staysBelow(rt::StringTools::urlDecode(rt::String(path)).view()));
        if (climbs) out.refusal = "a path that climbs out of the model's folder";
    }
    if (!out.refusal.empty()) return out;
    out.ok = true;
    out.location = folder + name;
    return out;
}

std::string modelFolder(const std::string& url) {
    const std::string path = url.substr(0, url.find_first_of("?#"));
    // "http://host" has its folder at the root, not in the slashes after its scheme.
    const size_t authority = path.find("://");
    if (authority != std::string::npos && path.find('/', authority + 3) == std::string::npos) return path + "/";
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace away3d
