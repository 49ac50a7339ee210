/*
 * Builds the vertex and index data of the primitive shapes into a single sub-geometry and
 * registers them with the runtime. PrimitiveBase::subGeometries works lazily. A property write
 * made through the macro below calls rebuild(), which marks the shape dirty. The next read clears
 * the reused sub-geometry, lets the subclass's build fill it through ShapeBuilder, and then calls
 * orientFaces. ShapeBuilder appends vertices and returns their indices, and grid and quad turn
 * runs of those indices into triangles.
 */
#include <algorithm>
#include <cmath>

#include "kit3d/primitives/PrimitiveBase.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Every build clamps its segment counts with this, so divisions such as i / segA never divide by
// zero.
int atLeast(int v, int lo) { return std::max(v, lo); }
}  // namespace

// Positions, normals and uvs grow together, so positions.size() / 3 is the vertex count. The check
// runs before any push, so a refused vertex leaves the arrays the same length, and the largest
// index handed out is 65534.
int ShapeBuilder::vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v) {
    // Indices are 16 bits: a shape of more vertices is refused rather than drawn wrong.
    if (out.positions.size() / 3 >= 65535) rt::throwError("Primitive: too many segments (more than 65535 vertices)");
    for (double c : {x, y, z}) out.positions.push_back(float(c));
    for (double c : {nx, ny, nz}) out.normals.push_back(float(c));
    out.uvs.push_back(float(u));
    out.uvs.push_back(float(v));
    // The index counts over the whole sub-geometry, not from the current face or side.
    return int(out.positions.size() / 3) - 1;
}

// The caller must already have pushed (columns + 1) x (rows + 1) vertices row by row from first.
// With columns 2 and first 0, cell (0, 0) has a = 0 and gives quad(0, 1, 4, 3), which is triangles
// (0, 1, 4) and (0, 4, 3); when reversed it gives quad(0, 3, 4, 1).
void ShapeBuilder::grid(int first, int columns, int rows, bool reversed) {
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int a = first + j * (columns + 1) + i;
            if (reversed) quad(a, a + columns + 1, a + columns + 2, a + 1);
            else quad(a, a + 1, a + columns + 2, a + columns + 1);
        }
}

void ShapeBuilder::triangle(int a, int b, int c) {
    // The cast cannot truncate, because vertex() never hands out an index above 65534.
    for (int i : {a, b, c}) out.indices.push_back(uint16_t(i));
}

const std::vector<rt::Ref<SubGeometry>>& PrimitiveBase::subGeometries() {
    if (dirty_) {
        dirty_ = false;
        // The existing SubGeometry object is reused, so anything holding a reference to it sees
        // the new shape.
        auto sub = subs_.empty() ? rt::make<SubGeometry>() : subs_.front();
        sub->positions.clear(), sub->normals.clear(), sub->uvs.clear(), sub->indices.clear();
        ShapeBuilder shape{*sub};
        build(shape);
        sub->orientFaces();
        // This always leaves exactly one sub-geometry.
        subs_.assign(1, sub);
    }
    return subs_;
}

CubeGeometry::CubeGeometry(double w, double h, double d, int sw, int sh, int sd, bool t)
    : width(w), height(h), depth(d), segmentsW(sw), segmentsH(sh), segmentsD(sd), tile6(t) {}

