/*
 * Exercises two sky components by stepping a small world at 60 frames a second and reading back
 * what they wrote to lights, materials and render settings. Most tests build a fixture that wires
 * a complete sky, move its clock with an immediate set or a blending jump, then count frames until
 * a blend, a darkening or a rain ends. The clock's phase picks the target of a 5 s blend, rain
 * lays its own darkening and clearing over that, and the end of a blend switches the city lights.
 * Expected frame numbers count from the first stepped frame, so frames a test has already run are
 * added in.
 */
#include "world/city/EnvirontmentManager.h"
#include "world/sky/DayNightController.h"
#include "world/sky/DayNightCycles.h"

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "drive/GameManager.h"
#include "engine/World.h"
#include "engine/render/RenderSettings.h"
#include "flow/Prefs.h"
#include "platform/Preferences.h"
#include "profile/LogCapture.h"
#include "world/sky/ISkyHud.h"

namespace world {
namespace {

constexpr float kDt = 1.f / 60.f;

// Distinct colours per phase, so a tint tells which phases it came from.
const std::vector<render::Color> kSky{
    {0.1f, 0.1f, 0.3f, 1.f},  // night
    {0.9f, 0.6f, 0.4f, 1.f},  // morning
    {1.f, 1.f, 1.f, 1.f},     // day
    {0.8f, 0.4f, 0.2f, 1.f},  // evening
    {0.3f, 0.3f, 0.3f, 1.f},  // rain
};

// Alpha is not compared: only red, green and blue have to match within the tolerance.
void ExpectColor(render::Color a, render::Color b, float tol = 1e-3f) {
  EXPECT_NEAR(a.r, b.r, tol);
  EXPECT_NEAR(a.g, b.g, tol);
  EXPECT_NEAR(a.b, b.b, tol);
}

// The HUD's clock read-out, as the sky writes it.
class ClockText final : public ISkyHud {
 public:
  std::string text;
  // The object registers itself by reference for its whole life. A copy would skip this
  // registration but still unregister when destroyed, which is why copying is deleted.
  ClockText() { ISkyHud::Register(*this); }
  ~ClockText() { ISkyHud::Unregister(*this); }
  ClockText(const ClockText&) = delete;
  ClockText& operator=(const ClockText&) = delete;
  void SetDayTimeText(std::string_view t) override { text = std::string(t); }
};

// On the raindrops of the player's car: records each time they are shown or hidden.
class RainDropProbe : public engine::Behaviour {
 public:
  // Neither pointer is owned, and both must be set before the object is first enabled, because
  // recording dereferences them without a check.
  std::optional<bool>* shown = nullptr;
  int* switches = nullptr;
  void OnEnable() override { Record(true); }
  void OnDisable() override { Record(false); }

 private:
  void Record(bool on) {
    *shown = on;
    ++*switches;
  }
};

// Members are destroyed in reverse order, so the world goes before the HUD clock and the raindrop
// records that its components may still write to. A test that needs a car and its raindrops calls
// Drive() after construction.
struct Sky {
  ClockText hud;
  // Written by the raindrops' probe, so they outlive the world.
  std::optional<bool> carRainDrop;
  int rainDropCalls = 0;
  engine::World world;
  engine::Ref<DayNightCycles> sky;
  engine::Ref<engine::Light> sun, moon;
  engine::Ref<engine::GameObject> rain;
  render::MaterialPtr skyA = std::make_shared<render::Material>("Skybox/Blend", "skyA");
  render::MaterialPtr skyB = std::make_shared<render::Material>("Skybox/Blend", "skyB");
  render::MaterialPtr tree = std::make_shared<render::Material>("Nature/Tree", "tree");
  platform::Preferences prefs;
  bool driving = false;

