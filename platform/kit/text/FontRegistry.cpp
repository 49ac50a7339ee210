#include "kit/text/FontRegistry.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "kit/text/SystemFonts.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/File.hpp"

namespace nme::text {

namespace {

std::string lower(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool looksLikeFontFile(const std::string& name) {
    if (name.size() < 5) return false;
    const std::string ext = lower(name.substr(name.size() - 4));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

int styleIndex(bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }

// A regular file within the read limit; a NUL in the path, a device or a FIFO is refused
// with its reason in `error`.
std::shared_ptr<const std::vector<uint8_t>> readFile(const std::string& path, std::string* error = nullptr) {
    try {
        return std::make_shared<std::vector<uint8_t>>(std::move(rt::File::getRegularBytes(rt::String(path))->buffer()));
    } catch (const rt::Thrown& e) {
        if (error) *error = rt::toString(e.value()).str();
        return nullptr;
    }
}

struct DeviceFamily {
    const char* name;
    const char* system;
    const char* generic;  // the matcher's name for the kind
    const char* files[4];  // regular, bold, italic, bold italic
};

const DeviceFamily kDevice[] = {
    {"_sans",
     "DejaVu Sans",
     "sans-serif",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"_serif",
     "DejaVu Serif",
     "serif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {"_typewriter",
     "DejaVu Sans Mono",
     "monospace",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"}},
};

}  // namespace

// One family: up to four faces by style. Device families name files, or the matcher's generic
// family, that load on first use; a face that is missing stays missing (tried once).
struct FontRegistry::Family {
    std::string name;
    bool device = false;
    bool listed = true;  // false for a face registered under its file's name
    std::string files[4];
    std::string generic;  // when set, the faces are the matcher's for this generic family
    bool tried[4] = {false, false, false, false};
    bool loading[4] = {false, false, false, false};
    std::shared_ptr<FontFace> faces[4];
};

FontRegistry& FontRegistry::instance() {
    static FontRegistry* registry = new FontRegistry();  // faces stay valid until the process ends
    return *registry;
}

std::string FontRegistry::deviceFontDir() {
    const char* dir = std::getenv("KESTRIN_FONT_DIR");
    return dir && *dir ? dir : "/usr/share/fonts/truetype/dejavu";
}

bool FontRegistry::pinned() {
    const char* dir = std::getenv("KESTRIN_FONT_DIR");
    return dir && *dir;
}

FontRegistry::FontRegistry() : pinned_(pinned()) {
    const std::string dir = deviceFontDir() + "/";
    for (const DeviceFamily& d : kDevice) {
        auto family = std::make_unique<Family>();
        family->name = d.name;
        family->device = true;
        if (pinned_) {
            for (int i = 0; i < 4; ++i) family->files[i] = dir + d.files[i];
            aliases_[lower(d.system)] = d.name;
        } else {
            family->generic = d.generic;
        }
        families_[d.name] = std::move(family);
    }
    for (const char* name : {"sans-serif", "sans"}) aliases_[name] = "_sans";
    for (const char* name : {"serif"}) aliases_[name] = "_serif";
    for (const char* name : {"monospace", "mono"}) aliases_[name] = "_typewriter";
    // With the pinned fonts, well-known names stand for the device fonts of their kind; else
    // the matcher substitutes them as it does for every program.
    if (!pinned_) return;
    for (const char* name : {"arial", "helvetica", "verdana"}) aliases_[name] = "_sans";
    for (const char* name : {"times", "times new roman", "georgia"}) aliases_[name] = "_serif";
    for (const char* name : {"courier", "courier new"}) aliases_[name] = "_typewriter";
}

FontRegistry::Family* FontRegistry::findFamily(const std::string& name) {
    std::string key = lower(name);
    if (auto own = registered_.find(key); own != registered_.end()) return own->second.get();
    if (auto alias = aliases_.find(key); alias != aliases_.end()) key = alias->second;
    auto it = families_.find(key);
    return it == families_.end() ? nullptr : it->second.get();
}

std::shared_ptr<FontFace> FontRegistry::registerFile(const std::string& path, std::string* error) {
    auto bytes = readFile(path, error);
    if (!bytes) return nullptr;
    auto face = FontFace::load(bytes, error);
    if (!face && error) *error = path + " is " + *error;
    if (face) registerFace(face->family(), face);
    return face;
}

std::shared_ptr<FontFace> FontRegistry::registerData(std::vector<uint8_t> bytes, std::string* error) {
    auto face = FontFace::load(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), error);
    if (face) registerFace(face->family(), face);
    return face;
}

void FontRegistry::registerFace(const std::string& family, std::shared_ptr<FontFace> face, bool bold, bool italic) {
    if (!face || family.empty()) return;
    std::shared_ptr<FontFace> replaced;  // freed outside the lock
    std::lock_guard<std::mutex> guard(lock_);
    // A family of its own even when the name is a device family's alias ("Arial", "DejaVu
    // Serif"): the device faces stay as they were, and unregistering brings them back.
    std::unique_ptr<Family>& f = registered_[lower(family)];
    if (!f) {
        f = std::make_unique<Family>();
        f->name = family;
        f->listed = !looksLikeFontFile(family);
    }
    int i = styleIndex(bold, italic);
    replaced = std::move(f->faces[i]);
    f->faces[i] = std::move(face);
    f->tried[i] = true;
}

bool FontRegistry::unregister(const std::string& family, bool bold, bool italic) {
    std::shared_ptr<FontFace> removed;
    std::lock_guard<std::mutex> guard(lock_);
    auto it = registered_.find(lower(family));
    if (it == registered_.end()) return false;
    Family* f = it->second.get();
    removed = std::move(f->faces[styleIndex(bold, italic)]);
    if (!removed) return false;
    bool empty = true;
    for (auto& face : f->faces) empty = empty && !face;
    if (empty) registered_.erase(it);
    return true;
}

bool FontRegistry::isRegistered(const std::string& family) const {
    std::lock_guard<std::mutex> guard(lock_);
    return const_cast<FontRegistry*>(this)->findFamily(family) != nullptr;
}

void FontRegistry::addSearchDirectory(const std::string& dir) {
    std::lock_guard<std::mutex> guard(lock_);
    if (std::find(searchDirs_.begin(), searchDirs_.end(), dir) == searchDirs_.end()) searchDirs_.push_back(dir);
}

bool FontRegistry::loadNamedFile(const std::string& name) {
    std::vector<std::string> candidates;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!triedFiles_.insert(name).second) return false;  // each name is looked for once
        if (!name.empty() && name[0] == '/') candidates.push_back(name);
        for (const std::string& dir : searchDirs_) candidates.push_back(dir + "/" + name);
    }
    for (const std::string& path : candidates) {
        auto bytes = readFile(path);
        if (!bytes) continue;
        auto face = FontFace::load(bytes, nullptr);
        if (!face) continue;
        // The file's name stands for exactly this face, whatever its style.
        registerFace(name, face, false, false);
        bool familyKnown;
        {
            std::lock_guard<std::mutex> guard(lock_);
            familyKnown = registered_.count(lower(face->family())) > 0;
        }
        if (!familyKnown) registerFace(face->family(), face);
        return true;
    }
    return false;
}

namespace {

std::shared_ptr<FontFace> loadSystemFile(const std::optional<SystemFontFile>& file) {
    if (!file) return nullptr;
    auto bytes = readFile(file->path);
    return bytes ? FontFace::load(bytes, nullptr, file->index) : nullptr;
}

}  // namespace

std::shared_ptr<FontFace> FontRegistry::systemFace(const std::string& family, bool bold, bool italic, bool substitute) {
    const std::string key = lower(family) + char((substitute ? 'a' : '0') + styleIndex(bold, italic));
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto known = systemFaces_.find(key); known != systemFaces_.end()) return known->second;
    }
    std::shared_ptr<FontFace> face = loadSystemFile(substitute ? systemSubstituteFile(family, bold, italic)
                                                               : systemFamilyFile(family, bold, italic));
    std::lock_guard<std::mutex> guard(lock_);
    return systemFaces_.emplace(key, std::move(face)).first->second;
}

