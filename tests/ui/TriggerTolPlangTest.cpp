// The toll gate in a stand-in drive with the real HUD: traffic cars held while the arms rise, the
// player held until paid (coins or a video) and asked again after backing out, and the convoy of
// a running escort let through before the arms come down. The gate's trigger hooks are called as
// the physics would call them; cars are placed before (-z) or past (+z) the gate to leave.
#include <string>
#include <vector>

#include "drive/GameManager.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "escort/EscortManager.h"
#include "traffic/components/TrafficCarParts.h"
#include "traffic/components/TrafficSpawner.h"
#include "ui/HudFixture.h"
#include "ui/TriggerTolPlang.h"

namespace ui_test {
namespace {

namespace obj = ui::hudobj;
using ui::TriggerTolPlang;

constexpr float kBefore = -6.f;  // m along the gate's lane: not yet through
constexpr float kPast = 6.f;     // m: through

class TriggerTolPlangTest : public HudFixture {
 protected:
  // The drive with one gate at the origin facing +z and its two barrier arms.
  void StartAtGate() {
    StartDrive();
    Data().AddCoin(100);
    engine::GameObject& gateObj = world->CreateObject("Gerbang Tol Uji");
    gate = &gateObj.AddComponent<TriggerTolPlang>();
    for (int i = 0; i < 2; ++i) {
      engine::GameObject& arm = world->CreateObject("Plang " + std::to_string(i));
      arm.GetTransform().SetPosition({1.8f + 3.6f * static_cast<float>(i), 1.f, 2.f});
      gate->plangArms.emplace_back(arm);
    }
    Frame();  // the gate's Start takes the arms' closed poses
  }

  // A car body: a root at z with a collider object `depth` levels down, tagged `tag`.
  engine::Collider& Car(const std::string& name, const std::string& tag, float z) {
    engine::GameObject& root = world->CreateObject(name);
    root.GetTransform().SetPosition({0.f, 0.f, z});
    root.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    engine::GameObject& body = world->CreateObject("Body Collider", &root.GetTransform());
    body.SetTag(tag);
    return body.AddComponent<engine::BoxCollider>();
  }
  engine::Collider& TrafficCar(const std::string& name, float z) {
    engine::GameObject& root = world->CreateObject(name);
    root.GetTransform().SetPosition({0.f, 0.f, z});
    engine::GameObject& collider = traffic::BuildTrafficCarBase(root, 0);
    return collider.AddComponent<engine::BoxCollider>();
  }
  static traffic::TrafficCarModel& ModelOf(engine::Collider& c) {
    return *c.GetTransform().Root().GetGameObject().GetComponent<traffic::TrafficCarModel>();
  }
  static void MoveTo(engine::Collider& c, float z) {
    engine::Transform& root = c.GetTransform().Root();
    root.SetPosition({0.f, 0.f, z});
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

  TriggerTolPlang* gate = nullptr;
};

TEST_F(TriggerTolPlangTest, TrafficCarIsHeldWhileTheArmsRiseAndTheArmsFallWhenItLeaves) {
  StartAtGate();
  engine::Collider& car = TrafficCar("TrafficCar Sedan(Clone)", kBefore);
  engine::Collider& second = TrafficCar("TrafficCar Truck(Clone)", kBefore - 8.f);
  gate->OnTriggerEnter(car);
  gate->OnTriggerEnter(second);  // a second car while one is handled is not the gate's business
  EXPECT_TRUE(ModelOf(car).IsForceStop()) << "stopped at once";
  EXPECT_FALSE(ModelOf(second).IsForceStop());
  EXPECT_EQ(gate->Holding(), &car.GetTransform().Root().GetGameObject());
  EXPECT_FALSE(IsOpen(obj::kTolPanel)) << "traffic pays no toll through the HUD";

  // Arms up after one second, the car released after two.
  const struct {
    float at;  // s since it came in
    bool open, held;
  } timeline[] = {{0.5f, false, true}, {1.2f, true, true}, {1.8f, true, true}, {2.5f, true, false}};
  float now = 0.f;
  for (const auto& t : timeline) {
    Seconds(t.at - now);
    now = t.at;
    SCOPED_TRACE(t.at);
    EXPECT_EQ(gate->IsOpen(), t.open);
    EXPECT_EQ(ModelOf(car).IsForceStop(), t.held);
  }
  EXPECT_NEAR(gate->ArmDegrees(), TriggerTolPlang::kOpenDegrees, 0.5f) << "the arms really swung up";

  // Only the held car's leaving ends its turn.
  gate->OnTriggerExit(second);
  EXPECT_TRUE(gate->IsTolling());
  MoveTo(car, kPast);
  gate->OnTriggerExit(car);
  EXPECT_FALSE(gate->IsTolling());
  EXPECT_FALSE(gate->IsOpen());
  Seconds(1.f);
  EXPECT_NEAR(gate->ArmDegrees(), 0.f, 0.5f);
}

TEST_F(TriggerTolPlangTest, HeldTrafficCarThatDisappearsFreesTheGate) {
  StartAtGate();
  engine::Collider& car = TrafficCar("TrafficCar Sedan(Clone)", kBefore);
  gate->OnTriggerEnter(car);
  Seconds(0.5f);
  car.GetTransform().Root().GetGameObject().SetActive(false);  // back into the spawner's pool
  Frame();
  EXPECT_FALSE(gate->IsTolling());
  EXPECT_FALSE(ModelOf(car).IsForceStop()) << "a pooled car comes back free";
  Seconds(2.f);
  EXPECT_FALSE(gate->IsOpen()) << "the stopped routine does not raise the arms later";
  engine::Collider& player = Car("MZ6", "Player", kBefore);
  gate->OnTriggerEnter(player);
  EXPECT_EQ(Hud()->TollGate(), gate);
}

TEST_F(TriggerTolPlangTest, PlayerPaysWithCoinsOnceAndTheArmsFallBehindTheCar) {
  StartAtGate();
  engine::Collider& player = Car("MZ6", "Player", kBefore);
  const int coins = Data().GetPlayerCoinAmount();
  gate->OnTriggerEnter(player);
  ASSERT_TRUE(IsOpen(obj::kTolPanel));
  EXPECT_EQ(Hud()->TollGate(), gate);
  EXPECT_FALSE(gate->IsOpen());
  Seconds(1.f);
  EXPECT_FALSE(gate->IsOpen()) << "no payment, no barrier";

  Tap(std::string(obj::kTolPayButton));
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins - 10);
  EXPECT_TRUE(gate->IsOpen());
  EXPECT_FALSE(IsOpen(obj::kTolPanel));
  Seconds(1.f);
  EXPECT_NEAR(gate->ArmDegrees(), TriggerTolPlang::kOpenDegrees, 0.5f);

