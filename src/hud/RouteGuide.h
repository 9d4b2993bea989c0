#pragma once
// The guide on the driving panel: a marker over the way to the open stop (the next crossing to
// turn at, then the stop itself), or at the screen's edge pointing there when it is out of view,
// with the stop's distance; the passengers aboard; a short message at
// each pick-up and drop-off; the speed; and the countdown turning red and pulsing in its last
// 10 seconds, its box and caption going with it while a stop hides it. Levels without stops show
// only the speed and the countdown.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

class RouteGuide : public engine::Component {
  public:
    engine::ObjRef marker;                    // a UI element moved over the stop or to the edge
    engine::CompRef<engine::Text> arrow_txt;  // the marker's arrow
    engine::CompRef<engine::Text> distance_txt;
    engine::ObjRef aboard_box;  // shown while the level has stops
    engine::CompRef<engine::Text> aboard_txt;
    engine::ObjRef message_box;  // shown for `message_seconds` after each stop
    engine::CompRef<engine::Text> message_txt;
    engine::CompRef<engine::Text> speed_txt;
    engine::CompRef<engine::Text> time_txt;  // the countdown's label
    // The countdown's backing and caption: shown while its label is, so a stop that hides the
    // countdown leaves no empty box.
    std::vector<engine::ObjRef> time_frame;
    float message_seconds = 4;
    float warning_seconds = 10;

    // Working state, for scripts and the inspector.
    engine::ObjRef target;   // the open stop
    float distance = 0;      // metres from the bus to it
    engine::Vec3 way_point;  // where the marker points: the next crossing of the way there, or it
    bool on_screen = false;  // the marker stands over the stop rather than at the edge
    std::int32_t aboard = 0;
    std::int32_t waiting = 0;  // passengers at the open pick-up
    std::int32_t stops_done = 0;
    std::int32_t boarding = 0;     // passengers boarding at the pick-up the bus is halted at
    std::int32_t getting_off = 0;  // passengers leaving at the drop-off the bus is halted at
    std::string message;
    float message_left = 0;
    bool warning = false;  // the countdown shows red

    void on_start() override;
    void on_frame() override;

    static void reflect(engine::ClassBuilder<RouteGuide>& c);

  private:
    // Each is handed the player's bus (or nullptr), found once a frame.
    void follow_route(engine::Object* bus);
    void place_marker(engine::Object* bus);
    // Moves the marker off the driving panel's boxes, labels and buttons (the passengers aboard,
    // the countdown, pause), the shortest way that keeps it on the panel.
    void keep_marker_clear(engine::Object& mark, engine::UiRect& rect, const engine::Vec3& at);
    void describe_surroundings(const engine::Object& mark, const engine::Object& panel, int w,
                               int h, std::vector<float>& out, bool& alone);
    // What a label last showed for a number: written again only when the number changes, or
    // when something else wrote over the label.
    struct Shown {
        float value = 0;
        bool valid = false;
        std::string text;
    };
    template <typename Format>
    void show_number(engine::Text* t, Shown& shown, float value, Format format);
    Shown aboard_shown_, distance_shown_, speed_shown_;
    void show_speed(engine::Object* bus);
    void show_countdown();
    void say(std::string text);
    // Kept between frames so that a frame allocates nothing: the way to the stop, and the last
    // layout with what the marker's shift off the boxes was worked out from.
    std::vector<engine::Vec3> way_;
    std::vector<ui::UiItem> items_;
    std::vector<float> surroundings_;
    std::vector<float> cleared_surroundings_;
    engine::Vec3 cleared_at_;
    engine::Vec3 cleared_shift_;
    bool cleared_ = false;
    // What the surroundings are read from: the panel and its ancestors, then the panel's
    // children (the marker among them), with the components read off each; and the dialogs.
    struct Watched {
        const engine::Object* object;
        const engine::UiRect* rect;
        const engine::HideUnderPanels* hides_under_panels;
        const engine::HideUnderDialogs* hides_under_dialogs;
        const engine::Canvas* canvas;
        bool is_mark;
    };
    std::vector<Watched> watched_;
    size_t chain_length_ = 0;
    std::vector<std::pair<const engine::Object*, const engine::Modal*>> watched_modals_;
    const engine::Scene* watched_scene_ = nullptr;
    unsigned long long watched_shape_ = 0;
    const engine::Object* watched_mark_ = nullptr;
    float time_font_size_ = 0;
    engine::Color time_colour_;
};
