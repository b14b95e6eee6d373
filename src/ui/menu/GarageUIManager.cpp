/*
 * Drives the main menu: it switches between the full-screen panels, shows the player's profile,
 * and turns presses into preference writes, garage calls or the start of a drive. Awake builds the
 * panel list, and Start shows the garage, fills the cards from the preferences and binds the
 * buttons once. Preferences are the shared state: the settings, escort and free-drive panels read
 * them again whenever ShowHideMainPanel opens them. Car and skin actions go to GarageManager,
 * which calls back here to refresh texts, bars and thumbnails. Flags silence clicks, stop the name
 * field from saving while code fills it, and block a second start of a drive.
 */
#include "ui/menu/GarageUIManager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/StateDump.h"
#include "engine/World.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "gui/Button.h"
#include "gui/Image.h"
#include "gui/InputField.h"
#include "gui/Slider.h"
#include "gui/Text.h"
#include "input/Input.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "profile/DataManager.h"
#include "profile/SaveLoadManager.h"
#include "ui/AdmobManager.h"
#include "ui/ImagePicker.h"
#include "ui/garage/GarageManager.h"
#include "ui/menu/PlayerName.h"

namespace ui {
namespace {

using escort::EscortData;
namespace keys = flow::prefkeys;

// The same key registers and unregisters the dump section.
constexpr const char* kMenuSection = "menu";
constexpr std::string_view kBackKey = "Escape";  // the phone's back key
constexpr const char* kSelectedMark = " <size=32><sprite=5></size>";
const render::Color32 kOptionOff{255, 255, 255, 255};
// StateJson finds the chosen settings by comparing button colours with this value, so it must
// differ from kOptionOff.
const render::Color32 kOptionOn{214, 40, 48, 255};
const render::Color32 kOptionLabelOff{22, 34, 58, 255};
const render::Color32 kOptionLabelOn{255, 255, 255, 255};
const render::Color32 kTabOff{58, 72, 96, 255};
const render::Color32 kTabOn{30, 98, 200, 255};

// Same order as m_garagePanelList in Awake and the panel numbers passed to ShowHideMainPanel: 0
// garage, 1 mode, 2 quit, 3 loading, 4 settings, 5 escort, 6 free drive. A new panel has to be
// added to each of them at the same position.
constexpr const char* kPanelNames[kMainPanelCount] = {"garage",   "mode",   "quit", "loading",
                                                      "settings", "escort", "free"};

void SetText(const engine::Ref<gui::Text>& text, std::string value) {
  if (gui::Text* t = text.Get()) t->SetText(std::move(value));
}

void Show(const engine::Ref<engine::GameObject>& object, bool show) {
  if (engine::GameObject* go = object.Get()) go->SetActive(show);
}

bool IsShown(const engine::Ref<engine::GameObject>& object) {
  // Looks at the object's own switch and not at its parents, so a shown child of a hidden panel
  // still counts as shown.
  const engine::GameObject* go = object.Get();
  return go && go->ActiveSelf();
}

void Bind(const engine::Ref<gui::Button>& button, std::function<void()> action) {
  if (gui::Button* b = button.Get()) b->onClick.AddListener(std::move(action));
}

int LevelOf(float sliderValue) {
  // Rounds down before limiting, so a slider at 3.9 means level 3, and values outside the level
  // range take the nearest end.
  return std::clamp(static_cast<int>(std::floor(sliderValue)), EscortData::kMinLevel, EscortData::kMaxLevel);
}

// The whole number at the end of a reward text ("1234"), or -1 when it holds none.
int NumberIn(const engine::Ref<gui::Text>& text) {
  const gui::Text* t = text.Get();
  if (!t) return -1;
  const std::string& s = t->GetText();
  // Digits are gathered from the whole text and other characters are skipped, so "1,250" gives
  // 1250. The -1 start tells a text without digits from a real 0.
  int value = -1;
  for (char c : s) {
    if (c >= '0' && c <= '9') value = (value < 0 ? 0 : value * 10) + (c - '0');
  }
  return value;
}

std::string TextOf(const engine::Ref<gui::Text>& text) {
  const gui::Text* t = text.Get();
  return t ? t->GetText() : std::string();
}

// The value line of a status text ("<size=30>Coin</size>\n<color=...>1000</color>" -> "1000").
std::string ValueLine(const engine::Ref<gui::Text>& text) {
  const std::string s = TextOf(text);
  std::string out;
  bool inTag = false;
  // Starts after the first line break, or at the beginning when there is none. The order of the
  // three tests matters: the flag goes up before '<' could be copied and comes down after '>' has
  // been skipped, so neither bracket reaches the result.
  for (char c : s.substr(s.find('\n') == std::string::npos ? 0 : s.find('\n') + 1)) {
    if (c == '<') inTag = true;
    if (!inTag) out += c;
    if (c == '>') inTag = false;
  }
  return out;
}

}  // namespace

// The value has to stay on the second line, because ValueLine reads it back from there for the
// state dump.
std::string GarageUIManager::CoinStatusText(const std::string& coins) {
  return "<size=30>Coin</size>\n<color=#FFEB00FF>" + coins + "</color>";
}

std::string GarageUIManager::RankStatusText(const std::string& rank) {
  return "<size=30>Rank</size>\n<color=#FFB900FF>" + rank + "</color>";
}

std::string GarageUIManager::UpdateNoticeText(const std::string& version) {
  return "<color=yellow><u>New Version " + version +
         "\nis Available!</u></color>\n<size=20>\n<size=23>Tap \"Update\" button\nto download the new version";
}

bool GarageUIManager::IsNewerVersion(std::string_view offered, std::string_view running) {
  // Dotted whole numbers compared part by part ("1.10" is newer than "1.9"); a part that is not a
  // number ends the comparison, so a malformed text never announces an update.
  auto next = [](std::string_view& s, int& part) {
    // Takes one part off the front of s. "1.10" yields 1 and leaves "10"; an empty part, as in
    // ".5", fails.
    if (s.empty()) return false;
    int value = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] != '.'; ++i) {
      // The limit is tested before the multiplication, so value can't pass 1000009 and the int
      // doesn't overflow.
      if (s[i] < '0' || s[i] > '9' || value > 100000) return false;
      value = value * 10 + (s[i] - '0');
    }
    if (i == 0) return false;
    part = value;
    s.remove_prefix(i < s.size() ? i + 1 : i);
    return true;
  };
  // The first differing part decides. "1.10" against "1.9" goes 1 = 1, then 10 > 9, so it is
  // newer; equal versions run out of parts and give false.
  while (!offered.empty()) {
    int a = 0, b = 0;
    if (!next(offered, a)) return false;
    // Parts missing from the running version count as 0: "1.2.1" is newer than "1.2", while
    // "1.2.0" is not.
    if (running.empty()) {
      if (a > 0) return true;
      continue;
    }
    if (!next(running, b)) return false;
    if (a != b) return a > b;
  }
  return false;
}

