#pragma once
// Scalar, vector and rotation helpers in the engine's conventions (see Types.h).
//
// Rotations: a positive angle about an axis turns clockwise when looking along the axis, so
// Euler(0, 90, 0) turns Forward into Right, Euler(90, 0, 0) pitches Forward down, and
// Euler(0, 0, 90) turns Right into Up. Euler angles are applied Z first, then X, then Y:
// Euler(x, y, z) == AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward).

#include "engine/math/Types.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine::math {

// ---- scalars

inline float Clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

// Exact at both ends and monotonic, unlike a + (b - a) * t.
inline float LerpUnclamped(float a, float b, float t) {
    return std::lerp(a, b, t);
}
inline float Lerp(float a, float b, float t) {
    return std::lerp(a, b, Clamp01(t));
}

// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}

// Eases from `from` to `to` with zero slope at both ends; t is clamped.
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = t * t * (3.0f - 2.0f * t);
    return std::lerp(from, to, t);
}

// t wrapped into [0, length) (negative t wraps from the top).
float Repeat(float t, float length);
// t bounced back and forth over [0, length].
float PingPong(float t, float length);
// Shortest signed difference target - current in degrees, in (-180, 180].
float DeltaAngle(float current, float target);

// Steps current towards target by at most maxDelta, never past it; a negative maxDelta backs away.
float MoveTowards(float current, float target, float maxDelta);
// MoveTowards over degrees, going the short way round.
float MoveTowardsAngle(float current, float target, float maxDelta);

// True when a and b differ by less than a millionth of the larger, or by a few float epsilons near 0.
bool Approximately(float a, float b);

// ---- vectors

namespace detail {
template <typename V>
V LerpEach(const V& a, const V& b, float t) {
    V r;
    for (int i = 0; i < V::length(); ++i)
        r[i] = std::lerp(a[i], b[i], t);
    return r;
}
} // namespace detail

inline Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
    return detail::LerpEach(a, b, t);
}
inline Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return detail::LerpEach(a, b, t);
}
// Also Color, which is the same type.
inline Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
    return detail::LerpEach(a, b, t);
}
inline Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    return detail::LerpEach(a, b, Clamp01(t));
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return detail::LerpEach(a, b, Clamp01(t));
}
inline Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
    return detail::LerpEach(a, b, Clamp01(t));
}

// Moves current in a straight line towards target by at most maxDelta, never past it (or away
// from it for a negative maxDelta).
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);

// Unsigned angle between two directions in degrees, [0, 180]; 0 if either is zero.
float Angle(const Vector3& from, const Vector3& to);

// The part of v along onNormal (need not be unit); zero for a zero normal.
Vector3 Project(const Vector3& v, const Vector3& onNormal);
// v with its part along planeNormal removed; v itself for a zero normal.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);

// Makes normal unit length and tangent unit length and perpendicular to it, keeping tangent in
// the plane of the two. Degenerate inputs get a valid pair: a zero normal becomes Up, and a
// tangent parallel to the normal (or zero) becomes some perpendicular direction.
void OrthoNormalize(Vector3& normal, Vector3& tangent);

// Turns a towards b along the arc between them, t clamped to [0, 1], the length going from
// |a| to |b| on the way. Opposite directions turn about some perpendicular axis.
Vector3 Slerp(const Vector3& a, const Vector3& b, float t);

// ---- rotations

inline Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    return q * v;
}

// Rotation by `degrees` about `axis` (need not be unit); identity for a zero axis.
Quaternion AngleAxis(float degrees, const Vector3& axis);

Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}

// Degrees that Euler() turns back into q, each in [0, 360). x comes back in [0, 90] or
// [270, 360); at the poles (x = 90 or 270) y and z are not unique and z is reported as 0.
Vector3 EulerAngles(const Quaternion& q);

// Rotation whose forward is `forward` and whose up is as close to `up` as possible. A zero
// forward gives the identity; a forward parallel to up gives the shortest turn from Forward.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Up);

// Shortest rotation turning direction `from` into direction `to`; opposite directions turn
// 180 degrees about some perpendicular axis, and a zero vector gives the identity.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);

// Angle in degrees of the rotation taking a to b, [0, 180].
float Angle(const Quaternion& a, const Quaternion& b);

// Spherical interpolation along the short way; t is clamped to [0, 1] by Slerp only.
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
inline Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

// Turns from towards to by at most maxDegrees, never past it.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);

// Local-to-world matrix: scale, then rotate, then translate.
Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

// ---- text

// Shortest text that reads back as the same number: "5", "0.1", "-1.25", "1e+20". Negative
// zero prints as "0" so checks need not care which zero a computation produced.
std::string ToText(float value);
std::string ToText(double value);

} // namespace engine::math
