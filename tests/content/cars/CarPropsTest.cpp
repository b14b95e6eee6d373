// The small props on the game's cars: every convoy vehicle blinks its signal lamps through
// SeinLight, the escorting police cars alternate their light-bar strobes with it, and the police
// cars carry a spinning dashboard figure and a tilting mirror charm.
#include <string>

#include <gtest/gtest.h>

#include "content/cars/ConvoyCars.h"
#include "content/cars/PoliceCars.h"
#include "content/cars/VehicleRig.h"
#include "engine/Extension.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "world/props/RotateObject.h"
#include "world/props/SeinLight.h"
#include "world/props/SteeringTiltRotate.h"

namespace {

namespace cars = content::cars;
using cars::ConvoyVehicle;

TEST(CarProps, ConvoyVehiclesBlinkAndEscortPoliceCarsAlternateTheirStrobes) {
  engine::World world;
  engine::GameObject& group = cars::BuildConvoy(world, 0, nullptr);
  for (int slot = 0; slot < cars::kConvoySlotCount; ++slot) {
    engine::GameObject& v = group.GetTransform().GetChild(slot)->GetGameObject();
    SCOPED_TRACE(v.Name());
    engine::GameObject* signals = cars::RigPart(v, cars::kRigSignalLights);
    ASSERT_NE(signals, nullptr);
    const auto* blink = signals->GetComponent<world::SeinLight>();
    ASSERT_NE(blink, nullptr);
    const bool police = cars::ConvoySlotVehicle(0, slot) != ConvoyVehicle::StateSedan;
    EXPECT_EQ(blink->useStrobo, police);
    if (police) {
      ASSERT_NE(blink->stroboObjs[0].Get(), nullptr);
      EXPECT_EQ(blink->stroboObjs[0]->Name(), "StrobeLOn");
      EXPECT_EQ(blink->stroboObjs[1]->Name(), "StrobeROn");
    }
  }
}

TEST(CarProps, PoliceCarsCarryTheirDashboardDecorations) {
  for (int car = 0; car < cars::kPoliceCarCount; ++car) {
    SCOPED_TRACE(car);
    engine::World world;
    cars::CarBuildOptions options;
    options.withSounds = false;
    engine::GameObject& root = cars::BuildPoliceCar(world, car, nullptr, options);
    EXPECT_EQ(engine::Extension::FindComponentsInChildren<world::RotateObject>(root).size(), 1u);
    EXPECT_EQ(engine::Extension::FindComponentsInChildren<world::SteeringTiltRotate>(root).size(), 1u);
  }
}

}  // namespace