std::string GarageUIManager::StoreLink(const std::string& productName) { return "market://details?id=" + productName; }

void GarageUIManager::Awake() {
  s_instance = this;
  m_carData = profile::CarData{};
  m_playerRank = profile::PlayerRank{};
  // The position in this list is the panel number used everywhere in the class; see kPanelNames.
  m_garagePanelList = {garagePanelObjs[0], modePanelObj,       quitPanelObj,    loadingPanelObj,
                       settingPanelObj,    escortModePanelObj, freeModePanelObj};
  m_escortData = EscortData{};
  // A handler assigned before Awake is kept, so links can be sent somewhere other than the system
  // browser.
  if (!openLink) openLink = [](std::string_view url) { platform::App::OpenURL(url); };
}

void GarageUIManager::OnEnable() {
  // The dump keeps this callback, so it holds a Ref and answers with an empty object once the menu
  // has gone.
  engine::Ref<GarageUIManager> self(*this);
  engine::StateDump::Register(kMenuSection, [self] {
    const GarageUIManager* menu = self.Get();
    return menu ? menu->StateJson() : nlohmann::json::object();
  });
}

void GarageUIManager::OnDisable() { engine::StateDump::Unregister(kMenuSection); }

void GarageUIManager::OnDestroy() {
  if (s_instance.Get() == this) s_instance.Reset();
}

void GarageUIManager::Start() {
  // Used here in place of ShowHideMainPanel because opening the menu should not sound like a
  // press.
  SetActiveGaragePanel(0);
  CheckIfHaveEscortCar();
  BindButtons();
  UpdatePlayerStatusText();
  Show(garagePanelObjs[1], true);
  Show(garagePanelObjs[2], false);
  BindGarageButtons();
  ShowEscortType(flow::Prefs::Get(keys::kEscortCarType));
  ShowMessage({});
  // Set only after both binding methods have run, since each returns at once when it is true.
  // Setting it between them would leave the second group of buttons dead.
  m_bound = true;
  // Comes last, so the notice opens over a menu that is already filled in.
  if (const profile::DataManager* data = profile::DataManager::Instance();
      data && IsNewerVersion(data->gameVersion, platform::App::Version()))
    ShowHideUpdatePanel(true);
}

void GarageUIManager::Update() {
  if (!input::Input::GetKeyDown(kBackKey) && !input::Input::GetButtonDown(kBackKey)) return;
  // Once a drive is starting the menu only waits for it; a name being typed keeps its key.
  if (m_startingDrive || IsPanelShown(static_cast<int>(MenuPanel::Loading))) return;
  if (const gui::InputField* field = playerNameField.Get(); field && field->IsFocused()) return;
  if (ImagePicker::Instance()) return;  // the picker over the menu has its own Cancel
  ShowHideMainPanel(static_cast<int>(MenuPanel::Quit));
}

