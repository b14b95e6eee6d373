#pragma once
// GameSettings: applies the stored settings when the game starts (writing the first-start
// defaults), and changes one setting when the player picks an option on the settings screen.
// Sits on a persistent object of the start-up scene, after SoundManager (applying the settings
// switches music and sound effects). One live copy; a second destroys its own object.
//
// On a desktop "the screen" is the display the window is on: quality 0 and 1 draw the 3D view at
// half its width and height, scaled up to the window (a render scale, the monitor's mode is left
// alone); 2 and 3 draw at full size.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace flow {

struct DisplaySize {
  int width = 1280;  // pixels
  int height = 720;  // pixels
};

// What the settings screen of the main menu does when a setting changes: re-highlight that
// setting's buttons. Implemented by the main menu's garage screen, found among the loaded objects.
class ISettingsScreen {
 public:
  virtual ~ISettingsScreen() = default;
  virtual void ChangeResolutionColor() = 0;
  virtual void ChangeControlColor() = 0;
  virtual void ChangeTrafficColor() = 0;
  virtual void ChangeShadowColor() = 0;
  virtual void ChangeBGMSoundColor() = 0;
  virtual void ChangeSFXSoundColor() = 0;
};

class GameSettings : public engine::Behaviour {
 public:
  static GameSettings* Instance() { return s_instance.Get(); }

  // The size of the display the game runs on; the app sets it once it knows (headless: the
  // --size it was given).
  static void SetDisplay(DisplaySize size);
  static DisplaySize Display();
  // Whether the window's frames wait for the display's refresh, as the window got it (the app
  // sets it once the window is open; without a window it stays off).
  static void SetVSync(bool on);

  void Awake() override;
  void OnDestroy() override;

  void SetGameSettings();
  void ChangeResolution(int option);
  void ChangeSteerMode(int option);
  void ChangeTrafficMode(int option);
  void ChangeShadowMode(int option);
  void ChangeBGMSoundMode(int option);
  void ChangeSFXSoundMode(int option);

  int ScreenWidth() const { return m_screenWidth; }
  int ScreenHeight() const { return m_screenHeight; }
  // The resolution the 3D view is drawn at now, and the share of the display that is.
  DisplaySize Resolution() const { return m_resolution; }
  float RenderScale() const;
  // Display facts in force: vertical sync as the window got it (on a desktop it is asked for
  // and the frame limiter of the quality setting still caps the rate), no anti-aliasing, no
  // screen sleep. The "settings" section of the state dump reports them with the rest.
  bool VSync() const;
  int AntiAliasing() const { return 0; }
  bool KeepsScreenOn() const { return true; }
  // The "settings" section of the state dump.
  nlohmann::json StateJson() const;

 private:
  void Rehighlight(void (ISettingsScreen::*change)());

  static inline engine::Ref<GameSettings> s_instance;
  int m_screenWidth = 0;   // pixels
  int m_screenHeight = 0;  // pixels
  DisplaySize m_resolution;
};

}  // namespace flow
