#pragma once
// A label that shows one saved balance (coins or airstrikes); its free-coins operation is the
// reward of a watched video with id 0.

#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class show_value : public engine::Component {
  public:
    // Scene data names a value ("Coins") or gives its number; a number that names no balance
    // leaves the label alone.
    enum Values : std::int32_t { Coins = 0, Airstrike = 1 };

    static engine::CompRef<show_value> instance;
    Values em_value = Coins;
    engine::CompRef<engine::Text> text_value;

    void on_activate() override;

    void calculate_values();
    void reward_complete();
    void Freecoins();

    static void reflect(engine::ClassBuilder<show_value>& c);
};

// `em_value` in scene data: "Coins", "Airstrike" or a number.
template <>
struct engine::EnumNames<show_value::Values> {
    static constexpr const char* type = "show_value.Values";
    static constexpr EnumName<show_value::Values> names[] = {{show_value::Coins, "Coins"},
                                                             {show_value::Airstrike, "Airstrike"}};
    static constexpr bool any_number = true;
};
