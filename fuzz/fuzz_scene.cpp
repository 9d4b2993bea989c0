// libFuzzer target: the bytes are a scene file and a template of the same content; the
// validator checks them and the engine loads the scene, places the template and runs frames.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/Game.h"
#include "platform/engine/Content.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneFile.h"
#include "platform/log/Log.h"
#include "platform/store/ProgressStore.h"

namespace {

using engine::MemorySource;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Past the highest level: the fuzzed content's many problems would only slow the run.
    logging::set_min_level(
        static_cast<logging::Level>(static_cast<int>(logging::Level::error) + 1));
    register_all_classes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto source = std::make_shared<MemorySource>();
    source->files["scenes/manifest.json"] = R"({"build": ["fuzzed"]})";
    source->files["scenes/fuzzed.json"] = text;
    source->files["templates/fuzzed.json"] = text;
    {
        engine::Content content(source);
        engine::validate_content(content, engine::Registry::global());
    }
    auto store = ProgressStore::in_memory();
    engine::Engine eng{engine::Content(source), *store};
    if (eng.load_scene_now(0)) {
        eng.instantiate(engine::TemplateRef{"fuzzed"});
        for (int i = 0; i < 3; ++i) eng.frame(1.0 / 60);
    }
    return 0;
}