  gate->OnTriggerStay(player);  // still driving through: nothing is asked again
  MoveTo(player, kPast);
  gate->OnTriggerExit(player);
  EXPECT_FALSE(gate->IsTolling());
  EXPECT_FALSE(gate->IsOpen());
  EXPECT_FALSE(IsOpen(obj::kTolPanel));
  Seconds(1.f);
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins - 10) << "paid exactly once";
}

TEST_F(TriggerTolPlangTest, PlayerWhoDeclinesOrBacksOutIsAskedAgainOnReentry) {
  StartAtGate();
  FakeAdvertising ads;
  engine::Collider& player = Car("MZ6", "Player", kBefore);
  const int coins = Data().GetPlayerCoinAmount();
  gate->OnTriggerEnter(player);
  Tap(std::string(obj::kTolCancelButton));
  EXPECT_FALSE(IsOpen(obj::kTolPanel));
  EXPECT_FALSE(gate->IsOpen()) << "declined: the barrier stays down";
  EXPECT_EQ(gate->Holding(), &player.GetTransform().Root().GetGameObject());
  gate->OnTriggerExit(player);  // backs out the way it came
  EXPECT_FALSE(gate->IsTolling());

  gate->OnTriggerEnter(player);
  ASSERT_TRUE(IsOpen(obj::kTolPanel)) << "asked again";
  Tap(std::string(obj::kTolAdsButton));
  EXPECT_EQ(ads.adMode, 1);
  EXPECT_EQ(ads.videos, 1);
  EXPECT_FALSE(gate->IsOpen()) << "nothing until the video has paid out";
  Hud()->RewardTollPassAfterWatchAds();
  EXPECT_TRUE(gate->IsOpen());
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins) << "a video costs no coins";
}

TEST_F(TriggerTolPlangTest, PlayerWhoWaitedBehindATrafficCarIsAskedWhenTheGateIsFree) {
  StartAtGate();
  engine::Collider& car = TrafficCar("TrafficCar Sedan(Clone)", kBefore);
  engine::Collider& player = Car("MZ6", "Player", kBefore - 8.f);
  gate->OnTriggerEnter(car);
  gate->OnTriggerEnter(player);
  EXPECT_FALSE(IsOpen(obj::kTolPanel));
  Seconds(2.5f);
  MoveTo(car, kPast);
  gate->OnTriggerExit(car);
  gate->OnTriggerStay(player);
  EXPECT_TRUE(IsOpen(obj::kTolPanel));
  EXPECT_EQ(gate->Holding(), &player.GetTransform().Root().GetGameObject());
  EXPECT_FALSE(gate->IsOpen());
}

TEST_F(TriggerTolPlangTest, PanelOfAnotherGateIsLeftOpen) {
  StartAtGate();
  engine::GameObject& otherObj = world->CreateObject("Gerbang Tol Lain");
  auto& other = otherObj.AddComponent<TriggerTolPlang>();
  engine::Collider& player = Car("MZ6", "Player", kBefore);
  gate->OnTriggerEnter(player);
  other.OnTriggerEnter(player);  // the volumes of both directions touch
  ASSERT_EQ(Hud()->TollGate(), &other);
  gate->OnTriggerExit(player);
  EXPECT_TRUE(IsOpen(obj::kTolPanel)) << "the other gate's panel stays";
  EXPECT_EQ(Hud()->TollGate(), &other);
}

