#pragma once
// Where a model's dependency (an OBJ's MTL, a material's image) is read from. The names come
// from the model file, which is outside input: they may only name files in the model's own
// folder or below it (for a model fetched from an address, below that address's folder). An
// absolute path, another address, or ".." climbing out of the folder is refused.
#include <string>

namespace away3d {

struct DependencyPath {
    bool ok = false;
    std::string location;  // the folder followed by the name, when ok
    std::string refusal;  // why the name was refused, otherwise
};

// `folder` is the model's folder as it names it ("models/", "http://host/models/" or empty for
// the working folder), `name` the dependency as the model wrote it.
DependencyPath dependencyPath(const std::string& folder, const std::string& name);

// The folder of a model's path or address, with its trailing slash; empty when it has none.
std::string modelFolder(const std::string& url);

}  // namespace away3d
