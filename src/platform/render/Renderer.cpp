#include "Renderer.h"

#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "Meshes.h"
#include "platform/engine/Camera.h"
#include "platform/log/Log.h"
#include "platform/model/ModelFile.h"
#include "platform/picture/Picture.h"
#include "platform/ui/Ui.h"
#include "platform/visual/Visual.h"

namespace render {

using engine::Color;
using engine::Object;
using engine::Quat;
using engine::Vec3;
using ui::layout_ui;

std::string shader_source(bool vertex, const char* body, bool gles, const char* defines) {
    // A phone's GPU honours precision: positions need highp. The fragment stage takes highp too
    // (every GLES 3.0 GPU has it), since a uniform both stages declare must agree on it.
    (void)vertex;
    std::string source = gles ? "#version 300 es\n" : "#version 330 core\n";
    source += "precision highp float;\n";
    source += defines;
    source += body;
    return source;
}

namespace {

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// The world is y-up with +z forward; GL's eye space looks down -z, so the view flips z.
Mat4 view_matrix(const Vec3& eye, const Quat& rotation) {
    Vec3 r = rotation.right(), u = rotation.up(), f = rotation.forward();
    Mat4 v;
    const Vec3 rows[3] = {r, u, -f};
    for (int i = 0; i < 3; ++i) {
        v.m[0 * 4 + i] = rows[i].x;
        v.m[1 * 4 + i] = rows[i].y;
        v.m[2 * 4 + i] = rows[i].z;
        v.m[3 * 4 + i] = -engine::dot(rows[i], eye);
    }
    return v;
}

Mat4 perspective(float fov_degrees, float aspect, float near_clip, float far_clip) {
    float f = 1.0f / std::tan(fov_degrees * 3.14159265f / 360.0f);
    Mat4 p;
    p.m[0] = f / aspect;
    p.m[5] = f;
    p.m[10] = (far_clip + near_clip) / (near_clip - far_clip);
    p.m[11] = -1;
    p.m[14] = 2 * far_clip * near_clip / (near_clip - far_clip);
    p.m[15] = 0;
    return p;
}

// Lighting per vertex: with one directional light a flat face is lit evenly anyway, and a
// software renderer draws a great many more pixels than vertices. Fog stays per pixel because
// ground planes and roads are large.
const char* kWorldVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec3 a_color;  // a model's own colours; white for the simple shapes
uniform mat4 u_view_proj;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform vec4 u_color;
uniform int u_material;  // 0 matte, 1 glossy, 2 emissive
uniform vec3 u_light_dir;  // the way the light travels
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_eye;
out vec3 v_lit;
out vec3 v_from_eye;
void main() {
    vec4 world = u_model * vec4(a_pos, 1.0);
    vec3 n = normalize(u_normal_matrix * a_normal);
    vec3 base = u_color.rgb * a_color;
    if (u_material == 2) {
        v_lit = base;
    } else {
        float diffuse = max(dot(n, -u_light_dir), 0.0);
        // Sky above, ground below: a cheap hemisphere ambient keeps shadowed sides readable.
        vec3 ambient = u_ambient * (0.8 + 0.2 * n.y);
        v_lit = base * (ambient + u_light_color * diffuse);
        if (u_material == 1) {
            vec3 half_way = normalize(normalize(u_eye - world.xyz) - u_light_dir);
            v_lit += u_light_color * 0.5 * pow(max(dot(n, half_way), 0.0), 32.0);
        }
    }
    v_from_eye = world.xyz - u_eye;
    gl_Position = u_view_proj * world;
}
)";

const char* kWorldFragment = R"(
in vec3 v_lit;
in highp vec3 v_from_eye;
uniform float u_alpha;
uniform vec3 u_fog_color;
// Density squared, in base 2: exp(-(r * density)^2) = exp2(-r^2 * k). Both are far outside what
// half floats hold, hence highp.
uniform highp float u_fog_k;
out vec4 frag;
void main() {
    highp float f = exp2(-dot(v_from_eye, v_from_eye) * u_fog_k);
    frag = vec4(mix(u_fog_color, v_lit, f), u_alpha);
}
)";

