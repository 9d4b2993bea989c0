// Where the passengers of the generated career and snow levels walk at a stop, checked on the
// content as shipped: they board at the bus's front door, and those set down at a drop-off walk
// out to the pavement without ever touching the boarding volume (which would take them aboard
// again and leave the drop area unreached, the bus stuck).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

json read(const std::string& relative) {
    std::ifstream in(std::string(ZORVANE_CONTENT_DIR) + "/" + relative);
    EXPECT_TRUE(in) << relative;
    return in ? json::parse(in) : json::object();
}

const json* child(const json& o, const std::string& name) {
    if (!o.contains("children")) return nullptr;
    for (const auto& c : o["children"])
        if (c["name"] == name) return &c;
    return nullptr;
}

struct Box {
    double x0, x1, z0, z1;
    // Whether a ball of radius r centred at (x, z) touches it, seen from above.
    bool touched(double x, double z, double r) const {
        return x > x0 - r && x < x1 + r && z > z0 - r && z < z1 + r;
    }
};

Box boarding_volume(const json& bus) {
    for (const auto& c : bus["components"])
        if (c["class"] == "BoxCollider" && c.value("is_trigger", false)) {
            double cx = c["center"][0], cz = c["center"][2], sx = c["size"][0], sz = c["size"][2];
            return {cx - sx / 2, cx + sx / 2, cz - sz / 2, cz + sz / 2};
        }
    ADD_FAILURE() << bus["name"] << " has no boarding volume";
    return {};
}

// The front door's place along the bus: halfway between its two leaves' hinges.
double front_door(const std::string& model) {
    json gltf = read(model);
    double sum = 0;
    int found = 0;
    for (const auto& n : gltf["nodes"])
        if (n.value("name", "") == "door_0_a" || n.value("name", "") == "door_0_b") {
            sum += n["translation"][2].get<double>();
            ++found;
        }
    EXPECT_EQ(found, 2) << model;
    return found ? sum / found : 0;
}

constexpr double kBallRadius = 0.3;  // the passengers' collider
constexpr double kHalfWidth = 1.25;  // the bus's body
constexpr double kHalt = 9;          // the bus's centre short of the stop's when it halts there

}  // namespace

TEST(Boarding, PassengersWalkIntoTheFrontDoorOnTheRight) {
    json buses = read("data/buses.json");
    ASSERT_FALSE(buses["buses"].empty());
    for (size_t k = 0; k < buses["buses"].size(); ++k) {
        for (std::string suffix : {"", "_snow"}) {
            json bus =
                read("templates/player_bus_" + std::to_string(k) + suffix + ".json")["object"];
            Box volume = boarding_volume(bus);
            double door =
                front_door("models/" + buses["buses"][k]["model"].get<std::string>() + ".gltf");
            std::string name = bus["name"];
            // The volume reaches out of the door's side to the step, no further.
            EXPECT_NEAR(volume.x1 + kBallRadius, kHalfWidth + 0.05, 0.1) << name;
            EXPECT_LE(volume.z0, door - 0.5) << name;
            EXPECT_GE(volume.z1, door + 0.5) << name;
            for (const char* t : {"Target", "Target (1)", "Target (2)"}) {
                const json* target = child(bus, t);
                ASSERT_TRUE(target) << name << " has no " << t;
                double x = (*target)["position"][0], z = (*target)["position"][2];
                // Inside the volume, so a passenger walking there always boards.
                EXPECT_TRUE(volume.touched(x, z, 0)) << name << " " << t;
            }
            // Set down at the bus's own place, a passenger is not aboard at once.
            EXPECT_FALSE(volume.touched(0, 0, kBallRadius)) << name;
        }
    }
}

TEST(Boarding, ThoseSetDownWalkToTheDropAreaClearOfTheBoardingVolume) {
    json buses = read("data/buses.json");
    std::vector<Box> volumes;
    for (size_t k = 0; k < buses["buses"].size(); ++k)
        volumes.push_back(
            boarding_volume(read("templates/player_bus_" + std::to_string(k) + ".json")["object"]));
    int drop_offs = 0;
    for (std::string mode : {"career", "snow"})
        for (int n = 1; n <= 16; ++n) {
            json level = read("templates/" + mode + "_level_" + std::to_string(n) + ".json");
            for (const auto& stop : level["object"]["children"]) {
                const json* area = child(stop, "DropArea");
                if (!area) continue;
                ++drop_offs;
                std::string where =
                    mode + " " + std::to_string(n) + " " + stop["name"].get<std::string>();
                for (const char* spot : {"Drop_0", "Drop_1", "Drop_2"}) {
                    const json* drop = child(stop, spot);
                    ASSERT_TRUE(drop) << where;
                    double sx = (*drop)["position"][0], sz = (*drop)["position"][2];
                    EXPECT_GT(sx, 0) << where << ": the drop area is not on the bus's right";
                    // The bus halted anywhere across the road, turned up to 20 degrees either
                    // way; the passenger walks straight from the bus's centre to its spot.
                    for (double lateral = -10.5; lateral <= 10.5; lateral += 0.5)
                        for (double turn = -20; turn <= 20; turn += 5) {
                            double a = turn * M_PI / 180, dx = sx - lateral, dz = sz + kHalt;
                            double bx = dx * std::cos(a) - dz * std::sin(a);
                            double bz = dx * std::sin(a) + dz * std::cos(a);
                            for (const Box& v : volumes)
                                for (double t = 0; t <= 1; t += 0.01)
                                    ASSERT_FALSE(v.touched(bx * t, bz * t, kBallRadius))
                                        << where << " " << spot << ": bus at " << lateral
                                        << " m, turned " << turn;
                        }
                }
            }
        }
    EXPECT_GE(drop_offs, 32);
}
