#pragma once
// The system's own font matcher (fontconfig): font files by family name and style, and by a
// character they hold. Safe to call from any thread.
#include <optional>
#include <string>

namespace nme::text {

struct SystemFontFile {
    std::string path;
    int index = 0;  // the face within a collection file
};

// The installed face of `family` closest to the style; none when no installed family has that
// name (the matcher's substitute for an unknown name does not count).
std::optional<SystemFontFile> systemFamilyFile(const std::string& family, bool bold, bool italic);

// The installed face closest to the style that has a glyph for `code`, none when none has.
std::optional<SystemFontFile> systemFileCovering(char32_t code, bool bold, bool italic);

}  // namespace nme::text