// One body, three programs (flat, rounded, textured) picked by a define: a software renderer
// pays for every instruction on every pixel, so a full-screen flat panel gets the cheapest.
const char* kUiVertex = R"(
layout(location = 0) in vec2 a_corner;
uniform vec4 u_rect;  // the whole element: x, y, w, h in pixels from the bottom-left
uniform vec4 u_draw;  // the piece of it drawn now: left, bottom, right, top
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_local;
void main() {
    // Picked, not interpolated: pieces cut from one rectangle meet on exactly the same edge.
    vec2 p = vec2(a_corner.x > 0.5 ? u_draw.z : u_draw.x, a_corner.y > 0.5 ? u_draw.w : u_draw.y);
    v_local = p - u_rect.xy;
    v_uv = v_local / u_rect.zw;
    gl_Position = vec4(p / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
in vec2 v_uv;
in vec2 v_local;
uniform vec4 u_rect;
uniform vec4 u_color;
uniform float u_radius;
uniform sampler2D u_texture;
out vec4 frag;
void main() {
    vec4 c = u_color;
#ifdef TEXTURED
    c *= texture(u_texture, vec2(v_uv.x, 1.0 - v_uv.y));
#endif
#ifdef ROUNDED
    vec2 half_size = u_rect.zw * 0.5;
    vec2 q = abs(v_local - half_size) - (half_size - vec2(u_radius));
    float dist = length(max(q, 0.0)) - u_radius;
    c.a *= clamp(0.5 - dist, 0.0, 1.0);
#endif
    frag = c;
}
)";

// Flakes live in a box around the eye and wrap inside it, so a few thousand look like a storm.
const char* kSnowVertex = R"(
layout(location = 0) in vec3 a_seed;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform float u_time;
void main() {
    vec3 box = vec3(40.0, 20.0, 40.0);
    vec3 p = a_seed * box + vec3(sin(u_time + a_seed.y * 20.0) * 0.6, -u_time * 2.0, 0.0);
    p = mod(p - u_eye + box * 0.5, box) - box * 0.5 + u_eye;
    gl_Position = u_view_proj * vec4(p, 1.0);
    gl_PointSize = 3.0;
}
)";

const char* kSnowFragment = R"(
out vec4 frag;
void main() { frag = vec4(1.0, 1.0, 1.0, 0.85); }
)";

unsigned compile(unsigned type, const char* body, bool gles, const char* defines) {
    std::string source = shader_source(type == GL_VERTEX_SHADER, body, gles, defines);
    unsigned s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

unsigned link(const char* vertex, const char* fragment, bool gles, const char* defines = "") {
    unsigned p = glCreateProgram();
    unsigned vs = compile(GL_VERTEX_SHADER, vertex, gles, "");
    unsigned fs = compile(GL_FRAGMENT_SHADER, fragment, gles, defines);
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shaders do not link: ") + log);
    }
    return p;
}

int loc(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
}

Vec3 world_scale(const Object& o) {
    Vec3 s = o.local_scale();
    for (const Object* p = o.parent(); p; p = p->parent()) {
        const Vec3& ps = p->local_scale();
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

bool hides_everything(const UiItem& item, int width, int height) {
    auto* img = item.object->get_component<engine::Image>();
    return !item.clipped && img && img->enabled() && img->color.a >= 1 && img->sprite != "circle" &&
           !picture::is_picture_file(img->sprite) && (!img->filled || img->fill() >= 1) &&
           item.rect.x <= 0 && item.rect.y <= 0 && item.rect.x + item.rect.w >= width &&
           item.rect.y + item.rect.h >= height;
}

Color tinted(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

}  // namespace

struct Renderer::Fonts {
    std::filesystem::path dir;
    std::map<std::pair<int, bool>, TTF_Font*> open;
    bool missing_logged = false;

    ~Fonts() {
        for (auto& [key, f] : open)
            if (f) TTF_CloseFont(f);
    }
    TTF_Font* get(int px, bool bold) {
        auto key = std::make_pair(px, bold);
        if (auto it = open.find(key); it != open.end()) return it->second;
        auto file = dir / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
        TTF_Font* f = TTF_OpenFont(file.string().c_str(), px);
        if (!f && !missing_logged) {
            logging::error("cannot open font ", file.string(), ": ", TTF_GetError());
            missing_logged = true;
        }
        open[key] = f;
        return f;
    }
};

Renderer::Renderer(const std::filesystem::path& font_dir, bool gles)
    : fonts_(std::make_unique<Fonts>()) {
    fonts_->dir = font_dir;
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    world_program_ = link(kWorldVertex, kWorldFragment, gles);
    ui_programs_[kFlat] = link(kUiVertex, kUiFragment, gles);
    ui_programs_[kRounded] = link(kUiVertex, kUiFragment, gles, "#define ROUNDED\n");
    ui_programs_[kTextured] = link(kUiVertex, kUiFragment, gles, "#define TEXTURED\n");
    for (int k = 0; k < 3; ++k) {
        unsigned p = ui_programs_[k];
        ui_uniforms_[k] = {loc(p, "u_rect"), loc(p, "u_draw"), loc(p, "u_color"),
                           loc(p, "u_radius")};
    }
    snow_program_ = link(kSnowVertex, kSnowFragment, gles);

    const engine::ShapeKind kinds[5] = {engine::ShapeKind::box, engine::ShapeKind::cylinder,
                                        engine::ShapeKind::sphere, engine::ShapeKind::capsule,
                                        engine::ShapeKind::plane};
    for (auto kind : kinds) {
        MeshData data = make_mesh(kind);
        Mesh& m = meshes_[static_cast<int>(kind)];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * 24),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * 2),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        m.count = static_cast<int>(data.indices.size());
    }

    const float corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &quad_vao_);
    glBindVertexArray(quad_vao_);
    glGenBuffers(1, &quad_vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<float> seeds;
    snow_count_ = 3000;
    for (int i = 0; i < snow_count_ * 3; ++i) seeds.push_back(unit(rng));
    glGenVertexArrays(1, &snow_vao_);
    glBindVertexArray(snow_vao_);
    glGenBuffers(1, &snow_vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, snow_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(seeds.size() * 4), seeds.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindVertexArray(0);
    if (!gles) glEnable(GL_PROGRAM_POINT_SIZE);
}

const Renderer::ModelMesh* Renderer::model_mesh(const std::string& path) {
    auto found = models_.find(path);
    if (found != models_.end()) return found->second.loaded ? &found->second : nullptr;
    ModelMesh& entry = models_[path];
    const engine::ContentSource* source = engine::engine().content().source();
    std::string error = "no content files to read it from";
    std::optional<model::ModelMesh> data;
    if (source) data = model::read_model(*source, path, error);
    if (!data) {
        logging::warn("model \"", path, "\" is drawn as a box: ", error);
        return nullptr;
    }
    Mesh& m = entry.mesh;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Position, normal and colour (the model's alpha is left out: models are opaque).
    std::vector<float> packed;
    packed.reserve(data->vertices.size() * 9);
    for (const auto& v : data->vertices)
        packed.insert(packed.end(), {v.position.x, v.position.y, v.position.z, v.normal.x,
                                     v.normal.y, v.normal.z, v.color.r, v.color.g, v.color.b});
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * 4), packed.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    m.wide = data->vertices.size() > 65535;
    if (m.wide) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * 4),
                     data->indices.data(), GL_STATIC_DRAW);
    } else {
        std::vector<unsigned short> narrow(data->indices.begin(), data->indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * 2),
                     narrow.data(), GL_STATIC_DRAW);
    }
    for (unsigned a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, 36, reinterpret_cast<void*>(a * 12));
    }
    glBindVertexArray(0);
    m.count = static_cast<int>(data->indices.size());
    entry.nodes = std::move(*data);
    entry.nodes.vertices = {};
    entry.nodes.indices = {};
    entry.centre = (entry.nodes.min + entry.nodes.max) * 0.5f;
    Vec3 half = (entry.nodes.max - entry.nodes.min) * 0.5f;
    entry.radius = half.length();
    entry.loaded = true;
    return &entry;
}