void GarageUIManager::BindButtons() {
  // Listeners add up, so binding twice would run each action twice per press.
  if (m_bound) return;
  Bind(garageBtns[1], [this] { ShowHideMainPanel(1); });
  Bind(garageBtns[4], [this] { ShowHideMainPanel(2); });
  Bind(garageBtns[6], [this] { ShowHideGaragePanelObj(); });
  Bind(modeBtns[0], [this] { ShowHideMainPanel(0); });
  Bind(modeBtns[1], [this] { ShowHideMainPanel(6); });
  Bind(modeBtns[2], [this] { ShowHideMainPanel(5); });
  Bind(quitBtns[0], [this] { QuitGame(true); });
  Bind(quitBtns[1], [this] { QuitGame(false); });
  Bind(garageBtns[2], [this] { ChangeCar(-1); });
  Bind(garageBtns[3], [this] { ChangeCar(1); });
  Bind(garageBtns[0], [this] { SelectCar(); });
  Bind(unlockBtn, [] {
    if (GarageManager* garage = GarageManager::Instance()) garage->BuyCar();
  });
  Bind(settingBtns[0], [this] { ShowHideMainPanel(0); });
  Bind(garageBtns[5], [this] { ShowHideMainPanel(4); });
  using Change = void (flow::GameSettings::*)(int);
  struct Group {
    int first, count;
    Change change;
  };
  // Each row gives the first button and the number of options. The setter receives the option and
  // not the button number: button 10 lies in {8, 4}, so it calls ChangeTrafficMode(2). The
  // Change...Color methods use the same ranges and must be changed along with these.
  const Group groups[] = {
      {1, 4, &flow::GameSettings::ChangeResolution},    {5, 3, &flow::GameSettings::ChangeSteerMode},
      {8, 4, &flow::GameSettings::ChangeTrafficMode},   {12, 2, &flow::GameSettings::ChangeShadowMode},
      {14, 2, &flow::GameSettings::ChangeBGMSoundMode}, {16, 2, &flow::GameSettings::ChangeSFXSoundMode}};
  for (const Group& g : groups) {
    for (int option = 0; option < g.count; ++option) {
      // The setter is copied into the listener, because g does not outlive this loop.
      Bind(settingBtns[static_cast<size_t>(g.first + option)], [change = g.change, option] {
        if (flow::GameSettings* settings = flow::GameSettings::Instance()) (settings->*change)(option);
      });
    }
  }
  if (gui::Slider* slider = settingSensSlider.Get())
    slider->onValueChanged.AddListener([this](float) { UpdateSensitivity(); });
  if (gui::InputField* field = playerNameField.Get()) {
    field->SetCharacterLimit(kMaxNameLength);
    field->onEndEdit.AddListener([this](const std::string&) { SaveUsername(); });
  }
  // Press and release are bound separately so that the rank panel shows only while the button is
  // held.
  if (gui::Button* rank = playerRankBtn.Get()) {
    rank->onPress.AddListener([this] { OnPressRankInfo(); });
    rank->onRelease.AddListener([this] { OnReleaseRankInfo(); });
  }
  for (int t = 0; t < EscortData::kTypeCount; ++t) {
    if (gui::Slider* slider = escortModeSliders[static_cast<size_t>(t)].Get())
      slider->onValueChanged.AddListener([this, t](float) { ShowHideCarContainer(t); });
  }
}

void GarageUIManager::BindGarageButtons() {
  if (m_bound) return;
  for (int j = 0; j < kBuiltInSkins; ++j) {
    // GarageManager is looked up at each press and not captured, as it is created after this menu.
    Bind(garageSkinUnlockBtns[static_cast<size_t>(j)], [j] {
      if (GarageManager* garage = GarageManager::Instance()) garage->BuyCarSkin(j);
    });
    Bind(garageSkinBtns[static_cast<size_t>(j)], [j] {
      if (GarageManager* garage = GarageManager::Instance()) garage->ApplyCarSkin(j);
    });
  }
  Bind(garageSkinUploadBtn, [] {
    if (GarageManager* garage = GarageManager::Instance()) garage->UploadCarSkin();
  });
  // The slot after the built-in skins is the livery. SetUploadedTexture enables it only when a
  // picture exists.
  Bind(garageSkinBtns[kBuiltInSkins], [] {
    if (GarageManager* garage = GarageManager::Instance()) garage->ApplyLivery();
  });
  // Button 0 goes back. The rest come in runs of one per escort type: from 1 start, from 4 route,
  // from 7 track; type 2's track button is therefore 9.
  Bind(escortModeBtns[0], [this] { ShowHideMainPanel(1); });
  for (int t = 0; t < EscortData::kTypeCount; ++t) {
    const auto i = static_cast<size_t>(t);
    Bind(escortModeBtns[1 + i], [this, t] { SelectLevelToLoad(1, t); });
    Bind(escortModeBtns[4 + i], [this, t] { ChangeEscortRoute(t); });
    Bind(escortModeBtns[7 + i], [this, t] { ChangeEscortTrack(t); });
    Bind(escortTypeTabs[i], [this, t] {
      ShowEscortType(t);
      PlayClick();
    });
  }
  Bind(freeModeBtns[0], [this] { ShowHideMainPanel(1); });
  Bind(freeModeBtns[1], [this] { ChangeFreeRoute(); });
  Bind(freeModeBtns[2], [this] { SelectLevelToLoad(0, 0); });
  Bind(playerPhotoBtn, [] {
    if (GarageManager* garage = GarageManager::Instance()) garage->UploadPlayerPhoto();
  });
}

