/*
 * Runs an escort drive from placing the convoy to working out the reward. Start reads the
 * preferences, and Update waits for the environment, places the convoy once and afterwards keeps
 * the marker chain in step with the loaded scenes. The mission advances through calls from the
 * marker triggers: StartEscort, then MoveToNextMarker, then EndEscort, with isEscortStarted and
 * m_ended rejecting calls out of order. A vehicle counts as remaining while its object is active,
 * and that count decides both the result and the reward.
 */
#include "escort/EscortManager.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "drive/GameManager.h"
#include "engine/Scene.h"
#include "engine/StateDump.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "escort/CarAIControl.h"
#include "escort/ChangeEscortColor.h"
#include "escort/ConvoyHitCounter.h"
#include "escort/EscortData.h"
#include "escort/IEscortHud.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "gui/RectTransform.h"
#include "platform/Log.h"

namespace escort {
namespace {

// m above a vehicle's origin the ground is looked for from, and how far down.
constexpr float kGroundProbeHeight = 4.f;
// Starting 4 m up, a ray of 12 m reaches 8 m below the vehicle's origin.
constexpr float kGroundProbeDepth = 12.f;

engine::GameObject* PlayerCar() {
  const drive::GameManager* gm = drive::GameManager::Instance();
  return gm ? gm->carPlayerTrans.Get() : nullptr;
}

// Builds one vehicle's record for the state dump. A vehicle without a driver, target or body still
// gets every key, filled with null or 0, so each record has the same fields.
nlohmann::json VehicleState(const engine::GameObject& vehicle) {
  nlohmann::json v{{"name", vehicle.Name()}, {"lost", !vehicle.ActiveInHierarchy()}};
  const CarAIControl* driver = vehicle.GetComponent<CarAIControl>();
  const engine::GameObject* target = driver ? driver->Target() : nullptr;
  v["follows"] = target ? nlohmann::json(target->Name()) : nlohmann::json(nullptr);
  v["distance"] = target ? driver->CurrDistance() : 0.f;
  const engine::Rigidbody* body = vehicle.GetComponent<engine::Rigidbody>();
  v["speedKmh"] = body ? glm::length(body->Velocity()) * 3.6f : 0.f;
  v["maxDistance"] = driver ? driver->MaxDistance() : 0.f;
  const glm::vec3 at = vehicle.GetTransform().Position();
  v["position"] = {at.x, at.y, at.z};
  const ConvoyHitCounter* hits = vehicle.GetComponent<ConvoyHitCounter>();
  v["hits"] = hits ? hits->Hits() : 0;
  return v;
}

// The environment a scene holds ("Environtment 2" -> 2), 0 for other scenes.
int EnvironmentOf(const engine::Scene& scene) {
  const std::string& name = scene.Name();
  const std::string_view prefix = flow::kEnvirontmentPrefix;
  // Searching from position 0 tests only the start of the name. A name that is just the prefix has
  // no number and gives 0, as does one whose next characters are not a number, since atoi then
  // returns 0.
  if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return 0;
  return std::atoi(name.c_str() + prefix.size());
}

// Drops the height, so distances along the route are measured on the map and a hill or bridge does
// not change which stretch is nearest.
glm::vec2 Ground(glm::vec3 p) { return {p.x, p.z}; }

}  // namespace

EscortManager* EscortManager::instance = nullptr;

// The first slot and the dignitary's are filled at every level, and the slots between them fill
// from the front. Level 2 fills slots 0, 1 and 2 plus the dignitary's, four vehicles, which is the
// level + 2 used for the distances and the panel width.
bool EscortManager::SlotPresent(int slot, int lvl) {
  if (slot == 0 || slot == kDignitarySlot) return true;
  return slot > 0 && slot < kDignitarySlot && slot <= lvl;
}

std::string EscortManager::MarkerChainName(int r, int t) { return fmt::format("EscortMarkers {} {}", r, t); }
// Grows with the number of vehicles in the column: at level 3 a car convoy gives 20 * 5 = 100 and
// a bus convoy 40 * 5 = 200.
float EscortManager::GetCurrentDistance() const {
  return (type == kBusType ? 40.f : 20.f) * static_cast<float>(level + 2);
}

std::string EscortManager::StartPointName(int r) { return fmt::format("StartPoint {}", r); }

std::array<int, 3> EscortManager::RouteEnvironments(int r) {
  return r == 1 ? std::array<int, 3>{3, 2, 1} : std::array<int, 3>{1, 2, 3};
}

// The place of an environment in driving order, which tells forward from back when scenes change.
// Environment 3 is at place 2 on route 0 but at place 0 on route 1. An environment not on the
// route, such as 0, gives -1.
int EscortManager::RouteOrder(int r, int environment) {
  const auto order = RouteEnvironments(r);
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] == environment) return static_cast<int>(i);
  return -1;
}

