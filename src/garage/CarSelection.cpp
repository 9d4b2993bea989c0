/*
 * Runs the garage, where the player browses, buys and selects buses. ShowCarsFromList redraws
 * everything for the bus numbered currentCar: the model and shadow copies, the buttons, the price
 * and the four bars. Next and previous only move that number and redraw. SelectCar records the
 * choice in chosenCar, and bus_to_drive later decides between the bus on show and the chosen one.
 */
#include "CarSelection.h"

#include <string>

#include "GarageHelpers.h"
#include "core/Coins.h"
#include "core/SavedKeys.h"
#include "platform/log/Log.h"
#include "show_value.h"

// currentCar is the bus on show and moves with browsing; chosenCar changes only when SelectCar
// accepts an unlocked bus. Both are static, so they outlive the panel.
std::int32_t CarSelection::currentCar = 0;
std::int32_t CarSelection::chosenCar = 0;
engine::CompRef<CarSelection> CarSelection::Instance;

using garage::set_shown;

namespace {

// Places a copy of the template under the spawn point, at its position and rotation.
engine::Object* place_under(const engine::TemplateRef& tmpl, engine::Object* spawn) {
    if (!spawn) {
        logging::warn("CarSelection: no spawn point for ", tmpl.name);
        return nullptr;
    }
    return engine::engine().instantiate(tmpl, spawn->position(), spawn->rotation(), spawn);
}

void set_fill(const engine::CompRef<engine::Image>& bar, float value) {
    if (engine::Image* image = bar.get()) image->set_fill(value);
}

}  // namespace

void CarSelection::on_create() {
    // Set on creation and not cleared when the panel closes, so bus_to_drive can still reach the
    // bus records while the garage is hidden.
    Instance = this;
}

void CarSelection::on_activate() {
    ShowCarsFromList();
}

void CarSelection::on_deactivate() {
    // The copies hang under the spawn points, so they are removed here and do not depend on the
    // panel's own visibility.
    remove_shown_copies();
    // A notice whose routine ended with the panel would otherwise greet the next visit.
    set_shown(enoughcash, false);
}

CarsModel* CarSelection::shown_record() {
    if (carModels.empty()) {
        logging::warn("CarSelection: the garage has no buses");
        return nullptr;
    }
    // The number is shared by every garage of the run; one with fewer buses starts over.
    if (currentCar < 0 || static_cast<size_t>(currentCar) >= carModels.size()) {
        logging::warn("CarSelection: bus ", currentCar, " is not in this garage; showing bus 0");
        currentCar = 0;
    }
    return carModels[static_cast<size_t>(currentCar)].get();
}

// Clearing the references makes a second call harmless. That matters because browsing calls this
// first and CarsInstantiated calls it again during the redraw.
void CarSelection::remove_shown_copies() {
    if (engine::Object* o = carmodel.get()) engine::engine().destroy(o);
    if (engine::Object* o = carShadow.get()) engine::engine().destroy(o);
    carmodel = nullptr;
    carShadow = nullptr;
}

void CarSelection::CarsInstantiated() {
    CarsModel* r = shown_record();
    if (!r) return;
    // Never two buses on show: an unlock arriving while the panel is hidden places a copy too.
    remove_shown_copies();
    // shown_record has to run first, because it brings currentCar into range before it is used to
    // pick the spawn points. A missing spawn point leaves that copy out and the rest of the panel
    // still works.
    carmodel = place_under(r->model, garage::entry(CarsSpawnPoint, currentCar));
    carShadow = place_under(r->Shadow, garage::entry(CarsShadowSpawnPoint, currentCar));
}

void CarSelection::ShowCarsFromList() {
    CarsModel* r = shown_record();
    if (!r) return;
    CarsInstantiated();
    // The panel goes by locked, while SelectCar goes by IsUnlocked. The two flags must always be
    // changed together, as BuyCar and unlockcar do.
    if (r->locked) {
        set_shown(RewardBtn, true);
        set_shown(SelectButton, false);
        set_shown(BuyButton, true);
        set_shown(CarPriceImage, true);
        set_shown(CarPrice, true);
        garage::set_label(CarPrice, std::to_string(r->Price));
    } else {
        set_shown(RewardBtn, false);
        show_owned_panel();
    }
    set_fill(SpeedSlider, r->TopSpeedValue);
    set_fill(AccelarationSlider, r->AccelarationValue);
    set_fill(ControlSlider, r->Control);
    set_fill(StrengthSlider, r->Strength);
}

void CarSelection::show_owned_panel() {
    set_shown(SelectButton, true);
    set_shown(BuyButton, false);
    set_shown(CarPrice, false);
    set_shown(CarPriceImage, false);
}

void CarSelection::onClickNext() {
    if (carModels.empty()) return;
    remove_shown_copies();
    const auto last = static_cast<std::int32_t>(carModels.size()) - 1;
    // Wraps around at the end: with four buses, 3 is followed by 0, and onClickPrev goes from 0
    // back to 3.
    currentCar = currentCar < last ? currentCar + 1 : 0;
    ShowCarsFromList();
}

