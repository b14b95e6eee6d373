#pragma once
// EscortManager: the escort mission's controller in the drive scene, one live instance
// (`instance`). At scene start it reads the stored mode and the choices of the stored escort type,
// and once the drive's environment is in (the route's markers live there) it sets up the mission
// start:
//   "Escort Mode"  the convoy group of the type, with the lead (child 0), the escort cars 1..level
//                  and the escorted car (child 8, moved to the spawn point of the level), stands in
//                  a column behind the player's car; each vehicle follows the one in front, the
//                  lead follows the player's car. The chosen route's marker chain is shown with only
//                  its first marker, the other chains are hidden.
//   "Free Mode"    nothing of the convoy: the convoy root and every marker chain are hidden.
// The mission: the police car drives through the start marker (StartEscort: the convoy panel and
// the lost-vehicle checks start), the checkpoints (MoveToNextMarker) and the end marker
// (EndEscort: the HUD pays the reward for the vehicles left, or the fail sound when none is).
// Only the active marker is shown, and a guide line hangs kLineHeight above the road from it to
// the police car. A route runs over several environments (JKT - BDG: 1, 2, 3; BDG - JKT: 3, 2, 1),
// each with its own part of the chain; when the part under the active marker is unloaded at a
// swap, the chain goes on in the environment now loaded, at its first marker not yet passed, and
// escortMarkerIndex keeps counting over the whole route.
// The state dump's "convoy" section reports each placed vehicle: whom it follows, how far behind
// it is, its speed, whether it was lost (switched off) and how often it struck another vehicle;
// its "escort" section the mission: started, ended, won, the marker index and count, the
// vehicles remaining and the reward paid.
#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "drive/IEscortObjects.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {
class LineRenderer;
class Transform;
}  // namespace engine

namespace escort {

class CarAIControl;
class ChangeEscortColor;
class ConvoyHitCounter;

class EscortManager : public engine::Behaviour, public drive::IEscortObjects {
 public:
  static EscortManager* instance;
  static constexpr const char* kStateSection = "convoy";
  static constexpr const char* kMissionSection = "escort";
  static constexpr float kLineHeight = 40.f;  // m, the guide line above the marker and the car
  static constexpr int kTypeCount = 3;        // President, Governor, Tour Bus
  static constexpr int kRouteCount = 2;       // JKT - BDG, BDG - JKT
  static constexpr int kTrackCount = 2;       // HIGHWAY, MOUNTAIN
  static constexpr int kLevelCount = 8;       // 0..7 escort cars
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
  // m, the base step of the lost-vehicle check: the lead may be this far from the police car
  // before its icon turns yellow, each vehicle further back one step more.
  float distanceMax = 40.f;
  // The guide line's two ends ([0] at the active marker, [1] at the police car), what they follow,
  // and the line; made by BuildGuideLine when the scene builder set none.
  std::array<engine::Ref<engine::GameObject>, 2> escortLineTrans;
  std::array<engine::Ref<engine::GameObject>, 2> escortLineRefObjs;
  engine::Ref<engine::LineRenderer> escortLineRenderer;

  // ---- read at scene start from the preferences (kept inside their options)
  int mode = 0;  // 0 Free Mode, 1 Escort Mode
  int type = 0;
  int route = 0;
  int track = 0;
  int level = 0;
  int freeRoute = 0;
  bool isEscortStarted = false;                           // the mission runs (after the start marker)
  int escortMarkerIndex = 0;                              // the active marker, counted over the whole route
  engine::Ref<engine::GameObject> currEscortMarkerTrans;  // the chain part of the active marker

  // Whether a group slot is present at an escort level: the lead and the escorted car always,
  // escort car k when k <= level.
  static bool SlotPresent(int slot, int level);
  // The name of a route's marker chain in the environment ("EscortMarkers <route> <track>") and of
  // its start point ("StartPoint <route>").
  static std::string MarkerChainName(int route, int track);
  static std::string StartPointName(int route);

  // The environments a route runs through, in driving order, and an environment's place in it
  // (-1 when the route does not pass it).
  static std::array<int, 3> RouteEnvironments(int route);
  static int RouteOrder(int route, int environment);
  // The first marker of a chain (points in driving order) not yet passed by a car at `at`: the end
  // of the chain's stretch nearest to it (on the ground plane); 0 before the first marker.
  static int NextMarkerAlong(const std::vector<glm::vec3>& chain, glm::vec3 at);
  static int NextMarkerAlong(const engine::Transform& chain, glm::vec3 at);

  void ReadPreferences();
  // The guide line's objects under the manager's object, hidden until the mission starts.
  void BuildGuideLine();

  // The mission (see above). StartEscort and EndEscort act once per drive.
  void StartEscort();
  void MoveToNextMarker();
  // Shows only marker `act` of the current chain part and hangs the guide line's far end over it.
  void ActiveSelectedMarker(int act);
  void EndEscort();
  // Leaving the region before the mission started switches every mission object off.
  void DisableEscortObject() override;

  bool IsEscortEnded() const { return m_ended; }
  bool IsEscortWon() const { return m_won; }
  int Remaining() const { return m_remaining; }  // escort cars left at the end (-2: none at all)
  int RewardCoins() const { return m_rewardCoins; }
  int RewardPoints() const { return m_rewardPoints; }
  // The index in the current chain part of the active marker, and the part's marker count.
  int LocalMarkerIndex() const { return escortMarkerIndex - m_chainBase; }
  int ChainMarkerCount() const;
  // The marker the police car drives for now (shown), or null (before placement, after the end,
  // or past the last marker of an environment until the next one comes).
  engine::GameObject* ActiveMarker() const;
  // The convoy panel's icons of the chosen type, in order (empty without a HUD).
  std::vector<ChangeEscortColor*> PanelIcons() const;
  // Counts the chosen group's vehicles still shown; remaining = that - 2.
  int CountRemaining() const;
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
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  bool EnvironmentReady() const;
  void ShowMarkerChains();
  void DropOntoGround(engine::GameObject& vehicle) const;
  // The chosen chain part in an environment scene, or null.
  engine::GameObject* ChainIn(int environment) const;
  // After a swap took the active marker's environment away: on in the one now loaded.
  void FollowChainAcrossSwap();
  void SetGuideLineShown(bool shown);
  void StartChecks();
  void StopChecks();
  void SetPanelShown(bool shown);

  std::vector<engine::Ref<engine::GameObject>> m_convoy;
  bool m_placed = false;
  bool m_ended = false;
  bool m_won = false;
  int m_remaining = 0;
  int m_rewardCoins = 0;
  int m_rewardPoints = 0;
  int m_chainBase = 0;         // route-wide index of the current chain part's first marker
  int m_chainEnvironment = 0;  // the environment the current chain part lives in
  int m_chainCount = 0;        // its markers (kept for the swap, when the part is gone)
  float m_panelWidth = -1.f;   // canvas units, the convoy panel's width for all nine icons
};

}  // namespace escort