// Finds the stretch between two neighbouring markers that lies nearest to the point and returns
// the marker at its far end. With markers at 0, 100 and 200 m on a straight road, a car at 130 m
// is 30 m from the first stretch and on the second, so the result is 2. A car at -10 m is before
// the first marker and gets 0. Chains with fewer than two markers have no stretch and give 0.
int EscortManager::NextMarkerAlong(const std::vector<glm::vec3>& chain, glm::vec3 at) {
  if (chain.size() < 2) return 0;
  const glm::vec2 p = Ground(at);
  float best = std::numeric_limits<float>::max();
  int next = 0;
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    const glm::vec2 a = Ground(chain[i]), b = Ground(chain[i + 1]);
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Two markers on the same spot make a stretch of no length; t stays 0 there instead of
    // dividing by zero. The clamp keeps the nearest point between the two ends.
    const float t = len2 > 1e-6f ? glm::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
    const float d = glm::distance(p, a + ab * t);
    // On a tie the earlier stretch is kept, so a car exactly on marker 1 is sent to marker 1 and
    // does not skip to 2.
    if (d >= best) continue;
    best = d;
    // Before the first marker its stretch starts there; anywhere else the stretch's end is next.
    next = i == 0 && t <= 0.f ? 0 : static_cast<int>(i) + 1;
  }
  return next;
}

int EscortManager::NextMarkerAlong(const engine::Transform& chain, glm::vec3 at) {
  std::vector<glm::vec3> points;
  for (int i = 0; i < chain.ChildCount(); ++i) points.push_back(chain.GetChild(i)->Position());
  return NextMarkerAlong(points, at);
}

void EscortManager::Awake() {
  instance = this;
  drive::IEscortObjects::Register(*this);
  BuildGuideLine();
  // The dump callbacks look up instance each time they run and do not capture this, so they report
  // whichever manager is current.
  engine::StateDump::Register(kMissionSection, [] {
    const EscortManager* m = instance;
    if (!m) return nlohmann::json{{"started", false}, {"ended", false}, {"won", false}};
    nlohmann::json j{{"started", m->isEscortStarted},
                     {"ended", m->m_ended},
                     {"won", m->m_won},
                     {"markerIndex", m->escortMarkerIndex},
                     {"localMarkerIndex", m->LocalMarkerIndex()},
                     {"markers", m->ChainMarkerCount()},
                     {"environment", m->m_chainEnvironment},
                     {"remaining", m->m_ended ? m->m_remaining : m->CountRemaining()}};
    const engine::LineRenderer* line = m->escortLineRenderer.Get();
    j["guideLine"] = line && line->GetGameObject().ActiveInHierarchy() && line->Enabled();
    if (const engine::GameObject* marker = m->ActiveMarker()) {
      const glm::vec3 p = marker->GetTransform().Position();
      j["activeMarker"] = {{"name", marker->Name()}, {"position", {p.x, p.y, p.z}}};
    }
    if (m->m_won) j["reward"] = {{"coins", m->m_rewardCoins}, {"points", m->m_rewardPoints}};
    return j;
  });
  engine::StateDump::Register(kStateSection, [] {
    const EscortManager* m = instance;
    nlohmann::json vehicles = nlohmann::json::array();
    if (m)
      for (const auto& ref : m->m_convoy)
        if (const engine::GameObject* v = ref.Get()) vehicles.push_back(VehicleState(*v));
    return nlohmann::json{{"mode", m ? m->mode : 0},   {"placed", m && m->m_placed}, {"type", m ? m->type : 0},
                          {"level", m ? m->level : 0}, {"count", vehicles.size()},   {"vehicles", vehicles}};
  });
}

void EscortManager::OnDestroy() {
  drive::IEscortObjects::Unregister(*this);
  // If another manager has taken over instance, the pointer and the dump sections belong to it,
  // and this one must leave them in place.
  if (instance != this) return;
  instance = nullptr;
  engine::StateDump::Unregister(kStateSection);
  engine::StateDump::Unregister(kMissionSection);
}

