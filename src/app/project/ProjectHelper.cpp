/*
 * Reads assets through a replaceable reader and registers ProjectHelper's constants, the MIME
 * table and its static methods for scripts. The reader lives in one heap slot guarded by
 * readerLock. readAsset copies the reader under the lock and calls the copy outside it, so a
 * reader swapped in meanwhile does not stop a read already begun.
 */
#include "app/project/ProjectHelper.hpp"

#include <fstream>
#include <mutex>
#include <sstream>

#include "app/project/MimeTable.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/ProgramArgs.hpp"

namespace kestrin::project {

namespace {

// Reads the whole file in binary from the executable's folder joined with "/" and the name; a file
// that cannot be opened gives a null string.
rt::String readAssetBesideExecutable(const rt::String& name) {
    std::ifstream in(rt::executableDir() + "/" + name.str(), std::ios::binary);
    if (!in) return rt::String();
    std::ostringstream text;
    text << in.rdbuf();
    return rt::String(text.str());
}

std::mutex readerLock;
ProjectHelper::AssetReader& assetReader() {
    static auto* reader = new ProjectHelper::AssetReader(readAssetBesideExecutable);
    return *reader;
}

}  // namespace

rt::String ProjectHelper::readAsset(const rt::String& name) {
    ProjectHelper::AssetReader reader;
    {
        std::lock_guard<std::mutex> g(readerLock);
        reader = assetReader();
    }
    return reader ? reader(name) : rt::String();
}

// Hands back the reader it replaced, so a caller can restore it; an empty reader makes readAsset
// return null.
ProjectHelper::AssetReader ProjectHelper::setAssetReader(AssetReader reader) {
    std::lock_guard<std::mutex> g(readerLock);
    AssetReader old = std::move(assetReader());
    assetReader() = std::move(reader);
    return old;
}

namespace {
rt::Dynamic mappingsAsMap() {
    // Built on first read; each later read hands back the same map.
    static rt::Ref<rt::StringMap> map = [] {
        auto m = rt::make<rt::StringMap>();
        for (const MimeMapping& pair : mimeMappings()) m->set(rt::String(pair.key), rt::Dynamic(pair.mimeType));
        return m;
    }();
    return rt::Dynamic(map);
}
}  // namespace

RT_REGISTER(ProjectHelper, "ProjectHelper", [](rt::ClassBuilder<ProjectHelper>& b) {
    b.constant("FILE_EXECUTABLE", ProjectHelper::FILE_EXECUTABLE)
        .constant("FILE_EXECUTABLE_NO_CONSOLE", ProjectHelper::FILE_EXECUTABLE_NO_CONSOLE)
        .staticProperty<&mappingsAsMap>("_mappings")
        .staticMethod<&ProjectHelper::openProject>("openProject")
        .staticMethod<&ProjectHelper::getProjectPathFromID>("getProjectPathFromID")
        .staticMethod<&ProjectHelper::getProjectIDFromPath>("getProjectIDFromPath")
        .staticMethod<&ProjectHelper::getProjectPathID>("getProjectPathID")
        .staticMethod<&ProjectHelper::getEditorType>("getEditorType")
        .staticMethod<&ProjectHelper::getScriptContentTypeByExtension>("getScriptContentTypeByExtension")
        .staticMethod<&ProjectHelper::getMimeType>("getMimeType");
});

}  // namespace kestrin::project