void CubeGeometry::build(ShapeBuilder& shape) {
    // Each face: its normal axis n with sign, and the two axes that span it.
    struct Face {
        // n is the axis index of the face normal (0 x, 1 y, 2 z), and sign chooses its positive or
        // negative side.
        int n;
        double sign;
        // a and b are the axes that grid columns and rows run along.
        int a, b;
        // segA and segB are the segment counts along a and b.
        int segA, segB;
        // tileX and tileY are the cell of this face in a 3-by-2 texture atlas, used when tile6 is
        // set.
        int tileX, tileY;
    };
    const int sw = atLeast(segmentsW, 1), sh = atLeast(segmentsH, 1), sd = atLeast(segmentsD, 1);
    // Face 0 has its normal along -z, is spanned by x and y, has sw by sh cells and sits in atlas
    // cell (0, 0); each axis pair is covered twice, once by each sign.
    const Face faces[6] = {{2, -1, 0, 1, sw, sh, 0, 0}, {2, 1, 0, 1, sw, sh, 1, 0},  {1, 1, 0, 2, sw, sd, 2, 0},
                           {1, -1, 0, 2, sw, sd, 0, 1}, {0, -1, 2, 1, sd, sh, 1, 1}, {0, 1, 2, 1, sd, sh, 2, 1}};
    const double half[3] = {width / 2, height / 2, depth / 2};
    for (const Face& f : faces) {
        const int first = int(shape.out.positions.size() / 3);
        for (int j = 0; j <= f.segB; ++j)
            for (int i = 0; i <= f.segA; ++i) {
                double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
                const double s = double(i) / f.segA, t = double(j) / f.segB;
                p[f.n] = f.sign * half[f.n];
                // The factor reverses the a axis on some faces. On the -z face, s = 0 gives x =
                // -width/2, while on the +z face it gives x = +width/2.
                p[f.a] = (s * 2 - 1) * half[f.a] * (f.n == 2 ? -f.sign : f.n == 0 ? f.sign : 1);
                p[f.b] = (t * 2 - 1) * half[f.b];
                n[f.n] = f.sign;
                // v is flipped, so the first row (t = 0, lowest along b) gets v = 1.
                double u = s, v = 1 - t;
                // With tile6, face 5 (cell 2, 1) at s = 0.5 and t = 0 gets u = (2 + 0.5) / 3 ≈
                // 0.833 and v = (1 + 1) / 2 = 1.
                if (tile6) u = (f.tileX + u) / 3, v = (f.tileY + v) / 2;
                shape.vertex(p[0], p[1], p[2], n[0], n[1], n[2], u, v);
            }
        // Faces share no vertices, so each edge carries a separate normal per face. The default
        // cube has 6 x 4 = 24 vertices and 12 triangles.
        shape.grid(first, f.segA, f.segB);
    }
}

SphereGeometry::SphereGeometry(double r, int sw, int sh, bool up) : radius(r), segmentsW(sw), segmentsH(sh), yUp(up) {}

void SphereGeometry::build(ShapeBuilder& shape) {
    const int sw = atLeast(segmentsW, 3), sh = atLeast(segmentsH, 2);
    // Both poles are full rings. sin(theta) is 0 at j = 0 and at j = sh, so all sw + 1 vertices of
    // such a ring sit at the pole, each with its own u.
    for (int j = 0; j <= sh; ++j) {
        const double theta = kPi * j / sh;  // from the top pole
        // i reaches sw, so the seam column is repeated at phi = 2π with u = 1. The defaults give
        // 17 x 13 = 221 vertices.
        for (int i = 0; i <= sw; ++i) {
            const double phi = 2 * kPi * i / sw;
            // u = 0.5 faces -z (towards the default camera), u growing to the right seen from there.
            const double nx = -std::sin(theta) * std::sin(phi), ny = std::cos(theta),
                         nz = std::sin(theta) * std::cos(phi);
            // Without yUp, positions and normals map (x, y, z) to (x, -z, y); the top pole normal
            // (0, 1, 0) becomes (0, 0, 1).
            if (yUp) shape.vertex(nx * radius, ny * radius, nz * radius, nx, ny, nz, double(i) / sw, double(j) / sh);
            else shape.vertex(nx * radius, -nz * radius, ny * radius, nx, -nz, ny, double(i) / sw, double(j) / sh);
        }
    }
    shape.grid(0, sw, sh);
}

PlaneGeometry::PlaneGeometry(double w, double h, int sw, int sh, bool up, bool two)
    : width(w), height(h), segmentsW(sw), segmentsH(sh), yUp(up), doubleSided(two) {}

void PlaneGeometry::build(ShapeBuilder& shape) {
    const int sw = atLeast(segmentsW, 1), sh = atLeast(segmentsH, 1);
    // The second side repeats the positions as new vertices, with the normal flipped and the
    // winding reversed through grid.
    for (int side = 0; side < (doubleSided ? 2 : 1); ++side) {
        const double flip = side ? -1 : 1;
        const int first = int(shape.out.positions.size() / 3);
        for (int j = 0; j <= sh; ++j)
            for (int i = 0; i <= sw; ++i) {
                // The plane is centred on the origin; x runs from -width/2 to width/2.
                const double x = (double(i) / sw - 0.5) * width, y = (double(j) / sh - 0.5) * height;
                const double u = double(i) / sw, v = 1 - double(j) / sh;
                // With yUp the plane lies in xz and the front normal is +y; otherwise it lies in
                // xy and the front normal is -z.
                if (yUp) shape.vertex(x, 0, y, 0, flip, 0, u, v);
                else shape.vertex(x, y, 0, 0, 0, -flip, u, v);
            }
        shape.grid(first, sw, sh, side == 1);
    }
}

CylinderGeometry::CylinderGeometry(double top, double bottom, double h, int sw, int sh, bool tc, bool bc, bool sc,
                                   bool up)
    : topRadius(top),
      bottomRadius(bottom),
      height(h),
      segmentsW(sw),
      segmentsH(sh),
      topClosed(tc),
      bottomClosed(bc),
      surfaceClosed(sc),
      yUp(up) {}

