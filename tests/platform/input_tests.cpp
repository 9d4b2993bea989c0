// The driving controls read from keys and a gamepad through the binding table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/input/Bindings.h"
#include "platform/input/Navigation.h"
#include "platform/input/TouchIds.h"

using namespace engine;

TEST(DriveControls, DeadZoneMapping) {
    struct Case {
        float value, zone, expected;
    };
    const Case cases[] = {
        {0.0f, 0.15f, 0.0f},     {0.1f, 0.15f, 0.0f},
        {-0.15f, 0.15f, 0.0f},   {0.575f, 0.15f, 0.5f},
        {-0.575f, 0.15f, -0.5f}, {1.0f, 0.15f, 1.0f},
        {-1.2f, 0.15f, -1.0f},   {0.04f, 0.05f, 0.0f},
        {0.525f, 0.05f, 0.5f},   {std::numeric_limits<float>::quiet_NaN(), 0.15f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(past_dead_zone(c.value, c.zone), c.expected, 1e-5f)
            << c.value << " in a zone of " << c.zone;
}

TEST(DriveControls, GamepadAndKeysMapToTheBus) {
    auto pad = [](std::initializer_list<std::pair<DriveAction, float>> values) {
        DeviceFrame f;
        for (auto [a, v] : values) f.pad_of(a) = v;
        return f;
    };
    DriveInputReader reader;
    // A resting stick and triggers ask for nothing.
    DriveInput rest =
        reader.read(pad({{DriveAction::steer_left, 0.1f}, {DriveAction::accelerate, 0.03f}}));
    EXPECT_EQ(rest.steer, 0);
    EXPECT_EQ(rest.throttle, 0);
    // Half the right trigger, the left stick half-way left past its dead zone.
    DriveInput half =
        reader.read(pad({{DriveAction::accelerate, 0.525f}, {DriveAction::steer_left, 0.575f}}));
    EXPECT_NEAR(half.throttle, 0.5f, 1e-5f);
    EXPECT_NEAR(half.steer, -0.5f, 1e-5f);
    EXPECT_EQ(half.tilt, 0);  // the stick steers by itself, not as a tilt besides
    // The left trigger brakes, then reverses: negative throttle, analog.
    DriveInput back = reader.read(pad({{DriveAction::brake_reverse, 0.81f}}));
    EXPECT_NEAR(back.throttle, -0.8f, 1e-5f);
    // A key is full travel whatever the stick says.
    DeviceFrame both = pad({{DriveAction::steer_right, 0.2f}});
    both.key_of(DriveAction::steer_right) = true;
    EXPECT_EQ(reader.read(both).steer, 1);
    // The hand brake is held while its button is.
    DriveInput held = reader.read(pad({{DriveAction::hand_brake, 1}}));
    EXPECT_TRUE(held.hand_brake);
    EXPECT_FALSE(reader.read(DeviceFrame{}).hand_brake);
}

TEST(DriveControls, ResetHornAndCameraViewFireOncePerPress) {
    DriveInputReader reader;
    DeviceFrame down;
    down.key_of(DriveAction::reset) = true;
    down.pad_of(DriveAction::horn) = 1;
    down.key_of(DriveAction::camera_view) = true;
    DriveInput first = reader.read(down);
    EXPECT_TRUE(first.reset);
    EXPECT_TRUE(first.horn);
    EXPECT_TRUE(first.next_view);
    DriveInput still = reader.read(down);
    EXPECT_FALSE(still.reset);
    EXPECT_FALSE(still.horn);
    EXPECT_FALSE(still.next_view);
    reader.read(DeviceFrame{});
    EXPECT_TRUE(reader.read(down).reset);
}

TEST(DriveControls, EveryActionHasItsOwnKeysAndButton) {
    std::set<std::string> keys, pads;
    for (const DriveBinding& b : drive_bindings()) {
        EXPECT_EQ(&binding_of(b.action), &b);
        EXPECT_FALSE(keys_label(b).empty()) << b.name;
        for (const char* k : b.keys) {
            if (!k) continue;
            EXPECT_TRUE(keys.insert(k).second) << k << " works two controls";
        }
        EXPECT_TRUE(pads.insert(b.gamepad).second) << b.gamepad << " works two controls";
    }
    EXPECT_EQ(keys_label(binding_of(DriveAction::accelerate)), "W / Up");
}

// Fingers get the lowest free id; one that came up is free once the game has seen it end.
TEST(TouchIds, LowestFreeIdReusedOnlyAfterTheEndIsSeen) {
    TouchIds ids(1);
    EXPECT_EQ(ids.down(1, 7), 1);
    EXPECT_EQ(ids.down(1, 1007), 2);
    EXPECT_EQ(ids.down(2, 7), 3) << "another device's finger 7 is another finger";
    EXPECT_EQ(ids.down(1, 7), 1) << "reported down twice: the same finger";
    EXPECT_EQ(ids.up(1, 7, 1), 1);
    EXPECT_EQ(ids.find(1, 7), -1);
    EXPECT_EQ(ids.down(1, 8), 4) << "the end is not seen yet";
    ids.next_frame();
    EXPECT_EQ(ids.down(1, 9), 1);
    EXPECT_EQ(ids.up(1, 1007, 2), 2);
    ids.next_frame();
    EXPECT_EQ(ids.down(1, 10), 5) << "its end is told in this frame";
    ids.next_frame();
    EXPECT_EQ(ids.down(1, 11), 2);
    EXPECT_EQ(ids.up(3, 3, 1), -1) << "never went down";
}

// The stick points along the axis pushed further, past the driving's dead zone; a held
// direction moves at once, then after the delay at the steady rate.
TEST(Navigation, StickDirectionAndRepeat) {
    struct Case {
        float x, y;
        NavDirection expected;
    };
    const Case cases[] = {
        {0, 0, NavDirection::none},        {0.14f, -0.14f, NavDirection::none},
        {0.5f, 0.2f, NavDirection::right}, {-0.3f, 0.2f, NavDirection::left},
        {0.2f, -0.6f, NavDirection::up},   {0, 1, NavDirection::down},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stick_direction(c.x, c.y), c.expected) << c.x << ", " << c.y;

    NavRepeat repeat;
    std::string moves;
    const double step = 1.0 / 60;
    for (int frame = 0; frame < 60; ++frame) {  // a second held down, then let go
        if (repeat.step(NavDirection::down, frame * step)) moves += std::to_string(frame) + " ";
    }
    EXPECT_FALSE(repeat.step(NavDirection::none, 1.0));
    EXPECT_TRUE(repeat.step(NavDirection::up, 1.01)) << "a new direction moves at once";
    // At once, after 0.4 s, then every 0.12 s.
    EXPECT_EQ(moves, "0 24 32 39 46 53 ");
}