void EscortManager::ReadPreferences() {
  // The accessors keep each value inside its options, so a hand-edited store cannot make the
  // manager index past its groups, spawn points or marker chains.
  using flow::Prefs;
  namespace keys = flow::prefkeys;
  mode = Prefs::Get(keys::kGameMode);
  type = Prefs::Get(keys::kEscortCarType);
  // Route, track and level are stored per escort type, so type has to be read before them.
  route = Prefs::Get(keys::kEscortCarRoute, type);
  track = Prefs::Get(keys::kEscortCarTrack, type);
  level = Prefs::Get(keys::kEscortCarLevel, type);
  freeRoute = Prefs::Get(keys::kFreeCarRoute);
}

void EscortManager::Start() {
  ReadPreferences();
  // Nothing of the convoy shows until it is placed, and in Free Mode never.
  if (engine::GameObject* root = escortVehicleTrans.Get()) root->SetActive(false);
  // Tries to place the convoy at once, so it need not wait for the next Update when the
  // environment is already in.
  Update();
}

void EscortManager::Update() {
  if (!m_placed) {
    // PlaceAtStart sets m_placed whatever its result, so this runs it once; a failed placement is
    // not tried again.
    if (EnvironmentReady()) PlaceAtStart();
    return;
  }
  if (mode != 1 || !isEscortStarted || m_ended) return;
  FollowChainAcrossSwap();
}

void EscortManager::LateUpdate() {
  // The far end follows the police car where this frame left it.
  if (!isEscortStarted || m_ended) return;
  engine::LineRenderer* line = escortLineRenderer.Get();
  engine::GameObject* end = escortLineTrans[1].Get();
  if (!line || !end) return;
  // The reference is renewed each frame in case the player's car object changes. While there is no
  // car, the last one known is followed as long as it exists.
  if (engine::GameObject* player = PlayerCar()) escortLineRefObjs[1] = player;
  const engine::GameObject* follow = escortLineRefObjs[1].Get();
  if (!follow) return;
  const glm::vec3 p = engine::Physics::DrawnPose(follow->GetTransform()).position;
  end->GetTransform().SetPosition(p);
  if (line->PositionCount() < 2) line->SetPositionCount(2);
  line->SetPosition(1, p + glm::vec3(0.f, kLineHeight, 0.f));
}

void EscortManager::BuildGuideLine() {
  // A line renderer that is already assigned is kept as it is, and in that case the two end
  // objects are not created here either.
  if (escortLineRenderer) return;
  engine::World& world = GetGameObject().GetWorld();
  engine::GameObject& lineObject = world.CreateObject("EscortLine", &GetTransform());
  auto& line = lineObject.AddComponent<engine::LineRenderer>();
  // Thin and bright, so it reads against sky and haze from far away without hiding the road.
  line.startWidth = line.endWidth = 0.6f;
  line.startColor = render::Color{1.f, 0.85f, 0.1f, 1.f};
  line.endColor = render::Color{0.2f, 1.f, 0.4f, 1.f};
  line.SetPositionCount(2);
  escortLineRenderer = line;
  escortLineTrans[0] = world.CreateObject("EscortLineStart", &GetTransform());
  escortLineTrans[1] = world.CreateObject("EscortLineEnd", &GetTransform());
  SetGuideLineShown(false);
}

void EscortManager::SetGuideLineShown(bool shown) {
  for (const auto& end : escortLineTrans)
    if (engine::GameObject* e = end.Get()) e->SetActive(shown);
  if (engine::LineRenderer* line = escortLineRenderer.Get()) line->GetGameObject().SetActive(shown);
}

// Looks for the chain scene by scene, because each environment can hold a chain of the same name
// and a search by name alone would not tell them apart. Scenes still loading are passed over.
engine::GameObject* EscortManager::ChainIn(int environment) const {
  const engine::World& world = GetGameObject().GetWorld();
  const std::string path = "Markers/" + MarkerChainName(route, track);
  for (int i = 0; i < world.SceneCount(); ++i) {
    const engine::Scene* scene = world.GetSceneAt(i);
    if (!scene || !scene->IsLoaded() || EnvironmentOf(*scene) != environment) continue;
    for (engine::GameObject* root : scene->RootObjects())
      if (engine::Transform* chain = root->GetTransform().Find(path)) return &chain->GetGameObject();
  }
  return nullptr;
}