// A running escort at a level: the police car and the present convoy vehicles (the lead, the
// escort cars and the escorted car), each with a "Player"-tagged body collider.
class TollConvoyTest : public TriggerTolPlangTest {
 protected:
  void StartEscort(int level) {
    StartAtGate();
    police = &Car("MZ6", "Player", kBefore);
    world->CreateObject("GameManager").AddComponent<drive::GameManager>().carPlayerTrans =
        police->GetTransform().Root().GetGameObject();
    engine::GameObject& holder = world->CreateObject("EscortManager");
    escort = &holder.AddComponent<escort::EscortManager>();
    Frame();  // its Start reads the stored choices, which the test then overrides
    engine::GameObject& root = world->CreateObject("EscortVehicles");
    engine::GameObject& group = world->CreateObject("President", &root.GetTransform());
    for (int slot = 0; slot < escort::EscortManager::kSlotCount; ++slot) {
      engine::GameObject& v = world->CreateObject("Convoy " + std::to_string(slot), &group.GetTransform());
      engine::GameObject& body = world->CreateObject("Body Collider", &v.GetTransform());
      body.SetTag("Player");
      body.AddComponent<engine::BoxCollider>();
    }
    escort->escortVehicleTrans = root;
    escort->escortVehicleTypes[0] = group;
    escort->mode = 1;
    escort->type = 0;
    escort->level = level;
    ASSERT_TRUE(escort->PlaceAtStart());
    escort->isEscortStarted = true;
    ASSERT_EQ(static_cast<int>(escort->Convoy().size()), level + 2);
  }
  engine::Collider& ColliderOf(int vehicle) const {
    return *escort->Convoy()[static_cast<size_t>(vehicle)]
                ->GetTransform()
                .GetChild(0)
                ->GetGameObject()
                .GetComponent<engine::BoxCollider>();
  }
  // Each vehicle drives into the gate and out past it, in column order.
  void Pass(int vehicle) {
    engine::Collider& c = ColliderOf(vehicle);
    c.GetTransform().Root().SetPosition({0.f, 0.f, kBefore});
    gate->OnTriggerEnter(c);
    c.GetTransform().Root().SetPosition({0.f, 0.f, kPast});
    gate->OnTriggerExit(c);
  }

  engine::Collider* police = nullptr;
  escort::EscortManager* escort = nullptr;
};

TEST_F(TollConvoyTest, FullConvoyPassesBeforeTheArmsComeDown) {
  StartEscort(2);
  // A convoy vehicle reaching an idle gate first asks nothing.
  gate->OnTriggerEnter(ColliderOf(0));
  EXPECT_FALSE(gate->IsTolling());
  gate->OnTriggerExit(ColliderOf(0));

  gate->OnTriggerEnter(*police);
  Tap(std::string(obj::kTolPayButton));
  ASSERT_TRUE(gate->IsOpen());
  MoveTo(*police, kPast);
  gate->OnTriggerExit(*police);
  EXPECT_TRUE(gate->IsOpen()) << "the convoy follows";
  EXPECT_EQ(gate->ConvoyToPass(), 4);
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(gate->IsOpen());
    Pass(v);
    Frame();
  }
  EXPECT_FALSE(gate->IsOpen()) << "down once the fifth vehicle, the escorted car, has passed";
  EXPECT_FALSE(gate->IsTolling());
}

TEST_F(TollConvoyTest, VehiclesLostOnTheWayDoNotKeepTheGateOpen) {
  StartEscort(3);
  gate->OnTriggerEnter(*police);
  Tap(std::string(obj::kTolPayButton));
  MoveTo(*police, kPast);
  gate->OnTriggerExit(*police);
  Pass(0);
  Pass(1);
  Frame();
  EXPECT_TRUE(gate->IsOpen());
  // The last three fall too far behind and are switched off by the mission.
  for (int v = 2; v < 5; ++v) escort->Convoy()[static_cast<size_t>(v)]->SetActive(false);
  Frame();
  EXPECT_FALSE(gate->IsOpen());
  EXPECT_FALSE(gate->IsTolling());
  // The next car is asked as usual.
  MoveTo(*police, kBefore);
  gate->OnTriggerEnter(*police);
  EXPECT_TRUE(IsOpen(obj::kTolPanel));
}

TEST_F(TollConvoyTest, PoliceCarBackingOutUnpaidIsAskedAgainDuringAnEscort) {
  StartEscort(1);
  gate->OnTriggerEnter(*police);
  Tap(std::string(obj::kTolCancelButton));
  gate->OnTriggerExit(*police);  // backs out (still before the gate)
  EXPECT_FALSE(gate->IsTolling());
  gate->OnTriggerEnter(*police);
  EXPECT_TRUE(IsOpen(obj::kTolPanel));
  EXPECT_EQ(Hud()->TollGate(), gate);
}

}  // namespace
}  // namespace ui_test
