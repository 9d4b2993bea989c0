#pragma once
// Deferred routines: C++20 coroutines owned by a component's object.
//
//   engine::Routine Loading::load_scen() {
//       while (!done()) co_await engine::next_frame();
//   }
//   ... start_routine(load_scen());
//
// A routine runs at once up to its first wait. The engine resumes it in the routine phase of a
// later frame once its wait is over. It ends for good when its object becomes inactive (or is
// destroyed): it is never resumed again, even if the object is reactivated.

#include <coroutine>
#include <functional>

namespace engine {

enum class WaitKind { none, scaled_seconds, real_seconds, next_frame, until };

struct WaitState {
    WaitKind kind = WaitKind::none;
    double until_time = 0;         // scaled or real clock, by kind
    unsigned long long frame = 0;  // frame in which the routine suspended
    std::function<bool()> condition;
};

class Routine {
  public:
    struct promise_type {
        WaitState wait;
        Routine get_return_object() {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Hands the coroutine over (to the engine's routine list).
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Awaitable that records what the routine waits for; the engine fills in the clock readings.
struct WaitFor {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> condition;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits this many seconds of scaled time (stands still while the time scale is 0).
inline WaitFor wait_seconds(double s) {
    return {WaitKind::scaled_seconds, s, {}};
}
// Waits this many seconds of real time (runs on while paused).
inline WaitFor wait_real_seconds(double s) {
    return {WaitKind::real_seconds, s, {}};
}
// Waits until the routine phase of the next frame.
inline WaitFor next_frame() {
    return {WaitKind::next_frame, 0, {}};
}
// Checks the condition once every frame (from the next frame on) and goes on when it holds.
inline WaitFor wait_until(std::function<bool()> condition) {
    return {WaitKind::until, 0, std::move(condition)};
}

}  // namespace engine
