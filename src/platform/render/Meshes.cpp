#include "Meshes.h"

#include <cmath>

namespace render {

using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;

void add_quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    auto base = static_cast<unsigned short>(m.vertices.size());
    for (const Vec3& p : {a, b, c, d}) m.vertices.push_back({p, n});
    for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<unsigned short>(base + i));
}

MeshData box() {
    MeshData m;
    const float h = 0.5f;
    // +x, -x, +y, -y, +z, -z; corners counter-clockwise seen from outside.
    add_quad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    add_quad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    add_quad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    add_quad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    add_quad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    add_quad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    return m;
}

MeshData plane() {
    MeshData m;
    add_quad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
    return m;
}

MeshData cylinder(int n) {
    MeshData m;
    const float r = 0.5f, h = 0.5f;
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
        Vec3 p0{r * std::cos(a0), 0, r * std::sin(a0)}, p1{r * std::cos(a1), 0, r * std::sin(a1)};
        // Flat-shaded sides keep the low-poly look.
        float am = (a0 + a1) / 2;
        Vec3 side{std::cos(am), 0, std::sin(am)};
        add_quad(m, p1 + Vec3{0, -h, 0}, p0 + Vec3{0, -h, 0}, p0 + Vec3{0, h, 0},
                 p1 + Vec3{0, h, 0}, side);
    }
    for (float y : {h, -h}) {
        auto centre = static_cast<unsigned short>(m.vertices.size());
        Vec3 up{0, y > 0 ? 1.0f : -1.0f, 0};
        m.vertices.push_back({{0, y, 0}, up});
        for (int i = 0; i <= n; ++i) {
            float a = 2 * kPi * i / n;
            m.vertices.push_back({{r * std::cos(a), y, r * std::sin(a)}, up});
        }
        for (int i = 0; i < n; ++i) {
            auto a = static_cast<unsigned short>(centre + 1 + i);
            auto b = static_cast<unsigned short>(centre + 2 + i);
            if (y > 0)
                m.indices.insert(m.indices.end(), {centre, b, a});
            else
                m.indices.insert(m.indices.end(), {centre, a, b});
        }
    }
    return m;
}

// A sphere of radius 0.5 whose caps are `cap` high and sit `stretch` above and below the centre:
// (0.5, 0) is the sphere; (0.25, 0.25) the capsule, end caps and the band between them inside the
// unit box. `rings` (even) from pole to pole, `segments` round.
MeshData rounded(float cap, float stretch, int rings, int segments) {
    MeshData m;
    const float r = 0.5f;
    for (int i = 0; i <= rings; ++i) {
        float v = kPi * i / rings;  // 0 at the top
        float y = cap * std::cos(v), ring = r * std::sin(v);
        float shift = i <= rings / 2 ? stretch : -stretch;
        for (int j = 0; j <= segments; ++j) {
            float a = 2 * kPi * j / segments;
            Vec3 n =
                Vec3{std::sin(v) * std::cos(a), std::cos(v) * r / cap, std::sin(v) * std::sin(a)}
                    .normalized();
            m.vertices.push_back({{ring * std::cos(a), y + shift, ring * std::sin(a)}, n});
        }
        if (stretch > 0 && i == rings / 2) {
            // The same ring again, lower: the straight band between the caps.
            for (int j = 0; j <= segments; ++j) {
                float a = 2 * kPi * j / segments;
                Vec3 n{std::cos(a), 0, std::sin(a)};
                m.vertices.push_back({{ring * std::cos(a), y - stretch, ring * std::sin(a)}, n});
            }
        }
    }
    int rows = static_cast<int>(m.vertices.size()) / (segments + 1) - 1;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < segments; ++j) {
            auto a = static_cast<unsigned short>(i * (segments + 1) + j);
            auto b = static_cast<unsigned short>(a + segments + 1);
            m.indices.insert(m.indices.end(), {a, static_cast<unsigned short>(a + 1), b});
            m.indices.insert(m.indices.end(), {static_cast<unsigned short>(a + 1),
                                               static_cast<unsigned short>(b + 1), b});
        }
    return m;
}

}  // namespace

MeshData make_mesh(engine::ShapeKind kind) {
    switch (kind) {
        case engine::ShapeKind::box:
        case engine::ShapeKind::model:  // a model that could not be read stands as a box
            return box();
        case engine::ShapeKind::cylinder:
            return cylinder(16);
        case engine::ShapeKind::sphere:
            return rounded(0.5f, 0, 10, 16);
        case engine::ShapeKind::capsule:
            return rounded(0.25f, 0.25f, 10, 16);
        case engine::ShapeKind::plane:
            return plane();
    }
    return box();
}

MeshData make_coarse_mesh(engine::ShapeKind kind) {
    MeshData m;
    switch (kind) {
        case engine::ShapeKind::cylinder:
            m = cylinder(8);
            break;
        case engine::ShapeKind::sphere:
            m = rounded(0.5f, 0, 6, 8);
            break;
        case engine::ShapeKind::capsule:
            m = rounded(0.25f, 0.25f, 6, 8);
            break;
        default:
            return {};
    }
    // Eight sides round cover the area of the circle they stand for, not the smaller one of the
    // octagon inside it: the shape looks as big as its fine mesh.
    const float grow = std::sqrt((kPi / 4) / std::sin(kPi / 4));
    for (MeshVertex& v : m.vertices) v.position.x *= grow, v.position.z *= grow;
    return m;
}

}  // namespace render
