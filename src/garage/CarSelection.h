#pragma once
// The bus garage: browse the buses one at a time, buy one with coins or unlock it by a rewarded
// video, and choose the bus the gameplay scenes place (`currentCar`).

#include <cstdint>
#include <vector>

#include "CarsModel.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

class CarSelection : public engine::Component {
  public:
    std::vector<engine::Shared<CarsModel>> carModels;
    std::vector<engine::ObjRef> CarsSpawnPoint;
    std::vector<engine::ObjRef> CarsShadowSpawnPoint;
    engine::CompRef<engine::Image> CarPriceImage;
    engine::CompRef<engine::Text> CarPrice;
    engine::ObjRef BuyButton;
    engine::ObjRef SelectButton;
    engine::CompRef<engine::Image> SpeedSlider;
    engine::CompRef<engine::Image> AccelarationSlider;
    engine::CompRef<engine::Image> ControlSlider;
    engine::CompRef<engine::Image> StrengthSlider;
    static std::int32_t currentCar;
    // The bus the player chose last (bus 0 until one is chosen): where currentCar returns when
    // the player sets off to play while the garage still shows a bus that is not theirs.
    static std::int32_t chosenCar;
    engine::ObjRef Mode_Panel;
    engine::ObjRef main_panel;
    engine::ObjRef RewardBtn;
    engine::ObjRef enoughcash;
    engine::ObjRef carmodel;
    engine::ObjRef carShadow;
    static engine::CompRef<CarSelection> Instance;

    void on_create() override;
    void on_activate() override;
    void on_deactivate() override;

    void onClickNext();
    void onClickPrev();
    void BuyCar();
    void unlockcar();
    void SelectCar();
    void BackButton();
    void BtnSound();
    void CarsInstantiated();
    void ShowCarsFromList();
    // Shows the low-cash notice for 2 s of game time; each call runs its own notice routine.
    void lowcash();

    // The bus a level would place now: the one shown last when it is marked chosen, otherwise
    // the one chosen last.
    static std::int32_t bus_to_drive();
    // Back to that bus, so that a level never starts without a bus because the player only
    // looked at one they do not own.
    static void return_to_chosen_bus();

    // The record of the shown bus; nullptr when the list is empty.
    CarsModel* shown_record();

    static void reflect(engine::ClassBuilder<CarSelection>& c);

  private:
    engine::Routine low_cash_notice();
    void remove_shown_copies();
    void show_owned_panel();
};