void CylinderGeometry::build(ShapeBuilder& shape) {
    const int sw = atLeast(segmentsW, 3), sh = atLeast(segmentsH, 1);
    auto put = [&](double x, double y, double z, double nx, double ny, double nz, double u, double v) {
        return yUp ? shape.vertex(x, y, z, nx, ny, nz, u, v) : shape.vertex(x, -z, y, nx, -nz, ny, u, v);
    };
    // A height of 0 is replaced by 1 to avoid dividing by zero. With top 0, bottom 50 and height
    // 100, slope is 0.5, l = √1.25 ≈ 1.118, and the normal's y is about 0.447, so it tilts up.
    const double slope = (bottomRadius - topRadius) / (height != 0 ? height : 1);
    if (surfaceClosed) {
        const int first = int(shape.out.positions.size() / 3);
        for (int j = 0; j <= sh; ++j) {
            // Row j = 0 is the bottom ring: radius bottomRadius, y = -height/2 and v = 1.
            const double t = double(j) / sh, r = bottomRadius + (topRadius - bottomRadius) * t, y = (t - 0.5) * height;
            for (int i = 0; i <= sw; ++i) {
                const double a = 2 * kPi * i / sw, c = std::cos(a), s = std::sin(a);
                // (c, slope, s) has length √(1 + slope²), so dividing by l gives a unit normal.
                const double l = std::sqrt(1 + slope * slope);
                put(r * c, y, r * s, c / l, slope / l, s / l, double(i) / sw, 1 - t);
            }
        }
        shape.grid(first, sw, sh);
    }
    // A cap is a centre vertex followed by sw + 1 rim vertices. The fan triangles (centre, centre
    // + 1 + i, centre + 2 + i) depend on put returning the centre's index and on the rim vertices
    // following it directly.
    auto cap = [&](double r, double y, double ny) {
        const int centre = put(0, y, 0, 0, ny, 0, 0.5, 0.5);
        for (int i = 0; i <= sw; ++i) {
            const double a = 2 * kPi * i / sw, c = std::cos(a), s = std::sin(a);
            put(r * c, y, r * s, 0, ny, 0, 0.5 + c / 2, 0.5 + s / 2);
        }
        for (int i = 0; i < sw; ++i) shape.triangle(centre, centre + 1 + i, centre + 2 + i);
    };
    // A cap is skipped when its radius is 0 or less, as at the tip of a cone.
    if (topClosed && topRadius > 0) cap(topRadius, height / 2, 1);
    if (bottomClosed && bottomRadius > 0) cap(bottomRadius, -height / 2, -1);
}

TorusGeometry::TorusGeometry(double r, double tube, int sr, int st, bool up)
    : radius(r), tubeRadius(tube), segmentsR(sr), segmentsT(st), yUp(up) {}

void TorusGeometry::build(ShapeBuilder& shape) {
    const int sr = atLeast(segmentsR, 3), st = atLeast(segmentsT, 3);
    // j goes round the main ring and i goes round the tube, so each row of the grid holds st + 1
    // vertices of one j.
    for (int j = 0; j <= sr; ++j) {
        const double a = 2 * kPi * j / sr, ca = std::cos(a), sa = std::sin(a);
        for (int i = 0; i <= st; ++i) {
            const double b = 2 * kPi * i / st, cb = std::cos(b), sb = std::sin(b);
            // At b = 0 the point lies on the outer equator, at a distance of radius + tubeRadius
            // from the axis.
            const double x = (radius + tubeRadius * cb) * ca, z = (radius + tubeRadius * cb) * sa, y = tubeRadius * sb;
            const double nx = cb * ca, nz = cb * sa, ny = sb;
            if (yUp) shape.vertex(x, y, z, nx, ny, nz, double(j) / sr, double(i) / st);
            else shape.vertex(x, -z, y, nx, -nz, ny, double(j) / sr, double(i) / st);
        }
    }
    // Columns are st and rows are sr, matching that vertex order.
    shape.grid(0, st, sr, true);
}

// A number of a primitive that rebuilds the shape when it is written.
#define KIT3D_SHAPE_PROPERTY(T, member)                        \
    property(                                                  \
        #member, [](T& g) { return rt::toDynamic(g.member); }, \
        [](T& g, const rt::Dynamic& v) {                       \
            g.member = rt::fromDynamic<decltype(g.member)>(v); \
            g.rebuild();                                       \
        })

