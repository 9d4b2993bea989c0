#include "Renderer.h"

#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <random>
#include <type_traits>

#include "Meshes.h"
#include "Mipmaps.h"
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

// A picture from the game's content, or nothing with the reason in `error`.
std::optional<picture::Picture> read_content_picture(const std::string& path, std::string& error) {
    const engine::ContentSource* source = engine::engine().content().source();
    if (!source) {
        error = "no content files to read it from";
        return std::nullopt;
    }
    return picture::read_picture(*source, path, error);
}

// A running hash (FNV-1a, a word at a time) of what a picture is drawn from.
class Signature {
  public:
    void add_bytes(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        for (; i < size; ++i) mix(bytes[i]);
    }
    template <typename T>
    void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        add_bytes(&value, sizeof value);
    }
    // Never 0, which stands for a picture that cannot be kept.
    std::uint64_t value() const { return h_ ? h_ : 1; }

  private:
    void mix(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001b3ull; }
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

constexpr int kShadowSize = 1024;    // texels a side of the sun's shadow map
constexpr float kShadowReach = 45;   // metres of the map's half width round the view
constexpr float kShadowDepth = 300;  // metres of the sun's view in depth
// A detailed model seen smaller than this many pixels across is drawn as its bounding box in its
// mean colour: the box costs 12 triangles, the model hundreds.
constexpr float kModelDetailPixels = 48;
// A cylinder, sphere or capsule seen narrower than this many pixels across its round takes its
// coarse mesh, eight sides round instead of sixteen: its outline stays within about half a pixel
// of the finer one's, for a third to a half of the triangles (a far street lamp's globe: 96
// instead of 320).
constexpr float kRoundDetailPixels = 16;
// Only models of this many triangles or more: a small one is cheap, and a tree as a box is not
// a tree.
constexpr int kDetailedTriangles = 250;
// Metres from the eye beyond which a model's shadow is that of its bounding box.
constexpr float kShadowDetail = 20;
// Shapes seen smaller than this are not drawn at all: the rasteriser would give them a pixel
// or none.
constexpr float kSmallestPixels = 0.6f;
// A shape whose radius times the fog's density is at most this has its fog worked out at its
// vertices: the fog's curve between them is then within about two steps of 8-bit colour of a
// straight line.
constexpr float kVertexFogSize = 0.15f;
// Metres from the eye within which shapes cast shadows on the ground.
constexpr float kGroundShadowReach = 140;
// Shapes lower than this (in metres, from their lowest point to their highest) cast no shadow.
constexpr float kFlatHeight = 0.45f;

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
// software renderer draws a great many more pixels than vertices. The sun's share is kept apart
// from the ambient one so that the shadow map, looked up per pixel, can take it away. Fog stays
// per pixel because ground planes and roads are large. Shapes come instanced: each instance
// brings its model matrix and colour, and a run of the same mesh and material is one draw call.
const char* kWorldVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec3 a_color;  // a model's own colours; white for the simple shapes
layout(location = 3) in vec4 i_model0;  // the instance's model matrix, by columns
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_color;
#ifdef TEXTURED
layout(location = 8) in vec2 a_uv;
out vec2 v_uv;
#endif
uniform mat4 u_view_proj;
uniform mat4 u_shadow_matrix;  // world to the shadow map's texture space and depth
uniform float u_shadow_offset;  // how far along the normal the shadow is looked up
uniform int u_material;  // 0 matte, 1 glossy, 2 emissive
uniform vec3 u_light_dir;  // the way the light travels
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_eye;
uniform highp float u_fog_k;
out vec3 v_ambient;
out vec3 v_direct;
#ifdef VERTEX_FOG
out float v_fog;
#else
flat out float v_alpha;  // one a shape: nothing to interpolate per pixel
out highp vec3 v_from_eye;
#endif
out highp vec3 v_shadow;
#ifdef LAMPS
out vec3 v_base;
out vec3 v_normal;
out highp vec3 v_world;
#endif
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_pos, 1.0);
    // The inverse transpose of rotation times scale is the rotation over the scale.
    mat3 m = mat3(model);
    vec3 squares = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    vec3 n = normalize(m * (a_normal / squares));
    vec3 base = i_color.rgb * a_color;
    if (u_material == 2) {
        v_ambient = base;
        v_direct = vec3(0.0);
    } else {
        float diffuse = max(dot(n, -u_light_dir), 0.0);
        // Sky above, ground below: a cheap hemisphere ambient keeps shadowed sides readable.
        v_ambient = base * u_ambient * (0.8 + 0.2 * n.y);
        v_direct = base * u_light_color * diffuse;
        if (u_material == 1 && diffuse > 0.0) {
            vec3 half_way = normalize(normalize(u_eye - world.xyz) - u_light_dir);
            v_direct += u_light_color * 0.5 * pow(max(dot(n, half_way), 0.0), 32.0);
        }
    }
#ifndef SHADOWS
    // Without a shadow map the sun's share needs no keeping apart: one value less per pixel.
    v_ambient += v_direct;
#endif
    // Looked up a little off the surface, towards the light's side: a face never shadows itself.
    v_shadow = (u_shadow_matrix * vec4(world.xyz + n * u_shadow_offset, 1.0)).xyz;
#ifdef LAMPS
    v_base = u_material == 2 ? vec3(0.0) : base;
    v_normal = n;
    v_world = world.xyz;
#endif
#ifdef TEXTURED
    v_uv = a_uv;
#endif
    highp vec3 from_eye = world.xyz - u_eye;
#ifdef VERTEX_FOG
    v_fog = exp2(-dot(from_eye, from_eye) * u_fog_k);
#else
    v_alpha = i_color.a;
    v_from_eye = from_eye;
#endif
    gl_Position = u_view_proj * world;
}
)";

const char* kWorldFragment = R"(
in vec3 v_ambient;
#ifdef SHADOWS
in vec3 v_direct;
#endif
#ifdef VERTEX_FOG
in float v_fog;
#else
flat in float v_alpha;
in highp vec3 v_from_eye;
#endif
in highp vec3 v_shadow;
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
uniform vec3 u_fog_color;
// Density squared, in base 2: exp(-(r * density)^2) = exp2(-r^2 * k). Both are far outside what
// half floats hold, hence highp.
uniform highp float u_fog_k;
uniform highp sampler2DShadow u_shadow_map;

#ifdef LAMPS
in vec3 v_base;
in vec3 v_normal;
in highp vec3 v_world;
uniform int u_lamp_count;
uniform highp vec4 u_lamp_place[4];  // position, and 1 / range squared
uniform vec4 u_lamp_color[4];  // colour times intensity, and the cosine of the cone's edge
uniform vec3 u_lamp_dir[4];  // where a spot points
#endif
out vec4 frag;
float sunlit() {
#ifndef SHADOWS
    return 1.0;
#else
    // Outside the map the sun reaches; towards its edges the shadows fade out rather than end.
    vec2 edge = abs(v_shadow.xy - 0.5) * 2.0;
    float fade = smoothstep(0.8, 1.0, max(edge.x, edge.y));
    if (fade >= 1.0 || v_shadow.z >= 1.0) return 1.0;
    // One filtered tap: the four texels round it compared and blended, no blocky stair.
    float s = texture(u_shadow_map, v_shadow);
    return mix(s, 1.0, fade);
#endif
}
void main() {
    vec3 lit = v_ambient;
#ifdef SHADOWS
    if (dot(v_direct, v_direct) > 0.0) lit += v_direct * sunlit();
#endif
#ifdef LAMPS
    vec3 n = normalize(v_normal);
    for (int i = 0; i < 4; ++i) {
        if (i >= u_lamp_count) break;
        highp vec3 to = u_lamp_place[i].xyz - v_world;
        highp float d2 = dot(to, to);
        float reach = clamp(1.0 - d2 * u_lamp_place[i].w, 0.0, 1.0);
        vec3 l = to * inversesqrt(max(d2, 1e-6));
        float cone = u_lamp_color[i].w > -1.0
                         ? smoothstep(u_lamp_color[i].w, mix(u_lamp_color[i].w, 1.0, 0.3),
                                      dot(-l, u_lamp_dir[i]))
                         : 1.0;
        lit += v_base * u_lamp_color[i].rgb * (max(dot(n, l), 0.0) * reach * reach * cone);
    }
#endif
#ifdef TEXTURED
    // Light falls on the texture as on the colour: the texel scales both shares.
    lit *= texture(u_texture, v_uv).rgb;
#endif
#ifdef VERTEX_FOG
    // Opaque only: one value less to carry to every pixel.
    frag = vec4(mix(u_fog_color, lit, v_fog), 1.0);
#else
    highp float f = exp2(-dot(v_from_eye, v_from_eye) * u_fog_k);
    frag = vec4(mix(u_fog_color, lit, f), v_alpha);
#endif
}
)";

// Depth only, from the sun: what casts the shadows.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
uniform mat4 u_light_view_proj;
void main() {
    gl_Position = u_light_view_proj * (mat4(i_model0, i_model1, i_model2, i_model3) *
                                       vec4(a_pos, 1.0));
}
)";

const char* kShadowFragment = R"(
void main() {}
)";

// Shadows on the ground: each caster flattened along the sun's rays onto the ground's height and
// drawn as a see-through dark patch. It costs only the shadowed pixels, where a shadow map costs
// a look-up on every pixel of the view, which a software renderer feels most. The stencil keeps
// overlapping shadows from darkening twice.
const char* kGroundShadowVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
uniform mat4 u_view_proj;
uniform vec3 u_light_dir;  // the way the light travels, downwards
uniform float u_ground;
uniform vec3 u_eye;
out highp vec3 v_from_eye;
void main() {
    vec4 world = mat4(i_model0, i_model1, i_model2, i_model3) * vec4(a_pos, 1.0);
    // Along the ray down to the ground; what lies below the ground is lifted straight up to it, so
    // the shadow meets the foot of what casts it.
    float above = max(world.y - u_ground, 0.0);
    vec3 p = world.xyz - u_light_dir * (above / u_light_dir.y);
    p.y = u_ground;
    v_from_eye = p - u_eye;
    gl_Position = u_view_proj * vec4(p, 1.0);
}
)";

