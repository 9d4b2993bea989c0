/*
 * Plain float arithmetic for vectors, quaternions and colours, passed by value. Angles enter as
 * degrees through euler, which builds one turn per axis with axis_angle and multiplies the three;
 * to_euler takes such a product apart again. rotate and inverse rely on unit length without
 * checking it, so a product that may have drifted goes through normalized first.
 */
#pragma once
// Small value types for positions and rotations. Rotations are unit quaternions; scene files give
// them as Euler angles in degrees (applied Z, then X, then Y, the usual order for a Y-up world).

#include <cmath>

namespace engine {

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const {
        float l = length();
        // A near-zero vector gives the zero vector instead of dividing by almost nothing, so the
        // result is not certain to have length 1.
        return l > 1e-9f ? *this / l : Vec3{};
    }
};

constexpr float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(const Vec3& a, const Vec3& b) {
    return (a - b).length();
}

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static Quat axis_angle(const Vec3& axis, float radians);
    // Degrees, applied Z, then X, then Y.
    static Quat euler(const Vec3& degrees);
    Vec3 to_euler() const;

    // In a * b, b turns the point first and a second, so a parent's rotation goes on the left of
    // its child's.
    Quat operator*(const Quat& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Gives q * v * inverse(q) with two cross products. A quarter turn about Y (y = w = 0.7071) on
    // (0, 0, 1): t is (1.414, 0, 0), v + t * w is (1, 0, 1), the last cross adds (0, 0, -1), and
    // the result is (1, 0, 0).
    Vec3 rotate(const Vec3& v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    // The conjugate, which is the inverse only at unit length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 1e-9f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    constexpr bool operator==(const Quat&) const = default;

    Vec3 forward() const { return rotate({0, 0, 1}); }
    Vec3 right() const { return rotate({1, 0, 0}); }
    Vec3 up() const { return rotate({0, 1, 0}); }
};

inline Quat Quat::axis_angle(const Vec3& axis, float radians) {
    Vec3 a = axis.normalized();
    float s = std::sin(radians * 0.5f);
    return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
}

inline Quat Quat::euler(const Vec3& d) {
    constexpr float k = 3.14159265358979f / 180.0f;
    Quat qx = axis_angle({1, 0, 0}, d.x * k);
    Quat qy = axis_angle({0, 1, 0}, d.y * k);
    Quat qz = axis_angle({0, 0, 1}, d.z * k);
    // The rightmost factor acts first, which gives Z, X, Y.
    return (qy * qx * qz).normalized();
}

inline Vec3 Quat::to_euler() const {
    constexpr float k = 180.0f / 3.14159265358979f;
    // Inverse of the Y * X * Z composition above.
    float sinx = 2.0f * (w * x - y * z);
    // Rounding can push the sine just past 1, where asin would return NaN.
    sinx = sinx > 1 ? 1 : (sinx < -1 ? -1 : sinx);
    float ex = std::asin(sinx);
    float ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    float ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    return {ex * k, ey * k, ez * k};
}

}  // namespace engine

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace engine