RT_REGISTER(PrimitiveBase, "away3d.primitives.PrimitiveBase",
            [](rt::ClassBuilder<PrimitiveBase>& b) { b.extends<Geometry>(); });

// Every shape property is registered through the macro, whose setter converts the value and calls
// rebuild(); a write such as width = 200 takes effect at the next subGeometries read.
RT_REGISTER(CubeGeometry, "away3d.primitives.CubeGeometry", [](rt::ClassBuilder<CubeGeometry>& b) {
    b.extends<PrimitiveBase>()
        .constructor<double, double, double, int, int, int, bool>(
            "width, height, depth, segmentsW, segmentsH, segmentsD, tile6",
            rt::defaults(100.0, 100.0, 100.0, 1, 1, 1, true))
        .KIT3D_SHAPE_PROPERTY(CubeGeometry, width)
        .KIT3D_SHAPE_PROPERTY(CubeGeometry, height)
        .KIT3D_SHAPE_PROPERTY(CubeGeometry, depth)
        .KIT3D_SHAPE_PROPERTY(CubeGeometry, segmentsW)
        .KIT3D_SHAPE_PROPERTY(CubeGeometry, segmentsH)
        .KIT3D_SHAPE_PROPERTY(CubeGeometry, segmentsD)
        .KIT3D_SHAPE_PROPERTY(CubeGeometry, tile6);
});

RT_REGISTER(SphereGeometry, "away3d.primitives.SphereGeometry", [](rt::ClassBuilder<SphereGeometry>& b) {
    b.extends<PrimitiveBase>()
        .constructor<double, int, int, bool>("radius, segmentsW, segmentsH, yUp", rt::defaults(50.0, 16, 12, true))
        .KIT3D_SHAPE_PROPERTY(SphereGeometry, radius)
        .KIT3D_SHAPE_PROPERTY(SphereGeometry, segmentsW)
        .KIT3D_SHAPE_PROPERTY(SphereGeometry, segmentsH)
        .KIT3D_SHAPE_PROPERTY(SphereGeometry, yUp);
});

RT_REGISTER(PlaneGeometry, "away3d.primitives.PlaneGeometry", [](rt::ClassBuilder<PlaneGeometry>& b) {
    b.extends<PrimitiveBase>()
        .constructor<double, double, int, int, bool, bool>("width, height, segmentsW, segmentsH, yUp, doubleSided",
                                                           rt::defaults(100.0, 100.0, 1, 1, true, false))
        .KIT3D_SHAPE_PROPERTY(PlaneGeometry, width)
        .KIT3D_SHAPE_PROPERTY(PlaneGeometry, height)
        .KIT3D_SHAPE_PROPERTY(PlaneGeometry, segmentsW)
        .KIT3D_SHAPE_PROPERTY(PlaneGeometry, segmentsH)
        .KIT3D_SHAPE_PROPERTY(PlaneGeometry, yUp)
        .KIT3D_SHAPE_PROPERTY(PlaneGeometry, doubleSided);
});

RT_REGISTER(CylinderGeometry, "away3d.primitives.CylinderGeometry", [](rt::ClassBuilder<CylinderGeometry>& b) {
    b.extends<PrimitiveBase>()
        .constructor<double, double, double, int, int, bool, bool, bool, bool>(
            "topRadius, bottomRadius, height, segmentsW, segmentsH, topClosed, bottomClosed, surfaceClosed, yUp",
            rt::defaults(50.0, 50.0, 100.0, 16, 1, true, true, true, true))
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, topRadius)
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, bottomRadius)
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, height)
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, segmentsW)
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, segmentsH)
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, topClosed)
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, bottomClosed)
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, surfaceClosed)
        .KIT3D_SHAPE_PROPERTY(CylinderGeometry, yUp);
});

RT_REGISTER(TorusGeometry, "away3d.primitives.TorusGeometry", [](rt::ClassBuilder<TorusGeometry>& b) {
    b.extends<PrimitiveBase>()
        .constructor<double, double, int, int, bool>("radius, tubeRadius, segmentsR, segmentsT, yUp",
                                                     rt::defaults(50.0, 50.0, 16, 8, true))
        .KIT3D_SHAPE_PROPERTY(TorusGeometry, radius)
        .KIT3D_SHAPE_PROPERTY(TorusGeometry, tubeRadius)
        .KIT3D_SHAPE_PROPERTY(TorusGeometry, segmentsR)
        .KIT3D_SHAPE_PROPERTY(TorusGeometry, segmentsT)
        .KIT3D_SHAPE_PROPERTY(TorusGeometry, yUp);
});
#undef KIT3D_SHAPE_PROPERTY

}  // namespace away3d
