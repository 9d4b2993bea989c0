// Hostile content: every file the validator checks and the loader builds is refused with its
// file and object path, and neither of them crashes, overflows its stack or loops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneFile.h"
#include "platform/store/ProgressStore.h"

using namespace engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Places a copy of its template the moment it is created, as a level start-up does.
class Placer : public Component {
  public:
    TemplateRef spawn;
    // on_create never reads this field. It is registered so that a scene can give it an integer,
    // which the 32-bit range case needs.
    std::int32_t copies = 1;
    // Static because the engine creates the components and a test holds no pointer to them; one
    // count covers every instance.
    static int placed;
    void on_create() override {
        // A refused placement is not counted, so `placed` is the number of copies really made.
        if (engine::engine().instantiate(spawn, {0, 0, 0}, Quat{}, &object())) ++placed;
    }
    static void reflect(ClassBuilder<Placer>& c) {
        c.field("spawn", &Placer::spawn).field("copies", &Placer::copies);
    }
};
int Placer::placed = 0;

// A content folder on disk: the manifest, scenes and templates as files.
class ContentDir : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The registry is shared by the whole process and the suite can be set up again when tests
        // are repeated, so the class is added only once.
        if (!Registry::global().find("Placer")) Registry::global().add<Placer>("Placer");
    }
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zorvane-content-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer. Each
        // test gets its own folder, and a failure here keeps the test body from running.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Both folders must exist before write() is used: an ofstream does not create parent
        // folders, and its failure would go unnoticed.
        fs::create_directories(root_ / "scenes");
        fs::create_directories(root_ / "templates");
        Placer::placed = 0;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void write(const fs::path& relative, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // any Content reads it. An existing file is replaced.
        std::ofstream(root_ / relative) << text;
    }
    void manifest(const json& j) { write("scenes/manifest.json", j.dump()); }
    // Joins all errors into one text, so a test can look for its message whatever else is
    // reported; no errors give an empty string.
    std::string problems(Content& content) {
        std::string all;
        for (auto& e : validate_content(content, Registry::global())) all += format_error(e) + "\n";
        return all;
    }

    fs::path root_;
};

TEST_F(ContentDir, HostileObjectsAreReportedWithFileAndPath) {
    struct Case {
        const char* what;
        json object;
        std::string message;
    };
    // The numbers are valid JSON and fail only against the field: 18446744073709551615 is the
    // largest unsigned 64-bit integer, and 1e300 fits a double but not a float, which ends near
    // 3.4e38.
    const Case cases[] = {
        {"a number as name", {{"name", 7}}, "scenes/s.json: /: an object name must be a text"},
        {"an object as name",
         {{"name", {{"x", 1}}}},
         "scenes/s.json: /: an object name must be a text"},
        {"an integer too large for any field",
         {{"name", "a"},
          {"components", {{{"class", "Button"}, {"interactable", 1}}}},
          {"children",
           {{{"name", "b"},
             {"components", {{{"class", "Placer"}, {"copies", 18446744073709551615ull}}}}}}}},
         "/a/b: Placer.copies: integer 18446744073709551615 is out of the 32-bit range"},
        {"a number too large for a float",
         {{"name", "a"}, {"position", {0, 1e300, 0}}},
         "/a: position must be [x, y, z]"},
    };
    for (const Case& c : cases) {
        write("scenes/s.json", json{{"name", "s"}, {"objects", {c.object}}}.dump());
        manifest({{"build", {"s"}}});
        Content content(root_);
        const std::string all = problems(content);
        EXPECT_NE(all.find(c.message), std::string::npos) << c.what << ":\n" << all;
        // The game's loader builds what it can and goes on.
        auto eng_store = ProgressStore::in_memory();
        // The store is declared before the engine, so it is destroyed after it.
        Engine eng{Content(root_), *eng_store};
        EXPECT_TRUE(eng.load_scene_now(0)) << c.what;
    }
}

TEST_F(ContentDir, ANumberPastAnyDoubleIsAFileErrorNotACrash) {
    // Written as raw text because a json value cannot hold 2e4053; a double ends near 1.8e308. The
    // library throws out_of_range for it, not parse_error, so catching parse_error alone would
    // miss it.
    write("scenes/s.json",
          R"({"name": "s", "objects": [{"name": "a", "position": [0, 2e4053, 0]}]})");
    manifest({{"build", {"s"}}});
    Content content(root_);
    const std::string all = problems(content);
    EXPECT_NE(all.find("scenes/s.json"), std::string::npos) << all;
    EXPECT_NE(all.find("not valid JSON"), std::string::npos) << all;
    auto eng_store = ProgressStore::in_memory();
    Engine eng{Content(root_), *eng_store};
    EXPECT_FALSE(eng.load_scene_now(0));  // refused; the engine goes on with what it has
}

