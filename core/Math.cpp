/*
 * Implements the row-vector rotation, transform and packed-colour arithmetic, working only on the
 * arguments with no state kept between calls. Matrix products are built in a local and then
 * stored, and the in-place rotations make a fresh rotation and multiply it on through one helper.
 * Transforms are composed from those products, then expanded into 4 x 4 forms that differ in where
 * the scale and the translation go. Functions that divide by a length need a non-zero vector
 * unless they test for it themselves.
 */
#include "core/Math.h"

#include "core/Stream.h"

#include <cmath>

void vec3Normalize(Vec3& v) { vec3Scale(v, 1.0f / vec3Length(v)); }

Vec3 mat3MulVec(const Mat3& m, const Vec3& v) {
    const float* e = m.m;
    return {v.x * e[0] + v.y * e[3] + v.z * e[6], v.x * e[1] + v.y * e[4] + v.z * e[7],
            v.x * e[2] + v.y * e[5] + v.z * e[8]};
}

// Each result component is the dot product of v with one row, so for a basis from lookAtBasis the
// result is v measured along right, up' and forward.
Vec3 mat3TransposedMulVec(const Mat3& m, const Vec3& v) {
    const float* e = m.m;
    return {e[0] * v.x + e[1] * v.y + e[2] * v.z, e[3] * v.x + e[4] * v.y + e[5] * v.z,
            e[6] * v.x + e[7] * v.y + e[8] * v.z};
}

// The default member values of Mat3 are the identity, so assigning a fresh one is enough.
void mat3Identity(Mat3& m) { m = Mat3{}; }

void mat3Copy(Mat3& dst, const Mat3& src) { dst = src; }

void mat3Multiply(Mat3& out, const Mat3& a, const Mat3& b) {
    // The product is built in r because postMultiply passes the same matrix as out and b; writing
    // straight to out would overwrite elements still to be read.
    Mat3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += b.m[i * 3 + k] * a.m[k * 3 + j];
            r.m[i * 3 + j] = sum;
        }
    }
    out = r;
}

// Element (i, j) is row i of b dotted with row j of a. When a is orthonormal, out is the rotation
// left after undoing a: out x A gives B again.
void mat3MultiplyTransposed(Mat3& out, const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += b.m[i * 3 + k] * a.m[j * 3 + k];
            r.m[i * 3 + j] = sum;
        }
    }
    out = r;
}

// A positive angle turns +y toward +z: at 90 degrees row 1 becomes (0, 0, 1).
void mat3RotationX(Mat3& m, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    m = Mat3{{1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c}};
}

// A positive angle turns +z toward +x, the direction in which headingDegrees grows.
void mat3RotationY(Mat3& m, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    m = Mat3{{c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c}};
}

void mat3RotationZ(Mat3& m, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    m = Mat3{{c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f}};
}

namespace {

// M = M x R, so that R applies after M.
void postMultiply(Mat3& m, const Mat3& r) { mat3Multiply(m, r, m); }

} // namespace

// The turn is about the fixed x axis of the space M maps into, not about M's own row 0.
void mat3RotateX(Mat3& m, float angle) {
    Mat3 r;
    mat3RotationX(r, angle);
    postMultiply(m, r);
}

void mat3RotateY(Mat3& m, float angle) {
    Mat3 r;
    mat3RotationY(r, angle);
    postMultiply(m, r);
}

void mat3RotateZ(Mat3& m, float angle) {
    Mat3 r;
    mat3RotationZ(r, angle);
    postMultiply(m, r);
}

// The axis must have unit length, or the result is not a rotation. The sense is opposite to the
// single-axis functions: for axis (0, 0, 1) row 0 is (c, -s, 0), where mat3RotationZ has (c, s,
// 0).
void mat3FromAxisAngle(Mat3& m, float angle, const Vec3& a) {
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    m = Mat3{{c + k * a.x * a.x, k * a.x * a.y - s * a.z, k * a.x * a.z + s * a.y,
              k * a.x * a.y + s * a.z, c + k * a.y * a.y, k * a.y * a.z - s * a.x,
              k * a.x * a.z - s * a.y, k * a.y * a.z + s * a.x, c + k * a.z * a.z}};
}

void mat3RotateAxis(Mat3& m, float angle, const Vec3& unitAxis) {
    Mat3 r;
    mat3FromAxisAngle(r, angle, unitAxis);
    postMultiply(m, r);
}