void GarageUIManager::SetActiveGaragePanel(int index) {
  // Everything is hidden first, so an index outside the list leaves no panel open.
  for (const auto& panel : m_garagePanelList) Show(panel, false);
  if (index >= 0 && index < kMainPanelCount) Show(m_garagePanelList[static_cast<size_t>(index)], true);
  m_openPanel = index;
}

bool GarageUIManager::IsPanelShown(int n) const {
  return n >= 0 && n < kMainPanelCount && IsShown(m_garagePanelList[static_cast<size_t>(n)]);
}

void GarageUIManager::ShowHideMainPanel(int n) {
  // Exactly the panel numbered n ends up active, so opening one also closes the one before it, and
  // buttons need no separate close action.
  for (int i = 0; i < kMainPanelCount; ++i) Show(m_garagePanelList[static_cast<size_t>(i)], i == n);
  m_openPanel = n;
  // The highlights are painted from the preferences on every opening, so they also follow changes
  // made elsewhere.
  if (n == static_cast<int>(MenuPanel::Settings)) {
    ChangeResolutionColor();
    ChangeControlColor();
    ChangeTrafficColor();
    ChangeShadowColor();
    ChangeBGMSoundColor();
    ChangeSFXSoundColor();
    ChangeSensitivity();
  }
  // The set-up panels show what is stored now (a choice may have been stored since the menu began).
  if (n == static_cast<int>(MenuPanel::Escort) || n == static_cast<int>(MenuPanel::FreeDrive)) {
    CheckIfHaveEscortCar();
    if (n == static_cast<int>(MenuPanel::Escort)) ShowEscortType(flow::Prefs::Get(keys::kEscortCarType));
  }
  // A message belongs to the garage, such as the result of an upload, and would otherwise still be
  // there on return.
  if (n != static_cast<int>(MenuPanel::Garage)) ShowMessage({});
  PlayClick();
}

void GarageUIManager::UpdatePlayerStatusText() {
  profile::DataManager* data = profile::DataManager::Instance();
  if (!data) return;
  // Filling the field must not count as the player editing it; SaveUsername returns while this
  // flag is up.
  m_settingStatus = true;
  if (gui::InputField* field = playerNameField.Get()) {
    field->SetText(data->GetPlayerName());
  } else {
    SetText(playerStatTexts[0], data->GetPlayerName());
  }
  m_settingStatus = false;
  SetText(playerStatTexts[1], CoinStatusText(data->GetPlayerCoin()));
  SetText(playerStatTexts[2], RankStatusText(data->GetPlayerRank()));
  SetText(playerStatTexts[3], data->GetBarRankAmount());
  if (gui::Image* bar = playerRankSlider.Get()) bar->fillAmount = std::clamp(data->GetSliderRankAmount(), 0.f, 1.f);
}

void GarageUIManager::SaveUsername() {
  // Runs when editing ends. The cleaned name is stored, and put back into the field if cleaning
  // altered it, so the screen and the profile agree.
  if (m_settingStatus) return;
  profile::DataManager* data = profile::DataManager::Instance();
  gui::InputField* field = playerNameField.Get();
  if (!data || !field) return;
  const std::string typed = field->GetText();
  const std::string name = CleanPlayerName(typed);
  if (profile::TrimWhiteSpace(name).empty()) {
    // A blank name is no name: the stored one stays.
    UpdatePlayerStatusText();
    return;
  }
  if (name != typed) {
    // Same guard as in UpdatePlayerStatusText: without it this SetText could start another save
    // from inside this one.
    m_settingStatus = true;
    field->SetText(name);
    m_settingStatus = false;
  }
  data->AddName(name);
  // The name is compared with the code only when the code holds something other than blanks. A
  // match refreshes the read-outs before the save below.
  if (!profile::TrimWhiteSpace(data->gameCode).empty() && data->IsGameCode(name)) {
    data->SpesialsForYoutube();
    UpdatePlayerStatusText();
  }
  if (auto* saver = profile::SaveLoadManager::Instance()) saver->StartRoutine(saver->ISaveGame(false));
}

void GarageUIManager::OnPressRankInfo() { Show(playerRankPanelObj, true); }
void GarageUIManager::OnReleaseRankInfo() { Show(playerRankPanelObj, false); }

