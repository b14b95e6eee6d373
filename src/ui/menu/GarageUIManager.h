#pragma once
// GarageUIManager: the controller of the main menu scene. It switches the seven main panels
// (garage, mode choice, quit question, loading, settings, escort set-up, free-drive set-up),
// binds every menu button once, shows the player's status (name, coins, rank, rank bar, photo),
// takes the player's name, highlights the stored option of each setting, lets the player choose
// the escort's route, track and convoy size (with the reward for that size) or the free drive's
// city, and starts a drive. It also shows the garage's state for GarageManager (car name, unlock
// panel, tuning bars, skin buttons) and the new-version notice with the store link.
//
// One per main menu scene, reached through Instance() (taken when it wakes). The menu scene's
// builder (content/scenes/MenuScene) creates every element below and sets these fields; the
// controller's Start binds them. GameSettings reaches it as its ISettingsScreen.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "escort/EscortData.h"
#include "flow/GameSettings.h"
#include "profile/CarData.h"
#include "profile/PlayerRank.h"
#include "render/Texture.h"

namespace gui {
class Button;
class Image;
class InputField;
class Slider;
class Text;
}  // namespace gui

namespace ui {

// Main panel numbers.
enum class MenuPanel : int { Garage = 0, Mode = 1, Quit = 2, Loading = 3, Settings = 4, Escort = 5, FreeDrive = 6 };
inline constexpr int kMainPanelCount = 7;
inline constexpr int kSettingButtonCount = 18;
inline constexpr int kConvoyIcons = 7;
inline constexpr int kBuiltInSkins = 4;  // skin buttons 0..3; button 4 is the livery

class GarageUIManager : public engine::Behaviour, public flow::ISettingsScreen {
 public:
  template <class T>
  using Ref = engine::Ref<T>;
  using GameObject = engine::GameObject;

  static GarageUIManager* Instance() { return s_instance.Get(); }

  // ---- set by the scene
  Ref<GameObject> unlockPanelObj;
  Ref<gui::Button> unlockBtn;
  std::array<Ref<gui::Text>, 2> unlockTexts;       // [0] price, [1] required rank
  std::array<Ref<GameObject>, 3> garagePanelObjs;  // [0] garage main panel, [1] car panel, [2] skin panel
  // [0] select car, [1] play, [2] previous car, [3] next car, [4] quit, [5] settings, [6] skin panel switch
  std::array<Ref<gui::Button>, 7> garageBtns;
  std::array<Ref<gui::Text>, 2> garageTexts;         // [1] the shown car's name
  std::array<Ref<gui::Image>, 4> garageDefaultImgs;  // tuning bars: speed, handling, acceleration, brakes
  Ref<GameObject> garageSkinBlockObj;
  std::array<Ref<gui::Button>, kBuiltInSkins + 1> garageSkinBtns;  // [4] the livery
  std::array<Ref<gui::Button>, kBuiltInSkins> garageSkinUnlockBtns;
  std::array<Ref<gui::Text>, kBuiltInSkins> garageSkinPriceTexts;
  Ref<gui::Button> garageSkinUploadBtn;
  Ref<GameObject> modePanelObj;
  std::array<Ref<gui::Button>, 3> modeBtns;  // [0] back, [1] free drive, [2] escort
  Ref<GameObject> settingPanelObj;
  std::array<Ref<gui::Button>, kSettingButtonCount> settingBtns;  // [0] back, then the options
  Ref<gui::Slider> settingSensSlider;
  Ref<gui::Text> settingSensText;
  Ref<GameObject> quitPanelObj;
  std::array<Ref<gui::Button>, 2> quitBtns;  // [0] yes, [1] no
  Ref<GameObject> loadingPanelObj;
  Ref<GameObject> playerRankPanelObj;
  Ref<gui::Button> playerRankBtn;  // the rank display: held, it shows the rank pop-up
  Ref<gui::Image> playerRankSlider;
  Ref<gui::Image> playerPhotoImg;
  Ref<gui::Button> playerPhotoBtn;
  std::array<Ref<gui::Text>, 4> playerStatTexts;  // [0] name, [1] coins, [2] rank, [3] points to the next rank
  Ref<gui::InputField> playerNameField;           // edits playerStatTexts[0]
  Ref<gui::Text> messageText;                     // a short notice (a picture that could not be used)
  Ref<GameObject> escortModePanelObj;
  std::array<Ref<gui::Slider>, escort::EscortData::kTypeCount> escortModeSliders;
  // Per escort type t: [t] coin reward, [t + 3] point reward, [t + 6] route, [t + 9] track.
  std::array<Ref<gui::Text>, 12> escortModeTexts;
  // [0] back, [1..3] start type 0..2, [4..6] route of type 0..2, [7..9] track of type 0..2.
  std::array<Ref<gui::Button>, 10> escortModeBtns;
  std::array<std::array<Ref<GameObject>, kConvoyIcons>, escort::EscortData::kTypeCount> escortContObjs;
  // The escort set-up shows one type's card at a time, chosen by its tab.
  std::array<Ref<gui::Button>, escort::EscortData::kTypeCount> escortTypeTabs;
  std::array<Ref<GameObject>, escort::EscortData::kTypeCount> escortTypeCards;
  Ref<GameObject> freeModePanelObj;
  Ref<gui::Text> freeModeText;
  std::array<Ref<gui::Button>, 3> freeModeBtns;  // [0] back, [1] next route, [2] start
  Ref<GameObject> updateObj;
  std::array<Ref<gui::Button>, 2> updateBtns;  // [0] update, [1] close
  Ref<gui::Text> updateTxt;
  // The built-in picture the livery button shows while the car has no livery ("slot5").
  render::TexturePtr emptyLiveryTexture;
  // Opens an external link (the store page); the platform's by default, a test's stand-in.
  std::function<void(std::string_view url)> openLink;

