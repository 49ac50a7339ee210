/*
 * Reads Wavefront OBJ text and its MTL files into geometries, meshes, materials and textures.
 * parse fills shared position, UV and normal pools and sorts triangle corners into groups of
 * per-material runs, adding an MTL dependency for each mtllib line. resolveDependency hands MTL
 * text to parseMtl, which records descriptions and adds texture dependencies, and it also attaches
 * decoded bitmaps to those descriptions. finish must come last: it builds one Geometry and Mesh
 * per non-empty group and creates each material once, on first use.
 */
#include "kit3d/loaders/parsers/OBJParser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <tuple>

#include "kit/display/BitmapData.hpp"
#include "kit/utils/ByteArray.hpp"
#include "kit3d/core/base/Geometry.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/loaders/misc/ResourceDependency.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

namespace {

// Reads three channels in 0 to 1 into 0xRRGGBB, clamping and rounding each, with missing values
// left at 0: "Kd 1 0.5 0" gives 255, 128, 0, that is 0xff8000.
int colorOf(std::istringstream& in) {
    double r = 0, g = 0, b = 0;
    in >> r >> g >> b;
    auto c = [](double x) { return int(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// Keeps the remainder of the line without surrounding blanks; a trailing CR is dropped too, so
// names match across line-ending styles.
std::string rest(std::istringstream& in) {
    std::string s;
    std::getline(in, s);
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// 1-based, or negative from the end; -1 when absent or out of range.
int indexOf(const std::string& text, size_t count) {
    if (text.empty()) return -1;
    const long i = std::strtol(text.c_str(), nullptr, 10);
    // Resolves against the count read so far: with 5 entries, "3" gives 2 and "-1" gives 4, while
    // "0" gives 5 and is rejected like any other out-of-range index.
    const long resolved = i > 0 ? i - 1 : long(count) + i;
    return resolved >= 0 && size_t(resolved) < count ? int(resolved) : -1;
}

}  // namespace

OBJParser::OBJParser(double s) : ParserBase(rt::String(ParserDataFormat::PLAIN_TEXT)), scale(s) {}
OBJParser::~OBJParser() = default;

bool OBJParser::supportsData(const std::string& data) {
    // Looks only at the first 4096 bytes and needs at least two lines that start with an OBJ
    // keyword.
    std::istringstream in(data.substr(0, 4096));
    std::string line;
    int hits = 0;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string key;
        l >> key;
        if (key == "v" || key == "f" || key == "vn" || key == "vt" || key == "mtllib") ++hits;
    }
    return hits >= 2;
}

void OBJParser::parse(const std::string& data) {
    groups_.assign(1, Group{});
    std::string current;  // the material in use
    std::istringstream in(data);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string key;
        l >> key;
        if (key == "v") {
            double x = 0, y = 0, z = 0;
            l >> x >> y >> z;
            // z is negated, and the face winding below is reversed to match; positions are scaled
            // but normals are not.
            v_.insert(v_.end(), {x * scale, y * scale, -z * scale});
        } else if (key == "vt") {
            double u = 0, v = 0;
            l >> u >> v;
            // V is flipped to 1 - v, so 0.25 becomes 0.75.
            t_.insert(t_.end(), {u, 1 - v});
        } else if (key == "vn") {
            double x = 0, y = 0, z = 0;
            l >> x >> y >> z;
            n_.insert(n_.end(), {x, y, -z});
        } else if (key == "o" || key == "g") {
            std::string name = rest(l);
            // A new group starts only once the current one has faces, so consecutive o and g lines
            // rename the same group.
            if (!groups_.back().runs.empty()) groups_.push_back(Group{});
            groups_.back().name = name;
        } else if (key == "usemtl") {
            current = rest(l);
        } else if (key == "mtllib") {
            const std::string file = rest(l);
            // The id prefix tells resolveDependency what came back; MTL text is requested as raw
            // data.
            if (!file.empty()) addDependency(rt::String("mtl:" + file), rt::String(file), true);
        } else if (key == "f") {
            std::vector<Corner> corners;
            std::string token;
            // Splits on slashes into at most three parts: "7//3" leaves the UV part empty, which
            // resolves to -1, and a third slash ends the scan.
            while (l >> token) {
                std::string parts[3];
                size_t part = 0;
                for (char c : token) {
                    if (c == '/') {
                        if (++part > 2) break;
                    } else parts[part] += c;
                }
                // Indices resolve now, against the pools read so far, which is what negative OBJ
                // indices count back from.
                Corner c{indexOf(parts[0], v_.size() / 3), indexOf(parts[1], t_.size() / 2),
                         indexOf(parts[2], n_.size() / 3)};
                if (c.v >= 0) corners.push_back(c);
            }
            // Corners without a valid position were dropped; a face left with fewer than three
            // corners is skipped.
            if (corners.size() < 3) continue;
            // Example: a quad a b c d adds the triangles a c b and a d c to the group's latest
            // run.
            auto& runs = groups_.back().runs;
            // A material change, even back to an earlier material, opens a new run and so a new
            // sub-geometry.
            if (runs.empty() || runs.back().first != current) runs.emplace_back(current, std::vector<Corner>{});
            // Turning z round mirrors the model, so each fan triangle is turned round as well.
            for (size_t i = 1; i + 1 < corners.size(); ++i)
                runs.back().second.insert(runs.back().second.end(), {corners[0], corners[i + 1], corners[i]});
        }
    }
}

void OBJParser::parseMtl(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    MaterialDescription* m = nullptr;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string key;
        l >> key;
        // Statements before the first newmtl are ignored; a repeated name reopens the same
        // description, so later values override.
        if (key == "newmtl") m = &descriptions_[rest(l)];
        else if (!m) continue;
        else if (key == "Kd") m->diffuse = colorOf(l);
        else if (key == "Ks") {
            m->specularColor = colorOf(l);
            // A black Ks turns specular off; any other colour sets full strength.
            m->specular = m->specularColor ? 1 : 0;
        } else if (key == "Ns") l >> m->gloss;
        else if (key == "d") l >> m->alpha;
        else if (key == "Tr") {
            double tr = 0;
            l >> tr;
            // Tr is the inverse of d: Tr 0.25 gives alpha 0.75, and whichever of d and Tr comes
            // last wins.
            m->alpha = 1 - tr;
        } else if (key == "map_Kd") {
            std::string file = rest(l);
            // Options such as "-s 1 1 1" come before the file name, which is the last word.
            const size_t space = file.find_last_of(" \t");
            // Example: "-s 1 1 1 wood.png" becomes "wood.png".
            if (space != std::string::npos && file[0] == '-') file = file.substr(space + 1);
            m->texture = file;
            // Textures are not raw, so the loader returns decoded bitmap data; these dependencies
            // are added while an MTL dependency is being resolved.
            if (!file.empty()) addDependency(rt::String("tex:" + file), rt::String(file), false);
        }
    }
}

void OBJParser::resolveDependency(ResourceDependency& dependency) {
    const std::string id = dependency.id.str();
    if (id.rfind("mtl:", 0) == 0) {
        // MTL data may arrive as a byte array or a string; anything else, including the null of a
        // failed read, describes no materials.
        if (auto* bytes = dependency.data.as<nme::ByteArray>())
            parseMtl(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->buffer().size()));
        else if (dependency.data.isString()) parseMtl(dependency.data.rawString().str());
    } else if (id.rfind("tex:", 0) == 0) {
        const std::string file = id.substr(4);
        // Every description naming this file gets the bitmap, so materials that use one image
        // share the decoded data.
        for (auto& [name, m] : descriptions_)
            if (m.texture == file) m.bitmap = dependency.data;
    }
}

