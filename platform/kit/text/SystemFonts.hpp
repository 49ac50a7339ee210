#pragma once
// The system's own font matcher (fontconfig): font files by family name and style, and by a
// character they hold. Safe to call from any thread.
#include <optional>
#include <string>
#include <vector>

namespace nme::text {

struct SystemFontFile {
    std::string path;
    int index = 0;  // the face within a collection file
};

// The installed face of `family` closest to the style; none when no installed family has that
// name (the matcher's substitute for an unknown name does not count).
std::optional<SystemFontFile> systemFamilyFile(const std::string& family, bool bold, bool italic);

// The face the matcher draws `family` in: the installed family's, else its substitute (for a
// generic name such as "sans-serif", or one it maps to another family); none without fonts.
std::optional<SystemFontFile> systemSubstituteFile(const std::string& family, bool bold, bool italic);

// The installed face of `family` nearest to a weight (100 to 900, 400 regular), a width (percent
// of normal) and a slant; none when no installed family has that name.
std::optional<SystemFontFile> systemStyledFile(const std::string& family, int weight, int width, bool italic);

// The family of the face the matcher draws a list of family names in, trying them in order
// with its own aliases and generic names; none without fonts.
std::optional<std::string> systemFamilyOfList(const std::vector<std::string>& families);

// The installed face closest to the style that has a glyph for `code`, none when none has.
std::optional<SystemFontFile> systemFileCovering(char32_t code, bool bold, bool italic);

}  // namespace nme::text