void GarageUIManager::ShowInterstitialAd() {
  if (AdmobManager* ads = AdmobManager::Instance()) ads->ShowInterstitialAd();
}

void GarageUIManager::SelectLevelToLoad(int mode, int type) {
  // The flag is raised only after the mode and the scene manager have been checked, so a refused
  // start leaves the menu usable. Once raised it is not lowered here, and further presses are
  // ignored.
  if (m_startingDrive) return;
  if (mode != 0 && mode != 1) {
    platform::LogWarn("main menu: no drive of mode {}", mode);
    return;
  }
  type = EscortData::ClampType(type);
  // The stored route, kept inside the route table by the preference rules.
  const int route = mode == 1 ? flow::Prefs::Get(keys::kEscortCarRoute, type) : flow::Prefs::Get(keys::kFreeCarRoute);
  flow::SceneManagement* scenes = flow::SceneManagement::Instance();
  if (!scenes) {
    platform::LogError("main menu: no SceneManagement to start the drive");
    return;
  }
  m_startingDrive = true;
  ShowInterstitialAd();
  ShowHideMainPanel(static_cast<int>(MenuPanel::Loading));
  // Both modes load the same scene, so the stored mode and type are what set the drives apart.
  // They are written before loading begins.
  flow::Prefs::Set(keys::kGameMode, mode);
  flow::Prefs::Set(keys::kEscortCarType, type);
  scenes->StartLoadingLevel(flow::kEscortModeScene, flow::LoadMode::SCENEENVI, flow::EnvirontmentOfRoute(route), 0);
}

void GarageUIManager::QuitGame(bool yes) {
  if (!yes) {
    ShowHideMainPanel(static_cast<int>(MenuPanel::Garage));
    return;
  }
  // With a saver, quitting is left to its routine, which gets true here and false from the
  // ordinary saves. Quitting directly as well could cut the save short.
  if (auto* saver = profile::SaveLoadManager::Instance()) {
    saver->StartRoutine(saver->ISaveGame(true));
  } else {
    platform::App::Quit();
  }
}

void GarageUIManager::PaintGroup(int first, int last, int chosen) {
  // chosen is a button number and not an option. If it lies outside first..last, the whole group
  // is painted as off.
  for (int i = first; i <= last; ++i) {
    gui::Button* button = settingBtns[static_cast<size_t>(i)].Get();
    if (!button) continue;
    const bool on = i == chosen;
    if (auto* image = button->GetGameObject().GetComponent<gui::Image>()) image->color = on ? kOptionOn : kOptionOff;
    if (auto* label = button->GetGameObject().GetComponentInChildren<gui::Text>(true))
      label->color = on ? kOptionLabelOn : kOptionLabelOff;
  }
}

// The added number is the first button of the group in BindButtons: stored quality 2 highlights
// button 3.
void GarageUIManager::ChangeResolutionColor() { PaintGroup(1, 4, flow::Prefs::Get(keys::kQuality) + 1); }
void GarageUIManager::ChangeControlColor() { PaintGroup(5, 7, flow::Prefs::Get(keys::kSteerMode) + 5); }
void GarageUIManager::ChangeTrafficColor() { PaintGroup(8, 11, flow::Prefs::Get(keys::kTraffic) + 8); }
void GarageUIManager::ChangeShadowColor() { PaintGroup(12, 13, flow::Prefs::Get(keys::kShadow) + 12); }
void GarageUIManager::ChangeBGMSoundColor() { PaintGroup(14, 15, flow::Prefs::Get(keys::kBGM) + 14); }
void GarageUIManager::ChangeSFXSoundColor() { PaintGroup(16, 17, flow::Prefs::Get(keys::kSFX) + 16); }

void GarageUIManager::ChangeSensitivity() {
  const int value = flow::Prefs::Get(keys::kSensitivity);
  // The slider is set with false so that showing the stored value doesn't count as a change by the
  // player.
  if (gui::Slider* slider = settingSensSlider.Get()) slider->SetValue(static_cast<float>(value), false);
  SetText(settingSensText, std::to_string(value) + "/100");
}

void GarageUIManager::UpdateSensitivity() {
  gui::Slider* slider = settingSensSlider.Get();
  if (!slider) return;
  // Whole steps only: 41.7 becomes 41, the slider snaps back to 41 and the text reads "41/100".
  const int value = static_cast<int>(std::floor(slider->Value()));
  // This runs inside the slider's own change event. A set that notified would call this method
  // again.
  slider->SetValue(static_cast<float>(value), false);
  SetText(settingSensText, std::to_string(value) + "/100");
  flow::Prefs::Set(keys::kSensitivity, value);
  PlayClick();
}

