#pragma once
// Geometries built from a few numbers: the shape is rebuilt the next time it is read after a
// number changed.
#include "kit3d/core/base/Geometry.hpp"

namespace away3d {

// Collects the vertices and triangles of one sub-geometry.
struct ShapeBuilder {
    SubGeometry& out;
    int vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v);
    void triangle(int a, int b, int c);
    void quad(int a, int b, int c, int d) { triangle(a, b, c), triangle(a, c, d); }
    // Two triangles per cell of a grid of (columns + 1) x (rows + 1) vertices from `first`,
    // row by row; `reversed` turns their winding round.
    void grid(int first, int columns, int rows, bool reversed = false);
};

class PrimitiveBase : public Geometry {
    RT_CLASS(PrimitiveBase)
public:
    PrimitiveBase() = default;
    const std::vector<rt::Ref<SubGeometry>>& subGeometries() override;
    // Builds the shape again at the next read.
    void rebuild() { dirty_ = true; }

protected:
    virtual void build(ShapeBuilder& shape) {}

private:
    bool dirty_ = true;
};

class CubeGeometry : public PrimitiveBase {
    RT_CLASS(CubeGeometry)
public:
    CubeGeometry(double width = 100, double height = 100, double depth = 100, int segmentsW = 1, int segmentsH = 1,
                 int segmentsD = 1, bool tile6 = true);
    double width, height, depth;
    int segmentsW, segmentsH, segmentsD;
    bool tile6;

protected:
    void build(ShapeBuilder& shape) override;
};

class SphereGeometry : public PrimitiveBase {
    RT_CLASS(SphereGeometry)
public:
    SphereGeometry(double radius = 50, int segmentsW = 16, int segmentsH = 12, bool yUp = true);
    double radius;
    int segmentsW, segmentsH;
    bool yUp;

protected:
    void build(ShapeBuilder& shape) override;
};

class PlaneGeometry : public PrimitiveBase {
    RT_CLASS(PlaneGeometry)
public:
    PlaneGeometry(double width = 100, double height = 100, int segmentsW = 1, int segmentsH = 1, bool yUp = true,
                  bool doubleSided = false);
    double width, height;
    int segmentsW, segmentsH;
    bool yUp, doubleSided;

protected:
    void build(ShapeBuilder& shape) override;
};

class CylinderGeometry : public PrimitiveBase {
    RT_CLASS(CylinderGeometry)
public:
    CylinderGeometry(double topRadius = 50, double bottomRadius = 50, double height = 100, int segmentsW = 16,
                     int segmentsH = 1, bool topClosed = true, bool bottomClosed = true, bool surfaceClosed = true,
                     bool yUp = true);
    double topRadius, bottomRadius, height;
    int segmentsW, segmentsH;
    bool topClosed, bottomClosed, surfaceClosed, yUp;

protected:
    void build(ShapeBuilder& shape) override;
};

class TorusGeometry : public PrimitiveBase {
    RT_CLASS(TorusGeometry)
public:
    TorusGeometry(double radius = 50, double tubeRadius = 50, int segmentsR = 16, int segmentsT = 8, bool yUp = true);
    double radius, tubeRadius;
    int segmentsR, segmentsT;
    bool yUp;

protected:
    void build(ShapeBuilder& shape) override;
};

}  // namespace away3d