namespace {

Vec3 row(const Mat3& m, int i) { return {m.m[i * 3], m.m[i * 3 + 1], m.m[i * 3 + 2]}; }

void setRow(Mat3& m, int i, const Vec3& v) {
    m.m[i * 3] = v.x;
    m.m[i * 3 + 1] = v.y;
    m.m[i * 3 + 2] = v.z;
}

} // namespace

// Row 0 keeps its direction and row 1 loses its part along row 0. The old row 2 is never read, so
// a mirrored matrix comes out right-handed.
void mat3Orthonormalize(Mat3& m) {
    Vec3 r0 = row(m, 0), r1 = row(m, 1);
    vec3Normalize(r0);
    vec3Normalize(r1);
    const Vec3 r2 = vec3Cross(r0, r1);
    r1 = vec3Cross(r2, r0);
    setRow(m, 0, r0);
    setRow(m, 1, r1);
    setRow(m, 2, r2);
}

// Needs from and to apart and up off the line between them, since neither normalise is guarded.
// Row 1 points away from up: looking along +z with up +y gives rows (-1, 0, 0), (0, -1, 0), (0, 0,
// 1), where lookAtBasis gives the identity.
void mat3LookAtUp(Mat3& out, const Vec3& up, const Vec3& from, const Vec3& to) {
    Vec3 r2 = vec3Sub(to, from);
    vec3Normalize(r2);
    Vec3 r0 = vec3Cross(r2, up);
    vec3Normalize(r0);
    const Vec3 r1 = vec3Cross(r2, r0);
    setRow(out, 0, r0);
    setRow(out, 1, r1);
    setRow(out, 2, r2);
}

bool lookAtBasis(Mat3& out, const Vec3& target, const Vec3& eye, const Vec3& up) {
    const Vec3 view = vec3Sub(target, eye);
    const float viewLength = vec3Length(view);
    // vec3Length also returns 0 when its sum is not a number, so such input is refused here as
    // well.
    if (!(viewLength > 0.0f))
        return false;
    const Vec3 forward = vec3Scaled(view, 1.0f / viewLength);
    const Vec3 side = vec3Cross(up, forward);
    const float sideLength = vec3Length(side);
    if (!(sideLength > 0.0f))
        return false;
    // Dividing by sideLength removes both the length of up and the sine of its angle to forward,
    // so up need not be a unit vector.
    const Vec3 right = vec3Scaled(side, 1.0f / sideLength);
    setRow(out, 0, right);
    setRow(out, 1, vec3Cross(forward, right));
    setRow(out, 2, forward);
    return true;
}

void mat3LookAt(Mat3& out, const Vec3& from, const Vec3& to) {
    mat3LookAtUp(out, Vec3{0.0f, 1.0f, 0.0f}, from, to);
}

int headingDegrees(const Vec3& v) {
    Vec3 flat{v.x, 0.0f, v.z};
    // A vertical or zero vector has no heading; it is taken as +z, giving 0, because normalising
    // it would produce non-numbers.
    if (flat.x * flat.x + flat.z * flat.z == 0.0f)
        flat = Vec3{0.0f, 0.0f, 1.0f};
    else
        vec3Normalize(flat);
    // The factor is 2 * 180 / pi, so a unit x of 1 gives 90 and -1 gives -90, which the wrap below
    // turns into 270.
    float h = std::atan(flat.x) * 114.59155f;
    if (flat.z < 0.0f)
        h += flat.x <= 0.0f ? 180.0f : 90.0f;
    if (h < 0.0f)
        h += 360.0f;
    else if (h >= 360.0f)
        h -= 360.0f;
    return int(h);
}

void transformIdentity(Transform& t) { t = Transform{}; }

void transformCopy(Transform& dst, const Transform& src) { dst = src; }

// The result is built in r, so out may be parent or child. With parent scale 2, no rotation and
// translation x 10, a child at x 3 lands at 3 * 2 + 10 = 16. Scales multiply axis by axis,
// ignoring the child's rotation.
void transformCompose(Transform& out, const Transform& parent, const Transform& child) {
    Transform r;
    mat3Multiply(r.rotation, parent.rotation, child.rotation);
    const Vec3 scaled{child.translation.x * parent.scale.x, child.translation.y * parent.scale.y,
                      child.translation.z * parent.scale.z};
    r.translation = vec3Add(mat3MulVec(parent.rotation, scaled), parent.translation);
    r.scale = Vec3{child.scale.x * parent.scale.x, child.scale.y * parent.scale.y,
                   child.scale.z * parent.scale.z};
    out = r;
}

