#include "engine/math/Math.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace engine::math {

// ---- scalars

float Repeat(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on length for tiny negative t.
    return r >= length ? 0.0f : std::max(r, 0.0f);
}

float PingPong(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    float r = Repeat(t, 2.0f * length);
    return length - std::abs(r - length);
}

float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    return delta > 180.0f ? delta - 360.0f : delta;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (std::abs(delta) <= maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

bool Approximately(float a, float b) {
    float tolerance =
        std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 8.0f * std::numeric_limits<float>::epsilon());
    return std::abs(b - a) < tolerance;
}

// ---- vectors

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float distance = glm::length(d);
    if (distance <= maxDelta || distance == 0.0f) return target;
    return current + d * (maxDelta / distance);
}

float Angle(const Vector3& from, const Vector3& to) {
    // atan2 of |cross| and dot keeps precision near 0 and 180 degrees, where acos loses it.
    float s = glm::length(glm::cross(from, to));
    float c = glm::dot(from, to);
    if (s == 0.0f && c == 0.0f) return 0.0f;
    return std::atan2(s, c) * Rad2Deg;
}

Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float lengthSquared = glm::dot(onNormal, onNormal);
    if (lengthSquared < std::numeric_limits<float>::min()) return Zero;
    return onNormal * (glm::dot(v, onNormal) / lengthSquared);
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    return v - Project(v, planeNormal);
}

namespace {
constexpr float kTinyLength = 1e-6f;

// Some unit vector perpendicular to the unit vector n.
Vector3 AnyPerpendicular(const Vector3& n) {
    // Cross with the axis least aligned with n, so the result is never near zero.
    Vector3 other = std::abs(n.x) < 0.9f ? Right : Up;
    return glm::normalize(glm::cross(n, other));
}
} // namespace

void OrthoNormalize(Vector3& normal, Vector3& tangent) {
    float normalLength = glm::length(normal);
    normal = normalLength > kTinyLength ? normal / normalLength : Up;
    Vector3 t = tangent - normal * glm::dot(tangent, normal);
    float tangentLength = glm::length(t);
    tangent = tangentLength > kTinyLength ? t / tangentLength : AnyPerpendicular(normal);
}

// ---- rotations

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    float length = glm::length(axis);
    if (length <= kTinyLength) return Identity();
    return glm::angleAxis(degrees * Deg2Rad, axis / length);
}

Quaternion Euler(float x, float y, float z) {
    return AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward);
}

namespace {
// [0, 360) in float, after the conversion from double (which can round up to 360).
float Wrap360(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0) r += 360.0;
    float f = static_cast<float>(r);
    return (f >= 360.0f || f == 0.0f) ? 0.0f : f; // also turns -0 into 0
}
} // namespace

Vector3 EulerAngles(const Quaternion& q) {
    // Work in double from the normalised quaternion's matrix R = Ry * Rx * Rz, where
    //   R[1][2] = -sin x,  R[0][2] = sin y cos x,  R[2][2] = cos y cos x.
    // y comes from the third column; z is then read from Ry^-1 * R = Rx * Rz, whose first row is
    // (cos z, -sin z, 0) whatever x is, so near the poles z absorbs any error in y and the
    // angles still rebuild the same rotation.
    double w = q.w, x = q.x, y = q.y, z = q.z;
    double n = std::sqrt(w * w + x * x + y * y + z * z);
    if (n == 0.0 || !std::isfinite(n)) return Zero;
    w /= n, x /= n, y /= n, z /= n;

    // m[row][col]
    double m00 = 1 - 2 * (y * y + z * z), m01 = 2 * (x * y - w * z), m02 = 2 * (x * z + w * y);
    double m12 = 2 * (y * z - w * x);
    double m20 = 2 * (x * z - w * y), m21 = 2 * (y * z + w * x), m22 = 1 - 2 * (x * x + y * y);

    double cosX = std::hypot(m02, m22);
    double pitch = std::atan2(-m12, cosX);
    double yaw, roll;
    // A float quaternion built at the pole lands within about 3e-7 of it.
    if (cosX > 1e-6) {
        yaw = std::atan2(m02, m22);
        double sy = std::sin(yaw), cy = std::cos(yaw);
        roll = std::atan2(sy * m21 - cy * m01, cy * m00 - sy * m20);
    } else {
        // At the pole only y - z (or y + z) is defined; put it all in y. The rotation this
        // rebuilds is off by at most cosX radians.
        yaw = std::atan2(-m20, m00);
        roll = 0.0;
    }

    constexpr double toDeg = 180.0 / 3.14159265358979323846;
    return {Wrap360(pitch * toDeg), Wrap360(yaw * toDeg), Wrap360(roll * toDeg)};
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    // Double precision: for nearly opposite vectors the answer lives in the tiny sum a + b.
    glm::dvec3 a(from), b(to);
    double fromLength = glm::length(a), toLength = glm::length(b);
    if (fromLength <= kTinyLength || toLength <= kTinyLength) return Identity();
    a /= fromLength;
    b /= toLength;
    glm::dvec3 half = a + b;
    double halfLength = glm::length(half);
    if (halfLength <= 1e-12) {
        Vector3 axis = AnyPerpendicular(Vector3(a));
        return Quaternion(0.0f, axis.x, axis.y, axis.z);
    }
    // Turning by twice the angle from a to the half-way vector h is the quaternion (a.h, a x h).
    half /= halfLength;
    glm::dvec3 c = glm::cross(a, half);
    return glm::normalize(Quaternion(static_cast<float>(glm::dot(a, half)), static_cast<float>(c.x),
                                     static_cast<float>(c.y), static_cast<float>(c.z)));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    float forwardLength = glm::length(forward);
    if (forwardLength <= kTinyLength) return Identity();
    Vector3 f = forward / forwardLength;
    Vector3 right = glm::cross(up, f);
    float rightLength = glm::length(right);
    if (rightLength <= kTinyLength * std::max(glm::length(up), 1.0f)) return FromToRotation(Forward, f);
    right /= rightLength;
    Vector3 u = glm::cross(f, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, u, f)));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    Quaternion r = glm::inverse(a) * b;
    float s = glm::length(Vector3(r.x, r.y, r.z));
    return 2.0f * std::atan2(s, std::abs(r.w)) * Rad2Deg;
}

Vector3 Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Clamp01(t);
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    const Vector3 ua = a / la, ub = b / lb;
    const float radians = std::acos(std::clamp(glm::dot(ua, ub), -1.0f, 1.0f));
    if (radians < 1e-6f) return a + (b - a) * t;
    Vector3 axis = glm::cross(ua, ub);
    if (glm::length(axis) < 1e-6f) {
        // Opposite: any perpendicular axis gives an arc of the right length.
        axis = glm::cross(ua, std::abs(ua.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0));
    }
    return (AngleAxis(glm::degrees(radians) * t, axis) * ua) * (la + (lb - la) * t);
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    return glm::normalize(glm::slerp(a, b, t));
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f || angle <= maxDegrees) return to;
    return SlerpUnclamped(from, to, maxDegrees / angle);
}

Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4x4 m = glm::mat4_cast(glm::normalize(rotation));
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vector4(position, 1.0f);
    return m;
}

// ---- text

namespace {
template <typename T>
std::string ShortestText(T value) {
    if (value == 0) return "0";
    std::array<char, 64> buffer;
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc()) return "?"; // cannot happen: 64 chars hold any double
    return std::string(buffer.data(), end);
}
} // namespace

std::string ToText(float value) {
    return ShortestText(value);
}
std::string ToText(double value) {
    return ShortestText(value);
}

} // namespace engine::math
