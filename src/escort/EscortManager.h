#pragma once
// EscortManager: the escort mission's controller in the drive scene, one live instance
// (`instance`). For now its scene start: it reads the stored mode and the choices of the stored
// escort type, and once the drive's environment is in (the route's markers live there) it sets up
// the mission start:
//   "Escort Mode"  the convoy group of the type, with the lead (child 0), the escort cars 1..level
//                  and the escorted car (child 8, moved to the spawn point of the level), stands in
//                  a column behind the player's car; each vehicle follows the one in front, the
//                  lead follows the player's car. The chosen route's marker chain is shown with only
//                  its first marker, the other chains are hidden.
//   "Free Mode"    nothing of the convoy: the convoy root and every marker chain are hidden.
// The state dump's "convoy" section reports each placed vehicle: whom it follows, how far behind
// it is, its speed, whether it was lost (switched off) and how often it struck another vehicle.
#include <array>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace escort {

class CarAIControl;
class ConvoyHitCounter;

class EscortManager : public engine::Behaviour {
 public:
  static EscortManager* instance;
  static constexpr const char* kStateSection = "convoy";
  static constexpr int kTypeCount = 3;   // President, Governor, Tour Bus
  static constexpr int kRouteCount = 2;  // JKT - BDG, BDG - JKT
  static constexpr int kTrackCount = 2;  // HIGHWAY, MOUNTAIN
  static constexpr int kLevelCount = 8;  // 0..7 escort cars
  static constexpr int kSlotCount = 9;
  static constexpr int kDignitarySlot = 8;
  static constexpr int kBusType = 2;
  // Height (m) above the road a placed vehicle is dropped from, so its wheels settle onto it.
  static constexpr float kPlaceLift = 0.05f;

  // ---- configured by the scene builder
  engine::Ref<engine::GameObject> escortVehicleTrans;  // root of the convoy groups and spawn points
  std::array<engine::Ref<engine::GameObject>, kTypeCount> escortVehicleTypes;  // nine vehicles each
  // Where the escorted car stands for each level (its pose; the bus needs more room).
  std::array<engine::Ref<engine::GameObject>, kLevelCount> spawnCarPos;
  std::array<engine::Ref<engine::GameObject>, kLevelCount> spawnBusPos;
  // m from the player's car's origin back to the lead's nose (the convoy root's origin).
  float startBehind = 6.5f;

  // ---- read at scene start from the preferences (kept inside their options)
  int mode = 0;  // 0 Free Mode, 1 Escort Mode
  int type = 0;
  int route = 0;
  int track = 0;
  int level = 0;
  int freeRoute = 0;
  bool isEscortStarted = false;  // the mission runs (after the start marker); not yet used

  // Whether a group slot is present at an escort level: the lead and the escorted car always,
  // escort car k when k <= level.
  static bool SlotPresent(int slot, int level);
  // The name of a route's marker chain in the environment ("EscortMarkers <route> <track>") and of
  // its start point ("StartPoint <route>").
  static std::string MarkerChainName(int route, int track);
  static std::string StartPointName(int route);

  void ReadPreferences();
  // Sets up the mission start now; called by Update once the environment is in. True once done.
  bool PlaceAtStart();
  bool IsPlaced() const { return m_placed; }
  // The placed vehicles, front to back (empty in Free Mode or before placement).
  const std::vector<engine::Ref<engine::GameObject>>& Convoy() const { return m_convoy; }
  engine::GameObject* ChosenGroup() const;
  // The length of road (m) the convoy takes up, which traffic keeps clear for it:
  // (40 for the bus, 20 otherwise) per vehicle of a full convoy of this level.
  float GetCurrentDistance() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool EnvironmentReady() const;
  void ShowMarkerChains();
  void DropOntoGround(engine::GameObject& vehicle) const;

  std::vector<engine::Ref<engine::GameObject>> m_convoy;
  bool m_placed = false;
};

}  // namespace escort