void CarSelection::onClickPrev() {
    if (carModels.empty()) return;
    remove_shown_copies();
    const auto last = static_cast<std::int32_t>(carModels.size()) - 1;
    currentCar = currentCar == 0 ? last : currentCar - 1;
    ShowCarsFromList();
}

void CarSelection::BuyCar() {
    CarsModel* r = shown_record();
    if (!r) return;
    // Payment comes first, and a refused one leaves the bus locked and shows the notice. The flags
    // change only after the coins are spent.
    if (!coins::spend(r->Price)) {
        lowcash();
        return;
    }
    r->IsUnlocked = true;
    r->locked = false;
    if (show_value* display = show_value::instance.get())
        garage::set_label(display->text_value, std::to_string(coins::balance()));
    show_owned_panel();
}

void CarSelection::lowcash() {
    start_routine(low_cash_notice());
}

engine::Routine CarSelection::low_cash_notice() {
    set_shown(enoughcash, true);
    co_await engine::wait_seconds(2);
    set_shown(enoughcash, false);
}

// Opens the bus on show without spending coins, unlike BuyCar.
void CarSelection::unlockcar() {
    CarsModel* r = shown_record();
    if (!r) return;
    r->IsUnlocked = true;
    r->locked = false;
    show_owned_panel();
    // Shows the same bus again, now with the owned panel (which also hides the reward button).
    onClickNext();
    // One step forward and one back end on the same number, even at the edges: with four buses 3
    // goes to 0 and back to 3, and a single bus stays at 0.
    onClickPrev();
}

void CarSelection::SelectCar() {
    // A locked bus is not recorded, so chosenCar keeps the earlier choice, yet the mode panel
    // opens all the same. Selected is not cleared on other buses, so several can carry it.
    if (CarsModel* r = shown_record(); r && r->IsUnlocked) {
        r->Selected = true;
        chosenCar = currentCar;
    }
    set_shown(Mode_Panel, true);
    // Comes last because deactivating the panel ends the visit: on_deactivate removes the copies
    // and hides the notice.
    object().set_active(false);
}

std::int32_t CarSelection::bus_to_drive() {
    CarSelection* garage = Instance.get();
    // Without a garage, or with a number outside its list, there is no record to check, so
    // currentCar is returned unchanged.
    if (!garage || currentCar < 0 || static_cast<size_t>(currentCar) >= garage->carModels.size())
        return currentCar;
    const CarsModel* shown = garage->carModels[static_cast<size_t>(currentCar)].get();
    // With chosenCar 0 and bus 2 on show, the result is 2 if bus 2 was selected at some time,
    // otherwise 0.
    return shown && shown->Selected ? currentCar : chosenCar;
}

void CarSelection::return_to_chosen_bus() {
    std::int32_t drive = bus_to_drive();
    if (drive == currentCar) return;
    logging::info("CarSelection: bus ", currentCar, " is not chosen; back to bus ", drive);
    // Changes only the number. The copies and buttons follow at the next ShowCarsFromList.
    currentCar = drive;
}

void CarSelection::BackButton() {
    set_shown(main_panel, true);
}

void CarSelection::BtnSound() {}

void CarSelection::reflect(engine::ClassBuilder<CarSelection>& c) {
    c.field("carModels", &CarSelection::carModels)
        .field("CarsSpawnPoint", &CarSelection::CarsSpawnPoint)
        .field("CarsShadowSpawnPoint", &CarSelection::CarsShadowSpawnPoint)
        .field("CarPriceImage", &CarSelection::CarPriceImage)
        .field("CarPrice", &CarSelection::CarPrice)
        .field("BuyButton", &CarSelection::BuyButton)
        .field("SelectButton", &CarSelection::SelectButton)
        .field("SpeedSlider", &CarSelection::SpeedSlider)
        .field("AccelarationSlider", &CarSelection::AccelarationSlider)
        .field("ControlSlider", &CarSelection::ControlSlider)
        .field("StrengthSlider", &CarSelection::StrengthSlider)
        .global("currentCar", &CarSelection::currentCar)
        .global("chosenCar", &CarSelection::chosenCar)
        .field("Mode_Panel", &CarSelection::Mode_Panel)
        .field("main_panel", &CarSelection::main_panel)
        .field("RewardBtn", &CarSelection::RewardBtn)
        .field("enoughcash", &CarSelection::enoughcash)
        .field("carmodel", &CarSelection::carmodel)
        .field("carShadow", &CarSelection::carShadow)
        .global("Instance", &CarSelection::Instance)
        .op("onClickNext", &CarSelection::onClickNext)
        .op("onClickPrev", &CarSelection::onClickPrev)
        .op("BuyCar", &CarSelection::BuyCar)
        .op("unlockcar", &CarSelection::unlockcar)
        .op("SelectCar", &CarSelection::SelectCar)
        .op("BackButton", &CarSelection::BackButton)
        .op("BtnSound", &CarSelection::BtnSound)
        .op("CarsInstantiated", &CarSelection::CarsInstantiated)
        .op("ShowCarsFromList", &CarSelection::ShowCarsFromList)
        .op("lowcash", &CarSelection::lowcash);
}