void GarageUIManager::ShowConvoy(int type, int level) {
  // Not clamped here; both callers do that first. The texts are stored in runs of three: coins
  // from 0, points from 3, routes from 6, tracks from 9.
  const auto t = static_cast<size_t>(type);
  // A level is the number of icons lit: level 3 shows icons 0, 1 and 2.
  for (int i = 0; i < kConvoyIcons; ++i) Show(escortContObjs[t][static_cast<size_t>(i)], level >= i + 1);
  if (gui::Slider* slider = escortModeSliders[t].Get()) slider->SetValue(static_cast<float>(level), false);
  SetText(escortModeTexts[t], std::to_string(EscortData::GetEscortCoinLevelBased(type, level)));
  SetText(escortModeTexts[t + 3], std::to_string(EscortData::GetEscortPointLevelBased(type, level)));
}

void GarageUIManager::ShowHideCarContainer(int type) {
  type = EscortData::ClampType(type);
  gui::Slider* slider = escortModeSliders[static_cast<size_t>(type)].Get();
  if (!slider) return;
  const int level = LevelOf(slider->Value());
  // Stored on every slider change, so there is no separate confirm step and the drive can read the
  // size from the preferences.
  flow::Prefs::Set(keys::kEscortCarLevel, type, level);
  ShowConvoy(type, level);
  PlayClick();
}

void GarageUIManager::CheckCarContainerPrefs(int type) {
  type = EscortData::ClampType(type);
  const auto t = static_cast<size_t>(type);
  // Without a stored convoy size the card keeps its scene defaults for the size and the reward;
  // the route, track and city are the stored ones (or their defaults) either way.
  if (flow::Prefs::Has(keys::kEscortCarLevel, type)) ShowConvoy(type, flow::Prefs::Get(keys::kEscortCarLevel, type));
  const int route = flow::Prefs::Get(keys::kEscortCarRoute, type);
  // The stored number indexes the table directly and relies on the preference rules to keep it in
  // range.
  SetText(escortModeTexts[t + 6], std::string(EscortData::routes[static_cast<size_t>(route)]));
  // Copied into m_escortData so that the change buttons work from the route on screen. Without
  // this, the first press after opening would start from the defaults set in Awake.
  m_escortData.escortRouteIndex[t] = route;
  const int track = flow::Prefs::Get(keys::kEscortCarTrack, type);
  SetText(escortModeTexts[t + 9], std::string(EscortData::tracks[static_cast<size_t>(track)]));
  m_escortData.escortTrackIndex[t] = track;
  // Not tied to a type; CheckIfHaveEscortCar repeats it for each one with the same result.
  const int free = flow::Prefs::Get(keys::kFreeCarRoute);
  SetText(freeModeText, std::string(EscortData::freeRoutes[static_cast<size_t>(free)]));
  m_escortData.freeRouteIndex = free;
}

void GarageUIManager::CheckIfHaveEscortCar() {
  for (int t = 0; t < EscortData::kTypeCount; ++t) CheckCarContainerPrefs(t);
}

void GarageUIManager::ChangeEscortRoute(int type) {
  type = EscortData::ClampType(type);
  // m_escortData holds the current position and supplies the next route. The text and the
  // preference are both taken from r, so what is shown is what SelectLevelToLoad will use.
  const int r = m_escortData.GetEscortRoute(type);
  SetText(escortModeTexts[static_cast<size_t>(type) + 6], std::string(EscortData::routes[static_cast<size_t>(r)]));
  flow::Prefs::Set(keys::kEscortCarRoute, type, r);
  PlayClick();
}

void GarageUIManager::ChangeEscortTrack(int type) {
  type = EscortData::ClampType(type);
  // Tracks are kept per type like routes, but they play no part in choosing the environment in
  // SelectLevelToLoad.
  const int r = m_escortData.GetEscortTrack(type);
  SetText(escortModeTexts[static_cast<size_t>(type) + 9], std::string(EscortData::tracks[static_cast<size_t>(r)]));
  flow::Prefs::Set(keys::kEscortCarTrack, type, r);
  PlayClick();
}

void GarageUIManager::ChangeFreeRoute() {
  // Uses its own index and table, so changing the free route leaves the escort cards alone.
  const int r = m_escortData.GetFreeTrack();
  SetText(freeModeText, std::string(EscortData::freeRoutes[static_cast<size_t>(r)]));
  flow::Prefs::Set(keys::kFreeCarRoute, r);
  platform::LogDebug("main menu: free route {}", r);
  PlayClick();
}

void GarageUIManager::ShowEscortType(int type) {
  // Changes the view only. The type is stored when a drive starts, so reopening the escort panel
  // returns to the type last started and not to the last tab touched.
  m_escortType = EscortData::ClampType(type);
  for (int t = 0; t < EscortData::kTypeCount; ++t) {
    const auto i = static_cast<size_t>(t);
    Show(escortTypeCards[i], t == m_escortType);
    if (gui::Button* tab = escortTypeTabs[i].Get())
      if (auto* image = tab->GetGameObject().GetComponent<gui::Image>())
        image->color = t == m_escortType ? kTabOn : kTabOff;
  }
}