Renderer::~Renderer() {
    for (auto& [path, texture] : sprites_)
        if (texture) glDeleteTextures(1, &texture);
    for (auto& [key, t] : text_cache_) glDeleteTextures(1, &t.texture);
    fonts_.reset();
    for (auto& [path, mm] : models_) {
        glDeleteBuffers(1, &mm.mesh.vbo);
        glDeleteBuffers(1, &mm.mesh.ibo);
        glDeleteVertexArrays(1, &mm.mesh.vao);
    }
    for (auto& m : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &quad_vbo_);
    glDeleteVertexArrays(1, &quad_vao_);
    glDeleteBuffers(1, &snow_vbo_);
    glDeleteVertexArrays(1, &snow_vao_);
    glDeleteProgram(world_program_);
    for (unsigned p : ui_programs_) glDeleteProgram(p);
    glDeleteProgram(snow_program_);
}

void Renderer::draw(const engine::Scene& scene, int width, int height,
                    const engine::Object* pressed, const engine::Object* focused) {
    ++frame_;
    screen_w_ = width;
    screen_h_ = height;
    glViewport(0, 0, width, height);
    items_ = layout_ui(scene, width, height);
    // An opaque image over the whole window hides the world and every element under it.
    size_t first = 0;
    bool covered = false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (hides_everything(items_[i], width, height)) first = i, covered = true;
    if (covered)
        glClear(GL_DEPTH_BUFFER_BIT);
    else
        draw_world(scene, width, height);
    draw_ui(width, height, pressed, focused, first);
    sweep_text_cache();
}