rt::Ref<MaterialBase> OBJParser::material(const std::string& name) {
    // Each name is built once, so all meshes using it share one material asset.
    auto found = materials_.find(name);
    if (found != materials_.end()) return found->second;
    rt::Ref<MaterialBase> m;
    auto d = descriptions_.find(name);
    if (d == descriptions_.end()) {
        // A name that no MTL described gets plain grey.
        m = rt::make<ColorMaterial>(0xcccccc, 1.0);
    } else {
        const MaterialDescription& desc = d->second;
        // Uses a texture only when the bitmap arrived decoded; otherwise it builds a colour
        // material from the diffuse colour.
        if (auto* bitmap = desc.bitmap.as<nme::BitmapData>()) {
            auto texture = rt::make<BitmapTexture>(bitmap, true);
            finalizeAsset(texture.get(), rt::String(desc.texture));
            m = rt::make<TextureMaterial>(texture.get(), true, true, true, rt::Dynamic());
        } else {
            m = rt::make<ColorMaterial>(desc.diffuse, 1.0);
        }
        m->alpha = std::clamp(desc.alpha, 0.0, 1.0);
        m->specular = desc.specular;
        m->specularColor = desc.specularColor;
        m->gloss = desc.gloss;
    }
    // Faces before any usemtl have an empty name, so the asset is named "defaultMaterial".
    finalizeAsset(m.get(), rt::String(name.empty() ? "defaultMaterial" : name));
    materials_[name] = m;
    return m;
}