TEST_F(ContentDir, ObjectsNestedThousandsDeepAreCutAtTheLimit) {
    // 20000 levels: far past what the recursive builder and tree walks could take.
    std::string text = R"({"name": "deep", "objects": [)";
    const int depth = 20000;
    // Built as text because dump() is recursive and would itself go 20000 calls deep. Each pass
    // opens an object and its children array, and the next loop closes both.
    for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    text += "]}";
    write("scenes/deep.json", text);
    manifest({{"build", {"deep"}}});
    Content content(root_);
    EXPECT_NE(problems(content).find("nested deeper than 64 levels"), std::string::npos);

    auto eng_store = ProgressStore::in_memory();
    Engine eng{Content(root_), *eng_store};
    // Must stop the test on failure, as the walk below takes the first root without checking that
    // there is one.
    ASSERT_TRUE(eng.load_scene_now(0));
    int levels = 0;
    // Following the first child is enough, since no object in the file has more than one. The root
    // counts as level 1.
    for (Object* o = eng.scene().roots().front().get(); o;
         o = o->child_count() ? o->child(0) : nullptr)
        ++levels;
    EXPECT_EQ(levels, 64);
}

TEST_F(ContentDir, ATemplateThatPlacesItselfIsReportedAndStopped) {
    json loop = {
        {"name", "loop"},
        {"object", {{"name", "loop"}, {"components", {{{"class", "Placer"}, {"spawn", "loop"}}}}}}};
    write("templates/loop.json", loop.dump());
    // Two templates placing each other are the same loop.
    write("templates/ping.json",
          json{{"name", "ping"},
               {"object",
                {{"name", "ping"}, {"components", {{{"class", "Placer"}, {"spawn", "pong"}}}}}}}
              .dump());
    write("templates/pong.json",
          json{{"name", "pong"},
               {"object",
                {{"name", "pong"}, {"components", {{{"class", "Placer"}, {"spawn", "ping"}}}}}}}
              .dump());
    // The scene starts only `loop`, so the ping and pong cycle has to be found from the templates
    // themselves.
    write("scenes/s.json",
          json{{"name", "s"},
               {"objects",
                {{{"name", "start"}, {"components", {{{"class", "Placer"}, {"spawn", "loop"}}}}}}}}
              .dump());
    manifest({{"build", {"s"}}});
    Content content(root_);
    const std::string all = problems(content);
    EXPECT_NE(all.find("template \"loop\" places itself (loop -> loop)"), std::string::npos) << all;
    EXPECT_NE(all.find("places itself (ping -> pong -> ping)"), std::string::npos) << all;

    auto eng_store = ProgressStore::in_memory();
    Engine eng{Content(root_), *eng_store};
    ASSERT_TRUE(eng.load_scene_now(0));
    // The scene's Placer makes copy 1, copy 1 makes copy 2, and so on; copy 16 asks for a 17th,
    // which is refused and not counted.
    EXPECT_EQ(Placer::placed, 16);  // the nesting limit, then refused
    EXPECT_EQ(eng.scene_name(), "s");
}

TEST_F(ContentDir, ManifestWithoutBuildListOrWithPathsIsReported) {
    write("scenes/ok.json", json{{"name", "ok"}, {"objects", json::array()}}.dump());
    // This file really exists where scenes/../outside.json leads, so the refusals below come from
    // the name and not from a missing file.
    write("outside.json", json{{"name", "outside"}, {"objects", json::array()}}.dump());
    {
        manifest({{"test", {"ok"}}});
        Content content(root_);
        EXPECT_NE(problems(content).find("the manifest has no build list"), std::string::npos);
    }
    {
        // A valid name stands beside the bad ones to show that they do not spoil it. Bad names
        // keep their place in the list, so index 1 below is "../outside".
        manifest({{"build", {"ok", "../outside", "a/b"}}});
        Content content(root_);
        const std::string all = problems(content);
        EXPECT_NE(all.find("scene name \"../outside\" is not a plain file name"), std::string::npos)
            << all;
        EXPECT_NE(all.find("scene name \"a/b\" is not a plain file name"), std::string::npos);
        auto eng_store = ProgressStore::in_memory();
        Engine eng{Content(root_), *eng_store};
        EXPECT_TRUE(eng.load_scene_now(0));
        EXPECT_FALSE(eng.load_scene_now(1));  // never read from outside the scenes folder
        // Loading by name does not go through the build index, so it needs the same refusal.
        EXPECT_FALSE(eng.load_scene_now("../outside"));
        // Refused loads leave the current scene in place.
        EXPECT_EQ(eng.scene_name(), "ok");
    }
}

}  // namespace
