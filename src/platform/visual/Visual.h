#pragma once
// Renderer-neutral components that say what the 3D view shows (shapes, the light, fog and snow)
// and a few interface helpers the window build reads (the Esc key, state tweens). They hold only
// state; the desktop renderer draws them and the headless build simply carries them.

#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace engine {

class Animator;
class Image;

enum class ShapeKind { box, cylinder, sphere, capsule, plane, model };
enum class Material { matte, glossy, emissive };
enum class ShadowKind { none, ground, map };

template <>
struct EnumNames<ShapeKind> {
    static constexpr const char* type = "ShapeKind";
    static constexpr EnumName<ShapeKind> names[] = {
        {ShapeKind::box, "box"},       {ShapeKind::cylinder, "cylinder"},
        {ShapeKind::sphere, "sphere"}, {ShapeKind::capsule, "capsule"},
        {ShapeKind::plane, "plane"},   {ShapeKind::model, "model"}};
    static constexpr bool any_number = false;
};

template <>
struct EnumNames<Material> {
    static constexpr const char* type = "Material";
    static constexpr EnumName<Material> names[] = {
        {Material::matte, "matte"}, {Material::glossy, "glossy"}, {Material::emissive, "emissive"}};
    static constexpr bool any_number = false;
};

// A simple mesh drawn at its object's place. `size` is the whole extent in world units along x,
// y and z (a cylinder of size 1, 2, 1 is one unit wide and two high); the object's scale
// multiplies it. `offset` moves the mesh in the object's own space, so one object can carry a
// body and, on children, its wheels.
//
// A named node of a model shape moved from where the file has it, in the node's own frame:
// turned about its origin by `turn` (Euler degrees, as objects turn), then moved by `move`; its
// children go with it. `shown` false hides it and its children; true shows a node the file
// hides (a lit lamp, snow on the roof). Poses of names the model lacks change nothing.
struct ModelPose {
    static constexpr const char* record_name = "ModelPose";
    std::string node;
    Vec3 move;
    Vec3 turn;
    bool shown = true;
    static void reflect(RecordBuilder<ModelPose>& r);
};

// Kind "model" draws the glTF file `model` (a path inside the content, "models/bus_city.gltf")
// as it was authored, in metres: `size` then scales it per axis and `color` tints its own colours
// (white leaves them as they are), and `poses` move its nodes (scene data may set them; the
// looks of buses, cars and people keep them up every frame). The window build reads each file
// once; a file that is missing or broken is logged once and drawn as a box of `size`.
class Shape : public Component {
  public:
    ShapeKind kind = ShapeKind::box;  // "box", "cylinder", "sphere", "capsule", "plane", "model"
    std::string model;                // the glTF file of a model shape
    Vec3 size{1, 1, 1};
    Vec3 offset;
    Color color{0.8f, 0.8f, 0.8f, 1};
    Material material = Material::matte;  // "matte", "glossy" or "emissive"
    std::vector<ModelPose> poses;

    // The pose of a node, added (as authored) when there is none yet.
    ModelPose& pose(const std::string& node);
    // Every pose, with what the looks owe written first (what the renderer draws).
    const std::vector<ModelPose>& current_poses() const;

    // The looks that move a model's nodes say every frame that its poses follow from what they
    // show now; `write` writes them the first time they are read after that (by the renderer,
    // a script, the inspector, `pose`), so a frame nobody draws costs no posing. The same values
    // as writing them every frame: they depend only on what the looks show.
    void owe_poses(Component& looks, void (*write)(Component& looks, Shape& shape));

    ShapeKind shape_kind() const { return kind; }
    Material material_kind() const { return material; }

    static void reflect(ClassBuilder<Shape>& c);

  private:
    void settle_poses() const;

    // Looks write their poses in the same order every frame: the one after the last asked for
    // is tried first.
    std::size_t next_pose_ = 0;
    mutable CompRef<Component> owed_by_;
    mutable void (*owed_write_)(Component&, Shape&) = nullptr;
};

template <>
struct EnumNames<ShadowKind> {
    static constexpr const char* type = "ShadowKind";
    static constexpr EnumName<ShadowKind> names[] = {
        {ShadowKind::none, "none"}, {ShadowKind::ground, "ground"}, {ShadowKind::map, "map"}};
    static constexpr bool any_number = false;
};

// The sun: shines along its object's forward direction. The first active one is used.
// `shadows`: "ground" (the default) lays every standing shape's shadow on the flat ground at
// `shadow_height`, cheap enough for a software renderer; "map" renders a shadow map from the sun,
// so shapes also shadow each other (the look-up costs on every pixel); "none" draws none. Flat
// shapes (under half a metre high: roads, kerbs, the ground) and emissive ones cast none.
class Light : public Component {
  public:
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
    Color ambient{0.38f, 0.42f, 0.5f, 1};
    ShadowKind shadows = ShadowKind::ground;
    float shadow_height = 0.35f;  // metres: just above the roads, kerbs and pavements

    static void reflect(ClassBuilder<Light>& c);
};