  // ---- lifecycle
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // ---- main menu
  void SetActiveGaragePanel(int index);
  void ShowHideMainPanel(int n);
  void UpdatePlayerStatusText();
  void SelectLevelToLoad(int mode, int type);
  void QuitGame(bool yes);
  void ChangeResolutionColor() override;
  void ChangeControlColor() override;
  void ChangeTrafficColor() override;
  void ChangeShadowColor() override;
  void ChangeBGMSoundColor() override;
  void ChangeSFXSoundColor() override;
  void ChangeSensitivity();
  void UpdateSensitivity();
  void SaveUsername();
  void OnPressRankInfo();
  void OnReleaseRankInfo();
  void ShowHideCarContainer(int type);
  void CheckCarContainerPrefs(int type);
  void CheckIfHaveEscortCar();
  void ChangeEscortRoute(int type);
  void ChangeEscortTrack(int type);
  void ChangeFreeRoute();
  void ShowEscortType(int type);  // the tab of one escort type
  void SetPromoteButtonLink(const std::string& productName);
  void ShowHideUpdatePanel(bool isShow);
  void ShowMessage(const std::string& text);  // empty hides it

  // ---- garage screens (GarageManager calls these)
  void ChangeCar(int step);
  void ShowStartCar(int index);  // ChangeCar at the garage's start, without the click
  void SelectCar();
  void ShowHideChangeCarUI();
  void ShowHideGaragePanelObj();
  void CheckForUnlockedSkin();
  void UpdateCarSliderStats(float s, float h, float a, float b);
  void SetUploadedTexture(render::TexturePtr picture, bool isExist);
  void SetUploadedPlayerPhoto(render::TexturePtr picture);

  // ---- state
  int GarageMode() const { return m_garageMode; }
  int OpenPanel() const { return m_openPanel; }
  int ShownEscortType() const { return m_escortType; }
  bool IsPanelShown(int n) const;
  const escort::EscortData& EscortTable() const { return m_escortData; }
  // The last link opened by the update button (kept for tests and the state dump).
  const std::string& LastOpenedLink() const { return m_lastLink; }
  // The "menu" section of the state dump.
  nlohmann::json StateJson() const;

  static std::string CoinStatusText(const std::string& coins);
  static std::string RankStatusText(const std::string& rank);
  static std::string UpdateNoticeText(const std::string& version);
  static std::string StoreLink(const std::string& productName);
  // Whether the configured newest version is a later release than the running one (the menu
  // then shows the new-version notice when it opens).
  static bool IsNewerVersion(std::string_view offered, std::string_view running);

 private:
  void BindButtons();
  void BindGarageButtons();
  void PaintGroup(int first, int last, int chosen);
  void ShowConvoy(int type, int level);
  // The interstitial shown before a drive: the advertising manager's call goes here.
  void ShowInterstitialAd();
  void PlayClick();

  static inline Ref<GarageUIManager> s_instance;
  int m_garageMode = 0;
  int m_openPanel = -1;
  int m_escortType = 0;
  bool m_bound = false;
  bool m_updateBound = false;
  bool m_settingStatus = false;  // the status texts are being set: the name field's edit is not the player's
  bool m_startingDrive = false;
  bool m_quiet = false;
  profile::CarData m_carData;
  profile::PlayerRank m_playerRank;
  std::array<Ref<GameObject>, kMainPanelCount> m_garagePanelList;
  escort::EscortData m_escortData;
  std::string m_lastLink;
};

}  // namespace ui
