#pragma once
// Every font the text engine knows, by family name: the device fonts "_sans", "_serif" and
// "_typewriter" (and the system families behind them), and the fonts registered from files or
// bytes. Safe to use from any thread; faces load on first use.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/text/FontFace.hpp"

namespace nme::text {

// A face to draw with, and what must be synthesised because the family lacks the real face.
struct FaceRef {
    std::shared_ptr<FontFace> face;
    bool emboldenSynth = false;
    bool slantSynth = false;
    explicit operator bool() const { return face != nullptr; }
};

struct FontEntry {
    std::string family;
    bool bold = false;
    bool italic = false;
    bool device = false;
};

class FontRegistry {
public:
    static FontRegistry& instance();

    // Loads and registers a font file or font bytes; returns the registered face, or null with
    // `error` set. A face of the same family and style replaces the earlier one.
    std::shared_ptr<FontFace> registerFile(const std::string& path, std::string* error = nullptr);
    std::shared_ptr<FontFace> registerData(std::vector<uint8_t> bytes, std::string* error = nullptr);
    // Registers a loaded face under a family name and style of the caller's choice.
    void registerFace(const std::string& family, std::shared_ptr<FontFace> face, bool bold, bool italic);
    void registerFace(const std::string& family, const std::shared_ptr<FontFace>& face) {
        if (face) registerFace(family, face, face->bold(), face->italic());
    }
    // Removes a registered face (device fonts stay); false when there was none.
    bool unregister(const std::string& family, bool bold, bool italic);
    bool isRegistered(const std::string& family) const;

    // The face for a family and style: a registered family, a device family or its alias, then
    // a family installed on the system; unknown names take the system matcher's substitute (with
    // the pinned fonts, "_sans"). Null only when not even the device fonts can be read.
    FaceRef resolve(const std::string& family, bool bold, bool italic);
    // Whether `family` names a family that resolve finds without falling back.
    bool isAvailable(const std::string& family);
    // The fallback face, for characters the chosen face has no glyph for.
    FaceRef fallback(bool bold, bool italic) { return resolve("_sans", bold, italic); }
    // The face for a character the chosen face lacks: the fallback face when it has it, else an
    // installed face that has (CJK, other scripts, symbols); the fallback face when none has.
    FaceRef fallbackFor(char32_t code, bool bold, bool italic);

    std::vector<FontEntry> list(bool includeDevice) const;

    // A family name resolve finds as the installed face of `family`'s kind nearest to a weight
    // (100 to 900, 400 regular), a width (percent of normal) and a slant, for text that asks for
    // more than bold; empty for a font registered at run time, with the pinned fonts, or when
    // the system has no face for it. The name is not listed.
    std::string styledFamily(const std::string& family, int weight, int width, bool italic);

    // A font named by a file name ("fonts/Title.ttf") is looked up in these folders (the
    // bundle's assets, for one) and, once loaded, found under that name and its family's.
    void addSearchDirectory(const std::string& dir);

    // The family the system matcher draws a list of family names in (CSS generic names among
    // them), as a name resolve finds; empty when it has none. Its own aliases count, as
    // they do for every program ("Bitstream Vera Sans" is drawn as DejaVu Sans).
    std::string matchedFamily(const std::vector<std::string>& families);

    // The device fonts are the system matcher's sans-serif, serif and monospace faces, unless
    // KESTRIN_FONT_DIR pins them to the DejaVu files in that folder (as the test suite does, so
    // its pictures do not move with the fonts installed).
    static bool pinned();
    // Where the pinned device font files are; a test may point it elsewhere.
    static std::string deviceFontDir();

private:
    FontRegistry();
    struct Family;
    Family* findFamily(const std::string& name);  // with lock_ held
    bool loadNamedFile(const std::string& name);
    // The installed face of a family, or with `substitute` the matcher's face for the name,
    // looked up once per family and style.
    std::shared_ptr<FontFace> systemFace(const std::string& family, bool bold, bool italic, bool substitute = false);

    const bool pinned_;
    mutable std::mutex lock_;  // a leaf lock: never held while loading or calling out
    std::condition_variable loaded_;  // a device face finished loading
    std::unordered_map<std::string, std::unique_ptr<Family>> families_;  // device fonts, by lower-case name
    std::unordered_map<std::string, std::unique_ptr<Family>> registered_;  // run-time fonts, found first
    std::unordered_map<std::string, std::string> aliases_;  // lower-case alias -> key
    std::vector<std::string> searchDirs_;
    std::unordered_set<std::string> triedFiles_;
    std::unordered_map<std::string, std::shared_ptr<FontFace>>
        systemFaces_;  // by lower-case name and style; null: none
    std::vector<std::shared_ptr<FontFace>> coveringFaces_;  // installed faces found for characters
    std::unordered_set<char32_t> uncovered_;  // characters no installed face has
    std::unordered_map<std::string, std::string> matchedFamilies_;  // by the list, joined
    std::unordered_map<std::string, std::string> styledFamilies_;  // by family and style; empty: none
};

}  // namespace nme::text
