#pragma once
// The project database: opening and upgrading it, and translating between an item's id and its
// "/"-rooted project path. Also the file kinds: editor types, content types and MIME types.
#include <functional>

#include "app/db/SqliteConnection.hpp"
#include "app/project/EditorType.hpp"

namespace kestrin::project {

class ProjectHelper : public rt::Object {
    RT_CLASS(ProjectHelper)
public:
    static constexpr int FILE_EXECUTABLE = 1;
    static constexpr int FILE_EXECUTABLE_NO_CONSOLE = 3;
    static constexpr const char* SCHEMA_ASSET = "assets/initProject_1_01.sql";

    // A record {connection, config_startId, defaultCloudSystemId}; a database older than schema
    // 1.01 is upgraded first. On failure the connection is closed and the error thrown on.
    static rt::Ref<rt::Anon> openProject(const rt::String& path);
    // The item's path, or null when it, or a folder above it, is missing or deleted.
    static rt::String getProjectPathFromID(const rt::Ref<db::SqliteConnection>& connection, const rt::Dynamic& id);
    // The id of the item that the path parts name, or -1.
    static int64_t getProjectIDFromPath(const rt::Ref<db::SqliteConnection>& connection,
                                        const rt::Ref<rt::Array>& parts);
    static int64_t getProjectPathID(const rt::Ref<db::SqliteConnection>& connection, const rt::String& path);

    // Exact, case-sensitive comparisons throughout.
    static EditorType getEditorType(const rt::String& extension, const rt::String& mimeType);
    static rt::String getScriptContentTypeByExtension(const rt::String& extension);
    static rt::String getMimeType(const rt::String& extension);

    // Reads a player asset's text, or null when it is missing. The default reads the file below
    // the executable's folder.
    using AssetReader = std::function<rt::String(const rt::String& name)>;
    static AssetReader setAssetReader(AssetReader reader);
    static rt::String readAsset(const rt::String& name);
};

}  // namespace kestrin::project
