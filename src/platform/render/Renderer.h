#pragma once
// Draws a scene with OpenGL 3.3 core (the shaders also build as GLES 3.0): the 3D view of the top
// camera from Shape, Light and Environment components, then every Canvas on top. Needs a current
// GL context.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/model/ModelFile.h"
#include "platform/render/Meshes.h"
#include "platform/ui/UiLayout.h"
#include "platform/visual/Visual.h"

namespace engine {
class Camera;
}

namespace render {

using ui::Rect;
using ui::UiItem;

// The text a shader is compiled from: the dialect's version line (OpenGL 3.3 core or OpenGL ES
// 3.0), the default float precision (highp, in both stages: positions need it and uniforms the
// stages share must agree), the defines, then the body.
std::string shader_source(bool vertex, const char* body, bool gles, const char* defines);

// A program the renderer builds: both stages' bodies and the defines both are built with.
struct ShaderProgram {
    std::string name;
    const char* vertex;
    const char* fragment;
    std::string defines;
};

// The world's program comes in every mix of these options (a bit each).
// kWorldVertexFog: the fog worked out per vertex, for opaque shapes small against the fog's change
// (or everything when there is no fog).
// kWorldTextured: the colour times a texture, for model pieces that have one.
constexpr int kWorldShadows = 1, kWorldLamps = 2, kWorldVertexFog = 4, kWorldTextured = 8,
              kWorldVariants = 16;
// Indices in `shader_programs()`; the world's variants follow kProgramWorld by their options.
constexpr int kProgramUiFlat = 0, kProgramUiRounded = 1, kProgramUiTextured = 2, kProgramSnow = 3,
              kProgramShadowDepth = 4, kProgramGroundShadow = 5, kProgramSky = 6,
              kProgramParticles = 7, kProgramWorld = 8;

// Every program the renderer can build, readable without a GL context (the shader test hands
// them to an offline compiler in both dialects).
std::vector<ShaderProgram> shader_programs();

// The sky is a grid of this many rows of cells over the window, drawn from the top down.
constexpr int kSkyRows = 12, kSkyColumns = 6;
// How many rows of the sky's grid, from the top, a camera turned by `rotation` with a vertical
// field of view of `fov_degrees` needs: those reaching above its horizon (below it the sky is
// the horizon's colour, which the window is cleared to), and those the sun's glow (`glow`;
// `sun_dir` points to the sun) reaches below the horizon when the sun is low.
int sky_rows(const engine::Quat& rotation, float fov_degrees, float aspect,
             const engine::Vec3& sun_dir, bool glow);

// Column-major 4x4, as GL takes it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class Renderer {
  public:
    // `font_dir` holds DejaVuSans.ttf and DejaVuSans-Bold.ttf. `gles` picks the shader dialect.
    Renderer(const std::filesystem::path& font_dir, bool gles);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame into the current framebuffer of `width` x `height` pixels. `pressed` is the
    // button held down under the pointer (drawn darker), `focused` the text entry being typed in,
    // `highlighted` the element a keyboard or gamepad has the focus on (ringed).
    void draw(const engine::Scene& scene, int width, int height, const engine::Object* pressed,
              const engine::Object* focused, const engine::Object* highlighted = nullptr);

    // A piece of an interface element by its edges in pixels from the bottom-left.
    struct Edges {
        float x0, y0, x1, y1;
    };