bool readTransform(Transform& t, Stream& stream) {
    // All values are collected first, so t is unchanged when the read fails partway.
    float values[15];
    for (float& value : values) {
        if (!stream.tryReadFloat(value))
            return false;
    }
    for (int i = 0; i < 9; ++i)
        t.rotation.m[i] = values[i];
    t.translation = Vec3{values[9], values[10], values[11]};
    t.scale = Vec3{values[12], values[13], values[14]};
    return true;
}

namespace {

// Any index other than 0 or 1 selects z.
float scaleComponent(const Vec3& s, int i) { return i == 0 ? s.x : (i == 1 ? s.y : s.z); }

float translationComponent(const Transform& t, int i) {
    return scaleComponent(t.translation, i);
}

} // namespace

// Scaling row i by component i stretches along the object's own axes, before the rotation.
void transformToMatrix(Mat4& out, const Transform& t) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out.m[i * 4 + j] = t.rotation.m[i * 3 + j] * scaleComponent(t.scale, i);
        out.m[i * 4 + 3] = 0.0f;
    }
    out.m[12] = t.translation.x;
    out.m[13] = t.translation.y;
    out.m[14] = t.translation.z;
    out.m[15] = 1.0f;
}

// Scaling column j stretches along the axes after rotation. The result equals transformToMatrix
// when the three scales are equal.
void transformToMatrixGL(Mat4& out, const Transform& t) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out.m[i * 4 + j] = t.rotation.m[i * 3 + j] * scaleComponent(t.scale, j);
        out.m[i * 4 + 3] = 0.0f;
    }
    out.m[12] = t.translation.x;
    out.m[13] = t.translation.y;
    out.m[14] = t.translation.z;
    out.m[15] = 1.0f;
}

namespace {

// Element (i, j) = R(j, i) * s_j: the transposed rotation with scaled columns.
void viewRotation(Mat4& out, const Transform& t) {
    // Elements 12 to 15 are not written here; each caller must fill them.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out.m[i * 4 + j] = t.rotation.m[j * 3 + i] * scaleComponent(t.scale, j);
        out.m[i * 4 + 3] = 0.0f;
    }
}

} // namespace

// The last row is -t dotted with each rotation row, without scale. At unit scale and with an
// orthonormal rotation this is the inverse of the world matrix.
void transformToViewMatrix(Mat4& out, const Transform& t) {
    viewRotation(out, t);
    for (int j = 0; j < 3; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k)
            sum += translationComponent(t, k) * t.rotation.m[j * 3 + k];
        out.m[12 + j] = -sum;
    }
    out.m[15] = 1.0f;
}

// The translation is divided by the scale first, so no scale component may be zero. With no
// rotation, x 4 and scale 2 give element 12 = -2, where transformToViewMatrix gives -4.
void transformToViewMatrixGL(Mat4& out, const Transform& t) {
    viewRotation(out, t);
    for (int j = 0; j < 3; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k)
            sum += translationComponent(t, k) / scaleComponent(t.scale, k) * t.rotation.m[j * 3 + k];
        out.m[12 + j] = -sum;
    }
    out.m[15] = 1.0f;
}

void transformToCameraMatrix(Mat4& out, const Transform& t) {
    viewRotation(out, t);
    // These replace zeros stored by viewRotation, so they must come after it. The translation is
    // only negated, neither rotated nor scaled.
    out.m[3] = -t.translation.x;
    out.m[7] = -t.translation.y;
    out.m[11] = -t.translation.z;
    out.m[12] = out.m[13] = out.m[14] = 0.0f;
    out.m[15] = 1.0f;
}

ColorRGBA colorFromFloats(float r, float g, float b, float a) {
    const auto byte = [](float v) { return std::uint32_t(int(v * 255.0f)) & 0xff; };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// At t = 0.25 a byte going from 100 to 200 becomes 125. With t outside 0..1 a byte can wrap: t = 2
// gives 300, stored as 44.
void colorLerp(ColorRGBA& c, ColorRGBA other, float t) {
    ColorRGBA result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float from = float((c >> shift) & 0xff);
        const float to = float((other >> shift) & 0xff);
        result |= (std::uint32_t(int(t * to + (1.0f - t) * from)) & 0xff) << shift;
    }
    c = result;
}

// A difference in alpha alone counts.
bool colorDiffers(ColorRGBA a, ColorRGBA b) { return a != b; }
