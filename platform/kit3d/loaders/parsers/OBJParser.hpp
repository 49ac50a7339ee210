#pragma once
// Wavefront OBJ models with their MTL materials: objects and groups become meshes, each run of
// faces with one material a sub-geometry. Positions are scaled by `scale`; z is turned round
// for the kit's left-handed space. Faces of more than three corners are split into fans.
#include <map>
#include <string>

#include "kit3d/loaders/parsers/ParserBase.hpp"

namespace away3d {

class MaterialBase;
class Mesh;

class OBJParser : public ParserBase {
    RT_CLASS(OBJParser)
public:
    explicit OBJParser(double scale = 1);
    ~OBJParser() override;
    double scale;

    static bool supportsData(const std::string& data);
    void parse(const std::string& data) override;
    void resolveDependency(ResourceDependency& dependency) override;
    void finish() override;

    // A material of the MTL files read so far.
    struct MaterialDescription {
        int diffuse = 0xcccccc;
        int specularColor = 0xffffff;
        double specular = 0;
        double gloss = 50;
        double alpha = 1;
        std::string texture;  // map_Kd, relative to the model
        rt::Dynamic bitmap;  // the decoded map once loaded
    };

private:
    struct Corner {
        int v, t, n;
    };
    struct Group {
        std::string name;
        std::vector<std::pair<std::string, std::vector<Corner>>> runs;  // material, triangle corners
    };
    void parseMtl(const std::string& text);
    rt::Ref<MaterialBase> material(const std::string& name);
    std::vector<double> v_, t_, n_;
    std::vector<Group> groups_;
    std::map<std::string, MaterialDescription> descriptions_;
    std::map<std::string, rt::Ref<MaterialBase>> materials_;
};

}  // namespace away3d
