/*
 * Pins the numeric results of the vector, matrix, transform, colour and random helpers with small
 * hand-checkable inputs. Float results are mostly compared within a tolerance through two shared
 * helpers, while packed colours and random draws must match exactly. The matrix cases fix
 * conventions that callers rely on: the order of multiplication, the sign of a rotation, and which
 * elements carry scale and translation. The random test works on a shared generator, so it resets
 * that before and after use.
 */
#include "core/Math.h"
#include "core/Random.h"
#include "core/Stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Compares in storage order. The array reference accepts a braced list, but a list shorter than 16
// still compiles and is filled up with zeros.
void expectMat4(const Mat4& m, const float (&expected)[16]) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-5f) << "element " << i;
}

} // namespace

// The axis directions give the usual angles, but the diagonals do not: atan2(x, z) would give 135
// and 225 where 160 and 109 are pinned. A vertical vector gives 0.
TEST(Math, HeadingDegreesKeepsItsOwnForm) {
    struct Case {
        Vec3 v;
        int degrees;
    } const cases[] = {
        {{1, 0, 0}, 90},          {{0, 0, 1}, 0},   {{0, 0, -1}, 180},
        {{-1, 0, 0}, 270},        {{0, 5, 0}, 0},   {{0.707f, 0, -0.707f}, 160},
        {{-0.707f, 0, -0.707f}, 109},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headingDegrees(c.v), c.degrees) << c.v.x << "," << c.v.y << "," << c.v.z;
}

TEST(Math, RotationsAndMultiplyOrder) {
    Mat3 ry;
    mat3RotationY(ry, kPi / 2);
    expectVec(mat3MulVec(ry, {1, 0, 0}), 0, 0, -1);
    // A rotation's transpose is its inverse, so the vector must come back unchanged.
    expectVec(mat3TransposedMulVec(ry, mat3MulVec(ry, {0.3f, 0.5f, 0.7f})), 0.3f, 0.5f, 0.7f);

    Mat3 rx, out;
    mat3RotationX(rx, kPi / 2);
    mat3Multiply(out, rx, ry); // ry applies first
    const Vec3 v{0.2f, -0.4f, 0.9f};
    const Vec3 expected = mat3MulVec(rx, mat3MulVec(ry, v));
    const Vec3 got = mat3MulVec(out, v);
    expectVec(got, expected.x, expected.y, expected.z);

    Mat3 rotated = rx;
    mat3RotateY(rotated, kPi / 2); // M x R: y rotation after x
    const Vec3 after = mat3MulVec(rotated, v);
    const Vec3 manual = mat3MulVec(ry, mat3MulVec(rx, v));
    expectVec(after, manual.x, manual.y, manual.z);

    // The axis-angle form turns the other way round from the axis rotations.
    Mat3 axis, back;
    mat3FromAxisAngle(axis, kPi / 2, {0, 1, 0});
    mat3RotationY(back, -kPi / 2);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(axis.m[i], back.m[i], 1e-6f);
}

TEST(Math, LookAtAndOrthonormalize) {
    Mat3 m;
    mat3LookAt(m, {0, 0, 0}, {0, 0, 5});
    // Looking along +z negates both the x and y rows, which keeps the determinant at +1.
    const float expected[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-6f);
    // Row 1 leans towards row 0 and the rows have lengths other than 1, so both the projection and
    // the scaling have work to do.
    Mat3 skew{{2, 0, 0, 0.5f, 3, 0, 0, 0, 9}};
    mat3Orthonormalize(skew);
    const Vec3 r0{skew.m[0], skew.m[1], skew.m[2]}, r1{skew.m[3], skew.m[4], skew.m[5]};
    const Vec3 r2{skew.m[6], skew.m[7], skew.m[8]};
    EXPECT_NEAR(vec3Dot(r0, r1), 0.0f, 1e-6f);
    EXPECT_NEAR(vec3Dot(r1, r2), 0.0f, 1e-6f);
    EXPECT_NEAR(vec3Length(r0), 1.0f, 1e-6f);
}

