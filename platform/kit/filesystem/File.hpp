#pragma once
// nme.filesystem.File: a path on the local file system and the well-known folders.
#include "runtime/core/Containers.hpp"

namespace nme {

class File : public rt::Object {
    RT_CLASS(File)
public:
    // An absolute path, or a "file://" URL; a relative path is taken from the working folder.
    explicit File(const rt::String& path = rt::String());

    rt::String nativePath;

    const rt::String& get_nativePath() const { return nativePath; }
    void set_nativePath(const rt::String& path);
    rt::String get_url() const;
    rt::String get_name() const;
    // The text after the last dot of the name; null when there is none.
    rt::String get_extension() const;
    // Null at the root.
    rt::Ref<File> get_parent() const;
    bool get_exists() const;
    bool get_isDirectory() const;
    bool get_isHidden() const;
    double get_size() const;
    rt::Ref<File> resolvePath(const rt::String& path) const;
    // The folder's entries sorted by name; refused for what is not a folder.
    rt::Ref<rt::Array> getDirectoryListing() const;
    void createDirectory() const;
    rt::String toString() const override { return nativePath; }

    static rt::Ref<File> applicationDirectory();
    static rt::Ref<File> applicationStorageDirectory();
    static rt::Ref<File> documentsDirectory();
    static rt::Ref<File> desktopDirectory();
    static rt::Ref<File> userDirectory();
    // The folder name under the user's data folder that applicationStorageDirectory uses.
    static void setApplicationId(const rt::String& id);
};

}  // namespace nme
