#pragma once

#include <cmath>
#include <cstdint>

class Stream;

// The numeric toolkit: 3-float vectors, 3 x 3 rotations in row-vector convention, the scene
// graph's `Transform`, 4 x 4 forms for the two renderers, and 32-bit colours. Single precision
// throughout. Angles are radians unless a name says degrees.

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f; // height
    float z = 0.0f;
};

// Row-major; vectors are rows, so v x M gives x' = x*m0 + y*m3 + z*m6 and so on.
struct Mat3 {
    float m[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

// Rotation, translation and per-axis scale: 15 floats in this order, also their order in files.
struct Transform {
    Mat3 rotation;
    Vec3 translation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

// Row-major in memory, translation in elements 12, 13, 14; the same memory serves Direct3D (row
// vectors) and OpenGL (column-major) unchanged.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// 0xAARRGGBB; in memory the bytes B, G, R, A.
using ColorRGBA = std::uint32_t;

// Vectors. The small ones are defined here so that the simulation's inner loops (sweeps,
// particles) do not pay a call for each; the arithmetic and its order are the same wherever
// they are expanded (no contraction is allowed).
inline Vec3 vec3Add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 vec3Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 vec3Scaled(const Vec3& v, float k) {
    return {v.x * k, v.y * k, v.z * k};
}
inline void vec3Scale(Vec3& v, float k) {
    v.x *= k;
    v.y *= k;
    v.z *= k;
}
// v * (1 / k): one reciprocal, then three products.
inline Vec3 vec3Divided(const Vec3& v, float k) {
    const float r = 1.0f / k;
    return {v.x * r, v.y * r, v.z * r};
}
// Zero for a zero vector.
inline float vec3Length(const Vec3& v) {
    const float sum = v.x * v.x + v.y * v.y + v.z * v.z;
    return sum > 0.0f ? std::sqrt(sum) : 0.0f;
}
// v *= 1 / length. A zero vector turns into non-numbers: callers that may hold one test first.
void vec3Normalize(Vec3& v);
inline bool vec3NotEqual(const Vec3& v, float x, float y, float z) {
    return v.x != x || v.y != y || v.z != z;
}
inline float vec3Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v x M (rotate a row vector).
Vec3 mat3MulVec(const Mat3& m, const Vec3& v);
// M x v as a column: the inverse rotation of mat3MulVec for an orthonormal M.
Vec3 mat3TransposedMulVec(const Mat3& m, const Vec3& v);

// Matrices.
void mat3Identity(Mat3& m);
void mat3Copy(Mat3& dst, const Mat3& src);
// out = B x A: with row vectors, v x out applies B first, then A. out may alias A or B.
void mat3Multiply(Mat3& out, const Mat3& a, const Mat3& b);
// out = B x transpose(A).
void mat3MultiplyTransposed(Mat3& out, const Mat3& a, const Mat3& b);
void mat3RotationX(Mat3& m, float angle);
void mat3RotationY(Mat3& m, float angle);
void mat3RotationZ(Mat3& m, float angle);
// M = M x R: the new rotation applies after M.
void mat3RotateX(Mat3& m, float angle);
void mat3RotateY(Mat3& m, float angle);
void mat3RotateZ(Mat3& m, float angle);
void mat3FromAxisAngle(Mat3& m, float angle, const Vec3& unitAxis);
void mat3RotateAxis(Mat3& m, float angle, const Vec3& unitAxis);
// Rows 0 and 1 normalised; row 2 = row 0 x row 1; row 1 = row 2 x row 0.
void mat3Orthonormalize(Mat3& m);
// Row 2 = unit direction from -> to; row 0 = normalise(row 2 x up); row 1 = row 2 x row 0.
void mat3LookAt(Mat3& out, const Vec3& from, const Vec3& to);
void mat3LookAtUp(Mat3& out, const Vec3& up, const Vec3& from, const Vec3& to);
// Rotation rows right = unit(up x forward), up' = forward x right, forward = unit(target - eye):
// the rotation of a camera or model at eye facing target with its top toward up. False, with out
// unchanged, when eye and target coincide or up is parallel to the view.
bool lookAtBasis(Mat3& out, const Vec3& target, const Vec3& eye, const Vec3& up);

// The heading of v about the vertical axis in whole degrees, 0 along +z, 90 along +x. This is the
// system's own 2*atan(x) form, not atan2: (0.707, 0, -0.707) gives 160.
int headingDegrees(const Vec3& v);

// Transforms.
void transformIdentity(Transform& t);
void transformCopy(Transform& dst, const Transform& src);
// Child rotation first, then the parent's; translation scaled by the parent's scale.
void transformCompose(Transform& out, const Transform& parent, const Transform& child);
// 15 floats R, t, s through tryReadFloat; false at the first short read.
bool readTransform(Transform& t, Stream& stream);
// The 4 x 4 forms: Direct3D world (rows scaled), OpenGL world (columns scaled), Direct3D view,
// OpenGL view and the camera matrix.
void transformToMatrix(Mat4& out, const Transform& t);
void transformToMatrixGL(Mat4& out, const Transform& t);
void transformToViewMatrix(Mat4& out, const Transform& t);
void transformToViewMatrixGL(Mat4& out, const Transform& t);
void transformToCameraMatrix(Mat4& out, const Transform& t);

// Colours.
// Channels in 0..1, each times 255 truncated.
ColorRGBA colorFromFloats(float r, float g, float b, float a);
// Each byte of c becomes trunc(t*other + (1 - t)*c).
void colorLerp(ColorRGBA& c, ColorRGBA other, float t);
bool colorDiffers(ColorRGBA a, ColorRGBA b);

constexpr float kPi = 3.14159265358979323846f;
