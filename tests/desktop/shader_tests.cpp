// Every program the renderer builds, compiled offline by glslangValidator as GLSL ES 3.00 (the
// phone's dialect) and as GLSL 3.30 core (the desktop's), without a GL context: Mesa accepts
// things a phone's driver refuses, so passing in the window proves little about the phone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/Renderer.h"

namespace {

struct Compiled {
    bool ok = false;
    std::string log;
};

// Runs the validator on `source` as a stage of that kind ("vert" or "frag").
Compiled validate(const std::string& source, const std::string& stage) {
    static int serial = 0;
    auto file =
        std::filesystem::temp_directory_path() / ("zorvane_shader_" + std::to_string(getpid()) +
                                                  "_" + std::to_string(serial++) + "." + stage);
    std::ofstream(file) << source;
    std::string command = std::string(ZORVANE_GLSLANG) + " " + file.string() + " 2>&1";
    Compiled result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) result.log += buffer;
        result.ok = pclose(pipe) == 0;
    }
    std::filesystem::remove(file);
    return result;
}

}  // namespace

TEST(Shaders, EveryProgramCompilesAsGlslEs300AndAs330Core) {
    ASSERT_TRUE(std::filesystem::exists(ZORVANE_GLSLANG))
        << "glslangValidator not found (Debian package glslang-tools, see scripts/setup)";
    const auto programs = render::shader_programs();
    ASSERT_GE(programs.size(), static_cast<size_t>(render::kProgramWorld + render::kWorldVariants));
    for (const auto& program : programs)
        for (bool gles : {true, false})
            for (bool vertex : {true, false}) {
                const std::string source =
                    render::shader_source(vertex, vertex ? program.vertex : program.fragment, gles,
                                          program.defines.c_str());
                Compiled c = validate(source, vertex ? "vert" : "frag");
                EXPECT_TRUE(c.ok) << program.name << (vertex ? " vertex" : " fragment")
                                  << (gles ? " as GLSL ES 3.00" : " as 330 core") << ":\n"
                                  << c.log;
            }
}

// The check itself refuses what a phone refuses: a fragment stage without a float precision is
// fine on the desktop, an error in GLSL ES; and a plain typo is an error in both.
TEST(Shaders, TheOfflineCheckRefusesBrokenSources) {
    const char* no_precision = "out vec4 frag;\nvoid main() { frag = vec4(1.0); }\n";
    EXPECT_FALSE(validate(std::string("#version 300 es\n") + no_precision, "frag").ok);
    EXPECT_TRUE(validate(std::string("#version 330 core\n") + no_precision, "frag").ok);
    for (bool gles : {true, false})
        EXPECT_FALSE(
            validate(render::shader_source(false, "void main() { vec4 x = 1; }\n", gles, ""),
                     "frag")
                .ok);
}
