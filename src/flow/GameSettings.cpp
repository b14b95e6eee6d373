/*
 * Applies the stored preferences at start-up and stores each later choice. Awake takes the
 * instance slot, copies the display size and runs SetGameSettings, which sends the stored options
 * through the same Change methods that serve later changes. Each Change method stores its option,
 * plays a click if there is a SoundManager, and asks the main menu to refresh its highlight.
 * Quality, music and effects are also applied at once; steering, traffic and shadow are only
 * stored here, so their users have to read them from Prefs.
 */
#include "flow/GameSettings.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/RenderSettings.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "platform/Log.h"

namespace flow {
namespace {
constexpr const char* kDumpSection = "settings";
DisplaySize g_display;
bool g_vsync = false;

SoundManager* Sound() { return SoundManager::Instance(); }
}  // namespace

void GameSettings::SetDisplay(DisplaySize size) {
  // A size with a zero or negative side is ignored and the previous one stays. Awake copies the
  // size, so a later call does not reach a live instance.
  if (size.width > 0 && size.height > 0) g_display = size;
}
DisplaySize GameSettings::Display() { return g_display; }
void GameSettings::SetVSync(bool on) { g_vsync = on; }
bool GameSettings::VSync() const { return g_vsync; }

void GameSettings::Awake() {
  // A duplicate leaves before it touches the slot, the settings or the dump section, so the first
  // copy's state stays as it is.
  if (GameSettings* existing = Instance(); existing && existing != this) {
    GetGameObject().GetWorld().Destroy(GetGameObject());
    return;
  }
  s_instance = this;
  m_screenWidth = g_display.width;
  m_screenHeight = g_display.height;
  m_resolution = {m_screenWidth, m_screenHeight};
  if (!Sound()) platform::LogWarn("settings: no SoundManager yet; music and sound effects stay off");
  SetGameSettings();
  // The callback captures nothing and looks the instance up when the dump runs, so it cannot hold
  // a pointer to a destroyed object.
  engine::StateDump::Register(kDumpSection, [] {
    const GameSettings* settings = Instance();
    return settings ? settings->StateJson() : nlohmann::json(nullptr);
  });
}

void GameSettings::OnDestroy() {
  // A duplicate destroyed by Awake must not unregister the first copy's dump section.
  if (Instance() != this) return;
  s_instance.Reset();
  engine::StateDump::Unregister(kDumpSection);
}

nlohmann::json GameSettings::StateJson() const {
  nlohmann::json j;
  j["resolutionPx"] = {m_resolution.width, m_resolution.height};
  j["renderScale"] = RenderScale();
  j["frameRateCapFps"] = engine::Time::TargetFrameRate();
  j["vsync"] = VSync();
  j["antiAliasingSamples"] = AntiAliasing();
  j["keepsScreenOn"] = KeepsScreenOn();
  return j;
}

float GameSettings::RenderScale() const {
  // A width of 960 on a 1920 display gives 0.5. Before Awake the display width is 0, and the scale
  // is 1 instead of a division by zero.
  return m_screenWidth > 0 ? static_cast<float>(m_resolution.width) / static_cast<float>(m_screenWidth) : 1.f;
}

void GameSettings::SetGameSettings() {
  // A starting value only: ChangeResolution replaces it with 30 for quality 0 and 60 for 1 to 3.
  engine::Time::SetTargetFrameRate(60);
  // Every value is read through the key table, so a stored value outside its options is taken
  // to the nearest option (or the default) before it is applied and stored again.
  ChangeResolution(Prefs::Get(prefkeys::kQuality));
  ChangeSteerMode(Prefs::Get(prefkeys::kSteerMode));
  ChangeTrafficMode(Prefs::Get(prefkeys::kTraffic));
  ChangeShadowMode(Prefs::Get(prefkeys::kShadow));
  ChangeBGMSoundMode(Prefs::Get(prefkeys::kBGM));
  ChangeSFXSoundMode(Prefs::Get(prefkeys::kSFX));
  if (!Prefs::Has(prefkeys::kSensitivity)) Prefs::Set(prefkeys::kSensitivity, prefkeys::kSensitivity.defaultValue);
  // The level of escort type 0 doubles as the first-start mark. While it exists, none of the menu
  // choices below are written again; when it is absent, all of them are reset together.
  if (!Prefs::Has(prefkeys::kEscortCarLevel, 0)) {
    Prefs::Set(prefkeys::kGameMode, 0);
    Prefs::Set(prefkeys::kFreeCarRoute, 0);
    Prefs::Set(prefkeys::kEscortCarType, 0);
    for (int i = 0; i < 3; ++i) {
      Prefs::Set(prefkeys::kEscortCarLevel, i, 2);
      Prefs::Set(prefkeys::kEscortCarRoute, i, 0);
      Prefs::Set(prefkeys::kEscortCarTrack, i, 0);
    }
  }
}

void GameSettings::Rehighlight(void (ISettingsScreen::*change)()) {
  engine::World& world = GetGameObject().GetWorld();
  const engine::Scene* active = world.ActiveScene();
  // Outside the main menu, the search through the loaded objects is skipped. The member pointer
  // lets all six setters share this check.
  if (!active || active->Name() != kMainMenuScene) return;
  if (ISettingsScreen* screen = world.FindObjectOfType<ISettingsScreen>()) (screen->*change)();
}

void GameSettings::ChangeResolution(int option) {
  Prefs::Set(prefkeys::kQuality, option);
  int fps = 0;
  // Options 2 and 3 keep this full size. Options 0 and 1 halve it, so 1920 x 1080 becomes 960 x
  // 540; an odd side is rounded down.
  DisplaySize size{m_screenWidth, m_screenHeight};
  switch (option) {
    case 0: size = {m_screenWidth / 2, m_screenHeight / 2}, fps = 30; break;
    case 1: size = {m_screenWidth / 2, m_screenHeight / 2}, fps = 60; break;
    case 2:
    case 3: fps = 60; break;
    default: break;  // an option the game does not know: resolution and frame rate stay
  }
  // Zero marks an unknown option: it has been stored above, but nothing is applied.
  if (fps > 0) {
    // Has to be assigned before RenderScale() is called below, which computes the scale from it.
    m_resolution = size;
    engine::Time::SetTargetFrameRate(fps);
    engine::RenderSettings::Current().renderScale = RenderScale();
  }
  if (SoundManager* sound = Sound()) sound->PlayClickSound();
  Rehighlight(&ISettingsScreen::ChangeResolutionColor);
}

void GameSettings::ChangeSteerMode(int option) {
  Prefs::Set(prefkeys::kSteerMode, option);
  if (SoundManager* sound = Sound()) sound->PlayClickSound();
  Rehighlight(&ISettingsScreen::ChangeControlColor);
}

void GameSettings::ChangeTrafficMode(int option) {
  Prefs::Set(prefkeys::kTraffic, option);
  if (SoundManager* sound = Sound()) sound->PlayClickSound();
  Rehighlight(&ISettingsScreen::ChangeTrafficColor);
}

void GameSettings::ChangeShadowMode(int option) {
  Prefs::Set(prefkeys::kShadow, option);
  if (SoundManager* sound = Sound()) sound->PlayClickSound();
  Rehighlight(&ISettingsScreen::ChangeShadowColor);
}

void GameSettings::ChangeBGMSoundMode(int option) {
  Prefs::Set(prefkeys::kBGM, option);
  // Without a SoundManager the choice is still stored, but nothing is switched.
  if (SoundManager* sound = Sound()) {
    sound->PlayClickSound();
    sound->SetBGMOn(option);
  }
  Rehighlight(&ISettingsScreen::ChangeBGMSoundColor);
}

void GameSettings::ChangeSFXSoundMode(int option) {
  Prefs::Set(prefkeys::kSFX, option);
  if (SoundManager* sound = Sound()) {
    sound->PlayClickSound();
    sound->SetSFXOn(option);
  }
  Rehighlight(&ISettingsScreen::ChangeSFXSoundColor);
}

}  // namespace flow
