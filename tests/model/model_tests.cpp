// glTF model files: reading them, refusing broken ones, and the validator's check of the models
// that scene data names.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/model/ModelFile.h"

using nlohmann::json;

namespace {

// Packs three bytes at a time into 24 bits and writes them as four letters of 6 bits, with '='
// standing in for absent bytes. The triangle's 44 bytes make 14 full groups and one of two bytes:
// 60 characters, the last one '='.
std::string base64(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast matters where char is signed: a byte such as 0x80, found in the float 1.0,
        // would otherwise be sign-extended and flood the upper bits of the group.
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += abc[(n >> 18) & 63];
        out += abc[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? abc[n & 63] : '=';
    }
    return out;
}

// Copies the floats' bytes as they lie in memory. glTF buffers are little-endian, so the result
// suits a little-endian machine. Nine floats, three positions, give 36 bytes.
std::string floats(std::initializer_list<float> v) {
    std::string s(v.size() * 4, '\0');
    std::memcpy(s.data(), std::data(v), s.size());
    return s;
}

// One triangle in a node moved up by 2, coloured by its material; indices as unsigned shorts.
json triangle() {
    std::string pos = floats({0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The length is given because the text holds zero bytes; without it the string would end at
    // the first one. The three indices take 6 bytes, and the last two only pad the blob to a
    // multiple of four.
    std::string idx("\0\0\1\0\2\0\0\0", 8);
    std::string blob = pos + idx;
    // Accessors, views and the buffer refer to each other by position in their arrays, so a test
    // that changes one has to keep the others in step. The views cover bytes 0 to 35 and 36 to 41
    // of the 44.
    return {{"asset", {{"version", "2.0"}}},
            {"scene", 0},
            {"scenes", {{{"nodes", {0}}}}},
            {"nodes", {{{"mesh", 0}, {"translation", {0, 2, 0}}}}},
            {"materials", {{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0.5, 0, 1}}}}}}},
            {"meshes",
             {{{"primitives",
                {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}, {"material", 0}}}}}}},
            {"accessors",
             {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
              {{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
            {"bufferViews",
             {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
              {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 6}}}},
            {"buffers",
             {{{"byteLength", blob.size()},
               {"uri", "data:application/octet-stream;base64," + base64(blob)}}}}};
}

using Files = engine::MemorySource;

}  // namespace