std::string FontRegistry::matchedFamily(const std::vector<std::string>& families) {
    std::string key;
    for (const std::string& f : families) key += lower(f) + ',';
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto known = matchedFamilies_.find(key); known != matchedFamilies_.end()) return known->second;
    }
    std::string family = systemFamilyOfList(families).value_or("");
    std::lock_guard<std::mutex> guard(lock_);
    return matchedFamilies_.emplace(key, std::move(family)).first->second;
}

std::string FontRegistry::styledFamily(const std::string& family, int weight, int width, bool italic) {
    if (pinned_ || looksLikeFontFile(family)) return {};
    const std::string key =
        lower(family) + '/' + std::to_string(weight) + '/' + std::to_string(width) + (italic ? "/i" : "");
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto known = styledFamilies_.find(key); known != styledFamilies_.end()) return known->second;
        // A font a script registered is drawn as it is.
        if (auto own = registered_.find(lower(family)); own != registered_.end() && own->second->listed) return {};
    }
    // The face of the system family the name is drawn in, then that family's nearest face.
    std::string name;
    if (const FaceRef base = resolve(family, false, italic); base && !base.face->family().empty())
        if (std::shared_ptr<FontFace> face =
                loadSystemFile(systemStyledFile(base.face->family(), weight, width, italic))) {
            name = face->family() + " " + face->styleName() + " (" + key + ")";
            std::lock_guard<std::mutex> guard(lock_);
            std::unique_ptr<Family>& f = registered_[lower(name)];
            if (!f) {
                f = std::make_unique<Family>();
                f->name = name;
                f->listed = false;
                f->faces[0] = std::move(face);
                f->tried[0] = true;
            }
        }
    std::lock_guard<std::mutex> guard(lock_);
    return styledFamilies_.emplace(key, std::move(name)).first->second;
}

