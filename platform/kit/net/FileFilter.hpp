#pragma once
// nme.net.FileFilter: a description and the extensions ("*.png;*.jpg") a file dialog offers.
#include "runtime/core/Dynamic.hpp"

namespace nme {

class FileFilter : public rt::Object {
    RT_CLASS(FileFilter)
public:
    FileFilter(const rt::String& description, const rt::String& extension, const rt::String& macType = rt::String())
        : description(description), extension(extension), macType(macType) {}
    rt::String description;
    rt::String extension;
    rt::String macType;
};

}  // namespace nme
