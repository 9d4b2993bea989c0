#pragma once
// glTF 2.0 model files (content/models/*.gltf), read with tinygltf into one flat triangle list:
// every mesh node of the default scene with its node transforms applied, the colour of each
// vertex from COLOR_0 or else from its material's base colour. No GL here: the validator checks
// the files with this and the window build draws what it returns.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Content.h"
#include "platform/engine/Math.h"

namespace model {

struct ModelVertex {
    engine::Vec3 position;
    engine::Vec3 normal;
    engine::Color color;
};

struct ModelMesh {
    std::vector<ModelVertex> vertices;
    std::vector<unsigned> indices;  // triangles
    engine::Vec3 min, max;          // the bounds of the vertices
};

// Parses the text of a .gltf file (buffers embedded as data: URIs). Nothing, with `error` set,
// when the file is not glTF, refers to outside files or has no triangles.
std::optional<ModelMesh> parse_gltf(const std::string& text, std::string& error);

// Reads and parses a model by its path inside the content ("models/bus_city.gltf").
std::optional<ModelMesh> read_model(const engine::ContentSource& source, const std::string& path,
                                    std::string& error);

// Every Shape of kind "model" in the content's scenes and templates whose file is missing or
// broken, one problem per use.
std::vector<engine::LoadError> check_models(engine::Content& content);

}  // namespace model