// Weather of a scene: distance fog and falling snow. The first active one is used.
class Environment : public Component {
  public:
    Color fog_color{0.8f, 0.85f, 0.9f, 1};
    float fog_density = 0;  // 0: no fog; about 0.02 is a light haze, 0.06 a snowstorm
    bool snow = false;

    static void reflect(ClassBuilder<Environment>& c);
};

// A small light at its object: headlights, a stop's beacon, a street lamp. It shines all round
// (`cone` 0) or, as a spot, along its object's forward direction in a cone of `cone` degrees
// across, fading to nothing at `range` metres. It lights while `on` and its object is active and
// it is enabled, so a scene, a binding or a script switches it by any of the three. The window
// build lights the world with the few nearest to the camera that are on (four at most).
class Lamp : public Component {
  public:
    Color color{1, 0.95f, 0.8f, 1};
    float intensity = 1;
    float range = 12;
    float cone = 0;
    bool on = true;

    static void reflect(ClassBuilder<Lamp>& c);
};

// Sparks, confetti, smoke and exhaust: `burst` particles thrown out each time the object becomes
// active (and on `play`), and `rate` a second while `emitting`. Each starts at the object (within
// `radius` of it) at `speed` metres a second in a direction within `spread` degrees of the
// object's up (180: every way), is pulled by `gravity`, slowed by `drag` (its share of speed lost a
// second), lives `lifetime` seconds, grows from `size` to `end_size` metres across and fades out
// over its last third. Each takes one of `colors` (white when there are none). `square` draws
// them as flat flakes (confetti) instead of soft round puffs. Particles live in the world: they
// stay where they were thrown as the object moves on. They run on the game's clock (a paused
// game holds them), and `alive` tells how many there are now.
class ParticleSystem : public Component {
  public:
    int burst = 0;
    float rate = 0;
    bool emitting = true;
    float lifetime = 1;
    float speed = 4;
    float spread = 30;
    float radius = 0;
    Vec3 gravity{0, -9.81f, 0};
    float drag = 0;
    float size = 0.2f;
    float end_size = 0.2f;
    std::vector<Color> colors;
    bool square = false;
    int max_particles = 400;
    int alive = 0;  // read-only: the particles now in the air

    struct Particle {
        Vec3 position, velocity;
        float age = 0, life = 1;
        Color color;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    // Throws out one burst now.
    void play();
    // Stops the stream and clears every particle.
    void clear();
    void on_activate() override;
    void on_frame() override;
    static void reflect(ClassBuilder<ParticleSystem>& c);

  private:
    void emit(int count);
    float random();  // in [0, 1): its own sequence, so the game's random numbers stay as they are

    std::vector<Particle> particles_;
    float owed_ = 0;  // a share of a particle the stream still owes
    unsigned seed_ = 0x9e3779b9u;
};

// Shows and hides objects from button bindings (small menus and test screens).
class PanelSwitch : public Component {
  public:
    void show(Object* target);
    void hide(Object* target);
    static void reflect(ClassBuilder<PanelSwitch>& c);
};

// Where an object goes while its Animator is in a state: scale, position offset and turn (Euler
// degrees), both from where the object was when the tween started, and the alpha of its Image
// (below 0: left as it is). Entering a listed state moves there from the current look over the
// state's duration; `round_trip` goes there and comes back within it (a fade through black);
// `pulse` makes a looping state breathe by that share of its scale; `peak` is the share of the
// duration at which a round trip is furthest out (a fade that darkens at once and clears slowly).
struct TweenPose {
    static constexpr const char* record_name = "TweenPose";
    std::string state;
    Vec3 scale{1, 1, 1};
    Vec3 move;
    Vec3 turn;
    float alpha = -1;
    bool round_trip = false;
    float peak = 0.5f;
    float pulse = 0;
    static void reflect(RecordBuilder<TweenPose>& r);
};

class StateTween : public Component {
  public:
    std::vector<TweenPose> poses;

    void on_start() override;
    void on_frame() override;
    static void reflect(ClassBuilder<StateTween>& c);

  private:
    const TweenPose* pose_for(const std::string& state) const;

    KeptComponent<Animator> animator_;
    KeptComponent<Image> image_;
    std::string state_;  // the state the running tween heads for
    int entries_ = -1;
    Vec3 home_;  // local position and rotation before any move
    Quat home_rotation_;
    // The look when the running tween began, and now.
    Vec3 from_scale_{1, 1, 1}, from_move_, from_turn_;
    float from_alpha_ = 1;
    Vec3 cur_scale_{1, 1, 1}, cur_move_, cur_turn_;
    // What the pose and looping were looked up for.
    struct Found {
        int entries = -1;
        const TweenPose* poses = nullptr;
        size_t pose_count = 0;
        const void* states = nullptr;
        size_t state_count = 0;
        bool operator==(const Found&) const = default;
    };
    Found found_for_;
    const TweenPose* pose_ = nullptr;
    bool loop_ = false;
    // The turn last set and the rotation it gave, so that a still turn costs no rotation.
    Vec3 turn_set_{1e30f, 0, 0};
    Quat rotation_set_;
};

// The first model shape on `o` or below it (depth first), nullptr when there is none.
Shape* first_model_shape(Object& o);

void register_visual_classes(Registry& registry);

}  // namespace engine