  // The speed is in clock seconds per real second: 60 moves the clock 1 s a frame and 600 moves it
  // 10 s. The default of 0 holds it still, so a test can sit at one time of day while blends and
  // rain run on in real time.
  explicit Sky(int daySpeed = 0, unsigned seed = 1) {
    engine::GameObject& go = world.CreateObject("DayNightCycles");
    // Inactive while its fields are filled, so the component does not start with empty colour
    // tables and no lights.
    go.SetActive(false);
    auto& d = go.AddComponent<DayNightCycles>();
    d.daySpeed = daySpeed;
    d.skyboxList = {skyA, skyB};
    d.skyboxColors = kSky;
    d.treeColors = {kSky[0], kSky[1], kSky[2], kSky[3]};
    // The emission table is the tree colours reversed, so reading the wrong table gives a visibly
    // different colour. Both have four entries: there is none for rain.
    d.treeEmiColors = {kSky[3], kSky[2], kSky[1], kSky[0]};
    engine::GameObject& treeObj = world.CreateObject("Tree");
    auto& tr = treeObj.AddComponent<engine::MeshRenderer>();
    // The renderer shares this material rather than owning a copy, so a test can read the tree's
    // colours straight from it.
    tr.SetSharedMaterial(tree);
    d.treeRenderer = &tr;
    engine::GameObject& sunObj = world.CreateObject("Sun");
    sun = &sunObj.AddComponent<engine::Light>();
    d.sunTransform = &sunObj;
    d.sunLight = sun;
    moon = &world.CreateObject("Moon").AddComponent<engine::Light>();
    d.moonLight = moon;
    d.sunIntens = 1.2f;
    d.moonIntens = 0.f;
    engine::GameObject& r = world.CreateObject("Rain");
    rain = &r;
    d.rainObject = &r;
    sky = &d;
    go.SetActive(true);
    d.Seed(seed);
  }
  // Runs before the members are destroyed, so the preferences store is detached while it still
  // exists. It is detached only if Drive() installed it.
  ~Sky() {
    if (driving) flow::Prefs::UseStore(nullptr);
  }
  // A drive's manager driving a car whose last child holds its raindrops (hidden at the start).
  void Drive() {
    driving = true;
    flow::Prefs::UseStore(&prefs);
    engine::GameObject& car = world.CreateObject("Police Car");
    engine::GameObject& drops = world.CreateObject("RainDrops", &car.GetTransform());
    // Hidden before the probe is added: otherwise the probe would be enabled with null pointers,
    // and the count of switches would not start at 0.
    drops.SetActive(false);
    auto& probe = drops.AddComponent<RainDropProbe>();
    probe.shown = &carRainDrop;
    probe.switches = &rainDropCalls;
    engine::GameObject& holder = world.CreateObject("GameManager");
    // The manager must find its car already set when it wakes.
    holder.SetActive(false);
    holder.AddComponent<drive::GameManager>().carPlayerTrans = car;
    holder.SetActive(true);
  }
  DayNightCycles& S() { return *sky; }
  // Read through the component's current material, so after a change of skybox this reports the
  // new one.
  render::Color Tint() const { return sky->skyboxMat->GetColor("_Tint"); }
  float Exposure() const { return sky->skyboxMat->GetFloat("_Exposure"); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(kDt);
  }
  // Frames until pred holds; the count, or -1 after max frames.
  template <class F>
  int FramesUntil(F pred, int max) {
    // The predicate is tested only after a frame has run, so the smallest count is 1 even when the
    // condition already held before the call.
    for (int i = 1; i <= max; ++i) {
      world.Frame(kDt);
      if (pred()) return i;
    }
    return -1;
  }
};

// Each boundary belongs to the phase it opens: 21599 is night, 21600 is morning. Times beyond a
// day wrap, so 86400 + 21600 = 108000 counts as 06:00, and a slightly negative time is still
// night.
TEST(DayNightCycles, PhaseOfTheClock) {
  struct Case {
    float t;
    int phase;
  } cases[] = {{0.f, kPhaseNight},       {21599.f, kPhaseNight},   {21600.f, kPhaseMorning},
               {28799.f, kPhaseMorning}, {28800.f, kPhaseDay},     {57599.f, kPhaseDay},
               {57600.f, kPhaseEvening}, {64799.f, kPhaseEvening}, {64800.f, kPhaseNight},
               {86399.f, kPhaseNight},   {86400.f, kPhaseNight},   {86400.f + 21600.f, kPhaseMorning},
               {-1.f, kPhaseNight}};
  for (const Case& c : cases) EXPECT_EQ(DayNightCycles::PhaseOf(c.t), c.phase) << c.t;
  EXPECT_EQ(DayNightCycles::WrapTime(86400.f), 0.f);
}

// Minutes are cut, not rounded: 86399 s reads 23:59, while a full 86400 s wraps to 00:00.
TEST(DayNightCycles, HudTimeShowsHoursAndMinutes) {
  struct Case {
    float t;
    const char* text;
  } cases[] = {{0.f, "00:00"}, {25200.f, "07:00"}, {66600.f, "18:30"}, {86399.f, "23:59"}, {86400.f, "00:00"}};
  for (const Case& c : cases) EXPECT_EQ(DayNightCycles::FormatDayTime(c.t), c.text);
  Sky s;
  s.Frames(1);
  EXPECT_EQ(s.hud.text, "07:00");
}

// The blend into a phase starts from the phase before it: the morning's from the night's.
TEST(DayNightCycles, ADriveStartsAtSevenBlendingIntoTheMorning) {
  Sky s;
  EXPECT_FLOAT_EQ(s.S().CurrentTime(), 25200.f);
  EXPECT_EQ(engine::RenderSettings::Current().skybox, s.skyA);
  s.Frames(1);
  EXPECT_TRUE(s.S().IsTransition());
  EXPECT_EQ(s.S().ColorIndex(), kPhaseMorning);
  s.Frames(149);  // half of the 5 s blend
  // The largest channel difference here is 0.8 in red, or about 0.0027 a frame over 300 frames, so
  // a tolerance of 0.01 allows the blend to be roughly three frames off.
  ExpectColor(s.Tint(), glm::mix(kSky[0], kSky[1], 0.5f), 0.01f);
  ExpectColor(s.tree->GetColor("_Color"), glm::mix(kSky[0], kSky[1], 0.5f), 0.01f);
  const int end = s.FramesUntil([&] { return !s.S().IsTransition(); }, 400);
  EXPECT_NEAR(end + 150, 301, 2);  // 5 s at 60 frames a second, ending on the next frame
  ExpectColor(s.Tint(), kSky[1]);
  ExpectColor(s.tree->GetColor("_Emission"), kSky[2]);  // treeEmiColors[1]
  EXPECT_TRUE(s.S().IsColorChanged(kPhaseMorning));
  EXPECT_FALSE(s.S().IsNightTime());
}

TEST(DayNightCycles, EachPhaseBoundaryStartsOneBlend) {
  struct Case {
    float boundary;
    bool blends;
    int target;
    render::Color from;
    bool night;
  } cases[] = {
      {21600.f, true, kPhaseMorning, kSky[0], false},  // 06:00
      {28800.f, true, kPhaseDay, kSky[1], false},      // 08:00
      {64800.f, true, kPhaseNight, kSky[3], true},     // 18:00
      {72000.f, false, kPhaseNight, kSky[0], true},    // 20:00: still night, nothing to blend
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boundary);
    Sky s(60);
    // At 60 clock seconds a second, 30 s are 30 frames. The 25 quiet frames below end about 5 s
    // short of the boundary, and the search of 20 more passes it.
    s.S().SetTimeImmediate(c.boundary - 30.f);  // half a real second before the boundary
    s.Frames(25);
    EXPECT_FALSE(s.S().IsTransition());
    const int started = s.FramesUntil([&] { return s.S().IsTransition(); }, 20);
    // For 20:00 the whole search must fail, since the phase is the same on both sides. The colour
    // and night flag of that row are then not looked at.
    if (!c.blends) {
      EXPECT_EQ(started, -1);
      continue;
    }
    ASSERT_GT(started, 0);
    EXPECT_EQ(s.S().ColorIndex(), c.target);
    ExpectColor(s.Tint(), c.from, 0.02f);
    const int frames = s.FramesUntil([&] { return !s.S().IsTransition(); }, 400);
    EXPECT_NEAR(frames, 300, 2);
    ExpectColor(s.Tint(), kSky[static_cast<size_t>(c.target)]);
    EXPECT_EQ(s.S().IsNightTime(), c.night);
  }
}

TEST(DayNightCycles, JumpsToThePhaseShownChangeNothingAndOthersBlend) {
  Sky s;
  s.S().SetTimeImmediate(32400.f);  // 09:00, day shown
  // Noon is in the same phase as 09:00, so the call is ignored entirely: even the clock stays at
  // 32400.
  s.S().ChangeTimeAndSkyboxColors(43200.f);
  EXPECT_FLOAT_EQ(s.S().CurrentTime(), 32400.f);
  EXPECT_FALSE(s.S().IsTransition());
  // A jump to another phase takes effect inside the call: the clock moves and the blend is flagged
  // before any frame runs.
  s.S().ChangeTimeAndSkyboxColors(79200.f);  // 22:00
  EXPECT_FLOAT_EQ(s.S().CurrentTime(), 79200.f);
  EXPECT_TRUE(s.S().IsTransition());
  s.Frames(1);
  // The blend starts from the phase before the target in the daily cycle, not from the day sky on
  // show. One or two frames in, it is at most 2/300 of the way, so the tint is still nearly the
  // evening's.
  ExpectColor(s.Tint(), glm::mix(kSky[3], kSky[0], kDt * 2.f / 5.f), 0.01f);  // from evening
  s.Frames(310);
  ExpectColor(s.Tint(), kSky[0]);
  EXPECT_TRUE(s.S().IsNightTime());
}

TEST(DayNightCycles, JumpsDuringABlendChangeNothingAndNeverLoseThePhase) {
  Sky s;
  s.Frames(10);  // night -> morning under way
  ASSERT_TRUE(s.S().IsTransition());
  s.S().ChangeTimeAndSkyboxColors(79200.f);       // 22:00
  EXPECT_FLOAT_EQ(s.S().CurrentTime(), 25200.f);  // a running blend keeps the clock
  // The refused jump does change the target index for a moment, though the clock stays at 07:00.
  // The next frame has to pick the morning again, or the blend would end in the wrong sky.
  EXPECT_EQ(s.S().ColorIndex(), kPhaseNight);
  s.Frames(1);  // the clock's own pick aims the blend at its phase again
  EXPECT_EQ(s.S().ColorIndex(), kPhaseMorning);
  // 10 + 1 + 300 frames are past the 301 at which the opening blend ends, so the interrupted blend
  // has not started over.
  s.Frames(300);
  EXPECT_FALSE(s.S().IsTransition());
  ExpectColor(s.Tint(), kSky[1]);
  EXPECT_FALSE(s.S().IsNightTime());

  // A blend to the evening while day is shown; a jump into the day (shown) must keep the target.
  s.S().SetTimeImmediate(43200.f);
  s.S().ChangeTimeAndSkyboxColors(61200.f);
  ASSERT_TRUE(s.S().IsTransition());
  // Until the blend ends, day still counts as the phase shown, so this jump is ignored and leaves
  // the evening as target.
  s.S().ChangeTimeAndSkyboxColors(43200.f);
  EXPECT_EQ(s.S().ColorIndex(), kPhaseEvening);
  s.Frames(310);
  ExpectColor(s.Tint(), kSky[3]);
}

TEST(DayNightCycles, MidnightAsADayLongTimeCountsAsZero) {
  Sky s;
  s.S().SetTimeImmediate(43200.f);
  s.S().ChangeTimeAndSkyboxColors(86400.f);
  // Exact equality: the full day must become 0 itself, not stay at 86400.
  EXPECT_EQ(s.S().CurrentTime(), 0.f);
  EXPECT_EQ(s.S().ColorIndex(), kPhaseNight);
  s.Frames(310);
  ExpectColor(s.Tint(), kSky[0]);
}

TEST(DayNightCycles, AFrameOverMidnightDropsTheOvershoot) {
  Sky s(600);
  s.S().SetTimeImmediate(86399.f);
  s.Frames(1);
  // The step is 600 / 60 = 10 s, so the sum is 86409. The clock restarts at 0, not at 9, and the
  // next frame brings it to 10.
  EXPECT_EQ(s.S().CurrentTime(), 0.f);
  s.Frames(1);
  EXPECT_NEAR(s.S().CurrentTime(), 10.f, 1e-3f);
}

TEST(DayNightCycles, SunTurnsAndStrengthsFollowTheClock) {
  struct Case {
    float t;
    float pitch, sun, moon;
    glm::vec3 forward;  // where the sun light shines
  } cases[] = {
      {21600.f, 0.f, 0.7f, 0.5f, {0.f, 0.f, 0.f}},
      {43200.f, 90.f, 1.2f, 0.f, {0.f, -1.f, 0.f}},
      {64800.f, 180.f, 0.7f, 0.5f, {0.f, 0.f, 0.f}},
      {0.f, -90.f, 0.2f, 1.f, {0.f, 1.f, 0.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(DayNightCycles::SunPitch(c.t), c.pitch, 1e-3f);
    Sky s;
    s.S().SetTimeImmediate(c.t);
    s.Frames(1);
    EXPECT_NEAR(s.S().SunIntensity(), c.sun, 1e-4f);
    EXPECT_NEAR(s.S().MoonIntensity(), c.moon, 1e-4f);
    EXPECT_NEAR(s.sun->intensity, c.sun, 1e-4f);
    EXPECT_NEAR(s.moon->intensity, c.moon, 1e-4f);
    const glm::vec3 f = s.sun->GetTransform().Forward();
    // A zero vector in the table marks the horizon, where only the height of the direction is
    // checked, not its compass side.
    if (c.forward != glm::vec3(0.f)) {
      EXPECT_NEAR(glm::dot(f, c.forward), 1.f, 1e-3f);
    } else {
      EXPECT_NEAR(f.y, 0.f, 1e-3f);  // at the horizon
    }
  }
  // A weak sun never shines negatively at night.
  Sky weak;
  // At midnight 0.5 - 1 would be -0.5; both the light and the reported strength must stop at
  // exactly 0.
  weak.S().sunIntens = 0.5f;
  weak.S().SetTimeImmediate(0.f);
  weak.Frames(1);
  EXPECT_EQ(weak.sun->intensity, 0.f);
  EXPECT_EQ(weak.S().SunIntensity(), 0.f);
}

// Follows one rain through its stages, waiting, darkening, raining and clearing, for several
// seeds. The drawn lengths are read first and then compared with the frames counted, so the checks
// hold for whatever a seed yields.
TEST(DayNightCycles, RainComesDarkensFlashesAndClears) {
  for (unsigned seed : {1u, 7u, 12345u}) {
    SCOPED_TRACE(seed);
    Sky s(0, seed);
    s.Drive();
    const float dry = s.S().RandRainTime();
    const float wet = s.S().RandRainCountTime();
    EXPECT_GE(dry, 120.f);
    EXPECT_LE(dry, 420.f);
    EXPECT_GE(wet, 60.f);
    EXPECT_LE(wet, 120.f);
    s.Frames(400);  // the first blend is over
    ASSERT_FALSE(s.rain->ActiveSelf());
    // 30000 frames are 500 s, more than the longest dry time of 420 s, so a result of -1 means
    // that the rain never came.
    const int start = s.FramesUntil([&] { return s.S().IsRainyTime(); }, 30000);
    EXPECT_NEAR((start + 400) * kDt, dry, 0.2f);  // float sums over ~20000 frames
    s.Frames(1);
    EXPECT_NEAR(s.sun->intensity, 0.2f, 1e-5f);
    EXPECT_NEAR(s.moon->intensity, 0.2f, 1e-5f);
    // Taken once the rain has begun: the counter must keep exactly this value through the rain and
    // return to 0 only when the sky has cleared.
    const float counted = s.S().TimeToRain();
    // Darkening
    const render::Color dryTint = kSky[1];
    // The darkening lasts 300 frames, and one was already spent on the light check above.
    const int dark = s.FramesUntil([&] { return s.S().IsRaining(); }, 400);
    EXPECT_NEAR(dark, 299, 2);
    ExpectColor(s.Tint(), kSky[4]);
    EXPECT_FLOAT_EQ(s.Exposure(), 0.5f);
    EXPECT_TRUE(s.rain->ActiveSelf());
    EXPECT_EQ(s.carRainDrop, std::optional<bool>(true));
    // Raining, with flashes of 1.5 that end at 0.5
    int flashFrames = 0;
    int rainFrames = 0;
    // The cap only guards against an endless rain: the longest, 120 s, takes 7200 frames.
    while (s.S().IsRaining() && rainFrames < 10000) {
      s.Frames(1);
      ++rainFrames;
      // Rain holds the exposure at 0.5, so a value above 1 can only be a flash.
      if (s.Exposure() > 1.f) ++flashFrames;
      EXPECT_NEAR(s.sun->intensity, 0.2f, 1e-5f);
    }
    EXPECT_NEAR(rainFrames * kDt, wet, 0.05f);
    const int flashes = s.S().FlashCount();
    // The bounds fit gaps of 10 to 20 s between flashes. A rain of 90 s must give at least 4 - 1 =
    // 3 and at most 9.
    EXPECT_GE(flashes, static_cast<int>(wet / 20.f) - 1);
    EXPECT_LE(flashes, static_cast<int>(wet / 10.f));
    if (flashes > 0) {
      EXPECT_GT(flashFrames, 0);
    }
    EXPECT_EQ(s.S().TimeToRain(), counted);  // the dry-time counter stood still
    // Clearing
    const int clear = s.FramesUntil([&] { return !s.S().IsRainyTime(); }, 400);
    EXPECT_NEAR(clear, 300, 2);
    ExpectColor(s.Tint(), dryTint);
    EXPECT_FLOAT_EQ(s.Exposure(), 1.f);
    EXPECT_FALSE(s.rain->ActiveSelf());
    EXPECT_EQ(s.carRainDrop, std::optional<bool>(false));
    // One showing and one hiding over the whole rain, so the drops do not flicker in between.
    EXPECT_EQ(s.rainDropCalls, 2);
    EXPECT_EQ(s.S().TimeToRain(), 0.f);
    EXPECT_NE(s.S().RandRainTime(), dry);  // the next rain is drawn again
    // On the first dry frame the sun leaves the fixed 0.2 of the rain and follows the clock again.
    s.Frames(1);
    EXPECT_NEAR(s.sun->intensity, s.S().SunIntensity(), 1e-5f);
  }
}

TEST(DayNightCycles, APhaseCrossedInTheRainIsBlendedAfterIt) {
  Sky s(1);
  // The clock runs in real time, and a rain lasts at least 60 s, so the evening begins well before
  // the sky clears.
  s.S().SetTimeImmediate(57590.f);  // 10 s before the evening
  s.S().StartRainNow();
  s.Frames(1);
  ASSERT_TRUE(s.S().IsRainyTime());
  while (s.S().IsRainyTime()) {
    s.Frames(1);
    ASSERT_FALSE(s.S().IsTransition());
  }
  ExpectColor(s.Tint(), kSky[2]);  // the day sky it left
  // The clock's phase and the sky shown now differ, and the first dry frame is where the postponed
  // blend begins.
  s.Frames(1);
  EXPECT_TRUE(s.S().IsTransition());
  EXPECT_EQ(s.S().ColorIndex(), kPhaseEvening);
}

TEST(DayNightCycles, ALateFlashDoesNotLeaveTheDrySkyDark) {
  // Flashes every frame would be unreal; a long rain with many flashes checks that none outlives it.
  for (unsigned seed = 1; seed <= 4; ++seed) {
    Sky s(0, seed);
    s.S().StartRainNow();
    s.Frames(1);
    while (s.S().IsRainyTime()) s.Frames(1);
    // A flash ends by setting the exposure to 0.5. If one were still pending when the rain
    // stopped, the dry sky would drop from 1 to 0.5 during these frames.
    for (int i = 0; i < 40; ++i) {
      s.Frames(1);
      EXPECT_FLOAT_EQ(s.Exposure(), 1.f);
    }
  }
}

// A minimal environment with one tagged street lamp, used to see when the sky switches the city
// lights. It is built inactive so that its side objects are in place when the manager wakes, and
// batching is off because only the lamp matters.
struct CityLights {
  engine::Ref<engine::GameObject> lamp;
  explicit CityLights(engine::World& w) {
    engine::GameObject& root = w.CreateObject("Environtment 1");
    root.SetActive(false);
    engine::GameObject& side = w.CreateObject("SideObjects", &root.GetTransform());
    engine::GameObject& l = w.CreateObject("CityLight 0", &side.GetTransform());
    l.SetTag(kCityLightTag);
    lamp = &l;
    auto& m = root.AddComponent<EnvirontmentManager>();
    m.isBatchingBuilding = m.isBatchingRoad = false;
    m.sideObjectTrans = &side;
    root.SetActive(true);
  }
};

TEST(DayNightCycles, CityLightsSwitchAtTheEndOfEachBlend) {
  Sky s;
  CityLights city(s.world);
  s.Frames(2);  // the environment takes the day look
  EXPECT_FALSE(city.lamp->ActiveSelf());
  // Half a clock second before 18:00. At speed 60 the next frame adds 1 s, reaching 64800.5, so
  // the night blend starts on exactly that frame.
  s.S().SetTimeImmediate(64799.5f);
  s.S().daySpeed = 60;
  s.Frames(1);
  EXPECT_TRUE(s.S().IsTransition());
  EXPECT_FALSE(city.lamp->ActiveSelf());  // not before the blend ends
  // 1 + 298 = 299 frames, just short of the blend's end; the three after it pass frame 301, where
  // the lamp must be on.
  s.Frames(298);
  EXPECT_FALSE(city.lamp->ActiveSelf());
  s.Frames(3);
  EXPECT_TRUE(city.lamp->ActiveSelf());
  EXPECT_TRUE(DayNightCycles::Instance()->IsNightTime());  // what an environment asks when it wakes
  s.S().ChangeTimeAndSkyboxColors(25200.f);                // morning
  s.Frames(305);
  EXPECT_FALSE(city.lamp->ActiveSelf());
  EXPECT_FALSE(DayNightCycles::Instance()->IsNightTime());
}

// Rain that starts during the 18:00 blend lets the blend run on: the city lights come on when it
// ends, the sky darkens from the blend under way without a jump, clears to the night sky and no
// blend is made again after the rain.
TEST(DayNightCycles, RainDuringABlendLetsItFinishOnTime) {
  Sky s;
  CityLights city(s.world);
  s.S().ambientColors = kSky;
  s.S().fogColors = {kSky[4], kSky[3], kSky[2], kSky[1], kSky[0]};
  s.Frames(2);
  s.S().SetTimeImmediate(64799.5f);  // the evening shown, half a second before the night
  s.S().daySpeed = 60;
  s.Frames(1);
  ASSERT_TRUE(s.S().IsTransition());
  ASSERT_EQ(s.S().ColorIndex(), kPhaseNight);
  s.Frames(99);
  s.S().StartRainNow();
  // Held by reference, so the loop below sees the live ambient and fog values without asking
  // again.
  const engine::RenderSettings& rs = engine::RenderSettings::Current();
  render::Color tint = s.Tint(), ambient = rs.ambientLight, fog = rs.fogColor;
  float tintStep = 0.f, ambientStep = 0.f, fogStep = 0.f;
  int lightsOnAt = -1;
  bool rainyWhenLit = false;
  // The frame number counts from the start of the blend, of which 100 frames have run. The first
  // few passes are unconditional, because the rain may not be flagged yet, and the limit of 200 s
  // exceeds the longest rain with its darkening and clearing.
  for (int frame = 101; frame < 60 * 200 && (frame < 110 || s.S().IsRainyTime()); ++frame) {
    s.Frames(1);
    for (int c = 0; c < 3; ++c) {
      tintStep = std::max(tintStep, std::fabs(s.Tint()[c] - tint[c]));
      ambientStep = std::max(ambientStep, std::fabs(rs.ambientLight[c] - ambient[c]));
      fogStep = std::max(fogStep, std::fabs(rs.fogColor[c] - fog[c]));
    }
    tint = s.Tint(), ambient = rs.ambientLight, fog = rs.fogColor;
    if (lightsOnAt < 0 && city.lamp->ActiveSelf()) {
      lightsOnAt = frame;
      rainyWhenLit = s.S().IsRainyTime();
      EXPECT_TRUE(s.S().IsNightTime());
    }
  }
  ASSERT_FALSE(s.S().IsRainyTime());
  // A 5 s blend started on frame 1 ends about 300 frames later, under the rain.
  EXPECT_GE(lightsOnAt, 298);
  EXPECT_LE(lightsOnAt, 303);
  EXPECT_TRUE(rainyWhenLit);
  // Per frame the sky moves by at most a blend's or a darkening's step (about 0.003), never jumps.
  EXPECT_LT(tintStep, 0.01f);
  EXPECT_LT(ambientStep, 0.01f);
  EXPECT_LT(fogStep, 0.01f);
  ExpectColor(s.Tint(), kSky[kPhaseNight]);
  ExpectColor(rs.ambientLight, kSky[kPhaseNight]);
  EXPECT_TRUE(s.S().IsColorChanged(kPhaseNight));
  // The clock runs at 1 s a frame, so even after a 120 s rain it is only about 20:20 here. No
  // phase boundary is near, and a blend now could only be the night's made a second time.
  for (int i = 0; i < 400; ++i) {
    s.Frames(1);
    ASSERT_FALSE(s.S().IsTransition()) << i;
  }
  ExpectColor(s.Tint(), kSky[kPhaseNight]);
  EXPECT_TRUE(city.lamp->ActiveSelf());
}

// A bare component must survive its opening blend and a whole rain. The log counts are exact: a
// missing piece is reported once, not on each frame that needs it.
TEST(DayNightCycles, MissingPiecesAreSkippedWithALogLine) {
  profile_test::LogCapture log;
  engine::World world;
  engine::GameObject& go = world.CreateObject("Sky");
  auto& d = go.AddComponent<DayNightCycles>();  // no colours, materials, lights or environment
  for (int i = 0; i < 400; ++i) world.Frame(kDt);
  d.StartRainNow();
  // 200 s cover the longest rain, 120 s, with 5 s of darkening and 5 s of clearing.
  for (int i = 0; i < 60 * 200; ++i) world.Frame(kDt);
  EXPECT_EQ(log.Matching("skyboxColors").size(), 1u);
  EXPECT_EQ(log.Matching("no environment manager").size(), 1u);
  EXPECT_NE(d.ColorIndex(), -1);
}

TEST(DayNightCycles, ChangeSkyboxCarriesTheTintOver) {
  Sky s;
  s.Frames(310);
  const render::Color tint = s.Tint();
  // Skyboxes are numbered from 1 here: 2 selects the second in the list and 1 the first.
  s.S().ChangeSkybox(2);
  EXPECT_EQ(s.S().skyboxMat, s.skyB);
  EXPECT_EQ(engine::RenderSettings::Current().skybox, s.skyB);
  ExpectColor(s.skyB->GetColor("_Tint"), tint);
  s.S().ChangeSkybox(1);
  EXPECT_EQ(s.S().skyboxMat, s.skyA);
}

// Time is a fraction of the day. Dawn runs from 0.23 to 0.25, so 0.24 is halfway: the sun is at
// 0.5 and the moon at half of its 0.75.
TEST(DayNightController, FadesAtDawnAndDusk) {
  struct Case {
    float c;
    float sun, moon;
  } cases[] = {{0.1f, 0.f, 0.75f}, {0.23f, 0.f, 0.75f},   {0.24f, 0.5f, 0.375f}, {0.25f, 1.f, 0.f},
               {0.5f, 1.f, 0.f},   {0.74f, 0.5f, 0.375f}, {0.75f, 0.f, 0.75f},   {0.9f, 0.f, 0.75f}};
  // Handed unchanged to each case, so the noon row expects 1 and 0 simply because these are passed
  // through.
  DayNightController::Multipliers last{1.f, 0.f};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.c);
    const auto m = DayNightController::Fade(k.c, last);
    EXPECT_NEAR(m.sun, k.sun, 1e-4f);
    EXPECT_NEAR(m.moon, k.moon, 1e-4f);
  }
  // Between dawn and dusk the last values are kept, whatever they were.
  const auto kept = DayNightController::Fade(0.5f, {0.3f, 0.2f});
  EXPECT_FLOAT_EQ(kept.sun, 0.3f);
  EXPECT_FLOAT_EQ(kept.moon, 0.2f);
}

TEST(DayNightController, TurnsAndFadesItsLightsOverADay) {
  engine::World world;
  engine::GameObject& go = world.CreateObject(kDayNightControllerName);
  go.SetActive(false);
  auto& c = go.AddComponent<DayNightController>();
  auto& sun = world.CreateObject("Sun").AddComponent<engine::Light>();
  auto& sun2 = world.CreateObject("Sun2").AddComponent<engine::Light>();
  auto& moon = world.CreateObject("Moon").AddComponent<engine::Light>();
  // Set before the controller is activated, as these strengths are what its multipliers are later
  // applied to.
  sun.intensity = 2.f;
  moon.intensity = 0.4f;
  c.sun = {&sun, &sun2};
  c.moon = {&moon};
  c.currentTimeOfDay = 0.5f;
  go.SetActive(true);
  world.Frame(kDt);
  // One frame moves the clock by 1/7200 of a day, which is 0.05 degrees. The tolerance of 0.01
  // therefore requires the turn to use the time from before the step.
  EXPECT_NEAR(sun.GetTransform().LocalEulerAngles().x, 90.f, 1e-2f);
  EXPECT_EQ(sun.intensity, 0.f);  // the multipliers start at 0 until dawn sets them
  EXPECT_NEAR(c.currentTimeOfDay, 0.5f + kDt / 120.f, 1e-6f);
  c.currentTimeOfDay = 0.24f;
  world.Frame(kDt);
  EXPECT_NEAR(sun.intensity, 2.f * 0.5f, 1e-3f);
  // The second sun is given no strength in this test, yet it must reach the same 1 as the first.
  EXPECT_NEAR(sun2.intensity, 2.f * 0.5f, 1e-3f);
  EXPECT_NEAR(moon.intensity, 0.4f * 0.375f, 1e-3f);
  // Half a frame's step before the end of the day, so the next step passes 1. The clock must then
  // be exactly 0, with the excess dropped.
  c.currentTimeOfDay = 1.f - kDt / 240.f;
  world.Frame(kDt);
  EXPECT_EQ(c.currentTimeOfDay, 0.f);
}

TEST(DayNightController, ADayOfNoLengthStopsTheClockWithALogLine) {
  profile_test::LogCapture log;
  engine::World world;
  auto& c = world.CreateObject(kDayNightControllerName).AddComponent<DayNightController>();
  // The step is a frame's time divided by this length, so zero must stop the clock instead of
  // making it infinite, and five frames may log only one line.
  c.secondsInFullDay = 0.f;
  c.currentTimeOfDay = 0.3f;
  for (int i = 0; i < 5; ++i) world.Frame(kDt);
  EXPECT_FLOAT_EQ(c.currentTimeOfDay, 0.3f);
  EXPECT_EQ(log.Matching("secondsInFullDay").size(), 1u);
}

}  // namespace
}  // namespace world

