#pragma once
// Animation controllers: named states played over time, boolean and trigger parameters that
// the game sets and the scene's transitions read, and a reset. What a state moves on screen is
// up to the renderer's tweens; here is the state machine the game talks to.

#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace engine {

struct AnimState {
    static constexpr const char* record_name = "AnimState";
    std::string name;
    float duration = 1;  // seconds of scaled time for one play
    bool loop = false;
    static void reflect(RecordBuilder<AnimState>& r);
};

struct AnimParam {
    static constexpr const char* record_name = "AnimParam";
    std::string name;
    bool trigger = false;  // a trigger is consumed by the transition that reads it
    bool value = false;    // its value when the controller starts or is reset
    static void reflect(RecordBuilder<AnimParam>& r);
};

// Moves to `to` when the parameter reads `when` (triggers: when set), from `from` (empty: any).
struct AnimTransition {
    static constexpr const char* record_name = "AnimTransition";
    std::string from;
    std::string to;
    std::string param;
    bool when = true;
    static void reflect(RecordBuilder<AnimTransition>& r);
};

class Animator : public Component {
  public:
    std::vector<AnimState> states;  // the first is the state it starts in
    std::vector<AnimParam> parameters;
    std::vector<AnimTransition> transitions;

    // Parameters the controller does not declare are still kept (and logged once), so a
    // controller without data simply remembers what it was told.
    void set_bool(const std::string& name, bool value);
    bool get_bool(const std::string& name) const;
    void set_trigger(const std::string& name);
    void reset_trigger(const std::string& name);
    bool has_parameter(const std::string& name) const;
    // Plays a state from a normalised time (0 start, 1 end); an unknown state is logged.
    void play(const std::string& state, float normalized_time = 0);
    // Back to the first state with every parameter at its start value.
    void reset();

    const std::string& current_state() const { return current_; }
    float normalized_time() const;
    int state_entries() const { return entries_; }

    void on_create() override;
    // Shown again after being hidden, it starts over from its first state and start values,
    // so a panel that closed on "back" opens again instead of staying closed.
    void on_activate() override;
    void on_deactivate() override;
    void on_frame() override;

    static void reflect(ClassBuilder<Animator>& c);

  private:
    struct Live {
        std::string name;
        bool trigger = false;
        bool value = false;
    };
    Live* find(const std::string& name);
    const Live* find(const std::string& name) const;
    const AnimState* state(const std::string& name) const;
    // The entry of the current state (nullptr: none by that name), found again only when the
    // state, the list of states or a field written from outside changes.
    const AnimState* playing() const;
    void enter(const std::string& state, float normalized_time);
    void check_transitions();
    // What kept look-ups were made for: a list's place and length and the count of fields
    // written from outside (a script editing a transition in place).
    struct Seen {
        const void* data = nullptr;
        size_t size = 0;
        unsigned writes = 0;
        bool operator==(const Seen&) const = default;
    };
    template <typename List>
    Seen seen(const List& list) const {
        return {list.data(), list.size(), fields_written()};
    }

    std::vector<Live> live_;
    std::string current_;
    float elapsed_ = 0;
    int entries_ = 0;
    bool rewind_ = false;  // hidden since it last ran: the next activation resets it
    mutable const AnimState* playing_ = nullptr;
    mutable bool playing_known_ = false;
    mutable Seen states_seen_;
    // The transitions were looked through and none could be taken, and nothing they read (the
    // state, the parameters, the transitions) has changed since: looking again finds nothing.
    bool settled_ = false;
    Seen transitions_seen_;
};

void register_anim_classes(Registry& registry);

}  // namespace engine