  private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
        bool wide = false;  // 32-bit indices
    };
    // A model file on the GPU, read once per path; `loaded` false when it could not be read.
    struct ModelMesh {
        Mesh mesh;
        model::ModelMesh nodes;  // the file's nodes and parts (its vertices dropped once uploaded)
        engine::Vec3 centre;     // of its bounds, in the model's own space
        float radius = 0;        // of a ball round `centre` that holds it
        engine::Vec3 min, max;   // its bounds
        engine::Color mean;      // the colour it shows from afar
        std::vector<unsigned> textures;  // by the file's texture index; 0 where one is missing
        bool loaded = false;
    };
    // The model at a content path, read and uploaded on first use; null when it is missing or
    // broken (logged once).
    const ModelMesh* model_mesh(const std::string& path);
    // Reads the files of the models this frame draws for the first time, two at a time, for
    // model_mesh to upload.
    void read_new_models();
    struct ReadModel {
        std::optional<model::ModelMesh> mesh;
        std::string error;
    };
    std::map<std::string, ReadModel> read_ahead_;
    struct TextTexture {
        unsigned texture = 0;  // the inked part only; none when nothing is inked
        int w = 0, h = 0;      // the whole label, for placing it
        int ink_x = 0, ink_y = 0, ink_w = 0, ink_h = 0;  // from the top-left
        unsigned long long used = 0;
    };

    void draw_world(const engine::Scene& scene, int width, int height);
    // What the 3D view needs of one object and those under it, given its parent's world matrix.
    void gather(const engine::Object& o, const Mat4& parent);
    enum { kNotDrawn, kShape, kCamera, kSun, kWeather, kLamp, kParticles };
    void draw_particles(const Mat4& view_proj, const engine::Vec3& eye, float pixels_per_unit,
                        const engine::Color& fog, float fog_k);
    // What a component is to the renderer, by its dynamic type (looked up once per type).
    int render_kind(const engine::Component& c);
    // Sets up the per-instance attributes of the vertex array being made.
    static void enable_instances();
    void draw_snow(const float* view_proj, const engine::Vec3& eye, float seconds);
    // Lays out the interface's pieces from item `first` on (those under it are hidden), making
    // the labels and pictures they need; issue_ui draws them.
    void collect_ui(int width, int height, const engine::Object* pressed,
                    const engine::Object* focused, size_t first);
    void issue_ui();
    // A ring round the highlighted element, over everything else of the interface.
    void add_highlight(const engine::Object* highlighted);
    // A still picture kept for the frames after it: what it shows is told by its signature (a
    // hash of everything it was drawn from; 0 for what moves by itself, falling snow or
    // particles).
    struct FrameCopy {
        unsigned texture = 0, fbo = 0;
        int w = 0, h = 0;
        std::uint64_t sig = 0;
    };
    // Copies the window as drawn so far into `copy`.
    void keep_copy(FrameCopy& copy, std::uint64_t sig);
    // Draws `copy` over the whole window when it shows `sig` (not 0); false when it does not.
    bool show_copy(const FrameCopy& copy, std::uint64_t sig);
    // The whole frame's signature: the world's and the interface's; 0 when the world moves.
    std::uint64_t frame_sig() const;
    FrameCopy world_copy_, frame_copy_;
    std::uint64_t world_sig_ = 0, ui_sig_ = 0, last_world_sig_ = 0, last_frame_sig_ = 0;
    bool whole_frame_shown_ = false;
    void draw_rect(const Rect& r, const engine::Color& c, float radius, float clip = 1,
                   unsigned texture = 0);
    // Part of an element with one of the interface programs, queued until flush_pieces.
    void draw_piece(int kind, const Rect& whole, const Rect& piece, const engine::Color& c,
                    float radius, unsigned texture);
    struct Piece {
        int kind;
        Rect whole;
        Edges edges;
        engine::Color color;
        float radius;
        unsigned texture;
    };
    // Draws the queued pieces [begin, end) in order, leaving out what later opaque ones of them
    // hide.
    void flush_pieces(size_t begin, size_t end);
    // Where the pieces from `from` on are clipped to `rect` (when `on`).
    struct Clip {
        size_t from;
        bool on;
        Rect rect;
    };
    std::vector<Clip> clips_;
    // The interface program of a kind, in use with the window's size.
    void use_ui_program(int kind);
    // Two triangles of `piece` over `e`, onto ui_vertices_.
    void add_quad(const Piece& piece, const Edges& e);
    // Draws ui_vertices_ [first, end) (in vertices), sent to the GPU first when `upload`.
    void draw_ui_vertices(size_t first, size_t end, bool upload);
    static constexpr int kUiVertexFloats = 11;
    std::vector<float> ui_vertices_;
    unsigned ui_vao_ = 0, ui_vbo_ = 0;
    // The texture of an interface picture ("ui/coins.png"), read on first use; 0 when it is
    // missing or broken (logged once: the image then draws as its colour).
    unsigned sprite_texture(const std::string& path);
    // The texture of a model at a content path, repeating, with mipmaps, read on first use; 0
    // when it is missing or broken (logged once: the piece is then drawn in its colours).
    // `mean` gets its pixels' mean colour.
    unsigned model_texture(const std::string& path, engine::Color& mean);
    struct ModelTexture {
        unsigned texture = 0;
        engine::Color mean{1, 1, 1, 1};
    };
    std::map<std::string, ModelTexture> model_textures_;
    void draw_text(const std::string& text, const Rect& r, float px, const engine::Color& color,
                   const std::string& align, bool bold);
    TextTexture* text_texture(const std::string& text, int px, int wrap, bool bold, int align);
    void sweep_text_cache();

    enum { kFlat, kRounded, kTextured };
    // The world's programs by their options, each made when a frame first needs it.
    unsigned world_programs_[kWorldVariants] = {};
    unsigned world_program(int options);
    unsigned snow_program_ = 0, shadow_program_ = 0, ground_shadow_program_ = 0, sky_program_ = 0;
    bool gles_ = false;
    unsigned instance_vbo_ = 0, shadow_fbo_ = 0, shadow_texture_ = 0;
    std::unordered_map<const std::type_info*, int> kinds_;
    // Found by the walk of the frame.
    struct ShapeAt {
        const engine::Shape* shape;
        Mat4 world;  // of its object
    };
    std::vector<ShapeAt> shapes_;
    const engine::Camera* top_ = nullptr;
    unsigned long long top_seen_ = 0;
    const engine::Light* sun_ = nullptr;
    const engine::Environment* weather_ = nullptr;
    std::map<unsigned long long, unsigned long long> seen_;
    struct LampAt {
        const engine::Lamp* lamp;
        engine::Vec3 position, forward;
        float distance = 0;
    };
    std::vector<LampAt> lamps_;
    std::vector<const engine::ParticleSystem*> emitters_;
    unsigned particle_program_ = 0, particle_vao_ = 0, particle_vbo_ = 0;
    std::vector<float> particle_data_;
    unsigned ui_programs_[3] = {};
    int ui_screen_[3] = {};  // where each interface program takes the window's size
    unsigned current_ui_program_ = 0;
    bool blending_ = false;
    Mesh meshes_[5];
    // The round kinds with half as many sides, for where they are seen small (count 0: none).
    Mesh coarse_meshes_[5];
    // Sends a mesh's vertices and indices to the GPU into `m`.
    void upload(const MeshData& data, Mesh& m);
    std::map<std::string, ModelMesh> models_;
    unsigned snow_vao_ = 0, snow_vbo_ = 0, sky_vao_ = 0, sky_vbo_ = 0, sky_ibo_ = 0;
    int snow_count_ = 0;
    // The open fonts by pixel size and weight (SDL_ttf stays inside Renderer.cpp).
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
    std::map<std::string, TextTexture> text_cache_;
    std::map<std::string, unsigned> sprites_;
    // How round each loaded picture's corners are, as a share of its shorter side (0.5: a
    // circle; 0: square), read from its see-through corners: the highlight ring follows it.
    std::map<std::string, float> sprite_corners_;
    // The corner radius of what a button shows, in pixels: its picture's, its colour's
    // ("circle", "square" or rounded), or the rounding of an element without one.
    float corner_radius(const UiItem& item, int width, int height) const;
    // A ring `width` pixels wide just inside `outer`, its corners rounded by `radius`.
    void draw_ring(const Rect& outer, float radius, float width, const engine::Color& c);
    std::map<unsigned long long, unsigned long long> camera_seen_;  // object id -> first frame
    // The last camera's view in this scene. When every camera goes away (the chase camera rides
    // on a bus that a level result hides) the world is still drawn from where it last looked.
    struct View {
        const engine::Scene* scene = nullptr;
        std::string scene_name;
        engine::Vec3 eye;
        engine::Quat rotation;
        float field_of_view = 60, near_clip = 0.3f, far_clip = 1000;
        engine::Color background;
    };
    View last_view_;
    std::vector<UiItem> items_;
    std::vector<Piece> pieces_;
    std::vector<Edges> masks_;  // where opaque panels will hide the world this frame
    struct Draw {
        Mat4 model;
        engine::Color color;
        const engine::Shape* shape;
        const Mesh* mesh;
        float distance;  // from the eye
        bool seen, casts, plane;
        bool flat;        // a slab on the ground (a road, a pavement, the ground itself)
        bool vertex_fog;  // small enough against the fog for its fog to be worked out per vertex
        unsigned texture = 0;  // of a model piece that has one
        bool lamp_lit;         // within reach of a lamp that is on
        // A piece of a model: its indices [first, first + count) (count < 0: all of the mesh),
        // drawn emissive when `lit`.
        unsigned first = 0;
        int count = -1;
        bool lit = false;
        int material() const {
            return lit ? static_cast<int>(engine::Material::emissive)
                       : static_cast<int>(shape->material_kind());
        }
    };
    // Kept between frames to save the allocations.
    std::vector<Draw> draws_;
    std::vector<unsigned> order_;  // the draws seen, by run, then the shadows' casters
    std::vector<std::pair<size_t, size_t>> spans_;  // the runs of `order_` being sorted
    std::vector<unsigned> reordered_;
    std::vector<float> instances_;  // their model matrices and colours, as the GPU takes them
    std::vector<model::DrawRun> runs_;
    std::vector<model::NodePose> poses_;
    unsigned long long frame_ = 0;
    int screen_w_ = 0, screen_h_ = 0;
};

}  // namespace render
