#pragma once
// The start-up settings of a bundle: the root element of "assets/config.xml", of which only the
// attributes `startPath` and `title` are read.
#include <string>
#include <string_view>

#include "runtime/core/String.hpp"

struct StartupSettings {
    rt::String startPath;  // normalised: begins with "/"
    rt::String title;      // null when the file names none

    // Reads `<bundle>/assets/config.xml`; throws a message when it is missing or unusable.
    static StartupSettings read(const std::string& bundle);
    static StartupSettings parse(std::string_view xml);
};

// Trims, turns "\" into "/" and checks the leading "/": throws "Empty path" for a null or blank
// path and "Incorrect path: " + path otherwise.
rt::String normalizeStartPath(const rt::String& path);
