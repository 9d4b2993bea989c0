// libFuzzer target: the bytes are a .gltf model file. Reading it must give a mesh or a reason,
// never a crash, and posing whatever nodes it has (the bytes choose the poses too) must give
// pieces that lie inside its triangles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/model/ModelFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    logging::set_min_level(
        static_cast<logging::Level>(static_cast<int>(logging::Level::error) + 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto mesh = model::parse_gltf(text, error);
    if (!mesh) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    std::vector<model::NodePose> poses;
    const int nodes = static_cast<int>(mesh->nodes.size());
    for (std::size_t i = 0; i + 2 < size && poses.size() < 8; i += 97) {
        model::NodePose p;
        p.node = static_cast<int>(data[i]) % (nodes + 2) - 1;  // some out of range
        p.move = {data[i + 1] / 32.0f, 0, 0};
        p.turn = engine::Quat::axis_angle({0, 1, 0}, data[i + 2] / 40.0f);
        p.shown = data[i + 1] & 1;
        poses.push_back(p);
    }
    std::vector<model::DrawRun> runs;
    model::pose_runs(*mesh, poses, runs);
    for (const auto& r : runs)
        if (r.first + r.count > mesh->indices.size() || r.count % 3) std::abort();
    return 0;
}
