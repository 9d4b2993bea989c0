#include "show_value.h"

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "GarageHelpers.h"
#include "core/Coins.h"
#include "core/SavedKeys.h"

engine::CompRef<show_value> show_value::instance;

namespace {

// `em_value` in scene data: "Coins", "Airstrike" or a number.
class ValuesOps final : public engine::TypeOps {
  public:
    engine::Kind kind() const override { return engine::Kind::integer; }
    std::string type_name() const override { return "show_value.Values"; }
    void load(const nlohmann::json& j, void* v, const engine::LoadContext& ctx) const override {
        auto& value = *static_cast<show_value::Values*>(v);
        if (j.is_string()) {
            const auto name = j.get<std::string>();
            if (name == "Coins")
                value = show_value::Coins;
            else if (name == "Airstrike")
                value = show_value::Airstrike;
            else
                ctx.error("unknown value \"" + name + "\" (Coins or Airstrike)");
            return;
        }
        engine::Value number =
            engine::Value::integer(j.is_number_integer() ? j.get<long long>() : 0);
        if (!j.is_number_integer() || !assign(v, number))
            ctx.error("expected Coins, Airstrike or a 32-bit integer");
    }
    std::string to_text(const void* v) const override {
        switch (*static_cast<const show_value::Values*>(v)) {
            case show_value::Coins:
                return "Coins";
            case show_value::Airstrike:
                return "Airstrike";
        }
        return std::to_string(
            static_cast<std::int32_t>(*static_cast<const show_value::Values*>(v)));
    }
    engine::Value read(const void* v) const override {
        return engine::Value::integer(*static_cast<const show_value::Values*>(v));
    }
    bool assign(void* v, const engine::Value& x) const override {
        if (x.kind != engine::Value::Kind::integer ||
            x.i < std::numeric_limits<std::int32_t>::min() ||
            x.i > std::numeric_limits<std::int32_t>::max())
            return false;
        *static_cast<show_value::Values*>(v) = static_cast<show_value::Values>(x.i);
        return true;
    }
};

void show_saved(const engine::CompRef<engine::Text>& label, const char* key) {
    garage::set_label(label, std::to_string(saved::get_int(key)));
}

}  // namespace

const engine::TypeOps* engine::TypeOf<show_value::Values>::get() {
    static ValuesOps ops;
    return &ops;
}

void show_value::on_activate() {
    instance = this;
    calculate_values();
}

void show_value::calculate_values() {
    if (em_value == Coins)
        show_saved(text_value, key::coins);
    else if (em_value == Airstrike)
        show_saved(text_value, key::airstrike);
}

void show_value::reward_complete() {
    show_saved(text_value, key::coins);
}

void show_value::Freecoins() {
    coins::add(500);
    show_saved(text_value, key::coins);
}

void show_value::reflect(engine::ClassBuilder<show_value>& c) {
    c.global("instance", &show_value::instance)
        .field("em_value", &show_value::em_value)
        .field("text_value", &show_value::text_value)
        .op("calculate_values", &show_value::calculate_values)
        .op("reward_complete", &show_value::reward_complete)
        .op("Freecoins", &show_value::Freecoins);
}