int EscortManager::ChainMarkerCount() const {
  const engine::GameObject* chain = currEscortMarkerTrans.Get();
  return chain ? chain->GetTransform().ChildCount() : 0;
}

// Gives the marker the player is being led to. The result is null once the mission has ended, when
// the index lies outside the loaded chain, and when the marker itself is switched off.
engine::GameObject* EscortManager::ActiveMarker() const {
  if (m_ended) return nullptr;
  engine::GameObject* chain = currEscortMarkerTrans.Get();
  const int local = LocalMarkerIndex();
  if (!chain || local < 0 || local >= chain->GetTransform().ChildCount()) return nullptr;
  engine::GameObject& marker = chain->GetTransform().GetChild(local)->GetGameObject();
  return marker.ActiveSelf() ? &marker : nullptr;
}

// Carries the mission into the next environment's chain once the old chain is gone. Until a chain
// of another environment on the route is loaded and a player's car exists, it changes nothing and
// Update calls it again next frame.
void EscortManager::FollowChainAcrossSwap() {
  if (currEscortMarkerTrans.Get()) return;  // its environment is still in
  const engine::GameObject* player = PlayerCar();
  if (!player) return;
  const int was = RouteOrder(route, m_chainEnvironment);
  const int oldCount = m_chainCount;
  for (int environment : RouteEnvironments(route)) {
    if (environment == m_chainEnvironment) continue;
    engine::GameObject* chain = ChainIn(environment);
    if (!chain) continue;
    const int count = chain->GetTransform().ChildCount();
    // The index runs on over the route: forward past the part left behind, or back before the
    // part driven into when the car turned round.
    const int now = RouteOrder(route, environment);
    // m_chainBase is the route index of the loaded chain's first marker. Leaving 6 markers in
    // environment 1 for environment 2 on route 0 raises it from 0 to 6, so local marker 2 there
    // becomes index 8. Turning back subtracts the 6 markers of the part being entered and gives 0
    // again. Going forward uses the count of the old chain, going back that of the new one.
    if (was >= 0 && now > was) m_chainBase += oldCount;
    if (was >= 0 && now < was) m_chainBase -= count;
    m_chainEnvironment = environment;
    m_chainCount = count;
    currEscortMarkerTrans = chain;
    chain->SetActive(true);
    const int next = NextMarkerAlong(chain->GetTransform(), player->GetTransform().Position());
    // NextMarkerAlong stays below count for a chain that has markers, so the min matters only for
    // an empty chain, where it gives -1.
    escortMarkerIndex = m_chainBase + std::min(next, count - 1);
    ActiveSelectedMarker(LocalMarkerIndex());
    platform::LogInfo("escort: the route goes on in environment {} at marker {} ({} of {} here)", environment,
                      escortMarkerIndex, LocalMarkerIndex(), count);
    return;
  }
}

// Leaves exactly one marker of the chain active and moves the near end of the guide line to it.
// LateUpdate moves the other end with the car.
void EscortManager::ActiveSelectedMarker(int act) {
  engine::GameObject* chain = currEscortMarkerTrans.Get();
  if (!chain) return;
  engine::Transform& markers = chain->GetTransform();
  // An index outside the chain is ignored before anything is switched, so the marker shown now
  // stays shown.
  if (act < 0 || act >= markers.ChildCount()) return;
  for (int i = 0; i < markers.ChildCount(); ++i) markers.GetChild(i)->GetGameObject().SetActive(i == act);
  engine::GameObject& marker = markers.GetChild(act)->GetGameObject();
  escortLineRefObjs[0] = marker;
  escortLineRefObjs[1] = PlayerCar();
  const glm::vec3 p = marker.GetTransform().Position();
  if (engine::GameObject* start = escortLineTrans[0].Get()) start->GetTransform().SetPosition(p);
  if (engine::LineRenderer* line = escortLineRenderer.Get()) {
    if (line->PositionCount() < 2) line->SetPositionCount(2);
    line->SetPosition(0, p + glm::vec3(0.f, kLineHeight, 0.f));
  }
}

void EscortManager::MoveToNextMarker() {
  // The last marker of the loaded chain does not move on from here. The route continues through
  // FollowChainAcrossSwap when the next environment comes in, or finishes with EndEscort.
  if (m_ended || LocalMarkerIndex() + 1 >= ChainMarkerCount()) return;
  ++escortMarkerIndex;
  ActiveSelectedMarker(LocalMarkerIndex());
  if (flow::SoundManager* sound = flow::SoundManager::Instance()) sound->PlayPickSound();
}