void OBJParser::finish() {
    int unnamed = 0;
    for (const Group& g : groups_) {
        if (g.runs.empty()) continue;
        auto geometry = rt::make<Geometry>();
        std::vector<rt::Ref<MaterialBase>> runMaterials;
        for (const auto& [materialName, corners] : g.runs) {
            rt::Ref<SubGeometry> sub;
            // Maps each distinct position, UV and normal triple to its index within this
            // sub-geometry, so shared corners are stored once.
            std::map<std::tuple<int, int, int>, uint16_t> seen;
            bool needNormals = false;
            for (const Corner& c : corners) {
                // Indices are 16-bit, so at 65533 vertices the sub-geometry is closed and the run
                // continues in a new one; runMaterials stays parallel to the geometry's
                // sub-geometries.
                if (!sub || sub->positions.size() / 3 >= 65533) {
                    if (sub) geometry->addSubGeometry(sub.get()), runMaterials.push_back(material(materialName));
                    sub = rt::make<SubGeometry>();
                    seen.clear();
                }
                auto key = std::make_tuple(c.v, c.t, c.n);
                auto it = seen.find(key);
                if (it == seen.end()) {
                    const uint16_t index = uint16_t(sub->positions.size() / 3);
                    for (int k = 0; k < 3; ++k) sub->positions.push_back(float(v_[size_t(c.v) * 3 + k]));
                    // Missing normals and UVs are written as zeros, and missing normals are then
                    // computed over the whole sub-geometry.
                    for (int k = 0; k < 3; ++k) sub->normals.push_back(c.n >= 0 ? float(n_[size_t(c.n) * 3 + k]) : 0.f);
                    for (int k = 0; k < 2; ++k) sub->uvs.push_back(c.t >= 0 ? float(t_[size_t(c.t) * 2 + k]) : 0.f);
                    needNormals = needNormals || c.n < 0;
                    it = seen.emplace(key, index).first;
                }
                sub->indices.push_back(it->second);
            }
            if (!sub) continue;
            if (needNormals) sub->computeNormals();
            sub->orientFaces();
            geometry->addSubGeometry(sub.get());
            runMaterials.push_back(material(materialName));
        }
        // Unnamed groups are numbered obj0, obj1 and so on, counting only non-empty groups.
        const std::string name = g.name.empty() ? "obj" + std::to_string(unnamed++) : g.name;
        finalizeAsset(geometry.get(), rt::String(name));
        // The mesh starts with the first run's material, and each sub-mesh i is then given
        // runMaterials[i] where that differs, paired by position.
        auto mesh = rt::make<Mesh>(geometry.get(), runMaterials.empty() ? nullptr : runMaterials[0].get());
        const auto& subMeshes = mesh->subMeshes();
        for (size_t i = 0; i < subMeshes.size() && i < runMaterials.size(); ++i)
            if (runMaterials[i] != runMaterials[0]) subMeshes[i]->set_material(runMaterials[i].get());
        // Assets are recorded in this order: each material at its first use, then the geometry,
        // then its mesh.
        finalizeAsset(mesh.get(), rt::String(name));
    }
}

RT_REGISTER(OBJParser, "away3d.loaders.parsers.OBJParser", [](rt::ClassBuilder<OBJParser>& b) {
    b.extends<ParserBase>().constructor<double>("scale", rt::defaults(1.0)).field<&OBJParser::scale>("scale");
});

}  // namespace away3d
