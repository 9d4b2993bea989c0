#pragma once
// glTF 2.0 model files (content/models/*.gltf), read with tinygltf into one flat triangle list:
// every mesh node of the default scene with its node transforms applied, the colour of each
// vertex from COLOR_0 or else from its material's base colour, and its texture coordinates
// (TEXCOORD_0) where its material has a base colour texture: a PNG file of the content that the
// image's URI names relative to the model file ("../textures/facade_building_0.png"). The nodes
// are kept by name with the runs of triangles each one owns, so the game can move a node (a
// wheel, a door, an arm) without another file: `pose_runs` gives the pieces to draw and where. No
// GL here: the validator checks the files with this and the window build draws what it returns.

#include <array>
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
    float u = 0, v = 0;  // where it lies in its part's texture (GL's way: v = 0 at the top row)
};

// Column-major 4x4, as GL takes it.
using Matrix = std::array<float, 16>;

// A node of the file's default scene, parents before their children.
struct ModelNode {
    std::string name;
    int parent = -1;      // index in `ModelMesh::nodes`; -1 at the top
    Matrix local{};       // its transform in its parent as authored
    Matrix world{};       // in the model's space as authored
    bool hidden = false;  // extras {"hidden": true}: drawn only while a pose shows it
};

// The triangles of one node in one material: indices [first, first + count).
struct ModelPart {
    int node = 0;
    bool emissive = false;  // a material with an emissive factor: drawn at full brightness
    int texture = -1;       // index in `ModelMesh::textures`; -1 for none
    unsigned first = 0, count = 0;
};

struct ModelMesh {
    std::vector<ModelVertex> vertices;  // in the model's space, every node as authored
    std::vector<unsigned> indices;      // triangles, the unlit parts first
    engine::Vec3 min, max;              // the bounds of the vertices
    std::vector<ModelNode> nodes;
    std::vector<ModelPart> parts;
    // The textures the parts use: image URIs as the file has them from `parse_gltf`, content
    // paths ("textures/facade_building_0.png") from `read_model`.
    std::vector<std::string> textures;

    // The index of the first node of that name, or -1.
    int find_node(const std::string& name) const;
};

// A node moved from where it was authored, in its own frame: `turn` about its origin, then
// `move`; its children go with it. `shown` draws or hides it and its children.
struct NodePose {
    int node = -1;
    engine::Vec3 move;
    engine::Quat turn;
    bool shown = true;
};

// A piece to draw: indices [first, first + count) with `transform` (model space as authored to
// model space as posed; rigid).
struct DrawRun {
    unsigned first = 0, count = 0;
    bool emissive = false;
    int texture = -1;
    bool identity = true;  // `transform` is the identity
    Matrix transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The pieces of `mesh` to draw under `poses` (poses of unknown nodes are ignored), neighbours
// that move together joined into one run. Clears `out` first.
void pose_runs(const ModelMesh& mesh, const std::vector<NodePose>& poses,
               std::vector<DrawRun>& out);

// Parses the text of a .gltf file (buffers embedded as data: URIs). Nothing, with `error` set,
// when the file is not glTF, refers to outside files or has no triangles.
std::optional<ModelMesh> parse_gltf(const std::string& text, std::string& error);

// The content path of a file that `uri` names relative to the model at `model_path`; nothing when
// it is not a plain relative path inside the content (a data: or absolute URI, or one that
// climbs out of it).
std::optional<std::string> resolve_uri(const std::string& model_path, const std::string& uri);

// Reads and parses a model by its path inside the content ("models/bus_city.gltf"), its textures'
// URIs resolved to content paths.
std::optional<ModelMesh> read_model(const engine::ContentSource& source, const std::string& path,
                                    std::string& error);

// Every Shape of kind "model" in the content's scenes and templates whose file is missing or
// broken, one problem per use; and every model file whose textures are missing or not PNG
// pictures.
std::vector<engine::LoadError> check_models(engine::Content& content);

}  // namespace model