void Renderer::draw_world(const engine::Scene& scene, int width, int height) {
    // The top camera: highest depth, and among equals the one switched on last (a close-up the
    // game turns on covers the main view while it is active).
    engine::Camera* top = nullptr;
    unsigned long long top_seen = 0;
    const engine::Light* light = nullptr;
    const engine::Environment* env = nullptr;
    std::map<unsigned long long, unsigned long long> seen;
    scene.visit([&](Object& o) {
        if (!o.active_in_hierarchy()) return true;
        if (auto* cam = o.get_component<engine::Camera>(); cam && cam->enabled()) {
            auto it = camera_seen_.find(o.id());
            unsigned long long first = it == camera_seen_.end() ? frame_ : it->second;
            seen[o.id()] = first;
            // Cameras that came on together: the main camera goes under the others.
            bool later = top && (first > top_seen ||
                                 (first == top_seen && top->object().tag() == "MainCamera"));
            if (!top || cam->depth > top->depth || (cam->depth == top->depth && later)) {
                top = cam;
                top_seen = first;
            }
        }
        if (!light)
            if (auto* l = o.get_component<engine::Light>(); l && l->enabled()) light = l;
        if (!env)
            if (auto* e = o.get_component<engine::Environment>(); e && e->enabled()) env = e;
        return true;
    });
    camera_seen_ = std::move(seen);

    if (top) {
        last_view_ = {&scene,
                      scene.name(),
                      top->object().position(),
                      top->object().rotation(),
                      top->field_of_view,
                      top->near_clip,
                      top->far_clip,
                      top->background};
    }
    const bool keep_view =
        !top && last_view_.scene == &scene && last_view_.scene_name == scene.name();
    Color sky = top || keep_view ? last_view_.background : Color{0.12f, 0.13f, 0.16f, 1};
    if (env && env->fog_density > 0) sky = env->fog_color;
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!top && !keep_view) return;

    const View& v = last_view_;
    Vec3 eye = v.eye;
    Mat4 view = view_matrix(eye, v.rotation);
    float aspect = height > 0 ? static_cast<float>(width) / height : 1;
    Mat4 view_proj = multiply(perspective(v.field_of_view, aspect, v.near_clip, v.far_clip), view);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // The z flip of the view mirrors the picture, so outward faces arrive clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glUseProgram(world_program_);
    // The simple shapes have no colour per vertex: they read this one.
    glVertexAttrib3f(2, 1, 1, 1);
    glUniformMatrix4fv(loc(world_program_, "u_view_proj"), 1, GL_FALSE, view_proj.m);
    Vec3 dir = light ? light->object().rotation().forward() : Vec3{0.3f, -0.8f, 0.5f}.normalized();
    Color lc = light ? tinted(light->color, light->intensity) : Color{1, 1, 1, 1};
    Color amb = light ? light->ambient : Color{0.4f, 0.4f, 0.45f, 1};
    glUniform3f(loc(world_program_, "u_light_dir"), dir.x, dir.y, dir.z);
    glUniform3f(loc(world_program_, "u_light_color"), lc.r, lc.g, lc.b);
    glUniform3f(loc(world_program_, "u_ambient"), amb.r, amb.g, amb.b);
    glUniform3f(loc(world_program_, "u_eye"), eye.x, eye.y, eye.z);
    Color fog = env ? env->fog_color : sky;
    glUniform3f(loc(world_program_, "u_fog_color"), fog.r, fog.g, fog.b);
    float density = env ? std::max(0.0f, env->fog_density) : 0;
    glUniform1f(loc(world_program_, "u_fog_k"), density * density * 1.44269504f);
    int u_model = loc(world_program_, "u_model"), u_normal = loc(world_program_, "u_normal_matrix");
    int u_color = loc(world_program_, "u_color"), u_material = loc(world_program_, "u_material");
    int u_alpha = loc(world_program_, "u_alpha");

    // Shapes wholly outside the view, or so deep in the fog that they would come out in the
    // fog's own colour (less than half a step of 8-bit colour left), are not drawn: the software
    // renderer pays for every vertex it is handed.
    float planes[6][4];
    for (int p = 0; p < 6; ++p) {
        int row = p / 2;
        float sign = p % 2 ? -1.0f : 1.0f;
        float len = 0;
        for (int k = 0; k < 4; ++k) {
            planes[p][k] = view_proj.m[k * 4 + 3] + sign * view_proj.m[k * 4 + row];
            if (k < 3) len += planes[p][k] * planes[p][k];
        }
        len = std::sqrt(len);
        for (int k = 0; k < 4 && len > 0; ++k) planes[p][k] /= len;
    }
    float fog_k = density * density * 1.44269504f;
    float fog_reach = fog_k > 0 ? 3.0f / std::sqrt(fog_k) : std::numeric_limits<float>::max();
    auto out_of_view = [&](const Vec3& c, float radius) {
        if ((c - eye).length() - radius > fog_reach) return true;
        for (auto& pl : planes)
            if (pl[0] * c.x + pl[1] * c.y + pl[2] * c.z + pl[3] < -radius) return true;
        return false;
    };

    std::vector<Draw>& draws = draws_;
    draws.clear();
    scene.visit([&](Object& o) {
        if (!o.active_in_hierarchy()) return true;
        for (auto& c : o.components()) {
            auto* shape = dynamic_cast<engine::Shape*>(c.get());
            if (!shape || !shape->enabled() || shape->color.a <= 0) continue;
            Vec3 os = world_scale(o);
            const float sc[3] = {os.x * shape->size.x, os.y * shape->size.y, os.z * shape->size.z};
            Quat q = o.rotation();
            Vec3 axes[3] = {q.right(), q.up(), q.forward()};
            Vec3 off{os.x * shape->offset.x, os.y * shape->offset.y, os.z * shape->offset.z};
            Vec3 t = o.position() + q.rotate(off);
            float radius = 0.5f * std::sqrt(sc[0] * sc[0] + sc[1] * sc[1] + sc[2] * sc[2]);
            const Mesh* mesh = &meshes_[static_cast<int>(engine::ShapeKind::box)];
            Vec3 centre = t;
            const ModelMesh* posed = nullptr;
            if (shape->shape_kind() == engine::ShapeKind::model) {
                if (const ModelMesh* mm = model_mesh(shape->model)) {
                    mesh = &mm->mesh;
                    posed = mm;
                    Vec3 c{sc[0] * mm->centre.x, sc[1] * mm->centre.y, sc[2] * mm->centre.z};
                    centre = t + q.rotate(c);
                    radius = mm->radius *
                             std::max({std::fabs(sc[0]), std::fabs(sc[1]), std::fabs(sc[2])});
                }
            } else {
                mesh = &meshes_[static_cast<int>(shape->shape_kind())];
            }
            if (out_of_view(centre, radius)) continue;
            Draw d;
            d.shape = shape;
            d.mesh = mesh;
            for (int i = 0; i < 3; ++i) {
                d.model.m[i * 4 + 0] = axes[i].x * sc[i];
                d.model.m[i * 4 + 1] = axes[i].y * sc[i];
                d.model.m[i * 4 + 2] = axes[i].z * sc[i];
                // Inverse transpose of rotation times scale: the rotation over the scale.
                float inv = std::fabs(sc[i]) > 1e-6f ? 1 / sc[i] : 0;
                d.normal[i * 3 + 0] = axes[i].x * inv;
                d.normal[i * 3 + 1] = axes[i].y * inv;
                d.normal[i * 3 + 2] = axes[i].z * inv;
            }
            d.model.m[12] = t.x;
            d.model.m[13] = t.y;
            d.model.m[14] = t.z;
            Vec3 to = t - eye;
            d.distance = engine::dot(to, to);
            if (!posed) {
                draws.push_back(d);
                continue;
            }
            // A model in its pieces: the nodes its poses move, lamps lit, hidden nodes left out.
            poses_.clear();
            for (const auto& p : shape->poses)
                poses_.push_back(
                    {posed->nodes.find_node(p.node), p.move, Quat::euler(p.turn), p.shown});
            model::pose_runs(posed->nodes, poses_, runs_);
            for (const auto& run : runs_) {
                Draw piece = d;
                piece.first = run.first;
                piece.count = static_cast<int>(run.count);
                piece.lit = run.emissive;
                if (!run.identity) {
                    Mat4 r;
                    std::copy(run.transform.begin(), run.transform.end(), r.m);
                    piece.model = multiply(d.model, r);
                    for (int c = 0; c < 3; ++c)
                        for (int k = 0; k < 3; ++k) {
                            float v = 0;
                            for (int i = 0; i < 3; ++i)
                                v += d.normal[i * 3 + k] * run.transform[c * 4 + i];
                            piece.normal[c * 3 + k] = v;
                        }
                }
                draws.push_back(piece);
            }
        }
        return true;
    });
    // Opaque shapes near to far, so hidden pixels fail the depth test before shading; then the
    // see-through ones far to near over them.
    auto opaque_end = std::stable_partition(draws.begin(), draws.end(),
                                            [](const Draw& d) { return d.shape->color.a >= 1; });
    std::sort(draws.begin(), opaque_end,
              [](const Draw& a, const Draw& b) { return a.distance < b.distance; });
    std::sort(opaque_end, draws.end(),
              [](const Draw& a, const Draw& b) { return a.distance > b.distance; });
    for (auto it = draws.begin(); it != draws.end(); ++it) {
        if (it == opaque_end) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        const engine::Shape* shape = it->shape;
        glUniformMatrix4fv(u_model, 1, GL_FALSE, it->model.m);
        glUniformMatrix3fv(u_normal, 1, GL_FALSE, it->normal);
        const Color& col = shape->color;
        glUniform4f(u_color, col.r, col.g, col.b, col.a);
        glUniform1f(u_alpha, col.a);
        glUniform1i(u_material, it->lit ? static_cast<int>(engine::Material::emissive)
                                        : static_cast<int>(shape->material_kind()));
        const Mesh& m = *it->mesh;
        // A flat plane is seen from both sides.
        bool plane = shape->shape_kind() == engine::ShapeKind::plane;
        if (plane) glDisable(GL_CULL_FACE);
        glBindVertexArray(m.vao);
        size_t index_size = m.wide ? 4 : 2;
        glDrawElements(GL_TRIANGLES, it->count < 0 ? m.count : it->count,
                       m.wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(it->first * index_size));
        if (plane) glEnable(GL_CULL_FACE);
    }
    glDepthMask(GL_TRUE);
    if (env && env->snow) draw_snow(view_proj.m, eye, static_cast<float>(engine::engine().time()));
    glBindVertexArray(0);
}