const char* kGroundShadowFragment = R"(
in highp vec3 v_from_eye;
uniform float u_darkness;
uniform highp float u_fog_k;
out vec4 frag;
void main() {
    highp float f = exp2(-dot(v_from_eye, v_from_eye) * u_fog_k);
    frag = vec4(0.0, 0.0, 0.0, u_darkness * f);
}
)";

// Particles as points facing the camera, sized by their distance: soft round puffs or square
// flakes, in the fog like everything else.
const char* kParticleVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_size_square;  // metres across; 1 for a square flake
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform float u_pixels_per_unit;
uniform highp float u_fog_k;
out vec4 v_color;
out float v_fog;
out float v_square;
void main() {
    highp vec3 from_eye = a_pos - u_eye;
    float distance = max(length(from_eye), 0.1);
    v_color = a_color;
    v_fog = exp2(-dot(from_eye, from_eye) * u_fog_k);
    v_square = a_size_square.y;
    gl_Position = u_view_proj * vec4(a_pos, 1.0);
    gl_PointSize = clamp(a_size_square.x * u_pixels_per_unit / distance, 1.0, 64.0);
}
)";

const char* kParticleFragment = R"(
in vec4 v_color;
in float v_fog;
in float v_square;
uniform vec3 u_fog_color;
out vec4 frag;
void main() {
    float a = v_color.a;
    if (v_square < 0.5) a *= 1.0 - smoothstep(0.2, 0.5, length(gl_PointCoord - vec2(0.5)));
    frag = vec4(mix(u_fog_color, v_color.rgb, v_fog), a);
}
)";