// Collects the icons in the order of the panel's children, which StartChecks matches by position
// with the group's vehicles. Without a HUD or panel the list is empty, and the callers' loops do
// nothing.
std::vector<ChangeEscortColor*> EscortManager::PanelIcons() const {
  std::vector<ChangeEscortColor*> icons;
  IEscortHud* hud = IEscortHud::Instance();
  engine::GameObject* panel = hud ? hud->ConvoyPanel(type) : nullptr;
  if (!panel) return icons;
  engine::Transform& t = panel->GetTransform();
  for (int i = 0; i < t.ChildCount(); ++i)
    if (auto* icon = t.GetChild(i)->GetGameObject().GetComponent<ChangeEscortColor>()) icons.push_back(icon);
  return icons;
}

void EscortManager::SetPanelShown(bool shown) {
  IEscortHud* hud = IEscortHud::Instance();
  // Goes through every type's panel, so showing the chosen one also hides the others, and passing
  // false hides them all.
  for (int t = 0; t < kTypeCount; ++t)
    if (engine::GameObject* panel = hud ? hud->ConvoyPanel(t) : nullptr) panel->SetActive(shown && t == type);
}

void EscortManager::StartChecks() {
  const std::vector<ChangeEscortColor*> icons = PanelIcons();
  const engine::GameObject* group = ChosenGroup();
  const int iconCount = static_cast<int>(icons.size());
  float limit = distanceMax;
  for (int k = 0; k < iconCount; ++k) {
    ChangeEscortColor& icon = *icons[static_cast<std::size_t>(k)];
    // Same rule as SlotPresent, with the last icon standing for the dignitary.
    const bool present = k == 0 || k == iconCount - 1 || k <= level;
    icon.GetGameObject().SetActive(present);
    if (!present) continue;
    if (group && k < group->GetTransform().ChildCount())
      icon.escortTrans = group->GetTransform().GetChild(k)->GetGameObject();
    // Each present icon is allowed one distanceMax more than the one before it, since it sits one
    // place further back. With a distanceMax of 50, level 1 gives its three icons 50, 100 and 150.
    // Absent icons are skipped before the limit grows, so they leave no gap.
    icon.distanceMax = limit;
    icon.StartCheckDistance();
    limit += distanceMax;
  }
  // The panel narrows to the present icons, packed from its left edge in column order.
  IEscortHud* hud = IEscortHud::Instance();
  engine::GameObject* panel = hud ? hud->ConvoyPanel(type) : nullptr;
  auto* rect = panel ? panel->GetComponent<gui::RectTransform>() : nullptr;
  if (!rect || iconCount == 0) return;
  // The full width is remembered the first time because sizeDelta is overwritten below; reading it
  // again later would shrink the slots.
  if (m_panelWidth < 0.f) m_panelWidth = rect->sizeDelta.x;
  const float slot = m_panelWidth / static_cast<float>(kSlotCount);
  // If a slot is 60 wide, level 1 makes the panel 180 wide and puts the three icon centres at 30,
  // 90 and 150.
  rect->sizeDelta.x = slot * static_cast<float>(level + 2);
  int placed = 0;
  for (ChangeEscortColor* icon : icons) {
    if (!icon->GetGameObject().ActiveSelf()) continue;
    if (auto* r = icon->GetGameObject().GetComponent<gui::RectTransform>()) {
      const glm::vec2 at = r->AnchoredPosition();
      r->SetAnchoredPosition({slot * (static_cast<float>(placed) + 0.5f), at.y});
    }
    ++placed;
  }
}

void EscortManager::StopChecks() {
  for (ChangeEscortColor* icon : PanelIcons()) icon->StopCheckDistance();
}

void EscortManager::StartEscort() {
  // Once per drive: a second start would narrow the panel again and run every check twice.
  if (isEscortStarted || m_ended || mode != 1) return;
  isEscortStarted = true;
  SetPanelShown(true);
  StartChecks();
  SetGuideLineShown(true);
  // Reaching the start point uses up its marker, so the guide line leads to the one after it from
  // the first moment.
  MoveToNextMarker();
}