TEST(Math, LookAtBasisIsOrthonormalAndRefusesDegenerateInput) {
    Mat3 m;
    ASSERT_TRUE(lookAtBasis(m, Vec3{0, 0, 0}, Vec3{3, 4, -12}, Vec3{0, 1, 0}));
    const Vec3 r{m.m[0], m.m[1], m.m[2]}, u{m.m[3], m.m[4], m.m[5]}, f{m.m[6], m.m[7], m.m[8]};
    EXPECT_NEAR(vec3Dot(r, r), 1.0f, 1e-5f);
    EXPECT_NEAR(vec3Dot(u, u), 1.0f, 1e-5f);
    EXPECT_NEAR(vec3Dot(r, f), 0.0f, 1e-5f);
    EXPECT_NEAR(vec3Dot(u, f), 0.0f, 1e-5f);
    EXPECT_GT(u.y, 0.0f);
    // The offset to the target is (3, 4, -12) with length 13. A positive 12/13 means the third row
    // points from the target back to the eye.
    EXPECT_NEAR(f.z, 12.0f / 13.0f, 1e-5f);
    const Mat3 before = m;
    // No direction exists when eye and target coincide, and in the next call the view runs
    // parallel to up. Both must return false and leave the matrix exactly as it was.
    EXPECT_FALSE(lookAtBasis(m, Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{0, 1, 0}));
    EXPECT_FALSE(lookAtBasis(m, Vec3{0, 5, 0}, Vec3{0, 0, 0}, Vec3{0, 1, 0}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.m[i], before.m[i]);
}

TEST(Math, VectorBasics) {
    EXPECT_FLOAT_EQ(vec3Length({3, 4, 0}), 5.0f);
    EXPECT_FLOAT_EQ(vec3Length({0, 0, 0}), 0.0f);
    expectVec(vec3Divided({2, 4, 8}, 2), 1, 2, 4);
    EXPECT_TRUE(vec3NotEqual({1, 2, 3}, 1, 2, 4));
    EXPECT_FALSE(vec3NotEqual({1, 2, 3}, 1, 2, 3));
}

// One rotation with non-uniform scale through all five 4 x 4 forms: rows are scaled for
// Direct3D, columns for OpenGL.
TEST(Math, TransformMatrixForms) {
    Transform t;
    t.rotation = Mat3{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    t.translation = {5, 6, 7};
    t.scale = {2, 3, 4};
    Mat4 m;
    transformToMatrix(m, t);
    // Row 0 is (0, 1, 0) times 2 and row 1 is (-1, 0, 0) times 3.
    expectMat4(m, {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1});
    transformToMatrixGL(m, t);
    expectMat4(m, {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1});
    transformToViewMatrix(m, t);
    // The 3 x 3 part is the first form transposed. The translation is the negated dot product with
    // each rotation row, without scale: row 1 gives -(-5) = 5.
    expectMat4(m, {0, -3, 0, 0, 2, 0, 0, 0, 0, 0, 4, 0, -6, 5, -7, 1});
    transformToViewMatrixGL(m, t);
    // Here the translation is first divided by the scale, giving (2.5, 2, 1.75), and then dotted
    // with the rows and negated.
    expectMat4(m, {0, -3, 0, 0, 2, 0, 0, 0, 0, 0, 4, 0, -2, 2.5f, -1.75f, 1});
    transformToCameraMatrix(m, t);
    // The translation is only negated, not rotated, and sits in the last element of each row.
    expectMat4(m, {0, -3, 0, -5, 2, 0, 0, -6, 0, 0, 4, -7, 0, 0, 0, 1});
}

TEST(Math, TransformComposeAndRead) {
    Transform identity, child, out;
    child.rotation = Mat3{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    child.translation = {1, 2, 3};
    child.scale = {2, 2, 2};
    transformCompose(out, identity, child);
    // A byte comparison, so even -0 in place of 0 would fail.
    EXPECT_EQ(std::memcmp(&out, &child, sizeof out), 0);

    Transform parent;
    mat3RotationY(parent.rotation, kPi / 2);
    parent.translation = {10, 0, 0};
    parent.scale = {3, 1, 1};
    Transform leaf;
    leaf.translation = {1, 0, 0};
    transformCompose(out, parent, leaf);
    // The parent's scale acts before its rotation: (1, 0, 0) becomes (3, 0, 0), turns to (0, 0,
    // -3), then moves by 10 in x.
    expectVec(out.translation, 10, 0, -3);
    expectVec(out.scale, 3, 1, 1);

    // Each float equals its position, which shows the stream order: nine for rotation, three for
    // translation, three for scale.
    float floats[15];
    for (int i = 0; i < 15; ++i)
        floats[i] = float(i);
    MemoryStream s(floats, 0, sizeof floats);
    Transform read;
    ASSERT_TRUE(readTransform(read, s));
    EXPECT_EQ(read.rotation.m[8], 8.0f);
    expectVec(read.translation, 9, 10, 11);
    expectVec(read.scale, 12, 13, 14);
    // One float short, so the read has to report failure.
    MemoryStream shortStream(floats, 0, 14 * 4);
    EXPECT_FALSE(readTransform(read, shortStream));
}

TEST(Math, Colours) {
    // Half of 255 is 127.5, cut down to 0x7f rather than rounded to 0x80.
    EXPECT_EQ(colorFromFloats(1, 0.5f, 0, 1), 0xffff7f00u);
    ColorRGBA c = 0x00000000;
    colorLerp(c, 0xff80ff40, 0.5f);
    // Each byte is blended separately, the top one included: 0x80 gives 0x40 and 0xff gives 0x7f.
    EXPECT_EQ(c, 0x7f407f20u);
    EXPECT_TRUE(colorDiffers(0x01000000, 0));
    EXPECT_FALSE(colorDiffers(0x12345678, 0x12345678));
}

// The generator's first values are fixed for all time: simulated levels depend on them.
TEST(Random, FifteenBitSequenceIsPinned) {
    resetRand15();
    const int first[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};
    for (const int expected : first)
        EXPECT_EQ(rand15(), expected);
    // The upper bound is exclusive for both helpers, so a result equal to 3.0 or 7 fails.
    resetRand15();
    for (int i = 0; i < 10000; ++i) {
        const float f = randomFloat(3.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 3.0f);
        const int n = randomInt(7);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 7);
    }
    // A new source starts at the first pinned value, whatever was drawn from the shared generator
    // before.
    RandomSource decoration;
    EXPECT_EQ(decoration.next(), 16838);
    // Puts the shared generator back at its start for tests that run later in this process.
    resetRand15();
}