// The sky: the part of the window above the horizon, behind everything, from the horizon's
// colour (the fog's where there is fog) up to the camera's background overhead, with a glow
// round the sun. Below the horizon it is the horizon's colour, which the window is cleared to.
// It is a coarse grid over the window whose corners work out its colours, and each pixel takes
// the colour interpolated between them: the gradient worked out per pixel cost a software
// renderer half as much again, and more cells cost it more in triangles than they saved. A
// little noise below one step of 8-bit colour keeps the long gradient from showing bands.
const char* kSkyVertex = R"(
layout(location = 0) in vec2 a_corner;  // in clip space, at the far plane
uniform mat4 u_inverse_view_proj;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform vec3 u_sun_dir;  // towards the sun
uniform vec3 u_sun_color;
out vec3 v_color;
void main() {
    vec4 near = u_inverse_view_proj * vec4(a_corner, -1.0, 1.0);
    vec4 far = u_inverse_view_proj * vec4(a_corner, 1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - near.xyz / near.w);
    float up = max(d.y, 0.0);
    vec3 c = mix(u_horizon, u_zenith, sqrt(up) * (2.0 - sqrt(up)));
    // The glow round the sun as sun^24 and sun^600 by squaring.
    float s = max(dot(d, u_sun_dir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s24 = s8 * s8 * s8;
    float t2 = s24 * s24, t8 = t2 * t2 * t2 * t2, t24 = t8 * t8 * t8;
    v_color = c + u_sun_color * (0.25 * s24 + 0.6 * t24 * s24);
    gl_Position = vec4(a_corner, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec3 v_color;
out vec4 frag;
void main() {
    highp vec2 p = gl_FragCoord.xy;
    float noise = fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
    frag = vec4(v_color + (noise - 0.5) / 255.0, 1.0);
}
)";

// One body, three programs (flat, rounded, textured) picked by a define: a software renderer
// pays for every instruction on every pixel, so a full-screen flat panel gets the cheapest.
const char* kUiVertex = R"(
layout(location = 0) in vec2 a_pos;  // pixels from the bottom-left
layout(location = 1) in vec4 a_rect;  // the whole element: x, y, w, h
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_radius;
uniform vec2 u_screen;
flat out vec4 v_color;
#ifdef TEXTURED
out vec2 v_uv;
#endif
#ifdef ROUNDED
out vec2 v_local;
flat out vec2 v_half;
flat out float v_radius;
flat out float v_ring;
#endif
void main() {
    v_color = a_color;
#ifdef TEXTURED
    v_uv = (a_pos - a_rect.xy) / a_rect.zw;
#endif
#ifdef ROUNDED
    v_local = a_pos - a_rect.xy;
    v_half = a_rect.zw * 0.5;
    // A ring comes as -(width * 4096 + radius): only the band that wide inside the edge shows.
    v_ring = a_radius < 0.0 ? floor(-a_radius / 4096.0) : 0.0;
    v_radius = a_radius < 0.0 ? -a_radius - v_ring * 4096.0 : a_radius;
#endif
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
flat in vec4 v_color;
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
#ifdef ROUNDED
in vec2 v_local;
flat in vec2 v_half;
flat in float v_radius;
flat in float v_ring;
#endif
out vec4 frag;
void main() {
    vec4 c = v_color;
#ifdef TEXTURED
    c *= texture(u_texture, vec2(v_uv.x, 1.0 - v_uv.y));
#endif
#ifdef ROUNDED
    vec2 q = abs(v_local - v_half) - (v_half - vec2(v_radius));
    float dist = length(max(q, 0.0)) - v_radius;
    c.a *= clamp(0.5 - dist, 0.0, 1.0);
    if (v_ring > 0.0) c.a *= clamp(0.5 + dist + v_ring, 0.0, 1.0);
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

unsigned compile(unsigned type, const char* body, bool gles, const std::string& defines) {
    std::string source = shader_source(type == GL_VERTEX_SHADER, body, gles, defines.c_str());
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

// The programs, by the order of `ProgramId`. The world's come in every mix of its options.
std::vector<ShaderProgram> make_programs() {
    std::vector<ShaderProgram> all = {
        {"ui flat", kUiVertex, kUiFragment, ""},
        {"ui rounded", kUiVertex, kUiFragment, "#define ROUNDED\n"},
        {"ui textured", kUiVertex, kUiFragment, "#define TEXTURED\n"},
        {"snow", kSnowVertex, kSnowFragment, ""},
        {"shadow depth", kShadowVertex, kShadowFragment, ""},
        {"ground shadow", kGroundShadowVertex, kGroundShadowFragment, ""},
        {"sky", kSkyVertex, kSkyFragment, ""},
        {"particles", kParticleVertex, kParticleFragment, ""},
    };
    for (int options = 0; options < kWorldVariants; ++options) {
        std::string name = "world", defines;
        if (options & kWorldShadows) name += " shadows", defines += "#define SHADOWS\n";
        if (options & kWorldLamps) name += " lamps", defines += "#define LAMPS\n";
        if (options & kWorldVertexFog) name += " vertex fog", defines += "#define VERTEX_FOG\n";
        if (options & kWorldTextured) name += " textured", defines += "#define TEXTURED\n";
        all.push_back({name, kWorldVertex, kWorldFragment, defines});
    }
    return all;
}

unsigned link(const ShaderProgram& program, bool gles) {
    unsigned p = glCreateProgram();
    unsigned vs = compile(GL_VERTEX_SHADER, program.vertex, gles, program.defines);
    unsigned fs = compile(GL_FRAGMENT_SHADER, program.fragment, gles, program.defines);
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Detached, the compiled stages are freed now instead of living as long as the program.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        throw std::runtime_error("shaders of \"" + program.name + "\" do not link: " + log);
    }
    return p;
}

unsigned link(int id, bool gles) {
    static const std::vector<ShaderProgram> programs = make_programs();
    return link(programs.at(static_cast<size_t>(id)), gles);
}

int loc(unsigned program, const char* name) {
    return glGetUniformLocation(program, name);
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

std::vector<ShaderProgram> shader_programs() {
    return make_programs();
}

// One open font a weight, set to the size of the label being made: each open font keeps its own
// copy of the font's tables and glyphs, and labels are made once and kept.
struct Renderer::Fonts {
    std::filesystem::path dir;
    struct Open {
        TTF_Font* font = nullptr;
        int px = 0;
        bool tried = false;
    };
    Open regular, bold;

    ~Fonts() {
        for (Open* o : {&regular, &bold})
            if (o->font) TTF_CloseFont(o->font);
    }
    TTF_Font* get(int px, bool heavy) {
        Open& o = heavy ? bold : regular;
        if (!o.tried) {
            o.tried = true;
            auto file = dir / (heavy ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
            o.font = TTF_OpenFont(file.string().c_str(), px);
            if (!o.font) logging::error("cannot open font ", file.string(), ": ", TTF_GetError());
            o.px = px;
        }
        if (o.font && o.px != px) {
            if (TTF_SetFontSize(o.font, px) != 0) return nullptr;
            o.px = px;
        }
        return o.font;
    }
};

Renderer::Renderer(const std::filesystem::path& font_dir, bool gles)
    : fonts_(std::make_unique<Fonts>()) {
    fonts_->dir = font_dir;
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    ui_programs_[kFlat] = link(kProgramUiFlat, gles);
    ui_programs_[kRounded] = link(kProgramUiRounded, gles);
    ui_programs_[kTextured] = link(kProgramUiTextured, gles);
    for (int k = 0; k < 3; ++k) {
        unsigned p = ui_programs_[k];
        ui_screen_[k] = loc(p, "u_screen");
        glUseProgram(p);
        if (k == kTextured) glUniform1i(loc(p, "u_texture"), 0);
    }
    ground_shadow_program_ = link(kProgramGroundShadow, gles);
    sky_program_ = link(kProgramSky, gles);
    gles_ = gles;
    glGenBuffers(1, &instance_vbo_);
    glGenVertexArrays(1, &particle_vao_);
    glBindVertexArray(particle_vao_);
    glGenBuffers(1, &particle_vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 36, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 36, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 36, reinterpret_cast<void*>(28));
    glBindVertexArray(0);

    // The sun's shadow map: depth only, compared as it is sampled, filtered between texels.
    glGenTextures(1, &shadow_texture_);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the shadow map cannot be drawn into");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);

    const engine::ShapeKind kinds[5] = {engine::ShapeKind::box, engine::ShapeKind::cylinder,
                                        engine::ShapeKind::sphere, engine::ShapeKind::capsule,
                                        engine::ShapeKind::plane};
    for (auto kind : kinds) {
        upload(make_mesh(kind), meshes_[static_cast<int>(kind)]);
        MeshData coarse = make_coarse_mesh(kind);
        if (!coarse.indices.empty()) upload(coarse, coarse_meshes_[static_cast<int>(kind)]);
    }

    // The sky's grid over the window, its rows of cells from the top down.
    {
        std::vector<float> corners;
        for (int r = 0; r <= kSkyRows; ++r)
            for (int c = 0; c <= kSkyColumns; ++c)
                corners.insert(corners.end(), {2.0f * static_cast<float>(c) / kSkyColumns - 1,
                                               1 - 2.0f * static_cast<float>(r) / kSkyRows});
        std::vector<unsigned short> cells;
        const int across = kSkyColumns + 1;
        for (int r = 0; r < kSkyRows; ++r)
            for (int c = 0; c < kSkyColumns; ++c) {
                const int i = r * across + c;
                for (int k : {i, i + across, i + 1, i + 1, i + across, i + across + 1})
                    cells.push_back(static_cast<unsigned short>(k));
            }
        glGenVertexArrays(1, &sky_vao_);
        glBindVertexArray(sky_vao_);
        glGenBuffers(1, &sky_vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, sky_vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * 4), corners.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glGenBuffers(1, &sky_ibo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sky_ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(cells.size() * 2),
                     cells.data(), GL_STATIC_DRAW);
    }

    // The interface's pieces, streamed each frame: position, the whole element, colour, radius.
    glGenVertexArrays(1, &ui_vao_);
    glBindVertexArray(ui_vao_);
    glGenBuffers(1, &ui_vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    const int stride = kUiVertexFloats * 4;
    const int sizes[4] = {2, 4, 4, 1};
    for (unsigned a = 0, offset = 0; a < 4; offset += static_cast<unsigned>(sizes[a]) * 4, ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(offset)));
    }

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

void Renderer::upload(const MeshData& data, Mesh& m) {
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
    enable_instances();
    glBindVertexArray(0);
    m.count = static_cast<int>(data.indices.size());
}

unsigned Renderer::world_program(int options) {
    unsigned& p = world_programs_[options];
    if (!p) p = link(kProgramWorld + options, gles_);
    return p;
}

void Renderer::read_new_models() {
    std::vector<std::string> paths;
    for (const ShapeAt& at : shapes_) {
        const engine::Shape* shape = at.shape;
        if (shape->shape_kind() != engine::ShapeKind::model || models_.count(shape->model) ||
            read_ahead_.count(shape->model) ||
            std::find(paths.begin(), paths.end(), shape->model) != paths.end())
            continue;
        paths.push_back(shape->model);
    }
    if (paths.size() < 2) return;  // one model is read where it is first drawn
    // A new scene brings many models at once: half of them are read on a second thread while
    // this one reads the other half (the parse of the files, not the upload, is most of it).
    const engine::ContentSource* source = engine::engine().content().source();
    if (!source) return;
    auto read = [source](const std::vector<std::string>& some) {
        std::vector<ReadModel> out;
        for (const std::string& path : some) {
            ReadModel r;
            r.mesh = model::read_model(*source, path, r.error);
            out.push_back(std::move(r));
        }
        return out;
    };
    const auto middle = paths.begin() + static_cast<std::ptrdiff_t>(paths.size() / 2);
    std::vector<std::string> first(paths.begin(), middle), second(middle, paths.end());
    auto beside = std::async(std::launch::async, read, second);
    std::vector<ReadModel> here = read(first);
    std::vector<ReadModel> there = beside.get();
    for (size_t i = 0; i < first.size(); ++i) read_ahead_[first[i]] = std::move(here[i]);
    for (size_t i = 0; i < second.size(); ++i) read_ahead_[second[i]] = std::move(there[i]);
}

const Renderer::ModelMesh* Renderer::model_mesh(const std::string& path) {
    auto found = models_.find(path);
    if (found != models_.end()) return found->second.loaded ? &found->second : nullptr;
    ModelMesh& entry = models_[path];
    std::string error = "no content files to read it from";
    std::optional<model::ModelMesh> data;
    if (auto ahead = read_ahead_.find(path); ahead != read_ahead_.end()) {
        data = std::move(ahead->second.mesh);
        error = std::move(ahead->second.error);
        read_ahead_.erase(ahead);
    } else if (const engine::ContentSource* source = engine::engine().content().source()) {
        data = model::read_model(*source, path, error);
    }
    if (!data) {
        logging::warn("model \"", path, "\" is drawn as a box: ", error);
        return nullptr;
    }
    Mesh& m = entry.mesh;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Position, normal, colour (the model's alpha is left out: models are opaque) and texture
    // coordinates.
    std::vector<float> packed;
    packed.reserve(data->vertices.size() * 11);
    for (const auto& v : data->vertices)
        packed.insert(packed.end(),
                      {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                       v.color.r, v.color.g, v.color.b, v.u, v.v});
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
        glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(a * 12));
    }
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(36));
    enable_instances();
    glBindVertexArray(0);
    m.count = static_cast<int>(data->indices.size());
    entry.centre = (data->min + data->max) * 0.5f;
    Vec3 half = (data->max - data->min) * 0.5f;
    entry.radius = half.length();
    entry.min = data->min;
    entry.max = data->max;
    // The colour it shows from afar: its vertices' mean (times their texture's), each weighted
    // by its triangles.
    std::vector<Color> texture_means(data->textures.size(), Color{1, 1, 1, 1});
    for (size_t t = 0; t < data->textures.size(); ++t)
        entry.textures.push_back(model_texture(data->textures[t], texture_means[t]));
    double sum[3] = {0, 0, 0};
    for (const auto& part : data->parts) {
        Color tm = part.texture >= 0 ? texture_means[static_cast<size_t>(part.texture)]
                                     : Color{1, 1, 1, 1};
        for (unsigned k = part.first; k < part.first + part.count; ++k) {
            const auto& c = data->vertices[data->indices[k]].color;
            sum[0] += c.r * tm.r, sum[1] += c.g * tm.g, sum[2] += c.b * tm.b;
        }
    }
    double n = std::max<double>(1, static_cast<double>(data->indices.size()));
    entry.mean = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                  static_cast<float>(sum[2] / n), 1};
    entry.nodes = std::move(*data);
    entry.nodes.vertices = {};
    entry.nodes.indices = {};
    entry.loaded = true;
    return &entry;
}

unsigned Renderer::model_texture(const std::string& path, Color& mean) {
    auto found = model_textures_.find(path);
    if (found == model_textures_.end()) {
        ModelTexture& entry = model_textures_[path];
        found = model_textures_.find(path);
        std::string error;
        std::optional<picture::Picture> p = read_content_picture(path, error);
        if (!p) {
            logging::warn("texture \"", path, "\" is left out: ", error);
        } else {
            double sum[3] = {0, 0, 0};
            const size_t n = static_cast<size_t>(p->width) * p->height;
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) sum[c] += p->rgba[i * 4 + c];
            const double k = n ? 1.0 / (255.0 * n) : 0;
            entry.mean = {static_cast<float>(sum[0] * k), static_cast<float>(sum[1] * k),
                          static_cast<float>(sum[2] * k), 1};
            glGenTextures(1, &entry.texture);
            glBindTexture(GL_TEXTURE_2D, entry.texture);
            upload_with_mipmaps(p->rgba, p->width, p->height);
            // Walls seen at a slant shrink their windows fast: mipmaps keep them from
            // shimmering. One level a pixel (no blend between two) costs the software renderer
            // half the texel reads of a full trilinear look-up, and shows no seam on a wall.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
    mean = found->second.mean;
    return found->second.texture;
}

Renderer::~Renderer() {
    for (FrameCopy* copy : {&world_copy_, &frame_copy_})
        if (copy->texture) glDeleteTextures(1, &copy->texture), glDeleteFramebuffers(1, &copy->fbo);
    for (auto& [path, t] : model_textures_)
        if (t.texture) glDeleteTextures(1, &t.texture);
    for (auto& [path, texture] : sprites_)
        if (texture) glDeleteTextures(1, &texture);
    for (auto& [key, t] : text_cache_) glDeleteTextures(1, &t.texture);
    fonts_.reset();
    for (auto& [path, mm] : models_) {
        glDeleteBuffers(1, &mm.mesh.vbo);
        glDeleteBuffers(1, &mm.mesh.ibo);
        glDeleteVertexArrays(1, &mm.mesh.vao);
    }
    for (auto& m : coarse_meshes_) {
        if (!m.count) continue;
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    for (auto& m : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &sky_vbo_);
    glDeleteBuffers(1, &sky_ibo_);
    glDeleteVertexArrays(1, &sky_vao_);
    glDeleteBuffers(1, &ui_vbo_);
    glDeleteVertexArrays(1, &ui_vao_);
    glDeleteBuffers(1, &snow_vbo_);
    glDeleteVertexArrays(1, &snow_vao_);
    for (unsigned p : world_programs_)
        if (p) glDeleteProgram(p);
    glDeleteProgram(particle_program_);
    glDeleteBuffers(1, &particle_vbo_);
    glDeleteVertexArrays(1, &particle_vao_);
    glDeleteProgram(ground_shadow_program_);
    glDeleteProgram(shadow_program_);
    glDeleteProgram(sky_program_);
    glDeleteBuffers(1, &instance_vbo_);
    glDeleteFramebuffers(1, &shadow_fbo_);
    glDeleteTextures(1, &shadow_texture_);
    for (unsigned p : ui_programs_) glDeleteProgram(p);
    glDeleteProgram(snow_program_);
}

void Renderer::draw(const engine::Scene& scene, int width, int height,
                    const engine::Object* pressed, const engine::Object* focused,
                    const engine::Object* highlighted) {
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
    // The interface's pieces first: with the world's, they tell whether this frame is the last.
    collect_ui(width, height, pressed, focused, first);
    add_highlight(highlighted);
    world_sig_ = 0;
    whole_frame_shown_ = false;
    if (covered) {
        Signature sig;
        sig.add(width), sig.add(height);
        world_sig_ = sig.value();
        whole_frame_shown_ = show_copy(frame_copy_, frame_sig());
        if (!whole_frame_shown_) glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        // Opaque panels hide the world under them: the world is not shaded there.
        masks_.clear();
        for (size_t i = first; i < items_.size(); ++i) {
            const UiItem& item = items_[i];
            auto* img = item.object->get_component<engine::Image>();
            auto* button = item.object->get_component<engine::Button>();
            if (!img || !img->enabled() || img->color.a < 1 || img->sprite == "circle" ||
                picture::is_picture_file(img->sprite) || (img->filled && img->fill() < 1) ||
                (button && button->enabled() && !button->pressable()))
                continue;
            Rect r = item.clipped ? item.shown() : item.rect;
            // Inside the rounded corners: what is certainly covered.
            float inset = 8 * item.scale;
            if (r.w > 2 * inset + 16 && r.h > 2 * inset + 16)
                masks_.push_back({r.x + inset, r.y + inset, r.x + r.w - inset, r.y + r.h - inset});
        }
        draw_world(scene, width, height);
    }
    const std::uint64_t whole = frame_sig();
    if (!whole_frame_shown_) {
        issue_ui();
        // Still for two frames running: kept, so that the next frames like it are one copy.
        if (whole && whole == last_frame_sig_) keep_copy(frame_copy_, whole);
    }
    last_world_sig_ = world_sig_;
    last_frame_sig_ = whole;
    sweep_text_cache();
}

namespace {

// Column-major affine products: the last row stays 0 0 0 1.
Mat4 affine_multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[c * 4 + row] = a.m[row] * b.m[c * 4] + a.m[4 + row] * b.m[c * 4 + 1] +
                               a.m[8 + row] * b.m[c * 4 + 2] + (c == 3 ? a.m[12 + row] : 0);
    return r;
}

// Position, rotation and scale of an object against its parent, as one matrix.
Mat4 local_matrix(const Object& o) {
    const Quat& q = o.local_rotation();
    const Vec3& s = o.local_scale();
    const Vec3 axes[3] = {q.right() * s.x, q.up() * s.y, q.forward() * s.z};
    Mat4 m;
    for (int i = 0; i < 3; ++i) {
        m.m[i * 4 + 0] = axes[i].x;
        m.m[i * 4 + 1] = axes[i].y;
        m.m[i * 4 + 2] = axes[i].z;
    }
    const Vec3& p = o.local_position();
    m.m[12] = p.x;
    m.m[13] = p.y;
    m.m[14] = p.z;
    return m;
}

Vec3 apply(const Mat4& m, const Vec3& p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
            m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

float column_length(const Mat4& m, int c) {
    return std::sqrt(m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] +
                     m.m[c * 4 + 2] * m.m[c * 4 + 2]);
}

// The inverse of a general 4x4 (the sky's rays come from the inverse view and projection).
Mat4 inverse(const Mat4& a) {
    const float* m = a.m;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Mat4 r;
    if (std::fabs(det) < 1e-30f) return r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

Mat4 orthographic(float half_w, float half_h, float near_clip, float far_clip) {
    Mat4 p;
    p.m[0] = 1 / half_w;
    p.m[5] = 1 / half_h;
    p.m[10] = -2 / (far_clip - near_clip);
    p.m[14] = -(far_clip + near_clip) / (far_clip - near_clip);
    return p;
}

// The planes of a view and projection, normalised, pointing inwards.
void frustum_planes(const Mat4& view_proj, float planes[6][4]) {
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
}

bool outside(const float planes[6][4], const Vec3& c, float radius) {
    for (int p = 0; p < 6; ++p)
        if (planes[p][0] * c.x + planes[p][1] * c.y + planes[p][2] * c.z + planes[p][3] < -radius)
            return true;
    return false;
}

}  // namespace

int sky_rows(const Quat& rotation, float fov_degrees, float aspect, const Vec3& sun_dir,
             bool glow) {
    // The height of the ray through a point of the window, (x, y) in clip space, is
    // a x + b y + c (the ray's length there at most `longest`): the horizon is a straight line
    // across the window.
    const float t = std::tan(fov_degrees * 3.14159265f / 360.0f);
    const float a = t * aspect * rotation.right().y, b = t * rotation.up().y,
                c = rotation.forward().y;
    const float longest = std::sqrt(1 + t * t * (1 + aspect * aspect));
    // The sun's glow reaches 35 degrees round it (beyond, it is under half a step of 8-bit
    // colour): with the sun lower than that, it shows below the horizon down to 35 degrees
    // under the sun.
    const float sun_height = std::asin(std::clamp(sun_dir.y, -1.0f, 1.0f));
    const float lowest = glow ? std::min(0.0f, sun_height - 35 * 3.14159265f / 180) : 0.0f;
    const float above = std::sin(lowest) * longest;  // at most 0: below it, nothing shows
    int rows = 0;
    for (int r = 0; r < kSkyRows; ++r) {
        // The row's lower and upper edges, from the top down: does any of it reach up there?
        const float y = 1 - 2.0f * static_cast<float>(r + 1) / kSkyRows;
        const float y_top = y + 2.0f / kSkyRows;
        if (std::fabs(a) + std::max(b * y, b * y_top) + c > above + 1e-4f) rows = r + 1;
    }
    return rows;
}

void Renderer::enable_instances() {
    for (unsigned a = 3; a < 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
}

int Renderer::render_kind(const engine::Component& c) {
    const std::type_info* type = &typeid(c);
    auto found = kinds_.find(type);
    if (found != kinds_.end()) return found->second;
    int kind = kNotDrawn;
    if (dynamic_cast<const engine::Shape*>(&c))
        kind = kShape;
    else if (dynamic_cast<const engine::Camera*>(&c))
        kind = kCamera;
    else if (dynamic_cast<const engine::Light*>(&c))
        kind = kSun;
    else if (dynamic_cast<const engine::Environment*>(&c))
        kind = kWeather;
    else if (dynamic_cast<const engine::Lamp*>(&c))
        kind = kLamp;
    else if (dynamic_cast<const engine::ParticleSystem*>(&c))
        kind = kParticles;
    kinds_[type] = kind;
    return kind;
}

void Renderer::gather(const Object& o, const Mat4& parent) {
    if (!o.active_in_hierarchy()) return;
    Mat4 world = affine_multiply(parent, local_matrix(o));
    for (auto& c : o.components()) {
        int kind = render_kind(*c);
        if (kind == kNotDrawn || !c->enabled()) continue;
        if (kind == kShape) {
            shapes_.push_back({static_cast<const engine::Shape*>(c.get()), world});
        } else if (kind == kCamera) {
            auto* cam = static_cast<engine::Camera*>(c.get());
            auto it = camera_seen_.find(o.id());
            unsigned long long first = it == camera_seen_.end() ? frame_ : it->second;
            seen_[o.id()] = first;
            // Cameras that came on together: the main camera goes under the others.
            bool later = top_ && (first > top_seen_ ||
                                  (first == top_seen_ && top_->object().tag() == "MainCamera"));
            if (!top_ || cam->depth > top_->depth || (cam->depth == top_->depth && later)) {
                top_ = cam;
                top_seen_ = first;
            }
        } else if (kind == kSun) {
            if (!sun_) sun_ = static_cast<const engine::Light*>(c.get());
        } else if (kind == kWeather) {
            if (!weather_) weather_ = static_cast<const engine::Environment*>(c.get());
        } else if (kind == kLamp) {
            auto* lamp = static_cast<const engine::Lamp*>(c.get());
            if (lamp->on && lamp->intensity > 0 && lamp->range > 0)
                lamps_.push_back({lamp, apply(world, {0, 0, 0}),
                                  Vec3{world.m[8], world.m[9], world.m[10]}.normalized()});
        } else if (kind == kParticles) {
            auto* ps = static_cast<const engine::ParticleSystem*>(c.get());
            if (!ps->particles().empty()) emitters_.push_back(ps);
        }
    }
    for (auto& child : o.children()) gather(*child, world);
}

void Renderer::draw_world(const engine::Scene& scene, int width, int height) {
    // One walk over the scene finds the cameras, the sun, the weather and every shape with its
    // world matrix (each object's built once from its parent's).
    top_ = nullptr;
    top_seen_ = 0;
    sun_ = nullptr;
    weather_ = nullptr;
    seen_.clear();
    shapes_.clear();
    lamps_.clear();
    emitters_.clear();
    const Mat4 identity;
    for (auto& root : scene.roots()) gather(*root, identity);
    // The top camera: highest depth, and among equals the one switched on last (a close-up the
    // game turns on covers the main view while it is active).
    std::swap(camera_seen_, seen_);
    const engine::Camera* top = top_;
    const engine::Light* light = sun_;
    const engine::Environment* env = weather_;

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
    const float density = env ? std::max(0.0f, env->fog_density) : 0;
    Color fog = env && density > 0 ? env->fog_color : sky;
    if (!top && !keep_view) {
        glClearColor(fog.r, fog.g, fog.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }

    const View& v = last_view_;
    Vec3 eye = v.eye;
    Mat4 view = view_matrix(eye, v.rotation);
    float aspect = height > 0 ? static_cast<float>(width) / height : 1;
    Mat4 view_proj = multiply(perspective(v.field_of_view, aspect, v.near_clip, v.far_clip), view);
    // Pixels across the window's height a unit of size covers one metre away.
    const float pixels_per_unit =
        static_cast<float>(height) * 0.5f / std::tan(v.field_of_view * 3.14159265f / 360.0f);

    Vec3 dir = light ? light->object().rotation().forward() : Vec3{0.3f, -0.8f, 0.5f}.normalized();
    Color lc = light ? tinted(light->color, light->intensity) : Color{1, 1, 1, 1};
    Color amb = light ? light->ambient : Color{0.4f, 0.4f, 0.45f, 1};

    // The sun's view: an orthographic box round the ground ahead of the camera, moved in whole
    // texels so that the shadows' edges do not crawl while the camera moves.
    Vec3 ahead = v.rotation.forward();
    Vec3 focus = eye + Vec3{ahead.x, 0, ahead.z} * (kShadowReach * 0.6f);
    Quat sun_turn = light ? light->object().rotation() : Quat{};
    Mat4 light_view = view_matrix({0, 0, 0}, sun_turn);
    {
        Vec3 f = apply(light_view, focus);
        float texel = 2 * kShadowReach / kShadowSize;
        f.x = std::floor(f.x / texel) * texel;
        f.y = std::floor(f.y / texel) * texel;
        light_view.m[12] -= f.x;
        light_view.m[13] -= f.y;
        light_view.m[14] -= f.z + kShadowDepth * 0.5f;  // the focus halfway into its depth
    }
    Mat4 light_view_proj =
        multiply(orthographic(kShadowReach, kShadowReach, 0, kShadowDepth), light_view);
    float light_planes[6][4];
    frustum_planes(light_view_proj, light_planes);

    // Shapes wholly outside the view, so deep in the fog that they would come out in the fog's
    // own colour (less than half a step of 8-bit colour left), or smaller than a pixel, are not
    // drawn: the software renderer pays for every vertex it is handed.
    float planes[6][4];
    frustum_planes(view_proj, planes);
    // How far a shadow reaches along the ground for each metre of height.
    const float sun_slant = std::min(
        4.0f, std::sqrt(dir.x * dir.x + dir.z * dir.z) / std::max(0.05f, std::fabs(dir.y)));
    float fog_k = density * density * 1.44269504f;
    float fog_reach = fog_k > 0 ? 3.0f / std::sqrt(fog_k) : std::numeric_limits<float>::max();
    // Shadows deep in the fog are hardly seen: thick fog brings the casters' reach in.
    const float shadow_reach = std::min(kGroundShadowReach, 0.6f * fog_reach);

    // The lamps that can light something in view: the four nearest.
    for (auto& l : lamps_) l.distance = (l.position - eye).length();
    lamps_.erase(std::remove_if(lamps_.begin(), lamps_.end(),
                                [&](const LampAt& l) {
                                    return l.distance - l.lamp->range > fog_reach ||
                                           outside(planes, l.position, l.lamp->range);
                                }),
                 lamps_.end());
    std::sort(lamps_.begin(), lamps_.end(),
              [](const LampAt& a, const LampAt& b) { return a.distance < b.distance; });
    if (lamps_.size() > 4) lamps_.resize(4);

    read_new_models();
    const bool map_shadows = light && light->shadows == engine::ShadowKind::map;
    std::vector<Draw>& draws = draws_;
    draws.clear();
    const Mesh* box = &meshes_[static_cast<int>(engine::ShapeKind::box)];
    for (const ShapeAt& at : shapes_) {
        const engine::Shape* shape = at.shape;
        if (shape->color.a <= 0) continue;
        if (shape->shape_kind() != engine::ShapeKind::model && !map_shadows) {
            // A bound first that costs a few products: most shapes of a large city are out of
            // view or lost in the fog, and neither drawn nor casting a shadow into the view.
            const Mat4& w = at.world;
            const Vec3 c = apply(w, shape->offset);
            const float scale2 = std::max({w.m[0] * w.m[0] + w.m[1] * w.m[1] + w.m[2] * w.m[2],
                                           w.m[4] * w.m[4] + w.m[5] * w.m[5] + w.m[6] * w.m[6],
                                           w.m[8] * w.m[8] + w.m[9] * w.m[9] + w.m[10] * w.m[10]});
            const float r = 0.5f * shape->size.length() * std::sqrt(scale2);
            const float far = (c - eye).length() - r;
            const bool may_show = far <= fog_reach && !outside(planes, c, r);
            const bool may_cast = light && light->shadows == engine::ShadowKind::ground &&
                                  far < shadow_reach && !outside(planes, c, r + 2 * r * sun_slant);
            if (!may_show && !may_cast) continue;
        }
        // The shape's matrix: its object's, then its offset and size.
        Mat4 local;
        local.m[0] = shape->size.x;
        local.m[5] = shape->size.y;
        local.m[10] = shape->size.z;
        local.m[12] = shape->offset.x;
        local.m[13] = shape->offset.y;
        local.m[14] = shape->offset.z;
        Draw d;
        d.shape = shape;
        d.mesh = &meshes_[static_cast<int>(shape->shape_kind())];
        d.color = shape->color;
        d.model = affine_multiply(at.world, local);
        float sx = column_length(d.model, 0), sy = column_length(d.model, 1),
              sz = column_length(d.model, 2);
        Vec3 centre = apply(d.model, {0, 0, 0});
        float radius = 0.5f * std::sqrt(sx * sx + sy * sy + sz * sz);
        const ModelMesh* mm = nullptr;
        if (shape->shape_kind() == engine::ShapeKind::model) {
            d.mesh = box;
            if ((mm = model_mesh(shape->model))) {
                d.mesh = &mm->mesh;
                centre = apply(d.model, mm->centre);
                radius = mm->radius * std::max({sx, sy, sz});
            }
        }
        Vec3 to = centre - eye;
        float distance = to.length();
        bool seen = distance - radius <= fog_reach && !outside(planes, centre, radius) &&
                    (distance <= radius ||
                     radius * pixels_per_unit > kSmallestPixels * (distance - radius));
        bool plane = shape->shape_kind() == engine::ShapeKind::plane;
        // Slabs on the ground (roads, kerbs, pavements, the ground itself) would only shadow
        // the ground they lie on, and filling the map with them is most of the sun's pass.
        Vec3 extent = mm ? mm->max - mm->min : Vec3{1, 1, 1};
        float height_extent = std::fabs(d.model.m[1]) * extent.x +
                              std::fabs(d.model.m[5]) * extent.y +
                              std::fabs(d.model.m[9]) * extent.z;
        bool casts = light && !plane && height_extent > kFlatHeight &&
                     shape->material_kind() != engine::Material::emissive && shape->color.a >= 1;
        if (casts && light->shadows == engine::ShadowKind::map)
            casts = !outside(light_planes, centre, radius);
        else if (casts && light->shadows == engine::ShadowKind::ground)
            // Near enough to see its shadow, and a shadow that reaches into the view.
            casts = distance - radius < shadow_reach &&
                    !outside(planes, centre, radius + height_extent * sun_slant);
        else
            casts = false;
        if (!seen && !casts) continue;
        if (shape->shape_kind() != engine::ShapeKind::model) {
            const Mesh& coarse = coarse_meshes_[static_cast<int>(shape->shape_kind())];
            if (coarse.count && std::max(sx, sz) * pixels_per_unit < kRoundDetailPixels * distance)
                d.mesh = &coarse;
        }
        // A model's bounding box in its mean colour: what it is drawn as far away, and the shape
        // of its shadow beyond the near ground, where the box's shadow looks the same.
        auto as_box = [&](Draw& b) {
            Vec3 size = mm->max - mm->min;
            Mat4 bounds;
            bounds.m[0] = std::max(size.x, 1e-3f);
            bounds.m[5] = std::max(size.y, 1e-3f);
            bounds.m[10] = std::max(size.z, 1e-3f);
            bounds.m[12] = mm->centre.x;
            bounds.m[13] = mm->centre.y;
            bounds.m[14] = mm->centre.z;
            b.model = affine_multiply(b.model, bounds);
            b.mesh = box;
            b.color = {b.color.r * mm->mean.r, b.color.g * mm->mean.g, b.color.b * mm->mean.b,
                       b.color.a};
        };
        if (mm && mm->mesh.count >= kDetailedTriangles * 3 &&
            radius * pixels_per_unit < kModelDetailPixels * 0.5f * distance)
            as_box(d);
        if (mm && d.mesh != box && casts && distance > kShadowDetail) {
            Draw shadow = d;
            as_box(shadow);
            shadow.distance = distance;
            shadow.seen = false;
            shadow.casts = true;
            shadow.plane = false;
            shadow.flat = false;
            shadow.vertex_fog = false;
            shadow.lamp_lit = false;
            draws.push_back(shadow);
            casts = false;
            if (!seen) continue;
        }
        d.distance = distance;
        d.lamp_lit = false;
        if (seen)
            for (const LampAt& l : lamps_)
                if ((l.position - centre).length() < radius + l.lamp->range) d.lamp_lit = true;
        d.seen = seen;
        d.casts = casts;
        d.plane = plane;
        d.flat = plane || height_extent <= kFlatHeight;
        d.vertex_fog = fog_k <= 0 || radius * density <= kVertexFogSize;
        if (!mm || d.mesh == box) {
            draws.push_back(d);
            continue;
        }
        // A model in its pieces: the nodes its poses move, lamps lit, hidden nodes left out.
        poses_.clear();
        for (const auto& p : shape->current_poses())
            poses_.push_back({mm->nodes.find_node(p.node), p.move, Quat::euler(p.turn), p.shown});
        model::pose_runs(mm->nodes, poses_, runs_);
        for (const auto& run : runs_) {
            Draw piece = d;
            piece.first = run.first;
            piece.count = static_cast<int>(run.count);
            piece.lit = run.emissive;
            piece.texture =
                run.texture >= 0 && static_cast<size_t>(run.texture) < mm->textures.size()
                    ? mm->textures[static_cast<size_t>(run.texture)]
                    : 0;
            if (!run.identity) {
                Mat4 r;
                std::copy(run.transform.begin(), run.transform.end(), r.m);
                piece.model = affine_multiply(d.model, r);
            }
            draws.push_back(piece);
        }
    }

    // Opaque shapes by mesh and material, each run near to far, the runs by their nearest
    // shape (hidden pixels fail the depth test before shading); then the see-through ones far to
    // near over them, and the casters by mesh for the sun's pass.
    order_.clear();
    for (size_t i = 0; i < draws.size(); ++i)
        if (draws[i].seen) order_.push_back(static_cast<unsigned>(i));
    auto opaque_end = std::stable_partition(order_.begin(), order_.end(),
                                            [&](unsigned i) { return draws[i].color.a >= 1; });
    auto key = [&](const Draw& d) {
        return std::make_tuple(d.lamp_lit, d.flat, d.mesh, d.first, d.count, d.material(), d.plane);
    };
    std::sort(order_.begin(), opaque_end, [&](unsigned a, unsigned b) {
        auto ka = key(draws[a]), kb = key(draws[b]);
        if (ka != kb) return ka < kb;
        return draws[a].distance < draws[b].distance;
    });
    std::sort(opaque_end, order_.end(),
              [&](unsigned a, unsigned b) { return draws[a].distance > draws[b].distance; });
    const size_t opaque = static_cast<size_t>(opaque_end - order_.begin());
    {
        // The runs themselves by their nearest shape, the slabs on the ground after what stands
        // on them (which hides much of them) and those the lamps reach last.
        spans_.clear();
        for (size_t k = 0; k < opaque; ++k)
            if (k == 0 || key(draws[order_[k]]) != key(draws[order_[k - 1]]))
                spans_.push_back({k, k + 1});
            else
                spans_.back().second = k + 1;
        std::stable_sort(spans_.begin(), spans_.end(), [&](const auto& a, const auto& b) {
            const Draw &x = draws[order_[a.first]], &y = draws[order_[b.first]];
            if (x.lamp_lit != y.lamp_lit) return y.lamp_lit;
            if (x.flat != y.flat) return y.flat;
            if (x.vertex_fog != y.vertex_fog) return x.vertex_fog;
            return x.distance < y.distance;
        });
        reordered_.clear();
        for (const auto& [from, to] : spans_)
            reordered_.insert(reordered_.end(), order_.begin() + static_cast<long>(from),
                              order_.begin() + static_cast<long>(to));
        std::copy(reordered_.begin(), reordered_.end(), order_.begin());
    }
    size_t lit_from = opaque;  // the opaque ones the lamps reach come last
    for (size_t k = 0; k < opaque; ++k)
        if (draws[order_[k]].lamp_lit) {
            lit_from = k;
            break;
        }
    const size_t seen_count = order_.size();
    for (size_t i = 0; i < draws.size(); ++i)
        if (draws[i].casts) order_.push_back(static_cast<unsigned>(i));
    std::sort(order_.begin() + static_cast<long>(seen_count), order_.end(),
              [&](unsigned a, unsigned b) {
                  const Draw &x = draws[a], &y = draws[b];
                  return std::tie(x.mesh, x.first, x.count) < std::tie(y.mesh, y.first, y.count);
              });

    // Every instance of the frame in one buffer: the seen ones, then the casters.
    instances_.resize(order_.size() * 20);
    for (size_t k = 0; k < order_.size(); ++k) {
        const Draw& d = draws[order_[k]];
        float* out = &instances_[k * 20];
        std::copy(d.model.m, d.model.m + 16, out);
        out[16] = d.color.r;
        out[17] = d.color.g;
        out[18] = d.color.b;
        out[19] = d.color.a;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * 4), nullptr,
                 GL_STREAM_DRAW);
    if (!instances_.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances_.size() * 4),
                        instances_.data());
    // Draws instances [from, to) of the order as runs of one mesh (and, for the view, material).
    auto draw_runs = [&](size_t from, size_t to, bool by_material, int u_material) {
        size_t k = from;
        while (k < to) {
            const Draw& first = draws[order_[k]];
            auto same = [&](const Draw& d) {
                return d.mesh == first.mesh && (!by_material || d.lamp_lit == first.lamp_lit) &&
                       d.first == first.first && d.count == first.count &&
                       (!by_material || (d.material() == first.material() &&
                                         d.plane == first.plane && d.flat == first.flat));
            };
            size_t end = k + 1;
            while (end < to && same(draws[order_[end]])) ++end;
            if (u_material >= 0) glUniform1i(u_material, first.material());
            // A flat plane is seen from both sides.
            if (by_material && first.plane) glDisable(GL_CULL_FACE);
            if (by_material && first.texture) glBindTexture(GL_TEXTURE_2D, first.texture);
            const Mesh& m = *first.mesh;
            glBindVertexArray(m.vao);
            for (unsigned a = 0; a < 5; ++a)
                glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, 80,
                                      reinterpret_cast<void*>(k * 80 + a * 16));
            size_t index_size = m.wide ? 4 : 2;
            glDrawElementsInstanced(GL_TRIANGLES, first.count < 0 ? m.count : first.count,
                                    m.wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                    reinterpret_cast<void*>(first.first * index_size),
                                    static_cast<int>(end - k));
            if (by_material && first.plane) glEnable(GL_CULL_FACE);
            k = end;
        }
    };

    // Everything the world's picture is made of. Falling snow and particles move every frame;
    // anything else unchanged since the last frame gives the same picture.
    if (emitters_.empty() && !(env && env->snow)) {
        Signature sig;
        sig.add(width), sig.add(height);
        sig.add(view_proj), sig.add(eye), sig.add(fog), sig.add(sky), sig.add(density);
        sig.add(dir), sig.add(lc), sig.add(amb);
        sig.add(static_cast<int>(light ? light->shadows : engine::ShadowKind::none));
        sig.add(light ? light->shadow_height : 0.0f);
        for (const LampAt& l : lamps_) {
            sig.add(l.position), sig.add(l.forward), sig.add(l.lamp->color);
            sig.add(l.lamp->intensity), sig.add(l.lamp->range), sig.add(l.lamp->cone);
        }
        for (const Edges& e : masks_) sig.add(e);
        sig.add_bytes(instances_.data(), instances_.size() * sizeof(float));
        for (unsigned i : order_) {
            const Draw& d = draws[i];
            sig.add(d.mesh), sig.add(d.first), sig.add(d.count), sig.add(d.material());
            sig.add(d.texture);
            sig.add((d.plane ? 1 : 0) | (d.flat ? 2 : 0) | (d.vertex_fog ? 4 : 0) |
                    (d.lamp_lit ? 8 : 0) | (d.seen ? 16 : 0) | (d.casts ? 32 : 0));
        }
        sig.add(seen_count), sig.add(opaque);
        world_sig_ = sig.value();
    }
    if (show_copy(frame_copy_, frame_sig())) {
        whole_frame_shown_ = true;
        return;
    }
    if (show_copy(world_copy_, world_sig_)) return;

    // The sky's colours: from the horizon up to the camera's background overhead. Fog hides
    // the horizon in its own colour and greys the sky above by its thickness. What nothing
    // covers below the horizon is the horizon's colour.
    Color zenith = sky;
    Color horizon{sky.r + (1 - sky.r) * 0.35f, sky.g + (1 - sky.g) * 0.35f,
                  sky.b + (1 - sky.b) * 0.35f, 1};
    if (density > 0) {
        horizon = fog;
        float veil = std::min(1.0f, density * 40);
        zenith = {sky.r + (fog.r - sky.r) * veil, sky.g + (fog.g - sky.g) * veil,
                  sky.b + (fog.b - sky.b) * veil, 1};
    }
    glClearColor(horizon.r, horizon.g, horizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!masks_.empty()) {
        // The panels' insides go into the depth buffer first, nearer than nearly all the world
        // (half its depth), so what lies under them fails the depth test before it is shaded.
        // The panels draw over that part in any case.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        ui_vertices_.clear();
        for (const Edges& e : masks_)
            add_quad({kFlat, {e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0}, e, {0, 0, 0, 1}, 0, 0}, e);
        current_ui_program_ = 0;
        use_ui_program(kFlat);
        draw_ui_vertices(0, ui_vertices_.size() / kUiVertexFloats, true);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        current_ui_program_ = 0;
        // The instances' attributes are read from their buffer.
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // The z flip of the view mirrors the picture, so outward faces arrive clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    // The simple shapes have no colour per vertex: they read this one.
    glVertexAttrib3f(2, 1, 1, 1);

    // The sun's pass into the shadow map, pushed back a little by each face's slope.
    const engine::ShadowKind shadow_kind = light ? light->shadows : engine::ShadowKind::none;
    const bool mapped = shadow_kind == engine::ShadowKind::map && order_.size() > seen_count;
    if (mapped) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        // The snow, the shadow map and the particles are built when a scene first needs them.
        if (!shadow_program_) shadow_program_ = link(kProgramShadowDepth, gles_);
        glUseProgram(shadow_program_);
        glUniformMatrix4fv(loc(shadow_program_, "u_light_view_proj"), 1, GL_FALSE,
                           light_view_proj.m);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        draw_runs(seen_count, order_.size(), false, -1);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
    }

    // Clip space to the map's texture space and depth; with no shadows, everything is beyond it.
    Mat4 to_texture;
    for (int i : {0, 5, 10}) to_texture.m[i] = 0.5f;
    for (int i : {12, 13, 14}) to_texture.m[i] = 0.5f;
    Mat4 shadow_matrix = multiply(to_texture, light_view_proj);
    if (!mapped) {
        for (int i = 0; i < 16; ++i) shadow_matrix.m[i] = 0;
        shadow_matrix.m[14] = 2;  // every depth beyond the map: lit
        shadow_matrix.m[15] = 1;
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_texture_);
    glActiveTexture(GL_TEXTURE0);
    auto set_up = [&](unsigned p) {
        glUseProgram(p);
        glUniformMatrix4fv(loc(p, "u_view_proj"), 1, GL_FALSE, view_proj.m);
        glUniformMatrix4fv(loc(p, "u_shadow_matrix"), 1, GL_FALSE, shadow_matrix.m);
        glUniform1f(loc(p, "u_shadow_offset"), 1.5f * 2 * kShadowReach / kShadowSize);
        glUniform1i(loc(p, "u_shadow_map"), 1);
        glUniform1i(loc(p, "u_texture"), 0);
        glUniform3f(loc(p, "u_light_dir"), dir.x, dir.y, dir.z);
        glUniform3f(loc(p, "u_light_color"), lc.r, lc.g, lc.b);
        glUniform3f(loc(p, "u_ambient"), amb.r, amb.g, amb.b);
        glUniform3f(loc(p, "u_eye"), eye.x, eye.y, eye.z);
        glUniform3f(loc(p, "u_fog_color"), fog.r, fog.g, fog.b);
        glUniform1f(loc(p, "u_fog_k"), fog_k);
    };
    // Draws [from, to) of the order with the world's program of `options`, switched to its
    // textured variant for the runs with a texture and, where `vertex_fog` allows, to its
    // variant with the fog per vertex for the runs small against the fog.
    const int base_options = mapped ? kWorldShadows : 0;
    // The lamps in view, as the lamp programs take them.
    float place[16] = {}, colour[16] = {}, aim[12] = {};
    auto draw_segments = [&](size_t from, size_t to, int options, bool vertex_fog) {
        auto options_of = [&](const Draw& d) {
            return options | (d.texture ? kWorldTextured : 0) |
                   (vertex_fog && d.vertex_fog ? kWorldVertexFog : 0);
        };
        for (size_t k = from; k < to;) {
            const int want = options_of(draws[order_[k]]);
            size_t end = k + 1;
            while (end < to && options_of(draws[order_[end]]) == want) ++end;
            const unsigned p = world_program(want);
            set_up(p);
            if (want & kWorldLamps) {
                glUniform1i(loc(p, "u_lamp_count"), static_cast<int>(lamps_.size()));
                glUniform4fv(loc(p, "u_lamp_place"), 4, place);
                glUniform4fv(loc(p, "u_lamp_color"), 4, colour);
                glUniform3fv(loc(p, "u_lamp_dir"), 4, aim);
            }
            draw_runs(k, end, true, loc(p, "u_material"));
            k = end;
        }
    };
    if (lit_from < opaque) {
        // What the lamps reach, with the per-pixel lamp lighting (made the first time it is
        // needed); then the rest without it.
        for (size_t i = 0; i < lamps_.size(); ++i) {
            const LampAt& l = lamps_[i];
            float range = l.lamp->range;
            float k[4] = {l.position.x, l.position.y, l.position.z, 1 / (range * range)};
            std::copy(k, k + 4, place + i * 4);
            float edge = l.lamp->cone > 0
                             ? std::cos(std::clamp(l.lamp->cone, 1.0f, 179.0f) * 3.14159265f / 360)
                             : -2.0f;
            float c[4] = {l.lamp->color.r * l.lamp->intensity, l.lamp->color.g * l.lamp->intensity,
                          l.lamp->color.b * l.lamp->intensity, edge};
            std::copy(c, c + 4, colour + i * 4);
            float a[3] = {l.forward.x, l.forward.y, l.forward.z};
            std::copy(a, a + 3, aim + i * 3);
        }
        draw_segments(lit_from, opaque, kWorldLamps | (mapped ? kWorldShadows : 0), false);
    }
    draw_segments(0, lit_from, base_options, true);

    if (shadow_kind == engine::ShadowKind::ground && dir.y < -0.05f && order_.size() > seen_count) {
        glUseProgram(ground_shadow_program_);
        const unsigned g = ground_shadow_program_;
        glUniformMatrix4fv(loc(g, "u_view_proj"), 1, GL_FALSE, view_proj.m);
        glUniform3f(loc(g, "u_light_dir"), dir.x, dir.y, dir.z);
        glUniform1f(loc(g, "u_ground"), light->shadow_height);
        glUniform3f(loc(g, "u_eye"), eye.x, eye.y, eye.z);
        glUniform1f(loc(g, "u_fog_k"), fog_k);
        // As dark as the sun's share of the light on the ground.
        float sun = std::max(0.0f, -dir.y) * (lc.r + lc.g + lc.b);
        float all = sun + amb.r + amb.g + amb.b;
        glUniform1f(loc(g, "u_darkness"), all > 0 ? 0.85f * sun / all : 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        // Flattened, the faces towards the sun come out facing up and cover the whole shadow;
        // those away from it come out facing down, over the same patch again, and are culled.
        // Where the faces towards the sun overlap, the stencil takes the first.
        draw_runs(seen_count, order_.size(), false, -1);
        glDisable(GL_STENCIL_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // The sky where nothing was drawn above the horizon: at the far plane, behind every shape.
    {
        Mat4 inv = inverse(view_proj);
        float glow = light && density < 0.01f ? 1 - density * 100 : 0;
        const int rows = sky_rows(v.rotation, v.field_of_view, aspect, -dir, glow > 0);
        glUseProgram(sky_program_);
        glUniformMatrix4fv(loc(sky_program_, "u_inverse_view_proj"), 1, GL_FALSE, inv.m);
        glUniform3f(loc(sky_program_, "u_horizon"), horizon.r, horizon.g, horizon.b);
        glUniform3f(loc(sky_program_, "u_zenith"), zenith.r, zenith.g, zenith.b);
        glUniform3f(loc(sky_program_, "u_sun_dir"), -dir.x, -dir.y, -dir.z);
        glUniform3f(loc(sky_program_, "u_sun_color"), lc.r * glow, lc.g * glow, lc.b * glow);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(sky_vao_);
        if (rows > 0)
            glDrawElements(GL_TRIANGLES, rows * kSkyColumns * 6, GL_UNSIGNED_SHORT, nullptr);
        glEnable(GL_CULL_FACE);
    }

    if (opaque < seen_count) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Far to near, one at a time where meshes alternate.
        draw_segments(opaque, seen_count, base_options, false);
    }
    if (!emitters_.empty()) draw_particles(view_proj, eye, pixels_per_unit, fog, fog_k);
    glDepthMask(GL_TRUE);
    if (env && env->snow) draw_snow(view_proj.m, eye, static_cast<float>(engine::engine().time()));
    glBindVertexArray(0);
    if (world_sig_ && world_sig_ == last_world_sig_) keep_copy(world_copy_, world_sig_);
}

void Renderer::draw_particles(const Mat4& view_proj, const Vec3& eye, float pixels_per_unit,
                              const Color& fog, float fog_k) {
    particle_data_.clear();
    for (const engine::ParticleSystem* ps : emitters_) {
        for (const auto& p : ps->particles()) {
            float t = p.life > 0 ? p.age / p.life : 1;
            // Full until two thirds of its life, then fading out.
            float alpha = p.color.a * std::clamp(3 * (1 - t), 0.0f, 1.0f);
            float size = ps->size + (ps->end_size - ps->size) * t;
            particle_data_.insert(
                particle_data_.end(),
                {p.position.x, p.position.y, p.position.z, p.color.r, p.color.g, p.color.b, alpha,
                 std::max(0.0f, size), ps->square ? 1.0f : 0.0f});
        }
    }
    if (particle_data_.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    if (!particle_program_) particle_program_ = link(kProgramParticles, gles_);
    glUseProgram(particle_program_);
    glUniformMatrix4fv(loc(particle_program_, "u_view_proj"), 1, GL_FALSE, view_proj.m);
    glUniform3f(loc(particle_program_, "u_eye"), eye.x, eye.y, eye.z);
    glUniform1f(loc(particle_program_, "u_pixels_per_unit"), pixels_per_unit);
    glUniform1f(loc(particle_program_, "u_fog_k"), fog_k);
    glUniform3f(loc(particle_program_, "u_fog_color"), fog.r, fog.g, fog.b);
    glBindVertexArray(particle_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particle_data_.size() * 4),
                 particle_data_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_POINTS, 0, static_cast<int>(particle_data_.size() / 9));
}

void Renderer::draw_snow(const float* view_proj, const Vec3& eye, float seconds) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!snow_program_) snow_program_ = link(kProgramSnow, gles_);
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

void Renderer::flush_pieces(size_t begin, size_t end) {
    // An opaque flat piece overwrites every pixel it covers whatever lies there, so what an
    // earlier piece has under it is never seen: only the rest of it is drawn. A
    // software renderer pays for each pixel, and panels over a full-window background hide a lot.
    auto hides = [](const Piece& p) { return p.kind == kFlat && p.color.a >= 1; };
    std::vector<size_t> covers;  // the hiding pieces, in drawing order
    for (size_t i = begin; i < end; ++i)
        if (hides(pieces_[i])) covers.push_back(i);
    std::vector<Edges> parts, next;
    // What is drawn, in order: the pieces' visible parts, then a run of them for each program,
    // picture and blending. A part joins an earlier run of its kind when nothing drawn since
    // overlaps it: parts that do not overlap give the same pixels in either order, and a few
    // draw calls cost the software renderer far less than a hundred.
    struct Run {
        int kind;
        unsigned texture;
        bool blend;
        bool clear;  // the whole window in one colour
        Color color;
        std::vector<std::pair<size_t, Edges>> parts;  // piece, edges
    };
    std::vector<Run> runs;
    auto place = [&](size_t piece, const Edges& e) {
        const Piece& p = pieces_[piece];
        const bool blend = p.kind != kFlat || p.color.a < 1;
        size_t into = runs.size();
        for (size_t r = runs.size(); r-- > 0;) {
            const Run& run = runs[r];
            if (run.clear) break;
            if (run.kind == p.kind && run.texture == p.texture && run.blend == blend) into = r;
            bool hit = false;
            for (const auto& [other, oe] : run.parts)
                if (overlaps(e, oe)) {
                    hit = true;
                    break;
                }
            if (hit) break;
        }
        if (into == runs.size()) runs.push_back({p.kind, p.texture, blend, false, p.color, {}});
        runs[into].parts.emplace_back(piece, e);
    };
    size_t later = 0;  // the first entry of `covers` after the piece at hand
    for (size_t i = begin; i < end; ++i) {
        const Piece& p = pieces_[i];
        // See-through, rounded and textured pieces are cut the same way: what a later opaque
        // piece covers of them is never seen either (a dimming veil under a panel).
        const bool hiding = hides(p);
        if (hiding) ++later;
        if (hiding && p.edges.x0 <= 0 && p.edges.y0 <= 0 &&
            p.edges.x1 >= static_cast<float>(screen_w_) &&
            p.edges.y1 >= static_cast<float>(screen_h_)) {
            // The whole window in one colour: a clear, far cheaper than shading every pixel.
            runs.push_back({p.kind, 0, false, true, p.color, {}});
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
        for (const Edges& e : parts) place(i, e);
    }
    ui_vertices_.clear();
    std::vector<std::pair<size_t, size_t>> spans;  // each run's vertices
    for (const Run& run : runs) {
        const size_t from = ui_vertices_.size() / kUiVertexFloats;
        for (const auto& [piece, e] : run.parts) add_quad(pieces_[piece], e);
        spans.emplace_back(from, ui_vertices_.size() / kUiVertexFloats);
    }
    bool uploaded = false;
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        if (run.clear) {
            glClearColor(run.color.r, run.color.g, run.color.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            continue;
        }
        use_ui_program(run.kind);
        if (run.blend != blending_) {
            if (run.blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            blending_ = run.blend;
        }
        if (run.texture) glBindTexture(GL_TEXTURE_2D, run.texture);
        draw_ui_vertices(spans[r].first, spans[r].second, !uploaded);
        uploaded = true;
    }
}

void Renderer::use_ui_program(int kind) {
    const unsigned p = ui_programs_[kind];
    if (p == current_ui_program_) return;
    glUseProgram(p);
    glUniform2f(ui_screen_[kind], static_cast<float>(screen_w_), static_cast<float>(screen_h_));
    current_ui_program_ = p;
}

void Renderer::add_quad(const Piece& piece, const Edges& e) {
    const Rect& w = piece.whole;
    const Color& c = piece.color;
    const float corners[6][2] = {{e.x0, e.y0}, {e.x1, e.y0}, {e.x1, e.y1},
                                 {e.x0, e.y0}, {e.x1, e.y1}, {e.x0, e.y1}};
    for (const auto& [x, y] : corners)
        ui_vertices_.insert(ui_vertices_.end(),
                            {x, y, w.x, w.y, w.w, w.h, c.r, c.g, c.b, c.a, piece.radius});
}

void Renderer::draw_ui_vertices(size_t first, size_t end, bool upload) {
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    if (upload)
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vertices_.size() * 4),
                     ui_vertices_.data(), GL_STREAM_DRAW);
    if (end > first)
        glDrawArrays(GL_TRIANGLES, static_cast<int>(first), static_cast<int>(end - first));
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
    // A label is white ink: only its coverage is kept, one byte a texel, and the texture reads
    // as white with that coverage as alpha (a quarter of the memory of the four channels).
    std::vector<std::uint8_t> ink(static_cast<size_t>(t.ink_w) * static_cast<size_t>(t.ink_h));
    for (int y = 0; y < t.ink_h; ++y)
        for (int x = 0; x < t.ink_w; ++x)
            ink[static_cast<size_t>(y) * static_cast<size_t>(t.ink_w) + static_cast<size_t>(x)] =
                pixels[(y0 + y) * rgba->pitch + (x0 + x) * 4 + 3];
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.ink_w, t.ink_h, 0, GL_RED, GL_UNSIGNED_BYTE,
                 ink.data());
    // One channel at a time: GLES has no four-channel swizzle parameter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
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
    std::string error;
    std::optional<picture::Picture> p = read_content_picture(path, error);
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
    // Along the diagonal from the top-left corner to the first pixel that is mostly opaque: a
    // corner rounded by r leaves r (1 - 1/sqrt 2) of it see-through.
    int clear = 0;
    while (clear < std::min(w, h) / 2 && px[(static_cast<size_t>(clear) * w + clear) * 4 + 3] < 128)
        ++clear;
    sprite_corners_[path] =
        std::min(0.5f, clear / (1 - std::sqrt(0.5f)) / static_cast<float>(std::min(w, h)));
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Pictures are drawn at many sizes: mipmaps keep them smooth when shrunk.
    upload_with_mipmaps(px, w, h);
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
            // A new label may get the freed texture's name: a kept frame that drew the old one
            // would then pass for the new.
            world_copy_.sig = frame_copy_.sig = 0;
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

namespace {

// Rounded corners for elements inside the screen; what spans it edge to edge is square.
float element_rounding(const UiItem& item, int width, int height) {
    bool spans =
        item.rect.w >= static_cast<float>(width) || item.rect.h >= static_cast<float>(height);
    return spans ? 0 : 8 * item.scale;
}

// The corner radius an image of flat colour is drawn with.
float colour_radius(const engine::Image& img, const UiItem& item, float rounding) {
    return img.sprite == "circle"   ? std::min(item.rect.w, item.rect.h) / 2
           : img.sprite == "square" ? 0
                                    : rounding;
}

}  // namespace

float Renderer::corner_radius(const UiItem& item, int width, int height) const {
    const float rounding = element_rounding(item, width, height);
    auto* img = item.object->get_component<engine::Image>();
    if (!img || !img->enabled()) return rounding;
    if (!picture::is_picture_file(img->sprite)) return colour_radius(*img, item, rounding);
    auto it = sprite_corners_.find(img->sprite);
    return it == sprite_corners_.end() ? 0 : it->second * std::min(item.rect.w, item.rect.h);
}

void Renderer::draw_ring(const Rect& o, float radius, float width, const Color& c) {
    radius = std::min(radius, std::min(o.w, o.h) / 2);
    if (radius < width + 0.5f) {  // square, or too tight a bend to show: four bars
        draw_rect({o.x, o.y, o.w, width}, c, 0);
        draw_rect({o.x, o.y + o.h - width, o.w, width}, c, 0);
        draw_rect({o.x, o.y + width, width, o.h - 2 * width}, c, 0);
        draw_rect({o.x + o.w - width, o.y + width, width, o.h - 2 * width}, c, 0);
        return;
    }
    // The straight runs between the corners are flat; the corners take the rounding program,
    // told the ring's width (whole pixels) along with the radius.
    const float x1 = o.x + radius, x2 = o.x + o.w - radius;
    const float y1 = o.y + radius, y2 = o.y + o.h - radius;
    draw_piece(kFlat, o, {x1, o.y, x2 - x1, width}, c, 0, 0);
    draw_piece(kFlat, o, {x1, o.y + o.h - width, x2 - x1, width}, c, 0, 0);
    draw_piece(kFlat, o, {o.x, y1, width, y2 - y1}, c, 0, 0);
    draw_piece(kFlat, o, {o.x + o.w - width, y1, width, y2 - y1}, c, 0, 0);
    const float packed = -(std::max(1.0f, std::round(width)) * 4096 + std::min(radius, 4095.0f));
    for (float cx : {o.x, x2})
        for (float cy : {o.y, y2}) draw_piece(kRounded, o, {cx, cy, radius, radius}, c, packed, 0);
}

void Renderer::collect_ui(int width, int height, const engine::Object* pressed,
                          const engine::Object* focused, size_t first) {
    pieces_.clear();
    clips_.clear();
    // Labels and pictures made now are uploaded on the first unit, as the pieces sample them.
    glActiveTexture(GL_TEXTURE0);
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
            scissor = item.clipped;
            scissor_rect = item.clip;
            clips_.push_back({pieces_.size(), scissor, item.clip});
        }
        auto* button = o.get_component<engine::Button>();
        bool is_button = button && button->enabled();
        bool dimmed = is_button && !button->pressable();
        const float radius = element_rounding(item, width, height);
        if (auto* img = o.get_component<engine::Image>(); img && img->enabled()) {
            Color c = img->color;
            if (is_button && &o == pressed) c = tinted(c, 0.75f);
            if (dimmed)
                c = {c.r * 0.5f + 0.25f, c.g * 0.5f + 0.25f, c.b * 0.5f + 0.25f, c.a * 0.6f};
            const float r = colour_radius(*img, item, radius);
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
    Signature sig;
    for (const Piece& p : pieces_) {
        sig.add(p.kind), sig.add(p.whole), sig.add(p.edges), sig.add(p.color);
        sig.add(p.radius), sig.add(p.texture);
    }
    for (const Clip& c : clips_) sig.add(c.from), sig.add(c.on), sig.add(c.rect);
    ui_sig_ = sig.value();
}

void Renderer::add_highlight(const engine::Object* highlighted) {
    const UiItem* item = highlighted ? ui::item_of(items_, highlighted) : nullptr;
    if (!item) return;
    const Rect r = item->shown();
    if (r.w <= 0 || r.h <= 0) return;
    if (!clips_.empty() && clips_.back().on) clips_.push_back({pieces_.size(), false, {}});
    const size_t from = pieces_.size();
    // A bright band just outside the element with a thin dark edge round it, so it shows on
    // light panels and on the dark world alike.
    const float gap = std::max(1.0f, std::round(3 * item->scale));
    const float band = std::max(2.0f, std::round(4 * item->scale));
    const float edge = std::max(1.0f, std::round(1.5f * item->scale));
    // It follows the button's shape: its corners bend round the button's at that distance.
    const float shape = corner_radius(*item, screen_w_, screen_h_);
    auto ring = [&](float out, float width, const Color& c) {
        const Rect o{r.x - out, r.y - out, r.w + 2 * out, r.h + 2 * out};
        draw_ring(o, shape > 0 ? shape + out : 0, width, c);
    };
    ring(gap + band, band, Color{1.0f, 0.8f, 0.15f, 1});
    ring(gap + band + edge, edge, Color{0.08f, 0.08f, 0.1f, 0.9f});
    Signature sig;
    sig.add(ui_sig_);
    for (size_t i = from; i < pieces_.size(); ++i)
        sig.add(pieces_[i].kind), sig.add(pieces_[i].whole), sig.add(pieces_[i].edges),
            sig.add(pieces_[i].color), sig.add(pieces_[i].radius);
    ui_sig_ = sig.value();
}

void Renderer::issue_ui() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    blending_ = true;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    current_ui_program_ = 0;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(ui_vao_);
    glDisable(GL_SCISSOR_TEST);
    // Masked elements draw through the scissor, a run of pieces for each change of clip.
    size_t from = 0;
    for (size_t c = 0; c <= clips_.size(); ++c) {
        const size_t to = c < clips_.size() ? clips_[c].from : pieces_.size();
        flush_pieces(from, to);
        from = to;
        if (c == clips_.size()) break;
        const Clip& clip = clips_[c];
        if (clip.on) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<int>(std::floor(clip.rect.x)),
                      static_cast<int>(std::floor(clip.rect.y)),
                      static_cast<int>(std::ceil(clip.rect.w)),
                      static_cast<int>(std::ceil(clip.rect.h)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

std::uint64_t Renderer::frame_sig() const {
    if (!world_sig_) return 0;
    Signature sig;
    sig.add(world_sig_), sig.add(ui_sig_);
    return sig.value();
}

void Renderer::keep_copy(FrameCopy& copy, std::uint64_t sig) {
    if (!copy.texture) {
        glGenTextures(1, &copy.texture);
        glGenFramebuffers(1, &copy.fbo);
    }
    if (copy.w != screen_w_ || copy.h != screen_h_) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, copy.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, screen_w_, screen_h_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, copy.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.texture,
                               0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            logging::warn("a still frame cannot be kept: every frame is drawn in full");
            copy.sig = 0;
            return;
        }
        copy.w = screen_w_;
        copy.h = screen_h_;
    }
    // A blit both ways: GLES copies into a texture only the channels the window has, and the
    // window has no alpha.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy.fbo);
    glBlitFramebuffer(0, 0, screen_w_, screen_h_, 0, 0, screen_w_, screen_h_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    copy.sig = sig;
}

bool Renderer::show_copy(const FrameCopy& copy, std::uint64_t sig) {
    if (!sig || sig != copy.sig || copy.w != screen_w_ || copy.h != screen_h_) return false;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy.fbo);
    glBlitFramebuffer(0, 0, screen_w_, screen_h_, 0, 0, screen_w_, screen_h_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

}  // namespace render