// Active vehicles minus two, for the first vehicle and the dignitary, so a complete column gives
// its level: five active vehicles at level 3 give 3. It counts vehicles without regard to which
// ones are left. The result is -2 when none is active or there is no group.
int EscortManager::CountRemaining() const {
  const engine::GameObject* group = ChosenGroup();
  if (!group) return -2;
  int shown = 0;
  const engine::Transform& t = group->GetTransform();
  for (int i = 0; i < t.ChildCount(); ++i)
    if (t.GetChild(i)->GetGameObject().ActiveSelf()) ++shown;
  return shown - 2;
}

void EscortManager::EndEscort() {
  if (m_ended || !isEscortStarted) return;
  // The mission is over: no vehicle can be lost any more, and nothing is left to guide to.
  m_ended = true;
  StopChecks();
  SetGuideLineShown(false);
  // The count is fixed here. The reward and the state dump use this value from now on, even if
  // vehicles are switched off later.
  m_remaining = CountRemaining();
  flow::SoundManager* sound = flow::SoundManager::Instance();
  if (m_remaining <= -2) {
    platform::LogInfo("escort: the end point reached with no vehicle left");
    if (sound) sound->PlayFailGameSound();
    return;
  }
  m_won = true;
  // The count takes the place of the level in the formula. Type 0 with 2 cars left earns (5 + 4) *
  // 4 + 250 = 286 coins.
  m_rewardCoins = EscortData::GetEscortCoinLevelBased(type, m_remaining);
  m_rewardPoints = EscortData::GetEscortPointLevelBased(type, m_remaining);
  platform::LogInfo("escort: won with {} escort cars left: {} coins, {} points", m_remaining, m_rewardCoins,
                    m_rewardPoints);
  if (IEscortHud* hud = IEscortHud::Instance()) hud->SetEscortWinUI(type, m_remaining);
  if (sound) {
    // Has to come before the win sound, which it would otherwise silence.
    sound->StopAllSound();
    sound->PlayWinGameSound();
  }
}

void EscortManager::DisableEscortObject() {
  // Works only in escort mode and before the start. Once the mission runs, the manager's children,
  // among them a guide line made by BuildGuideLine, have to stay active.
  if (mode != 1 || isEscortStarted) return;
  engine::Transform& t = GetTransform();
  for (int i = 0; i < t.ChildCount(); ++i) t.GetChild(i)->GetGameObject().SetActive(false);
}

engine::GameObject* EscortManager::ChosenGroup() const {
  // Guards the array access below; callers treat null as having no convoy.
  if (type < 0 || type >= kTypeCount) return nullptr;
  return escortVehicleTypes[static_cast<std::size_t>(type)].Get();
}

// Placement needs the player's car, no scene load in progress and at least one loaded environment.
// If there is no SceneManagement, nothing counts as loading.
bool EscortManager::EnvironmentReady() const {
  if (!PlayerCar()) return false;
  if (const flow::SceneManagement* scenes = flow::SceneManagement::Instance(); scenes && scenes->IsLoading())
    return false;
  // The route's markers and the road the convoy stands on come with an environment scene.
  const engine::World& world = GetGameObject().GetWorld();
  for (int i = 0; i < world.SceneCount(); ++i)
    if (const engine::Scene* scene = world.GetSceneAt(i))
      if (scene->IsLoaded() && scene->Name().rfind(flow::kEnvirontmentPrefix, 0) == 0) return true;
  return false;
}

// Hides the chains of the other routes and tracks and makes the chosen one current, with its index
// and base back at 0. Outside escort mode no chain is chosen, so all those found are hidden.
void EscortManager::ShowMarkerChains() {
  engine::World& world = GetGameObject().GetWorld();
  for (int r = 0; r < kRouteCount; ++r)
    for (int t = 0; t < kTrackCount; ++t) {
      engine::GameObject* chain = world.Find(MarkerChainName(r, t));
      if (!chain) continue;
      const bool chosen = mode == 1 && r == route && t == track;
      if (!chosen) {
        chain->SetActive(false);
        continue;
      }
      currEscortMarkerTrans = *chain;
      m_chainEnvironment = EnvironmentOf(chain->GetScene());
      m_chainCount = chain->GetTransform().ChildCount();
      m_chainBase = 0;
      escortMarkerIndex = 0;
      chain->SetActive(true);
    }
  // The first marker only; the mission shows the next one at each checkpoint.
  if (mode == 1) ActiveSelectedMarker(0);
}

