/*
 * Runs the state machine behind an animated object: a current state, the time spent in it, and
 * parameters that transitions read. Setting a parameter stores it and, on an enabled component,
 * tries the transitions at once; each frame advances the time and tries them again if something
 * may have changed. The flag settled_ spares idle frames that search, so code that changes the
 * state or a parameter must clear it. The count in entries_ goes up with every entry, even into
 * the same state, which lets an observer notice a restart.
 */
#include "Animator.h"

#include "platform/log/Log.h"

namespace engine {

void AnimState::reflect(RecordBuilder<AnimState>& r) {
    r.field("name", &AnimState::name)
        .field("duration", &AnimState::duration)
        .field("loop", &AnimState::loop);
}
void AnimParam::reflect(RecordBuilder<AnimParam>& r) {
    r.field("name", &AnimParam::name)
        .field("trigger", &AnimParam::trigger)
        .field("value", &AnimParam::value);
}
void AnimTransition::reflect(RecordBuilder<AnimTransition>& r) {
    r.field("from", &AnimTransition::from)
        .field("to", &AnimTransition::to)
        .field("param", &AnimTransition::param)
        .field("when", &AnimTransition::when);
}

// For example, a bool "open" declared false but set true before creation comes out true: reset()
// loads the declared false, then the loop writes the early value over it.
void Animator::on_create() {
    // Values set before the controller was first shown are kept over the declared defaults.
    std::vector<Live> early = std::move(live_);
    reset();
    // A declared parameter takes only the early value and keeps its declared trigger flag; an
    // undeclared one is added back whole.
    for (auto& e : early) {
        if (Live* p = find(e.name))
            p->value = e.value;
        else
            live_.push_back(e);
    }
    settled_ = false;
}

// The first activation does nothing, since only on_deactivate() sets rewind_; otherwise the early
// values that on_create() has just kept would be lost here.
void Animator::on_activate() {
    if (!rewind_) return;
    rewind_ = false;
    reset();
    ++entries_;  // a new entry of the first state, so tweens follow the reset
}

void Animator::on_deactivate() {
    rewind_ = true;
}

Animator::Live* Animator::find(const std::string& name) {
    for (auto& p : live_)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Live* Animator::find(const std::string& name) const {
    for (auto& p : live_)
        if (p.name == name) return &p;
    return nullptr;
}

bool Animator::has_parameter(const std::string& name) const {
    return find(name) != nullptr;
}

void Animator::set_bool(const std::string& name, bool value) {
    settled_ = false;
    Live* p = find(name);
    if (!p) {
        logging::debug(object().path(), ": animation parameter '", name, "' is not declared");
        // Stored as a plain bool, so later calls find it and do not log again until reset() drops
        // undeclared names.
        live_.push_back({name, false, value});
    } else {
        p->value = value;
    }
    // May change the state before returning, by one transition at most.
    if (enabled()) check_transitions();
}

bool Animator::get_bool(const std::string& name) const {
    const Live* p = find(name);
    return p && p->value;
}

// A trigger that no transition can take yet stays set until one consumes it, reset_trigger()
// clears it or reset() reloads the parameters.
void Animator::set_trigger(const std::string& name) {
    settled_ = false;
    Live* p = find(name);
    if (!p)
        live_.push_back({name, true, true});
    else
        p->value = true;
    if (enabled()) check_transitions();
}

// Tries no transition itself; clearing settled_ leaves that to the next frame.
void Animator::reset_trigger(const std::string& name) {
    settled_ = false;
    if (Live* p = find(name)) p->value = false;
}

const AnimState* Animator::state(const std::string& name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimState* Animator::playing() const {
    const Seen now = seen(states);
    // A failed search is kept too: playing_known_ tells "no state by that name" from "not looked
    // up yet", which a null playing_ alone could not.
    if (!playing_known_ || !(states_seen_ == now)) {
        playing_ = state(current_);
        playing_known_ = true;
        states_seen_ = now;
    }
    return playing_;
}

void Animator::enter(const std::string& name, float normalized_time) {
    current_ = name;
    playing_known_ = false;
    settled_ = false;
    const AnimState* s = state(name);
    // Entering a 2 s state at 0.25 starts it 0.5 s in. An unknown state or one without a positive
    // duration counts as 1 s long, as in normalized_time().
    float d = s && s->duration > 0 ? s->duration : 1;
    elapsed_ = normalized_time * d;
    ++entries_;
}

void Animator::play(const std::string& name, float normalized_time) {
    if (!state(name)) logging::debug(object().path(), ": no animation state '", name, "'");
    enter(name, normalized_time);
}

// Leaves entries_ alone, so a caller that wants the restart noticed must count it, as
// on_activate() does.
void Animator::reset() {
    live_.clear();
    for (auto& p : parameters) live_.push_back({p.name, p.trigger, p.value});
    current_ = states.empty() ? std::string() : states.front().name;
    playing_known_ = false;
    settled_ = false;
    elapsed_ = 0;
}

// Goes past 1 once a state that does not loop has run out: 5 s into a 2 s state reads 2.5.
float Animator::normalized_time() const {
    const AnimState* s = playing();
    float d = s && s->duration > 0 ? s->duration : 1;
    return elapsed_ / d;
}

// The first transition in list order that applies wins, and only one is taken per call, so a chain
// of two needs a second call.
void Animator::check_transitions() {
    transitions_seen_ = seen(transitions);
    settled_ = true;  // unless one is taken below
    for (auto& t : transitions) {
        if (!t.from.empty() && t.from != current_) continue;
        // Without this, a transition from any state would enter its target again on each look for
        // as long as its bool holds.
        if (t.to == current_) continue;
        Live* p = find(t.param);
        // A parameter neither declared nor set blocks the transition, even one that waits for
        // false.
        if (!p || p->value != t.when) continue;
        if (p->trigger) p->value = false;
        enter(t.to, 0);  // unsettles: the next frame looks again from the new state
        return;
    }
}

void Animator::on_frame() {
    elapsed_ += engine().delta_time();
    // Keeps the remainder so loops do not drift: 1.9 s plus a 0.3 s frame in a 2 s state gives 0.2
    // s. The duration check keeps the inner loop from running forever.
    if (const AnimState* s = playing(); s && s->loop && s->duration > 0)
        while (elapsed_ >= s->duration) elapsed_ -= s->duration;
    if (settled_ && transitions_seen_ == seen(transitions)) return;
    check_transitions();
}

void Animator::reflect(ClassBuilder<Animator>& c) {
    c.field("states", &Animator::states)
        .field("parameters", &Animator::parameters)
        .field("transitions", &Animator::transitions);
}

void register_anim_classes(Registry& registry) {
    registry.add<Animator>("Animator");
}

}  // namespace engine
