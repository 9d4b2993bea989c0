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

std::string base64(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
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

std::string floats(std::initializer_list<float> v) {
    std::string s(v.size() * 4, '\0');
    std::memcpy(s.data(), std::data(v), s.size());
    return s;
}

// One triangle in a node moved up by 2, coloured by its material; indices as unsigned shorts.
json triangle() {
    std::string pos = floats({0, 0, 0, 1, 0, 0, 0, 0, 1});
    std::string idx("\0\0\1\0\2\0\0\0", 8);
    std::string blob = pos + idx;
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

class Files : public engine::ContentSource {
  public:
    std::map<std::string, std::string> files;
    std::optional<std::string> read_file(const std::string& path) const override {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> list_folder(const std::string& folder) const override {
        std::vector<std::string> out;
        for (auto& [path, _] : files)
            if (path.starts_with(folder + "/") &&
                path.find('/', folder.size() + 1) == std::string::npos)
                out.push_back(path.substr(folder.size() + 1));
        return out;
    }
};

}  // namespace

TEST(ModelFile, ReadsATriangleWithItsNodeMoveAndMaterialColour) {
    std::string error;
    auto mesh = model::parse_gltf(triangle().dump(), error);
    ASSERT_TRUE(mesh) << error;
    ASSERT_EQ(mesh->vertices.size(), 3u);
    EXPECT_EQ(mesh->indices, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_FLOAT_EQ(mesh->vertices[1].position.x, 1);
    EXPECT_FLOAT_EQ(mesh->vertices[1].position.y, 2);
    EXPECT_FLOAT_EQ(mesh->vertices[2].position.z, 1);
    EXPECT_FLOAT_EQ(mesh->vertices[0].color.g, 0.5f);
    EXPECT_FLOAT_EQ(mesh->min.y, 2);
    EXPECT_FLOAT_EQ(mesh->max.x, 1);
}

TEST(ModelFile, RefusesBrokenFilesWithAReason) {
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
             std::string blob =
                 floats({0, 0, 0, 1, 0, 0, 0, 0, 1}) + std::string("\0\0\1\0\7\0\0\0", 8);
             j["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64(blob);
         })},
        {"accessor past its view", with([](json& j) { j["accessors"][0]["count"] = 30; })},
        {"buffer outside the file", with([](json& j) { j["buffers"][0]["uri"] = "bus.bin"; })},
        {"no triangles", with([](json& j) { j["scenes"][0]["nodes"] = json::array(); })},
        {"integer positions", with([](json& j) { j["accessors"][0]["componentType"] = 5125; })},
    };
    for (auto& [what, text] : cases) {
        std::string error;
        EXPECT_FALSE(model::parse_gltf(text, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(ModelFile, TheValidatorNamesMissingAndBrokenModelsWhereTheyAreUsed) {
    auto files = std::make_shared<Files>();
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
    files->files = {
        {"scenes/manifest.json", R"({"build": ["good", "missing", "broken"]})"},
        {"scenes/good.json", scene("models/ok.gltf")},
        {"scenes/missing.json", scene("models/gone.gltf")},
        {"scenes/broken.json", scene("models/bad.gltf")},
        {"models/ok.gltf", triangle().dump()},
        {"models/bad.gltf", "{\"asset\": {\"version\": \"2.0\"}}"},
    };
    engine::Content content(files);
    auto errors = model::check_models(content);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].object_path, "/bus/Body");
    EXPECT_NE(errors[0].message.find("no model file \"models/gone.gltf\""), std::string::npos)
        << errors[0].message;
    EXPECT_NE(errors[1].message.find("models/bad.gltf"), std::string::npos) << errors[1].message;
}

TEST(ModelFile, EveryBusOfTheTableHasAModelThatFitsItsBody) {
    std::ifstream in(std::string(ZORVANE_CONTENT_DIR) + "/data/buses.json");
    json table = json::parse(in);
    engine::FolderSource content(ZORVANE_CONTENT_DIR);
    ASSERT_FALSE(table["buses"].empty());
    for (auto& bus : table["buses"]) {
        std::string path = "models/" + bus["model"].get<std::string>() + ".gltf", error;
        auto mesh = model::read_model(content, path, error);
        ASSERT_TRUE(mesh) << error;
        // Within the physics body (2.5 x 2.9 x 12 from 0.5 up) and a little over its roof.
        EXPECT_LE(mesh->max.x - mesh->min.x, 2.7f) << path;
        EXPECT_LE(mesh->max.z - mesh->min.z, 12.6f) << path;
        EXPECT_GE(mesh->min.y, 0.5f) << path;
        EXPECT_LE(mesh->max.y, 4.9f) << path;
    }
}
