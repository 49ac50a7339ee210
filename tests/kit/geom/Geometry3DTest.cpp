/*
 * Tests Vector3D and Matrix3D: vector products, lengths and comparisons, the order in which append
 * and prepend apply, and inversion. It also covers the raw data layout, decompose and recompose in
 * all three orientation styles, interpolation and pointAt. The expectNear helper compares x, y and
 * z within 1e-9 and ignores w. Axis vectors come from the static axis functions or the reflected
 * axis fields.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "kit/geom/Matrix3D.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

namespace {

void expectNear(const Vector3D& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

}  // namespace

TEST(Geometry3D, VectorOperations) {
    Vector3D a(1, 0, 0), b(0, 1, 0);
    // x cross y gives z, and the result's w is 1.
    auto c = a.crossProduct(&b);
    expectNear(*c, 0, 0, 1);
    EXPECT_EQ(c->w, 1);
    EXPECT_NEAR(Vector3D::angleBetween(&a, &b), std::numbers::pi / 2, 1e-12);
    Vector3D v(3, 4, 12, 2);
    // Length ignores w: sqrt(9 + 16 + 144) = 13. normalize returns that length from before it
    // scales.
    EXPECT_EQ(v.get_length(), 13);
    EXPECT_EQ(v.normalize(), 13);
    EXPECT_NEAR(v.get_length(), 1, 1e-12);
    Vector3D p(4, 6, 8, 2);
    // project divides x, y and z by w, so (4,6,8) over 2 is (2,3,4).
    p.project();
    expectNear(p, 2, 3, 4);
    // The last argument chooses whether w takes part. With it false, a w of 9 does not matter;
    // with it true, the vectors differ.
    EXPECT_TRUE(p.nearEquals(rt::make<Vector3D>(2.00001, 3, 4).get(), 0.001, false));
    EXPECT_FALSE(p.equals(rt::make<Vector3D>(2, 3, 4, 9).get(), true));
    EXPECT_TRUE(p.equals(rt::make<Vector3D>(2, 3, 4, 9).get(), false));
    EXPECT_EQ(p.toString().str(), "Vector3D(2, 3, 4)");
    // The axis statics are fresh values: changing one does not change the next.
    rt::Class* cls = rt::Type::resolveClass("nme.geom.Vector3D");
    auto axis = rt::Reflect::field(rt::Dynamic(cls), "X_AXIS");
    axis.as<Vector3D>()->x = 5;
    EXPECT_EQ(rt::Reflect::field(rt::Dynamic(cls), "X_AXIS").as<Vector3D>()->x, 1);
}

TEST(Geometry3D, AppendAppliesAfterAndPrependBefore) {
    Matrix3D m;
    m.appendScale(2, 2, 2);
    m.appendTranslation(10, 0, 0);
    // Append applies after what is there: (1,1,1) is scaled to (2,2,2) and then moved to (12,2,2).
    expectNear(*m.transformVector(rt::make<Vector3D>(1, 1, 1).get()), 12, 2, 2);
    Matrix3D n;
    n.prependScale(2, 2, 2);
    n.prependTranslation(10, 0, 0);
    // Prepend applies before what is there. The translation, prepended last, runs first, giving
    // (11,1,1), and the scale after it gives (22,2,2). The delta form skips translation.
    expectNear(*n.transformVector(rt::make<Vector3D>(1, 1, 1).get()), 22, 2, 2);
    expectNear(*n.deltaTransformVector(rt::make<Vector3D>(1, 1, 1).get()), 2, 2, 2);

    Matrix3D r;
    r.appendRotation(90, Vector3D::zAxis().get(), nullptr);
    // A positive 90 degree turn about z takes the x axis to the y axis.
    expectNear(*r.transformVector(rt::make<Vector3D>(1, 0, 0).get()), 0, 1, 0);
    Matrix3D pivoted;
    pivoted.appendRotation(180, Vector3D::zAxis().get(), rt::make<Vector3D>(5, 0, 0).get());
    // Rotating 180 degrees about the pivot (5,0,0) takes the origin to (10,0,0).
    expectNear(*pivoted.transformVector(rt::make<Vector3D>(0, 0, 0).get()), 10, 0, 0);
}

TEST(Geometry3D, InvertDeterminantAndRawData) {
    Matrix3D m;
    m.appendScale(2, 3, 4);
    m.appendRotation(30, rt::make<Vector3D>(1, 1, 0).get(), nullptr);
    m.appendTranslation(1, 2, 3);
    // Rotation and translation keep the determinant, so it is the product of the scales, 2*3*4 =
    // 24.
    EXPECT_NEAR(m.get_determinant(), 24, 1e-9);
    Matrix3D inv(m.mat());
    ASSERT_TRUE(inv.invert());
    inv.prepend(&m);
    // inv prepended to m gives the identity. Indices 0, 5, 10 and 15, those with i % 5 == 0, are
    // the diagonal of the 16 values.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(inv.mat().m[i], i % 5 == 0 ? 1 : 0, 1e-9) << i;

    Matrix3D flat(std::vector<double>(16, 0.0));
    // A singular matrix makes invert return false and leave its values as they were.
    EXPECT_FALSE(flat.invert());
    EXPECT_EQ(flat.mat().m[0], 0);  // unchanged

    EXPECT_EQ(thrownText([] {
                  Matrix3D bad(std::vector<double>{1, 2, 3});
              }),
              "Error #2004: One of the parameters is invalid.");
    Matrix3D t;
    t.appendTranslation(7, 8, 9);
    auto raw = t.get_rawData();
    // Translation sits at indices 12 to 14, and transpose moves its x to index 3.
    EXPECT_EQ(raw[12], 7);
    EXPECT_EQ(raw[14], 9);
    t.transpose();
    EXPECT_EQ(t.get_rawData()[3], 7);
}

TEST(Geometry3D, DecomposeRecomposeRoundTripsInEveryStyle) {
    Matrix3D m;
    m.appendScale(2, 3, 0.5);
    m.appendRotation(20, Vector3D::xAxis().get(), nullptr);
    m.appendRotation(-35, Vector3D::yAxis().get(), nullptr);
    m.appendRotation(50, Vector3D::zAxis().get(), nullptr);
    m.appendTranslation(4, 5, 6);
    for (auto style : {Orientation::EulerAngles, Orientation::Quaternion, Orientation::AxisAngle}) {
        // Parts are translation, orientation and scale at indices 0, 1 and 2. recompose must
        // rebuild m within 1e-9 for each style.
        auto parts = m.decompose(style);
        ASSERT_EQ(parts->length(), 3u);
        expectNear(*parts->get(0).as<Vector3D>(), 4, 5, 6);
        expectNear(*parts->get(2).as<Vector3D>(), 2, 3, 0.5);
        Matrix3D back;
        ASSERT_TRUE(back.recompose(parts.get(), style));
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(back.mat().m[i], m.mat().m[i], 1e-9) << int(style) << " " << i;
    }
    auto euler = m.decompose(Orientation::EulerAngles);
    // In the Euler style, the orientation holds the three applied angles in radians, in x, y, z
    // order.
    expectNear(*euler->get(1).as<Vector3D>(), 20 * std::numbers::pi / 180, -35 * std::numbers::pi / 180,
               50 * std::numbers::pi / 180);
    Matrix3D zeroScale;
    zeroScale.appendScale(0, 1, 1);
    // A zero scale cannot be decomposed and gives nullptr.
    EXPECT_EQ(zeroScale.decompose(Orientation::EulerAngles), nullptr);
}

TEST(Geometry3D, InterpolateAndPointAt) {
    Matrix3D a, b;
    b.appendRotation(90, Vector3D::zAxis().get(), nullptr);
    b.appendTranslation(10, 0, 0);
    auto half = Matrix3D::interpolate(&a, &b, 0.5);
    // The halfway matrix turns by 45 degrees and moves by 5, so (1,0,0) lands at (5 + sqrt(0.5),
    // sqrt(0.5), 0). That is not the midpoint (5.5, 0.5, 0) of the two matrices' results.
    expectNear(*half->transformVector(rt::make<Vector3D>(1, 0, 0).get()), 5 + std::sqrt(0.5), std::sqrt(0.5), 0);

    Matrix3D look;
    look.pointAt(rt::make<Vector3D>(10, 0, 0).get(), nullptr, nullptr);
    // The default `at` axis (0, 0, -1) now points along +x.
    expectNear(*look.deltaTransformVector(rt::make<Vector3D>(0, 0, -1).get()), 1, 0, 0);
}