void GarageUIManager::SetPromoteButtonLink(const std::string& productName) {
  // Kept even if no handler is set, so the link last asked for can be read afterwards.
  m_lastLink = StoreLink(productName);
  if (openLink) openLink(m_lastLink);
  PlayClick();
}

void GarageUIManager::ShowHideUpdatePanel(bool isShow) {
  if (!isShow) {
    Show(updateObj, false);
    return;
  }
  const profile::DataManager* data = profile::DataManager::Instance();
  // Without profile data the notice falls back to the version that is running.
  SetText(updateTxt, UpdateNoticeText(data ? data->gameVersion : std::string(platform::App::Version())));
  // Bound the first time only, so each press acts once however often the notice shows.
  if (!m_updateBound) {
    Bind(updateBtns[0], [this] { SetPromoteButtonLink(std::string(platform::App::Identifier())); });
    Bind(updateBtns[1], [this] { ShowHideUpdatePanel(false); });
    m_updateBound = true;
  }
  Show(updateObj, true);
  if (auto* sound = flow::SoundManager::Instance()) sound->PlayPickSound();
}

void GarageUIManager::ShowMessage(const std::string& text) {
  SetText(messageText, text);
  // An empty text switches the object off, so ShowMessage({}) is how a message is cleared.
  if (gui::Text* t = messageText.Get()) t->GetGameObject().SetActive(!text.empty());
}

// ---- garage screens

void GarageUIManager::PlayClick() {
  // Raised only by ShowStartCar; every click sound of this class passes through here.
  if (m_quiet) return;
  if (auto* sound = flow::SoundManager::Instance()) sound->PlayClickSound();
}

void GarageUIManager::ShowStartCar(int index) {
  // The garage opening on its car is no press of a button: no click.
  m_quiet = true;
  // The index is passed as a step. That lands on the right car only because GarageManager::Start
  // sets its index to 0 first.
  ChangeCar(index);
  m_quiet = false;
}

void GarageUIManager::ChangeCar(int step) {
  GarageManager* garage = GarageManager::Instance();
  if (!garage) return;
  // Must come first: the skin, the price panel and the skin buttons below all read the car index
  // that this call moves.
  garage->ChangeCar(step);
  garage->ChangeCarSkin();
  ShowHideChangeCarUI();
  CheckForUnlockedSkin();
}

void GarageUIManager::SelectCar() {
  GarageManager* garage = GarageManager::Instance();
  if (!garage) return;
  const int i = garage->CarIndex();
  // The mark is added directly because the car on show is about to become the selected one. Moving
  // to another car rebuilds the text in ShowHideChangeCarUI.
  SetText(garageTexts[1], std::string(m_carData.carNames[static_cast<size_t>(i)]) + kSelectedMark);
  garage->SelectCar();
  PlayClick();
}

void GarageUIManager::ShowHideChangeCarUI() {
  GarageManager* garage = GarageManager::Instance();
  const profile::DataManager* data = profile::DataManager::Instance();
  if (!garage) return;
  // Limited because the number indexes the fixed price, rank and name tables, while the showroom
  // may hold a different number of models.
  const int i = std::clamp(garage->CarIndex(), 0, profile::CarData::kCarCount - 1);
  const auto car = static_cast<size_t>(i);
  // Without profile data the car counts as locked, so it can't be selected.
  const bool owned = data && data->GetUnlockedCar(i);
  // A locked car's price panel takes the select button's place.
  if (gui::Button* select = garageBtns[0].Get()) {
    select->SetInteractable(owned);
    select->GetGameObject().SetActive(owned);
  }
  Show(unlockPanelObj, !owned);
  SetText(unlockTexts[0], std::to_string(m_carData.carCoins[car]));
  SetText(unlockTexts[1], std::string(m_playerRank.Name(m_carData.carRanks[car])));
  SetText(garageTexts[1], std::string(m_carData.carNames[car]) + (garage->IsCarSelected() ? kSelectedMark : ""));
  PlayClick();
}

void GarageUIManager::ShowHideGaragePanelObj() {
  // The state before the press decides: if the skin screen was open, the car screen replaces it,
  // and the other way round.
  const bool skinShown = IsShown(garagePanelObjs[2]);
  // Set before CheckForUnlockedSkin, which returns at once unless the mode is 1.
  m_garageMode = skinShown ? 0 : 1;
  Show(garagePanelObjs[1], skinShown);
  Show(garagePanelObjs[2], !skinShown);
  if (gui::Button* toggle = garageBtns[6].Get())
    if (auto* image = toggle->GetGameObject().GetComponent<gui::Image>())
      image->color = skinShown ? kOptionOff : kOptionOn;
  CheckForUnlockedSkin();
  PlayClick();
}

