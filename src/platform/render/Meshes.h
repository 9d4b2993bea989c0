#pragma once
// Low-poly procedural meshes, one per Shape kind, centred on the origin with a whole extent of 1
// on every axis (the plane: 1 x 1 at y 0, facing up). Triangles wind counter-clockwise seen from
// outside.

#include <vector>

#include "platform/engine/Math.h"
#include "platform/visual/Visual.h"

namespace render {

struct MeshVertex {
    engine::Vec3 position;
    engine::Vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<unsigned short> indices;
};

MeshData make_mesh(engine::ShapeKind kind);
// The same shape with half as many sides round it, for where it is seen small: the round kinds
// (cylinder, sphere, capsule) only; any other kind comes back empty.
MeshData make_coarse_mesh(engine::ShapeKind kind);

}  // namespace render