bool FontRegistry::isAvailable(const std::string& family) {
    if (isRegistered(family)) return true;
    return !looksLikeFontFile(family) && systemFace(family, false, false) != nullptr;
}

FaceRef FontRegistry::fallbackFor(char32_t code, bool bold, bool italic) {
    FaceRef device = fallback(bold, italic);
    if (device && device.face->hasGlyphFor(code)) return device;
    auto styled = [&](const std::shared_ptr<FontFace>& f) {
        return FaceRef{f, bold && !f->bold(), italic && !f->italic()};
    };
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& f : coveringFaces_)
            if (f->hasGlyphFor(code)) return styled(f);
        if (uncovered_.contains(code)) return device;
    }
    std::shared_ptr<FontFace> face = loadSystemFile(systemFileCovering(code, bold, italic));
    std::lock_guard<std::mutex> guard(lock_);
    if (!face || !face->hasGlyphFor(code)) {
        uncovered_.insert(code);
        return device;
    }
    coveringFaces_.push_back(face);
    return styled(face);
}

FaceRef FontRegistry::resolve(const std::string& familyName, bool bold, bool italic) {
    const int wanted = styleIndex(bold, italic);
    if (looksLikeFontFile(familyName) && !isRegistered(familyName)) loadNamedFile(familyName);
    if (!looksLikeFontFile(familyName) && !isRegistered(familyName)) {
        // Style by style: the installed family's nearest face, synthesis for what it lacks; an
        // unknown name takes the matcher's substitute unless the fonts are pinned.
        std::shared_ptr<FontFace> face = systemFace(familyName, bold, italic, false);
        if (!face && !pinned_) face = systemFace(familyName, bold, italic, true);
        if (face) return FaceRef{face, bold && !face->bold(), italic && !face->italic()};
    }
    std::unique_lock<std::mutex> lock(lock_);
    for (const std::string& name : {familyName, std::string("_sans")}) {
        for (;;) {
            Family* f = findFamily(name);
            if (!f) break;
            // The wanted style, then without italic, then without bold, then regular; a device
            // face not read yet is read first (outside the lock), one another thread is reading
            // is waited for.
            const int order[4] = {wanted, wanted & 1, wanted & 2, 0};
            int load = -1;
            bool waiting = false;
            for (int i : order) {
                if (f->faces[i])
                    return FaceRef{f->faces[i], bold && !f->faces[i]->bold(), italic && !f->faces[i]->italic()};
                if (f->loading[i]) {
                    waiting = true;
                    break;
                }
                if (!f->tried[i] && (!f->files[i].empty() || !f->generic.empty())) {
                    load = i;
                    break;
                }
            }
            if (waiting) {
                loaded_.wait(lock);
                continue;
            }
            if (load < 0) break;
            f->tried[load] = f->loading[load] = true;
            const std::string path = f->files[load];
            const std::string generic = f->generic;
            lock.unlock();
            std::shared_ptr<FontFace> face;
            if (!generic.empty()) face = loadSystemFile(systemSubstituteFile(generic, load & 1, load & 2));
            else if (auto bytes = readFile(path)) face = FontFace::load(bytes, nullptr);
            lock.lock();
            // Only device families load files, and they live as long as the registry.
            f->loading[load] = false;
            if (!f->faces[load]) f->faces[load] = std::move(face);
            loaded_.notify_all();
        }
    }
    return {};
}

std::vector<FontEntry> FontRegistry::list(bool includeDevice) const {
    std::vector<FontEntry> out;
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [key, f] : registered_) {
        if (!f->listed) continue;
        for (int i = 0; i < 4; ++i)
            if (f->faces[i]) out.push_back({f->name, (i & 1) != 0, (i & 2) != 0, false});
    }
    if (!includeDevice) return out;
    for (const auto& [key, f] : families_) {
        for (int i = 0; i < 4; ++i) {
            // A device style counts when its file is there, loaded or not; the matcher always
            // has a face for a generic family.
            const bool available = f->faces[i] || (f->device && !f->tried[i] &&
                                                   (!f->generic.empty() || std::filesystem::exists(f->files[i])));
            if (!available) continue;
            out.push_back({f->name, (i & 1) != 0, (i & 2) != 0, f->device});
        }
    }
    return out;
}

}  // namespace nme::text
