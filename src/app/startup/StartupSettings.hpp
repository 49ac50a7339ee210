#pragma once
// The start-up settings of a bundle: the root element of "assets/config.xml", of which only the
// attributes `startPath` and `title` are read.
#include <string>
#include <string_view>

#include "runtime/core/String.hpp"

struct StartupSettings {
    rt::String startPath;  // normalised: trimmed, "/" for "\\", beginning with "/"
    rt::String title;  // null when the file names none

    // Throws a message naming what is wrong with the text, or the start path.
    static StartupSettings parse(std::string_view xml);
};