// The expected values differ from the raw buffer where the node or the material has a say: each
// position in the file has y = 0, and the colour exists only as the material's factor.
TEST(ModelFile, ReadsATriangleWithItsNodeMoveAndMaterialColour) {
    std::string error;
    auto mesh = model::parse_gltf(triangle().dump(), error);
    ASSERT_TRUE(mesh) << error;
    ASSERT_EQ(mesh->vertices.size(), 3u);
    EXPECT_EQ(mesh->indices, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_FLOAT_EQ(mesh->vertices[1].position.x, 1);
    // Stored as (1, 0, 0); the 2 comes from the node's translation, so vertices come out already
    // placed in the scene.
    EXPECT_FLOAT_EQ(mesh->vertices[1].position.y, 2);
    EXPECT_FLOAT_EQ(mesh->vertices[2].position.z, 1);
    EXPECT_FLOAT_EQ(mesh->vertices[0].color.g, 0.5f);
    // The bounds are taken after the node's move; from the raw positions this would be 0.
    EXPECT_FLOAT_EQ(mesh->min.y, 2);
    EXPECT_FLOAT_EQ(mesh->max.x, 1);
}

TEST(ModelFile, RefusesBrokenFilesWithAReason) {
    // Builds a fresh triangle for each case, so one case's damage never reaches the next, and the
    // unchanged triangle is known to parse from the test above.
    auto with = [](auto change) {
        json j = triangle();
        change(j);
        return j.dump();
    };
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"asset\": "},
        {"empty", ""},
        {"no version", with([](json& j) { j.erase("asset"); })},
        {"index past the vertices", with([](json& j) {
             // Index 7 where there are only vertices 0 to 2. The blob keeps its 44 bytes, so the
             // lengths still agree and the index is the only thing to refuse.
             std::string blob =
                 floats({0, 0, 0, 1, 0, 0, 0, 0, 1}) + std::string("\0\0\1\0\7\0\0\0", 8);
             j["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64(blob);
         })},
        {"accessor past its view", with([](json& j) { j["accessors"][0]["count"] = 30; })},
        {"buffer outside the file", with([](json& j) { j["buffers"][0]["uri"] = "bus.bin"; })},
        {"no triangles", with([](json& j) { j["scenes"][0]["nodes"] = json::array(); })},
        {"integer positions", with([](json& j) { j["accessors"][0]["componentType"] = 5125; })},
        {"a node listed twice", with([](json& j) {
             // The node itself is valid; what must be refused is a second way of reaching it,
             // since nodes form a tree.
             j["scenes"][0]["nodes"] = {0, 0};
         })},
        {"a chain of nodes that each list the next twice", with([](json& j) {
             // Walked as a tree this would be 2^24 nodes.
             json nodes = json::array();
             // Node i lists node i + 1 twice, so each level doubles the visits. The reader must
             // notice the repeat rather than walk every path.
             for (int i = 0; i < 24; ++i)
                 nodes.push_back({{"mesh", 0}, {"children", {i + 1, i + 1}}});
             // Node 24 ends the chain, so each child index exists and the repeated listing is the
             // only fault.
             nodes.push_back({{"mesh", 0}});
             j["nodes"] = nodes;
         })},
    };
    for (auto& [what, text] : cases) {
        // Declared inside the loop so that a reason left by an earlier case cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(model::parse_gltf(text, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(ModelFile, TheValidatorNamesMissingAndBrokenModelsWhereTheyAreUsed) {
    auto files = std::make_shared<Files>();
    // The shape sits on a child object, so that the reported path has to be built from two names.
    auto scene = [](const char* model) {
        return json{
            {"name", "s"},
            {"objects",
             {{{"name", "bus"},
               {"children",
                {{{"name", "Body"},
                  {"components", {{{"class", "Shape"}, {"kind", "model"}, {"model", model}}}}}}}}}}}
            .dump();
    };
    // The scenes are listed in the manifest in another order than by name, and the checks below
    // rely on the errors following the manifest, with the unused model last.
    files->files = {
        {"scenes/manifest.json", R"({"build": ["good", "missing", "broken", "posed"]})"},
        {"scenes/good.json", scene("models/ok.gltf")},
        {"scenes/posed.json", json{{"name", "p"},
                                   {"objects",
                                    {{{"name", "car"},
                                      {"components",
                                       {{{"class", "Shape"},
                                         {"kind", "model"},
                                         {"model", "models/ok.gltf"},
                                         {"poses", {{{"node", "wheel"}}}}}}}}}}}
                                  .dump()},
        {"models/unused.gltf", "not a model"},
        {"scenes/missing.json", scene("models/gone.gltf")},
        {"scenes/broken.json", scene("models/bad.gltf")},
        {"models/ok.gltf", triangle().dump()},
        {"models/bad.gltf", "{\"asset\": {\"version\": \"2.0\"}}"},
    };
    engine::Content content(files);
    auto errors = model::check_models(content);
    // Fatal, because the entries are indexed below. Four also means that the "good" scene, whose
    // model reads well, adds no error.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].object_path, "/bus/Body");
    EXPECT_NE(errors[0].message.find("no model file \"models/gone.gltf\""), std::string::npos)
        << errors[0].message;
    EXPECT_NE(errors[1].message.find("models/bad.gltf"), std::string::npos) << errors[1].message;
    // A pose of a node the model lacks, and a file in the models folder nothing uses yet.
    EXPECT_EQ(errors[2].object_path, "/car");
    EXPECT_NE(errors[2].message.find("\"wheel\""), std::string::npos) << errors[2].message;
    EXPECT_EQ(errors[3].file, "models/unused.gltf");
}

// Ties the bus table to the shipped models: a new row needs a model of the right size, with the
// nodes that poses address by name.
TEST(ModelFile, EveryBusOfTheTableHasAModelThatFitsItsBody) {
    std::ifstream in(std::string(ZORVANE_CONTENT_DIR) + "/data/buses.json");
    json table = json::parse(in);
    engine::FolderSource content(ZORVANE_CONTENT_DIR);
    ASSERT_FALSE(table["buses"].empty());
    for (auto& bus : table["buses"]) {
        std::string path = "models/" + bus["model"].get<std::string>() + ".gltf", error;
        auto mesh = model::read_model(content, path, error);
        ASSERT_TRUE(mesh) << error;
        // Within the physics body (2.5 x 2.9 x 12 from 0.5 up) and a little over its roof; the
        // wheels stand on the road.
        EXPECT_LE(mesh->max.x - mesh->min.x, 2.7f) << path;
        EXPECT_LE(mesh->max.z - mesh->min.z, 12.6f) << path;
        // The lowest point of the whole mesh, so this fails both for a bus that floats and for one
        // sunk into the road.
        EXPECT_NEAR(mesh->min.y, 0, 0.01f) << path;
        // The physics body ends at 0.5 + 2.9 = 3.4, which leaves 1.5 for what stands on the roof.
        EXPECT_LE(mesh->max.y, 4.9f) << path;
        for (const char* node :
             {"body", "wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr", "door_0_a", "door_0_b",
              "brake_lamps", "indicator_left", "indicator_right", "reverse_lamps", "roof_snow"})
            EXPECT_GE(mesh->find_node(node), 0) << path << " has no " << node;
    }
}

namespace {

// The matrix is stored column by column, with the translation in elements 12 to 14. The bottom row
// is ignored, which is enough for moves, turns and scales.
engine::Vec3 transformed(const model::Matrix& m, const engine::Vec3& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// The run that draws index `at`, or null when nothing does.
const model::DrawRun* run_of(const std::vector<model::DrawRun>& runs, unsigned at) {
    // The range is half open: a run with first 6 and count 3 draws indices 6, 7 and 8. The pointer
    // leads into `runs`, so it must not be used after that vector is filled again.
    for (const auto& r : runs)
        if (at >= r.first && at < r.first + r.count) return &r;
    return nullptr;
}

// Gives the first part that belongs to the node, as a reference into the mesh, which must outlive
// it.
const model::ModelPart& part_of(const model::ModelMesh& m, const char* node) {
    int n = m.find_node(node);
    for (const auto& p : m.parts)
        if (p.node == n) return p;
    // An ASSERT cannot be used in a function that returns a value; the exception ends the calling
    // test as a failure instead.
    throw std::runtime_error(std::string("no part of ") + node);
}

}  // namespace

// Draws the bus first without poses and then with five at once, so that the effects of a parent's
// pose, a node's own pose and the shown flag can be told apart.
TEST(ModelFile, PosesMoveNodesWithTheirChildrenAndShowHiddenOnes) {
    engine::FolderSource content(ZORVANE_CONTENT_DIR);
    std::string error;
    auto bus = model::read_model(content, "models/bus_city.gltf", error);
    ASSERT_TRUE(bus) << error;
    std::vector<model::DrawRun> runs;

    // As authored: one unlit and one lit run, and the lit brake lamps are not drawn.
    model::pose_runs(*bus, {}, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].emissive);
    EXPECT_TRUE(runs[1].emissive);
    EXPECT_EQ(run_of(runs, part_of(*bus, "brake_lamps").first), nullptr);
    EXPECT_NE(run_of(runs, part_of(*bus, "door_0_a").first), nullptr);

    // The front wheel turned a quarter about its axle: its centre stays, its top goes forward.
    const int wheel = bus->find_node("wheel_fl");
    // The world matrix's translation is the node's origin, the point the wheel turns about.
    const auto& w = bus->nodes[wheel].world;
    engine::Vec3 centre{w[12], w[13], w[14]};
    const float k = 3.14159265f / 180;
    model::NodePose spin{wheel, {}, engine::Quat::axis_angle({1, 0, 0}, 90 * k)};
    // Only the body is lifted. The 0.1 must then turn up on its children, the lamps and the door,
    // though their own poses hold no move.
    model::NodePose body{bus->find_node("body"), {0, 0.1f, 0}, {}};
    model::NodePose door{
        bus->find_node("door_0_a"), {}, engine::Quat::axis_angle({0, 1, 0}, -80 * k)};
    // The fourth value overrides whether the node is drawn: the lamps are hidden as authored and
    // shown here, and the next pose does the opposite to a door leaf.
    model::NodePose lamps{bus->find_node("brake_lamps"), {}, {}, true};
    model::NodePose hide{bus->find_node("door_0_b"), {}, {}, false};
    // The same vector is passed again and its old runs must be replaced: run_of takes the first
    // match, so a leftover run would be found before the posed one.
    model::pose_runs(*bus, {spin, body, door, lamps, hide}, runs);
    const model::DrawRun* wr = run_of(runs, part_of(*bus, "wheel_fl").first);
    ASSERT_NE(wr, nullptr);
    EXPECT_FALSE(wr->identity);
    // A run's transform takes a point from its authored place in the scene to its posed one, so
    // world positions go in directly.
    engine::Vec3 c = transformed(wr->transform, centre);
    EXPECT_NEAR(c.x, centre.x, 1e-4f);
    // The body rises by 0.1 in the same call, so an unchanged height also shows that the wheel
    // does not hang on it.
    EXPECT_NEAR(c.y, centre.y, 1e-4f);
    EXPECT_NEAR(c.z, centre.z, 1e-4f);
    engine::Vec3 top = transformed(wr->transform, centre + engine::Vec3{0, 0.45f, 0});
    // A quarter turn brings the point 0.45 above the axle level with it, 0.45 along z. The
    // absolute value accepts either direction of roll.
    EXPECT_NEAR(std::fabs(top.z - centre.z), 0.45f, 1e-3f);
    EXPECT_NEAR(top.y, centre.y, 1e-3f);
    // The body lifted carries what hangs on it: the lit lamps shown on it, and the door.
    const model::DrawRun* lit = run_of(runs, part_of(*bus, "brake_lamps").first);
    ASSERT_NE(lit, nullptr);
    EXPECT_TRUE(lit->emissive);
    // The lamps' pose only shows them, so the rise from 1 to 1.1 is the body's.
    EXPECT_NEAR(transformed(lit->transform, {0, 1, 0}).y, 1.1f, 1e-4f);
    const model::DrawRun* dr = run_of(runs, part_of(*bus, "door_0_a").first);
    ASSERT_NE(dr, nullptr);
    // The door's hinge stays where the lifted body has it; the leaf swings out of the side.
    const auto& h = bus->nodes[bus->find_node("door_0_a")].world;
    engine::Vec3 hinge{h[12], h[13], h[14]};
    engine::Vec3 moved = transformed(dr->transform, hinge);
    EXPECT_NEAR(moved.y, hinge.y + 0.1f, 1e-4f);
    EXPECT_NEAR(moved.x, hinge.x, 1e-4f);
    // A point on the leaf 0.5 from the hinge along z. Turned by -80 degrees about y, it lies 0.5 *
    // sin 80 = 0.49 out along x, hence the limit of 0.4.
    engine::Vec3 leaf = transformed(dr->transform, hinge + engine::Vec3{0, 1, -0.5f});
    EXPECT_GT(leaf.x, hinge.x + 0.4f);
    // The hidden leaf is not drawn; the wheels on the other side stand as authored.
    EXPECT_EQ(run_of(runs, part_of(*bus, "door_0_b").first), nullptr);
    // A node without a pose, under no posed parent, must keep the identity run although others
    // around it moved.
    EXPECT_TRUE(run_of(runs, part_of(*bus, "wheel_rr").first)->identity);
}

TEST(ModelFile, EveryGeneratedModelReadsWithItsNodes) {
    engine::FolderSource content(ZORVANE_CONTENT_DIR);
    auto files = content.list_folder("models");
    // Guards the loop below, which would pass without checking anything if the folder were empty.
    ASSERT_GT(files.size(), 40u);
    for (const auto& f : files) {
        std::string error;
        auto mesh = model::read_model(content, "models/" + f, error);
        ASSERT_TRUE(mesh) << error;
        EXPECT_FALSE(mesh->nodes.empty()) << f;
        // Each parent comes before its children, so one pass from the front can work out every
        // node from a finished parent, and no cycle is possible. A root passes with a negative
        // parent.
        for (size_t i = 0; i < mesh->nodes.size(); ++i)
            EXPECT_LT(mesh->nodes[i].parent, static_cast<int>(i)) << f;
    }
    // People carry the joints their walk swings.
    std::string error;
    auto person = model::read_model(content, "models/person_0.gltf", error);
    ASSERT_TRUE(person) << error;
    for (const char* node : {"hips", "torso", "head", "arm_l", "arm_r", "leg_l", "leg_r"})
        EXPECT_GE(person->find_node(node), 0) << node;
}

namespace {

// The triangle with texture coordinates and a base colour texture the image `uri` names.
json textured_triangle(const std::string& uri) {
    json j = triangle();
    // The blob is 36 bytes of positions, 24 of texture coordinates and 8 of indices with padding,
    // which puts the coordinates at offset 36 and the indices at 60.
    std::string blob = floats({0, 0, 0, 1, 0, 0, 0, 0, 1}) + floats({0, 0, 2, 0, 0, 1}) +
                       std::string("\0\0\1\0\2\0\0\0", 8);
    j["buffers"][0] = {{"byteLength", blob.size()},
                       {"uri", "data:application/octet-stream;base64," + base64(blob)}};
    // The indices stay view 1, because the accessor taken over from triangle() points there; the
    // coordinates become view 2 though they lie earlier in the buffer.
    j["bufferViews"] = {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
                        {{"buffer", 0}, {"byteOffset", 60}, {"byteLength", 6}},
                        {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 24}}};
    j["accessors"].push_back(
        {{"bufferView", 2}, {"componentType", 5126}, {"count", 3}, {"type", "VEC2"}});
    // Accessor 2 is the one just appended after the positions and the indices.
    j["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = 2;
    // The picture is found in steps: the material names texture 0, that names image 0 as its
    // source, and the image holds the uri.
    j["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    j["textures"] = {{{"source", 0}}};
    j["images"] = {{{"uri", uri}}};
    return j;
}

// A 1x1 PNG picture, as make_textures.py writes them.
std::string tiny_png() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
        0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x56, 0xc7,
        0x2f, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The size is passed because the data holds zero bytes, at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

TEST(ModelFile, ReadsTextureCoordinatesAndFindsTheTextureBesideTheModel) {
    Files files;
    // Only the model is stored, not the picture: reading a model resolves the texture's path
    // without needing the file to exist.
    files.files["models/wall.gltf"] = textured_triangle("../textures/wall.png").dump();
    std::string error;
    auto mesh = model::read_model(files, "models/wall.gltf", error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->textures, (std::vector<std::string>{"textures/wall.png"}));
    ASSERT_EQ(mesh->parts.size(), 1u);
    EXPECT_EQ(mesh->parts[0].texture, 0);
    // A coordinate beyond 1 is kept as written, so a texture can repeat across a face.
    EXPECT_FLOAT_EQ(mesh->vertices[1].u, 2);
    EXPECT_FLOAT_EQ(mesh->vertices[2].v, 1);
    // A texture the pose runs keep apart from the untextured pieces.
    std::vector<model::DrawRun> runs;
    model::pose_runs(*mesh, {}, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].texture, 0);

    // A textured primitive must bring its coordinates; a texture must lie inside the content.
    json bare = textured_triangle("../textures/wall.png");
    // The material still names its texture, so the primitive now asks for a picture without saying
    // where it goes.
    bare["meshes"][0]["primitives"][0]["attributes"].erase("TEXCOORD_0");
    EXPECT_FALSE(model::parse_gltf(bare.dump(), error));
    EXPECT_NE(error.find("TEXCOORD_0"), std::string::npos) << error;
    // From the models folder one step up reaches the content's root; the second would leave it.
    files.files["models/out.gltf"] = textured_triangle("../../secret.png").dump();
    EXPECT_FALSE(model::read_model(files, "models/out.gltf", error));
    EXPECT_NE(error.find("../../secret.png"), std::string::npos) << error;
}

TEST(ModelFile, TextureUrisResolveInsideTheContentOnly) {
    // The second value is the expected path, or null where the uri must be refused.
    // "./a/../b/wall.png" goes into a, back out and into b, all below models.
    const std::pair<const char*, const char*> cases[] = {
        {"../textures/wall.png", "textures/wall.png"},
        {"wall.png", "models/wall.png"},
        {"./a/../b/wall.png", "models/b/wall.png"},
        {"../../wall.png", nullptr},
        {"/etc/wall.png", nullptr},
        {"data:image/png;base64,AAAA", nullptr},
        {"C:\\wall.png", nullptr},
        {"wall%2e.png", nullptr},
        {"..", nullptr},
    };
    for (auto [uri, want] : cases) {
        // Works on the text alone: the uri is taken from the folder of the model's path, and
        // neither file has to exist.
        auto got = model::resolve_uri("models/bus.gltf", uri);
        if (want)
            EXPECT_EQ(got.value_or("(none)"), want) << uri;
        else
            EXPECT_FALSE(got) << uri << " -> " << *got;
    }
}

TEST(ModelFile, TheValidatorNamesMissingAndBrokenTextures) {
    auto files = std::make_shared<Files>();
    // The build list is empty, so no scene leads to these models; they are checked because they
    // lie in the models folder.
    files->files = {
        {"scenes/manifest.json", R"({"build": []})"},
        {"models/good.gltf", textured_triangle("../textures/good.png").dump()},
        {"models/gone.gltf", textured_triangle("../textures/gone.png").dump()},
        {"models/bad.gltf", textured_triangle("../textures/bad.png").dump()},
        {"textures/good.png", tiny_png()},
        {"textures/bad.png", "not a picture"},
    };
    engine::Content content(files);
    auto errors = model::check_models(content);
    ASSERT_EQ(errors.size(), 2u);
    // Joined so that the test does not depend on which of the two is reported first.
    std::string all = errors[0].message + "\n" + errors[1].message;
    EXPECT_NE(all.find("textures/gone.png"), std::string::npos) << all;
    EXPECT_NE(all.find("textures/bad.png"), std::string::npos) << all;
    // The sound picture must not be mentioned in either message.
    EXPECT_EQ(all.find("textures/good.png"), std::string::npos) << all;
}