void EscortManager::DropOntoGround(engine::GameObject& vehicle) const {
  engine::Transform& t = vehicle.GetTransform();
  const glm::vec3 p = t.Position();
  engine::RaycastHit hit;
  // Looking from above the vehicle also finds ground that lies higher than its origin, so a
  // vehicle placed inside a slope is lifted out. If the ray meets nothing, the vehicle keeps its
  // height.
  if (!engine::Physics::Raycast(p + glm::vec3(0.f, kGroundProbeHeight, 0.f), glm::vec3(0.f, -1.f, 0.f), hit,
                                kGroundProbeDepth))
    return;
  t.SetPosition({p.x, hit.point.y + kPlaceLift, p.z});
}

bool EscortManager::PlaceAtStart() {
  // Set before any check can fail, so the failure paths below also end the attempts made by
  // Update.
  m_placed = true;
  m_convoy.clear();
  ShowMarkerChains();
  engine::GameObject* root = escortVehicleTrans.Get();
  for (const auto& group : escortVehicleTypes)
    if (engine::GameObject* g = group.Get()) g->SetActive(false);
  if (mode != 1) {
    if (root) root->SetActive(false);
    return true;
  }
  engine::GameObject* player = PlayerCar();
  engine::GameObject* group = ChosenGroup();
  if (!root || !group || !player) {
    platform::LogWarn("escort: no convoy to place (root {}, group {}, player's car {})", root != nullptr,
                      group != nullptr, player != nullptr);
    return false;
  }
  engine::Transform& groupT = group->GetTransform();
  // Children are addressed by slot number from here on, so a group with fewer than kSlotCount
  // would be indexed past its end.
  if (groupT.ChildCount() < kSlotCount) {
    platform::LogWarn("escort: convoy group '{}' has {} vehicles, not {}", group->Name(), groupT.ChildCount(),
                      kSlotCount);
    return false;
  }

  // The column stands behind the player's car, on its heading (level, whatever the car's pitch).
  const engine::Transform& car = player->GetTransform();
  glm::vec3 forward = car.Forward();
  forward.y = 0.f;
  // A car pointing straight up or down has no level heading, and normalising a vector of almost no
  // length would give unusable numbers; +z is used instead.
  forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : glm::vec3(0.f, 0.f, 1.f);
  root->GetTransform().SetPositionAndRotation(car.Position() - forward * startBehind,
                                              glm::quatLookAtLH(forward, glm::vec3(0.f, 1.f, 0.f)));

  for (int slot = 0; slot < kSlotCount; ++slot)
    groupT.GetChild(slot)->GetGameObject().SetActive(SlotPresent(slot, level));
  const auto& spawns = type == kBusType ? spawnBusPos : spawnCarPos;
  engine::GameObject& dignitary = groupT.GetChild(kDignitarySlot)->GetGameObject();
  // The dignitary's place depends on the level, because the number of cars ahead of it does. The
  // other vehicles keep their places in the group.
  if (const engine::GameObject* spawn = spawns[static_cast<std::size_t>(level)].Get())
    dignitary.GetTransform().SetPositionAndRotation(spawn->GetTransform().Position(), spawn->GetTransform().Rotation());

  for (int slot = 0; slot < kSlotCount; ++slot) {
    engine::GameObject& v = groupT.GetChild(slot)->GetGameObject();
    // The group is still hidden at this point, so ActiveInHierarchy would be false for every
    // vehicle; ActiveSelf shows which slots were filled above.
    if (!v.ActiveSelf()) continue;
    DropOntoGround(v);
    // Vehicles are added in slot order, and the loop below relies on that to find the one in
    // front.
    m_convoy.emplace_back(v);
  }
  root->SetActive(true);
  group->SetActive(true);

  // Each vehicle follows the one in front from the start, so the column moves off as the player
  // drives away, however far the car in front has gone before the trigger would meet it.
  engine::GameObject* ahead = player;
  // At level 1 slot 0 follows the player's car, slot 1 follows slot 0 and the dignitary follows
  // slot 1. A vehicle without a driver is given no target but still becomes the target of the next
  // one.
  for (const auto& ref : m_convoy) {
    engine::GameObject& v = *ref.Get();
    if (!v.GetComponent<ConvoyHitCounter>()) v.AddComponent<ConvoyHitCounter>();
    if (CarAIControl* driver = v.GetComponent<CarAIControl>()) driver->FollowTarget(*ahead);
    ahead = &v;
  }
  return true;
}

}  // namespace escort