void Renderer::draw_snow(const float* view_proj, const Vec3& eye, float seconds) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(snow_program_);
    glUniformMatrix4fv(loc(snow_program_, "u_view_proj"), 1, GL_FALSE, view_proj);
    glUniform3f(loc(snow_program_, "u_eye"), eye.x, eye.y, eye.z);
    glUniform1f(loc(snow_program_, "u_time"), seconds);
    glBindVertexArray(snow_vao_);
    glDrawArrays(GL_POINTS, 0, snow_count_);
}

void Renderer::draw_piece(int kind, const Rect& whole, const Rect& piece, const Color& c,
                          float radius, unsigned texture) {
    if (piece.w <= 0 || piece.h <= 0) return;
    pieces_.push_back({kind,
                       whole,
                       {piece.x, piece.y, piece.x + piece.w, piece.y + piece.h},
                       c,
                       radius,
                       texture});
}

namespace {

bool overlaps(const Renderer::Edges& a, const Renderer::Edges& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// What of `a` lies outside `cut`, as up to four boxes: full-width bands below and above, then
// the parts left and right of it.
void subtract(const Renderer::Edges& a, const Renderer::Edges& cut,
              std::vector<Renderer::Edges>& out) {
    float y0 = std::max(a.y0, cut.y0), y1 = std::min(a.y1, cut.y1);
    if (a.y0 < y0) out.push_back({a.x0, a.y0, a.x1, y0});
    if (y1 < a.y1) out.push_back({a.x0, y1, a.x1, a.y1});
    if (a.x0 < cut.x0) out.push_back({a.x0, y0, cut.x0, y1});
    if (cut.x1 < a.x1) out.push_back({cut.x1, y0, a.x1, y1});
}

}  // namespace

void Renderer::flush_pieces() {
    // An opaque flat piece overwrites every pixel it covers whatever lies there, so what an
    // earlier opaque flat piece has under it is never seen: only the rest of it is drawn. A
    // software renderer pays for each pixel, and panels over a full-window background hide a lot.
    auto hides = [](const Piece& p) { return p.kind == kFlat && p.color.a >= 1; };
    std::vector<size_t> covers;  // the hiding pieces, in drawing order
    for (size_t i = 0; i < pieces_.size(); ++i)
        if (hides(pieces_[i])) covers.push_back(i);
    std::vector<Edges> parts, next;
    size_t later = 0;  // the first entry of `covers` after the piece at hand
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        if (!hides(p)) {
            issue(p, p.edges);
            continue;
        }
        ++later;
        if (p.edges.x0 <= 0 && p.edges.y0 <= 0 && p.edges.x1 >= static_cast<float>(screen_w_) &&
            p.edges.y1 >= static_cast<float>(screen_h_)) {
            // The whole window in one colour: a clear, far cheaper than shading every pixel.
            glClearColor(p.color.r, p.color.g, p.color.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            continue;
        }
        parts.assign(1, p.edges);
        for (size_t k = later; k < covers.size() && !parts.empty(); ++k) {
            const Edges& cut = pieces_[covers[k]].edges;
            next.clear();
            for (const Edges& e : parts)
                if (overlaps(e, cut))
                    subtract(e, cut, next);
                else
                    next.push_back(e);
            parts.swap(next);
        }
        for (const Edges& e : parts) issue(p, e);
    }
    pieces_.clear();
}

void Renderer::issue(const Piece& piece, const Edges& e) {
    int kind = piece.kind;
    const Rect& whole = piece.whole;
    const Color& c = piece.color;
    unsigned p = ui_programs_[kind];
    if (p != current_ui_program_) {
        glUseProgram(p);
        glUniform2f(loc(p, "u_screen"), static_cast<float>(screen_w_),
                    static_cast<float>(screen_h_));
        glUniform1i(loc(p, "u_texture"), 0);
        current_ui_program_ = p;
    }
    // Opaque flat pieces need no blending, which a software renderer feels.
    bool blend = kind != kFlat || c.a < 1;
    if (blend != blending_) {
        if (blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        blending_ = blend;
    }
    const UiUniforms& u = ui_uniforms_[kind];
    glUniform4f(u.rect, whole.x, whole.y, whole.w, whole.h);
    glUniform4f(u.draw, e.x0, e.y0, e.x1, e.y1);
    glUniform4f(u.color, c.r, c.g, c.b, c.a);
    glUniform1f(u.radius, piece.radius);
    if (piece.texture) glBindTexture(GL_TEXTURE_2D, piece.texture);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void Renderer::draw_rect(const Rect& r, const Color& c, float radius, float clip,
                         unsigned texture) {
    if (c.a <= 0 || r.w <= 0 || r.h <= 0 || clip <= 0) return;
    radius = std::min(radius, std::min(r.w, r.h) / 2);
    // A fill bar draws its left share; the corners stay those of the whole bar.
    Rect shown{r.x, r.y, r.w * std::min(clip, 1.0f), r.h};
    if (texture) return draw_piece(kTextured, r, shown, c, 0, texture);
    if (radius < 0.5f) return draw_piece(kFlat, r, shown, c, 0, 0);
    // Only the four corners need the rounding shader; the cross between them is flat.
    float right = shown.x + shown.w;
    auto span = [&](float x0, float x1, float y0, float y1, int kind) {
        x1 = std::min(x1, right);
        draw_piece(kind, r, {x0, y0, x1 - x0, y1 - y0}, c, radius, 0);
    };
    float x0 = r.x, x1 = r.x + radius, x2 = r.x + r.w - radius, x3 = r.x + r.w;
    float y0 = r.y, y1 = r.y + radius, y2 = r.y + r.h - radius, y3 = r.y + r.h;
    span(x0, x3, y1, y2, kFlat);
    span(x1, x2, y0, y1, kFlat);
    span(x1, x2, y2, y3, kFlat);
    for (float cx : {x0, x2})
        for (float cy : {y0, y2}) span(cx, cx + radius, cy, cy + radius, kRounded);
}

Renderer::TextTexture* Renderer::text_texture(const std::string& text, int px, int wrap, bool bold,
                                              int align) {
    std::string key = std::to_string(px) + (bold ? "b" : "r") + std::to_string(wrap) + "/" +
                      std::to_string(align) + "|" + text;
    if (auto it = text_cache_.find(key); it != text_cache_.end()) {
        it->second.used = frame_;
        return &it->second;
    }
    TTF_Font* f = fonts_->get(px, bold);
    if (!f) return nullptr;
    // Wrapped lines line up the way the label is aligned.
    TTF_SetFontWrappedAlign(f, align);
    SDL_Surface* raw = TTF_RenderUTF8_Blended_Wrapped(
        f, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(std::max(wrap, 1)));
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return nullptr;
    TextTexture t;
    t.w = rgba->w;
    t.h = rgba->h;
    t.used = frame_;
    // Most of a label's box is see-through (line spacing, padding up to the wrap width); only
    // the box around its inked pixels is kept, as blending a transparent pixel changes nothing.
    const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
    int x0 = t.w, y0 = t.h, x1 = 0, y1 = 0;
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x)
            if (pixels[y * rgba->pitch + x * 4 + 3] != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    if (x0 >= x1) {  // nothing inked (spaces only): a box with nothing to draw
        SDL_FreeSurface(rgba);
        return &(text_cache_[key] = t);
    }
    t.ink_x = x0;
    t.ink_y = y0;
    t.ink_w = x1 - x0;
    t.ink_h = y1 - y0;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.ink_w, t.ink_h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels + y0 * rgba->pitch + x0 * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Labels are drawn at whole pixels and at their own size, one texel a pixel: nearest
    // sampling gives the same picture as linear for less work per pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    return &(text_cache_[key] = t);
}

unsigned Renderer::sprite_texture(const std::string& path) {
    if (auto it = sprites_.find(path); it != sprites_.end()) return it->second;
    unsigned& texture = sprites_[path];
    const engine::ContentSource* source = engine::engine().content().source();
    std::string error = "no content files to read it from";
    std::optional<picture::Picture> p;
    if (source) p = picture::read_picture(*source, path, error);
    if (!p) {
        logging::warn("picture \"", path, "\" is drawn as its colour: ", error);
        return texture = 0;
    }
    // See-through pixels take the colour of a neighbour that is not, so filtering at a picture's
    // edge blends towards its own colour rather than towards black.
    auto& px = p->rgba;
    const int w = p->width, h = p->height;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::uint8_t> before = px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = (static_cast<size_t>(y) * w + x) * 4;
                if (before[i + 3] != 0) continue;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    size_t j = (static_cast<size_t>(ny) * w + nx) * 4;
                    if (before[j + 3] == 0) continue;
                    px[i] = before[j], px[i + 1] = before[j + 1], px[i + 2] = before[j + 2];
                    break;
                }
            }
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Pictures are drawn at many sizes: mipmaps keep them smooth when shrunk.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void Renderer::sweep_text_cache() {
    // Texts not drawn for a second or so (changing timers, scores) give their textures back.
    for (auto it = text_cache_.begin(); it != text_cache_.end();) {
        if (frame_ - it->second.used > 60) {
            glDeleteTextures(1, &it->second.texture);
            it = text_cache_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::draw_text(const std::string& text, const Rect& r, float px, const Color& color,
                         const std::string& align, bool bold) {
    if (text.empty() || px < 1) return;
    int wrapped_align = align == "left"    ? TTF_WRAPPED_ALIGN_LEFT
                        : align == "right" ? TTF_WRAPPED_ALIGN_RIGHT
                                           : TTF_WRAPPED_ALIGN_CENTER;
    TextTexture* t = text_texture(text, static_cast<int>(std::lround(px)), static_cast<int>(r.w),
                                  bold, wrapped_align);
    if (!t) return;
    float x = r.x + (r.w - t->w) / 2;
    if (align == "left") x = r.x;
    if (align == "right") x = r.x + r.w - t->w;
    float y = r.y + (r.h - t->h) / 2;
    if (!t->texture) return;
    // Texture rows run top down, the screen bottom up.
    draw_rect({std::round(x) + static_cast<float>(t->ink_x),
               std::round(y) + static_cast<float>(t->h - t->ink_y - t->ink_h),
               static_cast<float>(t->ink_w), static_cast<float>(t->ink_h)},
              color, 0, 1, t->texture);
}

void Renderer::draw_ui(int width, int height, const engine::Object* pressed,
                       const engine::Object* focused, size_t first) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    blending_ = true;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    current_ui_program_ = 0;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(quad_vao_);
    bool scissor = false;
    Rect scissor_rect;
    for (size_t i = first; i < items_.size(); ++i) {
        const UiItem& item = items_[i];
        Object& o = *item.object;
        if (item.clipped && (item.shown().w <= 0 || item.shown().h <= 0)) continue;  // all hidden
        // Masked elements draw through the scissor; a change of clip draws what is batched first.
        if (item.clipped != scissor ||
            (item.clipped && (item.clip.x != scissor_rect.x || item.clip.y != scissor_rect.y ||
                              item.clip.w != scissor_rect.w || item.clip.h != scissor_rect.h))) {
            flush_pieces();
            scissor = item.clipped;
            scissor_rect = item.clip;
            if (scissor) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<int>(std::floor(item.clip.x)),
                          static_cast<int>(std::floor(item.clip.y)),
                          static_cast<int>(std::ceil(item.clip.w)),
                          static_cast<int>(std::ceil(item.clip.h)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
        }
        auto* button = o.get_component<engine::Button>();
        bool is_button = button && button->enabled();
        bool dimmed = is_button && !button->pressable();
        // Rounded corners for elements inside the screen; what spans it edge to edge is square.
        bool spans =
            item.rect.w >= static_cast<float>(width) || item.rect.h >= static_cast<float>(height);
        float radius = spans ? 0 : 8 * item.scale;
        if (auto* img = o.get_component<engine::Image>(); img && img->enabled()) {
            Color c = img->color;
            if (is_button && &o == pressed) c = tinted(c, 0.75f);
            if (dimmed)
                c = {c.r * 0.5f + 0.25f, c.g * 0.5f + 0.25f, c.b * 0.5f + 0.25f, c.a * 0.6f};
            float r = img->sprite == "circle"   ? std::min(item.rect.w, item.rect.h) / 2
                      : img->sprite == "square" ? 0
                                                : radius;
            // A picture is drawn tinted by the colour (white shows it as it is).
            unsigned texture =
                picture::is_picture_file(img->sprite) ? sprite_texture(img->sprite) : 0;
            draw_rect(item.rect, c, texture ? 0 : r, img->filled ? img->fill() : 1, texture);
        }
        if (auto* entry = o.get_component<engine::TextEntry>(); entry && entry->enabled()) {
            bool has_focus = &o == focused;
            if (!o.get_component<engine::Image>())
                draw_rect(item.rect, has_focus ? Color{1, 1, 1, 1} : Color{0.93f, 0.93f, 0.95f, 1},
                          radius);
            Rect inner{item.rect.x + 10 * item.scale, item.rect.y, item.rect.w - 20 * item.scale,
                       item.rect.h};
            float px = std::min(item.rect.h * 0.55f, 32 * item.scale);
            bool empty = entry->text.empty();
            std::string shown = empty ? entry->placeholder : entry->text;
            // A caret while typing; blinking would need real time the screenshots cannot pin.
            if (has_focus) shown = entry->text + "|";
            draw_text(
                shown, inner, px,
                empty && !has_focus ? Color{0.5f, 0.5f, 0.55f, 1} : Color{0.1f, 0.1f, 0.12f, 1},
                "left", false);
        }
        if (auto* text = o.get_component<engine::Text>(); text && text->enabled()) {
            // A label is the button's own text or a child of it: it fades with a locked button.
            auto* owner = button       ? button
                          : o.parent() ? o.parent()->get_component<engine::Button>()
                                       : nullptr;
            Color c = text->color;
            if (owner && owner->enabled() && !owner->pressable()) c.a *= 0.5f;
            if (auto* img = o.get_component<engine::Image>()) c.a *= std::min(1.0f, img->color.a);
            bool bold = owner != nullptr;
            draw_text(text->text, item.rect, text->font_size * item.scale, c, text->align, bold);
        }
    }
    flush_pieces();
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace render