void GarageUIManager::CheckForUnlockedSkin() {
  // On the car screen the work is skipped, because LoadLivery at the end decodes a picture file
  // and makes a thumbnail. Opening the skin screen calls this method again, so nothing is left out
  // of date.
  if (m_garageMode != 1) return;
  GarageManager* garage = GarageManager::Instance();
  const profile::DataManager* data = profile::DataManager::Instance();
  if (!garage || !data) return;
  const int car = garage->CarIndex();
  // A skin can be looked at only for an owned car; the block lies over the skins until then.
  Show(garageSkinBlockObj, !data->GetUnlockedCar(car));
  for (int j = 0; j < kBuiltInSkins; ++j) {
    const auto i = static_cast<size_t>(j);
    if (gui::Button* unlock = garageSkinUnlockBtns[i].Get())
      unlock->GetGameObject().SetActive(!data->IsSkinUnlocked(car, j));
    // Prices depend on the skin slot alone and are the same for each car.
    SetText(garageSkinPriceTexts[i], std::to_string(m_carData.carSkinCoins[i]));
  }
  garage->LoadLivery();
}

void GarageUIManager::UpdateCarSliderStats(float s, float h, float a, float b) {
  // The order matches the bar images: speed, handling, acceleration, brakes.
  const float fills[4] = {s, h, a, b};
  for (size_t i = 0; i < 4; ++i)
    if (gui::Image* bar = garageDefaultImgs[i].Get()) bar->fillAmount = std::clamp(fills[i], 0.f, 1.f);
}

void GarageUIManager::SetUploadedTexture(render::TexturePtr picture, bool isExist) {
  gui::Button* button = garageSkinBtns[kBuiltInSkins].Get();
  if (!button) return;
  if (auto* image = button->GetGameObject().GetComponent<gui::Image>()) {
    // The thumbnail it showed before is let go here: only the current one is kept.
    image->SetTexture(picture ? std::move(picture) : emptyLiveryTexture);
  }
  button->SetInteractable(isExist);
}

void GarageUIManager::SetUploadedPlayerPhoto(render::TexturePtr picture) {
  if (gui::Image* image = playerPhotoImg.Get()) image->SetTexture(std::move(picture));
}

nlohmann::json GarageUIManager::StateJson() const {
  nlohmann::json out = nlohmann::json::object();
  nlohmann::json panels = nlohmann::json::array();
  // Built from what is really active, whereas "panel" below is the number last asked for;
  // comparing the two reveals a panel switched from elsewhere.
  for (int i = 0; i < kMainPanelCount; ++i)
    if (IsPanelShown(i)) panels.push_back(kPanelNames[i]);
  out["panels"] = panels;
  out["panel"] = m_openPanel;
  out["garageMode"] = m_garageMode == 1 ? "skin" : "car";
  out["rankInfo"] = IsShown(playerRankPanelObj);
  out["update"] = IsShown(updateObj);
  out["message"] = messageText.Get() && messageText.Get()->GetGameObject().ActiveSelf() ? TextOf(messageText) : "";
  if (const GarageManager* garage = GarageManager::Instance()) {
    out["car"] = garage->CarIndex();
    out["selectedCar"] = garage->SelectedCarIndex();
    out["skin"] = flow::Prefs::Get(keys::kSelectedCarSkin, garage->CarIndex());
    out["uploading"] = garage->IsUploading();
  }
  // Names, coins and routes are read back from the labels and not from the profile, so the dump
  // shows what the player sees.
  out["carName"] = TextOf(garageTexts[1]);
  out["carLocked"] = IsShown(unlockPanelObj);
  out["name"] = TextOf(playerStatTexts[0]);
  out["coins"] = ValueLine(playerStatTexts[1]);
  out["rank"] = ValueLine(playerStatTexts[2]);
  out["rankBar"] = TextOf(playerStatTexts[3]);
  out["mode"] = flow::Prefs::Get(keys::kGameMode);
  out["escortType"] = m_escortType;
  const auto t = static_cast<size_t>(m_escortType);
  out["route"] = TextOf(escortModeTexts[t + 6]);
  out["track"] = TextOf(escortModeTexts[t + 9]);
  const gui::Slider* slider = escortModeSliders[t].Get();
  // -1 marks a missing slider, which can't be confused with a clamped level.
  out["level"] = slider ? LevelOf(slider->Value()) : -1;
  out["reward"] = {{"coins", NumberIn(escortModeTexts[t])}, {"points", NumberIn(escortModeTexts[t + 3])}};
  out["freeRoute"] = TextOf(freeModeText);
  out["sensitivity"] = TextOf(settingSensText);
  nlohmann::json highlighted = nlohmann::json::array();
  // Starts at 1 because button 0 is the way back and not an option. With each group painted from a
  // valid preference, one number per group is listed.
  for (int i = 1; i < kSettingButtonCount; ++i) {
    const gui::Button* b = settingBtns[static_cast<size_t>(i)].Get();
    const auto* image = b ? b->GetGameObject().GetComponent<gui::Image>() : nullptr;
    if (image && image->color == kOptionOn) highlighted.push_back(i);
  }
  out["settingsHighlighted"] = highlighted;
  return out;
}

}  // namespace ui
