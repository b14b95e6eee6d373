#pragma once
// IAdvertising: the advertising manager (AdmobManager) as the HUD's toll, gas and restart buttons
// use it: which reward the next rewarded video earns, and the video itself. The advertising
// manager implements it and registers itself while it lives; without one the HUD skips the ads.
#include "engine/Seam.h"

namespace ui {

class IAdvertising : public engine::Seam<IAdvertising> {
 public:
  // AdmobManager.modeIndex: 1 the video opens the toll gate, 0 it fills the tank, -1 no reward.
  virtual void SetAdModeIndex(int modeIndex) = 0;
  virtual void ShowRewardedVideoAd() = 0;
  // False when the player has switched advertising off: the HUD then hides its buttons that pay
  // with a video, since they could never pay.
  virtual bool OffersRewardedVideos() const { return true; }

 protected:
  ~IAdvertising() = default;
};

}  // namespace ui
