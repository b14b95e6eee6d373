#pragma once
// AdOverlay: draws what the advertising network has on screen, over everything else (its canvas
// sorts above the HUD and the loading screen). A full-screen ad is a bright card for one of the
// network's made-up products on a dimmed screen: a countdown, then the close button
// ("AdCloseButton", which scripts can tap); a rewarded video shows its progress bar and, when it
// has played to its end, the "reward earned" moment. Banners are strips at the screen's edge.
// The dim layer takes every finger, so nothing under an ad can be pressed.
// Made and owned by AdmobManager, on a child of its persistent object.
#include <string_view>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
}
namespace gui {
class Image;
class Text;
}  // namespace gui

namespace ui {

namespace adobj {
inline constexpr std::string_view kCanvas = "Ad Canvas";
inline constexpr std::string_view kScreen = "AdScreen";
inline constexpr std::string_view kCard = "AdCard";
inline constexpr std::string_view kBrandText = "AdBrandText";
inline constexpr std::string_view kTaglineText = "AdTaglineText";
inline constexpr std::string_view kCountdownText = "AdCountdownText";
inline constexpr std::string_view kRewardText = "AdRewardText";
inline constexpr std::string_view kCloseButton = "AdCloseButton";
inline constexpr std::string_view kCallButton = "AdCallButton";
inline constexpr std::string_view kBanner = "AdBanner";
inline constexpr std::string_view kNativeBanner = "AdNativeBanner";
}  // namespace adobj

inline constexpr int kAdCanvasOrder = 1000;  // above the loading screen's 100

// One made-up product an ad card advertises.
struct AdProduct {
  std::string_view brand;
  std::string_view tagline;
  std::string_view call;  // the card's button
  unsigned char primary[3];
  unsigned char accent[3];
};
// The products, by the network's creative number (wrapped).
const AdProduct& ProductOfCreative(int creative);

class AdOverlay : public engine::Behaviour {
 public:
  void Awake() override;
  void LateUpdate() override;

 private:
  void Build();
  void ShowCard(int creative, bool rewarded);
  void BuildBanner(engine::GameObject& canvas, std::string_view name, engine::Ref<engine::GameObject>& slot);

  engine::Ref<engine::GameObject> m_screen;
  engine::Ref<engine::GameObject> m_closeButton;
  engine::Ref<engine::GameObject> m_rewardMoment;
  engine::Ref<engine::GameObject> m_progress;
  engine::Ref<gui::Image> m_progressFill;
  engine::Ref<gui::Image> m_band;
  engine::Ref<gui::Image> m_productBody;
  engine::Ref<gui::Image> m_productLabel;
  engine::Ref<gui::Image> m_productCap;
  engine::Ref<gui::Image> m_callImage;
  engine::Ref<gui::Text> m_brand;
  engine::Ref<gui::Text> m_productInitial;
  engine::Ref<gui::Text> m_tagline;
  engine::Ref<gui::Text> m_call;
  engine::Ref<gui::Text> m_countdown;
  engine::Ref<gui::Text> m_kindText;
  engine::Ref<engine::GameObject> m_banner;
  engine::Ref<engine::GameObject> m_nativeBanner;
  int m_cardCreative = -1;
  bool m_cardRewarded = false;
};

}  // namespace ui
