#pragma once
// A terrain mesh raised from a height map: a grid of width x depth on the ground plane whose
// heights follow the map's brightness between minElevation and maxElevation (0..255), scaled
// to `height`.
#include "kit/display/BitmapData.hpp"
#include "kit3d/entities/Mesh.hpp"

namespace away3d {

class Elevation : public Mesh {
    RT_CLASS(Elevation)
public:
    Elevation(MaterialBase* material, nme::BitmapData* heightMap, double width = 1000, double height = 100,
              double depth = 1000, int segmentsW = 30, int segmentsH = 30, int maxElevation = 255, int minElevation = 0,
              bool smoothMap = false);
    ~Elevation() override;
    double width, height, depth;
    int segmentsW, segmentsH, maxElevation, minElevation;
    bool smoothMap;
    rt::Ref<nme::BitmapData> heightMap;
    // The height of the terrain at (x, z) in the mesh's space.
    double getHeightAt(double x, double z) const;
    void build();

private:
    double level(double u, double v) const;
};

}  // namespace away3d
