/*
 * Answers font lookups through fontconfig. Every query goes through one shared Matcher, whose lock
 * serialises access to its configuration. A query builds a pattern of the wanted family and style,
 * lets the configuration and defaults fill in the rest, and reads a file path and face index back
 * from the match. Family lookups either accept whatever the matcher substitutes or insist that the
 * match lists the requested family.
 */
#include "kit/text/SystemFonts.hpp"

#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <algorithm>
#include <memory>
#include <mutex>

namespace nme::text {

namespace {

// One configuration for the process, read on first use; queries are serialised. It is released
// at exit with the matcher's caches (faces loaded from its files hold their own bytes), so no
// allocation of it outlives the process's own.
struct Matcher {
    std::mutex lock;
    // Loaded when matcher() is first called; a null config makes every query return none.
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Matcher() {
        std::lock_guard<std::mutex> guard(lock);
        // Runs at exit; taking the lock waits for a query still in progress. FcFini follows
        // destruction of the config.
        if (config) FcConfigDestroy(config);
        config = nullptr;
        FcFini();
    }
};

Matcher& matcher() {
    static Matcher m;
    return m;
}

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

Pattern styled(bool bold, bool italic) {
    Pattern p(FcPatternCreate());
    FcPatternAddInteger(p.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    return p;
}

std::optional<SystemFontFile> fileOf(const FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    int index = 0;
    // A missing index leaves 0, the first face in the file.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // The path is copied into a std::string here, before the caller destroys the pattern that owns
    // it.
    return SystemFontFile{reinterpret_cast<const char*>(file), index};
}

bool hasFamily(const FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    // Checks every family name the face lists, ignoring case.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) return true;
    return false;
}

}  // namespace

namespace {

// The best face for a pattern that names a family; with `exact`, none unless it is of that family.
std::optional<SystemFontFile> matchPattern(Pattern wanted, const std::string& family, bool exact) {
    Matcher& m = matcher();
    std::lock_guard<std::mutex> guard(m.lock);
    // An empty family is refused before it reaches the matcher.
    if (!m.config || family.empty()) return std::nullopt;
    FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Configuration rules run first, then defaults fill any property still missing, preparing the
    // pattern for FcFontMatch.
    FcConfigSubstitute(m.config, wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    FcResult result;
    Pattern found(FcFontMatch(m.config, wanted.get(), &result));
    // FcFontMatch returns the closest face even from another family, so with `exact` the family is
    // checked afterwards.
    if (!found || (exact && !hasFamily(found.get(), family))) return std::nullopt;
    return fileOf(found.get());
}

// The matcher's best face for a family name and style, whatever family it substitutes for an
// unknown name; with `exact`, none unless the face is of that family.
std::optional<SystemFontFile> matchFamily(const std::string& family, bool bold, bool italic, bool exact) {
    return matchPattern(styled(bold, italic), family, exact);
}

}  // namespace

std::optional<SystemFontFile> systemFamilyFile(const std::string& family, bool bold, bool italic) {
    return matchFamily(family, bold, italic, true);
}

std::optional<SystemFontFile> systemSubstituteFile(const std::string& family, bool bold, bool italic) {
    return matchFamily(family, bold, italic, false);
}

std::optional<SystemFontFile> systemStyledFile(const std::string& family, int weight, int width, bool italic) {
    Pattern wanted(FcPatternCreate());
    // The weight is clamped to 1 to 1000 and converted from the OpenType scale to fontconfig's;
    // width is clamped to 50 to 200 percent.
    FcPatternAddInteger(wanted.get(), FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(wanted.get(), FC_WIDTH, std::clamp(width, 50, 200));
    FcPatternAddInteger(wanted.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(wanted.get(), FC_SCALABLE, FcTrue);
    return matchPattern(std::move(wanted), family, true);
}

std::optional<std::string> systemFamilyOfList(const std::vector<std::string>& families) {
    Matcher& m = matcher();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.config || families.empty()) return std::nullopt;
    Pattern wanted = styled(false, false);
    // Families added in order act as a preference list; the first family name of the match is
    // returned.
    for (const std::string& family : families)
        FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(m.config, wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    FcResult result;
    Pattern found(FcFontMatch(m.config, wanted.get(), &result));
    FcChar8* name = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &name) != FcResultMatch || !name) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(name));
}

std::optional<SystemFontFile> systemFileCovering(char32_t code, bool bold, bool italic) {
    Matcher& m = matcher();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.config) return std::nullopt;
    Pattern wanted = styled(bold, italic);
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, FcChar32(code));
    FcPatternAddCharSet(wanted.get(), FC_CHARSET, chars);
    FcCharSetDestroy(chars);
    FcConfigSubstitute(m.config, wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    FcResult result;
    // With trimming off, FcFontSort lists fonts ordered by closeness to the pattern, so the loop
    // can pass over those that lack the character.
    FcFontSet* sorted = FcFontSort(m.config, wanted.get(), FcFalse, nullptr, &result);
    if (!sorted) return std::nullopt;
    std::optional<SystemFontFile> file;
    for (int i = 0; i < sorted->nfont && !file; ++i) {
        FcCharSet* has = nullptr;
        FcBool scalable = FcFalse;
        FcPatternGetBool(sorted->fonts[i], FC_SCALABLE, 0, &scalable);
        // Takes the first scalable face whose charset holds `code`; `file` stays empty when none
        // does.
        if (scalable && FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, FcChar32(code)))
            file = fileOf(sorted->fonts[i]);
    }
    // Released only after fileOf has copied the path out of the set.
    FcFontSetDestroy(sorted);
    return file;
}

}  // namespace nme::text