namespace world {
namespace {

// The rows go from day to night and back, so the shadows must return after being switched off, not
// just vanish. At 06:00 the sun is exactly on the horizon and still casts them.
TEST(DayNightCycles, ASunUnderTheHorizonCastsNoShadow) {
  Sky s;
  s.sun->shadows = engine::LightShadows::Hard;
  struct Case {
    float t;
    bool shadows;
  } cases[] = {{43200.f, true}, {0.f, false}, {75000.f, false}, {21600.f, true}, {64000.f, true}};
  for (const Case& c : cases) {
    s.S().SetTimeImmediate(c.t);
    s.Frames(1);
    EXPECT_EQ(s.sun->shadows != engine::LightShadows::None, c.shadows) << c.t;
  }
}

TEST(DayNightCycles, AmbientFogAndNightSkyFollowThePhase) {
  Sky s;
  s.S().ambientColors = kSky;
  // The fog table is the sky table reversed, so a fog taken from the wrong table or phase shows
  // up: night expects entry 4 and evening entry 1.
  s.S().fogColors = {kSky[4], kSky[3], kSky[2], kSky[1], kSky[0]};
  s.S().skyBlends = {1.f, 0.f, 0.f, 0.2f, 0.f};
  // The tables were filled after the component woke, and no frame runs before the checks, so this
  // call itself must write ambient, fog and sky blend.
  s.S().SetTimeImmediate(0.f);
  const engine::RenderSettings& rs = engine::RenderSettings::Current();
  ExpectColor(rs.ambientLight, kSky[0]);
  ExpectColor(rs.fogColor, kSky[4]);
  EXPECT_FLOAT_EQ(s.skyA->GetFloat("_Blend"), 1.f);
  s.S().ChangeTimeAndSkyboxColors(61200.f);  // 17:00: the evening blend
  s.Frames(310);
  ExpectColor(rs.ambientLight, kSky[3]);
  ExpectColor(rs.fogColor, kSky[1]);
  EXPECT_FLOAT_EQ(s.skyA->GetFloat("_Blend"), 0.2f);
  s.S().StartRainNow();
  // Enough for the 5 s darkening and well short of the shortest rain of 60 s, so the rain look is
  // complete and still held.
  s.Frames(320);
  ASSERT_TRUE(s.S().IsRaining());
  ExpectColor(rs.ambientLight, kSky[4]);
  EXPECT_FLOAT_EQ(s.skyA->GetFloat("_Blend"), 0.f);
}

}  // namespace
}  // namespace world
