/*
 * Shows adverts and banners by mirroring the ad network's state. Build makes the widgets once at
 * Awake, with the ad screen and both banners hidden; LateUpdate then reads the network each frame
 * and switches, fills and places them. The overlay keeps no ad state beyond the creative and kind
 * last painted on the card. Taps go to AdmobManager, and their effect comes back through the
 * network's state on a later update. While there is no manager, the widgets stay as they were.
 */
#include "ui/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "gui/Widgets.h"
#include "platform/ads/AdNetwork.h"
#include "ui/AdmobManager.h"

namespace ui {

namespace {

using engine::GameObject;
using glm::vec2;
namespace ads = platform::ads;

constexpr render::Color32 kDim{6, 10, 18, 215};
constexpr render::Color32 kCardColor{255, 253, 246, 255};
constexpr render::Color32 kInk{34, 38, 48, 255};
constexpr render::Color32 kSubtleInk{96, 104, 120, 255};
constexpr render::Color32 kBadge{255, 200, 40, 255};
constexpr render::Color32 kWhite{255, 255, 255, 255};
constexpr render::Color32 kGold{255, 214, 64, 255};
constexpr render::Color32 kCloseColor{40, 44, 56, 235};
constexpr render::Color32 kTrack{220, 222, 228, 255};
constexpr vec2 kCardSize{1160.f, 720.f};  // canvas units
constexpr float kCanvasPerDp = 2.f;       // canvas units per density-independent pixel of a banner

// An ad's creative number picks a row by its remainder, so adding, removing or moving a row
// changes the product that existing numbers show. The line breaks suit the card; banners turn them
// into spaces.
constexpr AdProduct kProducts[] = {
    {"KOPI KILAT", "Iced palm-sugar coffee.\nWakes up the whole convoy.", "ORDER NOW", {122, 74, 42}, {246, 222, 178}},
    {"MIE JOSS", "Spicy fried noodles,\nready in three minutes.", "BUY NOW", {214, 44, 36}, {255, 206, 48}},
    {"OLI TURBO", "Engine oil for\npolice-grade revs.", "SHOP NOW", {28, 86, 196}, {212, 222, 236}},
    {"OJEK GESIT",
     "A motorbike ride anywhere\nin the city in five minutes.",
     "INSTALL",
     {22, 160, 84},
     {236, 250, 240}},
    {"TEH SEGAR", "Jasmine tea,\ncold from the fridge.", "BUY NOW", {0, 140, 140}, {255, 240, 200}},
    {"BAN KUAT", "Tyres that grip\nin the monsoon rain.", "FIND A SHOP", {58, 62, 70}, {255, 140, 0}},
};

render::Color32 Rgb(const unsigned char (&c)[3]) { return {c[0], c[1], c[2], 255}; }

// Builds a coloured plate that lets touches through; callers that want touches set raycastTarget
// again. Just panel_white is sliced, which keeps its corners from stretching with the size. Anchor
// (0, 0) is the top left and (1, 1) the bottom right, and offsets grow right and down.
gui::Image& Plate(const std::string& name, GameObject& parent, vec2 anchor, vec2 offset, vec2 size,
                  render::Color32 color, const std::string& sprite = "panel_white") {
  gui::Image& image = gui::CreateImage(name, parent, sprite, anchor, offset, size);
  if (sprite == "panel_white") image.type = gui::Image::Type::Sliced;
  image.color = color;
  image.raycastTarget = false;
  return image;
}

gui::Text& Words(const std::string& name, GameObject& parent, const std::string& text, float size, vec2 anchor,
                 vec2 offset, vec2 box, render::Color32 color, bool bold = true) {
  gui::Text& t = gui::CreateText(name, parent, text, size, anchor, offset, box);
  t.horizontal = gui::HorizontalAlign::Center;
  t.vertical = gui::VerticalAlign::Middle;
  t.bold = bold;
  t.color = color;
  t.raycastTarget = false;
  return t;
}

// Called each frame from LateUpdate, so the setter runs on a change alone; a null object is
// ignored.
void SetActive(GameObject* go, bool active) {
  if (go && go->ActiveSelf() != active) go->SetActive(active);
}

void SetText(gui::Text* text, const std::string& value) {
  if (text && text->GetText() != value) text->SetText(value);
}

}  // namespace

// Folds any number into the table, negative ones too: with six rows 7 gives row 1, and -1 gives
// (-1 + 6) % 6 = 5, the last row. A plain remainder would index before the table.
const AdProduct& ProductOfCreative(int creative) {
  constexpr int count = static_cast<int>(std::size(kProducts));
  return kProducts[((creative % count) + count) % count];
}

void AdOverlay::Awake() { Build(); }

void AdOverlay::Build() {
  GameObject& canvas = gui::CreateCanvas(std::string(adobj::kCanvas), kAdCanvasOrder);
  canvas.GetTransform().SetParent(&GetGameObject().GetTransform(), false);

  // The dimmed screen takes the fingers meant for what is under the ad.
  GameObject& screen = gui::CreateUIObject(std::string(adobj::kScreen), canvas);
  screen.GetComponent<gui::RectTransform>()->Stretch();
  screen.AddComponent<gui::Image>().color = kDim;
  m_screen = screen;

  gui::Image& card = Plate(std::string(adobj::kCard), screen, {0.5f, 0.5f}, {0.f, 0.f}, kCardSize, kCardColor);
  GameObject& c = card.GetGameObject();
  m_band = Plate("AdBand", c, {0.5f, 0.f}, {0.f, 0.f}, {kCardSize.x, 150.f}, kInk);
  m_brand = Words(std::string(adobj::kBrandText), c, "", 84.f, {0.5f, 0.f}, {0.f, 10.f}, {900.f, 130.f}, kWhite);
  m_brand->outlineColor = render::Color32{0, 0, 0, 90};
  Plate("AdSponsorBadge", c, {0.f, 0.f}, {34.f, 40.f}, {92.f, 56.f}, kBadge);
  Words("AdSponsorText", c, "Ad", 34.f, {0.f, 0.f}, {34.f, 40.f}, {92.f, 56.f}, kInk);
  m_kindText = &Words("AdKindText", c, "", 24.f, {1.f, 0.f}, {-40.f, 150.f}, {360.f, 44.f}, kSubtleInk, false);

  // The product: a bottle-like pack with its label, a cap and the brand's initial.
  GameObject& art = gui::CreateUIObject("AdProductArt", c, {0.f, 0.5f}, {110.f, 60.f}, {300.f, 440.f});
  m_productCap = Plate("AdProductCap", art, {0.5f, 0.f}, {0.f, 0.f}, {120.f, 70.f}, kInk);
  // The body starts 56 down while the cap is 70 tall, so they overlap by 14 and leave no gap; 56 +
  // 384 fills the art's height of 440.
  m_productBody = Plate("AdProductBody", art, {0.5f, 0.f}, {0.f, 56.f}, {240.f, 384.f}, kInk);
  m_productLabel = Plate("AdProductLabel", art, {0.5f, 0.f}, {0.f, 170.f}, {240.f, 160.f}, kWhite);
  m_productInitial = Words("AdProductInitial", art, "", 110.f, {0.5f, 0.f}, {0.f, 170.f}, {240.f, 160.f}, kInk);
  gui::Image& shine = Plate("AdProductShine", art, {0.f, 0.f}, {34.f, 80.f}, {22.f, 330.f}, {255, 255, 255, 90});
  (void)shine;

  m_tagline =
      Words(std::string(adobj::kTaglineText), c, "", 48.f, {0.5f, 0.5f}, {170.f, -90.f}, {700.f, 200.f}, kInk, false);
  m_tagline->wrap = true;
  gui::Button& call = gui::CreateButton(std::string(adobj::kCallButton), c, "panel_white", {0.5f, 0.5f}, {170.f, 80.f},
                                        {420.f, 110.f}, "BUY NOW");
  // The image and label are kept because ShowCard recolours the button and changes its words per
  // product.
  m_callImage = call.GetGameObject().GetComponent<gui::Image>();
  m_callImage->type = gui::Image::Type::Sliced;
  if (auto* label = call.GetGameObject().GetComponentInChildren<gui::Text>()) {
    label->bold = true;
    label->fontSize = 44.f;
    label->color = kWhite;
    m_call = label;
  }
  call.onClick.AddListener([] {
    if (AdmobManager* m = AdmobManager::Instance()) m->Network().ClickAd();
  });

  // The countdown, the video's progress and the reward moment, along the bottom.
  m_countdown =
      Words(std::string(adobj::kCountdownText), c, "", 36.f, {0.5f, 1.f}, {170.f, -110.f}, {700.f, 56.f}, kSubtleInk);
  GameObject& progress = gui::CreateUIObject("AdProgress", c, {0.5f, 1.f}, {0.f, -40.f}, {kCardSize.x - 80.f, 18.f});
  Plate("AdProgressTrack", progress, {0.5f, 0.5f}, {0.f, 0.f}, {kCardSize.x - 80.f, 18.f}, kTrack, "");
  // Anchored at its left edge, so that setting the width in LateUpdate moves the right end alone.
  gui::Image& fill = Plate("AdProgressFill", progress, {0.f, 0.5f}, {0.f, 0.f}, {kCardSize.x - 80.f, 18.f}, kBadge, "");
  m_progressFill = fill;
  m_progress = progress;

  // Over the whole card below its band, so nothing of the advert shows through.
  GameObject& reward = gui::CreateUIObject("AdRewardMoment", c, {0.5f, 1.f}, {0.f, 0.f}, {kCardSize.x, 570.f});
  Plate("AdRewardBackdrop", reward, {0.5f, 0.5f}, {0.f, 0.f}, {kCardSize.x, 570.f}, {20, 120, 64, 255});
  Plate("AdRewardCoin", reward, {0.5f, 0.5f}, {-430.f, -20.f}, {160.f, 160.f}, kWhite, "coin");
  gui::Text& rewardText = Words(std::string(adobj::kRewardText), reward, "REWARD EARNED!", 84.f, {0.5f, 0.5f},
                                {110.f, -50.f}, {760.f, 120.f}, kGold);
  rewardText.wrap = false;
  rewardText.outlineColor = render::Color32{0, 0, 0, 140};
  Words("AdRewardHint", reward, "Close the ad to drive on", 36.f, {0.5f, 0.5f}, {90.f, 40.f}, {800.f, 60.f},
        kWhite, false)
      .wrap = false;
  m_rewardMoment = reward;

  // Close: round, top right, only once the countdown has run out.
  gui::Button& close =
      gui::CreateButton(std::string(adobj::kCloseButton), c, "plate_round", {1.f, 0.f}, {-6.f, 6.f}, {96.f, 96.f}, "X");
  close.GetGameObject().GetComponent<gui::Image>()->color = kCloseColor;
  if (auto* label = close.GetGameObject().GetComponentInChildren<gui::Text>()) {
    label->bold = true;
    label->fontSize = 48.f;
    label->color = kWhite;
  }
  // Closing just asks the manager; the screen goes off when the network no longer reports a shown
  // ad.
  close.onClick.AddListener([] {
    if (AdmobManager* m = AdmobManager::Instance()) m->CloseAd();
  });
  m_closeButton = close.GetGameObject();
  // Hiding the screen hides the card under it. The banners below hang from the canvas instead, so
  // they can show with no full-screen ad.
  screen.SetActive(false);

  BuildBanner(canvas, adobj::kBanner, m_banner);
  BuildBanner(canvas, adobj::kNativeBanner, m_nativeBanner);
}

// Builds one hidden banner strip and hands it back in slot. LateUpdate finds the parts by the name
// suffixes Text, CallText and Call, so these must match there; the size given here is replaced
// when the banner is placed.
void AdOverlay::BuildBanner(GameObject& canvas, std::string_view name, engine::Ref<GameObject>& slot) {
  gui::Image& strip = Plate(std::string(name), canvas, {0.5f, 0.f}, {0.f, 0.f}, {640.f, 100.f}, kCardColor);
  // The strip takes the touches on it, which would otherwise reach what lies under the banner.
  strip.raycastTarget = true;
  GameObject& go = strip.GetGameObject();
  Plate(std::string(name) + "Badge", go, {0.f, 0.5f}, {12.f, 0.f}, {56.f, 40.f}, kBadge);
  Words(std::string(name) + "Sponsor", go, "Ad", 24.f, {0.f, 0.5f}, {12.f, 0.f}, {56.f, 40.f}, kInk);
  gui::Text& text = Words(std::string(name) + "Text", go, "", 40.f, {0.f, 0.5f}, {0.f, 0.f}, {100.f, 80.f}, kInk);
  text.wrap = false;
  text.bestFit = true;
  text.horizontal = gui::HorizontalAlign::Left;
  // The left inset of 84 clears the badge, which ends at 12 + 56 = 68, and the right one of 250
  // clears the call plate's 12 + 220 = 232.
  text.GetGameObject().GetComponent<gui::RectTransform>()->Stretch(84.f, 8.f, 250.f, 8.f);
  gui::Image& call = Plate(std::string(name) + "Call", go, {1.f, 0.5f}, {-12.f, 0.f}, {220.f, 64.f}, kInk);
  gui::Text& callText = Words(std::string(name) + "CallText", call.GetGameObject(), "", 30.f, {0.5f, 0.5f}, {0.f, 0.f},
                              {210.f, 60.f}, kWhite);
  callText.wrap = false;
  callText.bestFit = true;
  go.SetActive(false);
  slot = go;
}

// Paints the product onto the card, and returns early while the same creative and kind stay up, as
// LateUpdate calls it on each frame with an ad.
void AdOverlay::ShowCard(int creative, bool rewarded) {
  if (creative == m_cardCreative && rewarded == m_cardRewarded) return;
  m_cardCreative = creative;
  m_cardRewarded = rewarded;
  const AdProduct& p = ProductOfCreative(creative);
  const render::Color32 primary = Rgb(p.primary);
  const render::Color32 accent = Rgb(p.accent);
  if (m_band) m_band->color = primary;
  if (m_productBody) m_productBody->color = primary;
  if (m_productCap) m_productCap->color = accent;
  if (m_productLabel) m_productLabel->color = accent;
  if (m_callImage) m_callImage->color = primary;
  SetText(m_brand.Get(), std::string(p.brand));
  // Takes one byte, so a brand has to start with a plain ASCII letter.
  SetText(m_productInitial.Get(), std::string(p.brand.substr(0, 1)));
  if (m_productInitial) m_productInitial->color = primary;
  SetText(m_tagline.Get(), std::string(p.tagline));
  SetText(m_call.Get(), std::string(p.call));
  SetText(m_kindText.Get(), rewarded ? "Rewarded video" : "Advertisement");
}

void AdOverlay::LateUpdate() {
  const AdmobManager* manager = AdmobManager::Instance();
  if (!manager) return;
  const ads::AdNetwork& net = manager->Network();
  const std::optional<ads::ShownAd> shown = net.Shown();
  SetActive(m_screen.Get(), shown.has_value());
  if (shown) {
    const bool rewarded = shown->kind == ads::AdKind::RewardedVideo;
    ShowCard(shown->creative, rewarded);
    // Rounded up, so 4.2 s reads as 5 and 0 is not shown while time is left.
    const int left = static_cast<int>(std::ceil(shown->SecondsLeft()));
    std::string countdown;
    if (!shown->CanClose())
      countdown = rewarded ? fmt::format("Reward in {} s", left) : fmt::format("Close in {}", left);
    SetText(m_countdown.Get(), countdown);
    SetActive(m_closeButton.Get(), shown->CanClose());
    SetActive(m_rewardMoment.Get(), shown->rewardEarned);
    SetActive(m_progress.Get(), rewarded);
    if (m_progressFill && shown->lengthSeconds > 0.f) {
      // At 7.5 s of 30 the share is 0.25, so the fill is 1080 * 0.25 = 270 wide; the cap at 1
      // keeps it on the track.
      const float share = std::min(1.f, shown->shownSeconds / shown->lengthSeconds);
      if (auto* rt = m_progressFill->GetGameObject().GetComponent<gui::RectTransform>())
        rt->sizeDelta.x = (kCardSize.x - 80.f) * share;
    }
  }

  // Banners: the last one of each kind that came back with an ad.
  bool banner = false;
  bool native = false;
  for (const ads::BannerView& view : net.Banners()) {
    if (!view.loaded) continue;
    GameObject* go = view.kind == ads::AdKind::NativeBanner ? m_nativeBanner.Get() : m_banner.Get();
    if (!go) continue;
    (view.kind == ads::AdKind::NativeBanner ? native : banner) = true;
    auto* rt = go->GetComponent<gui::RectTransform>();
    // A banner 320 wide becomes 640 canvas units. Full width gives 0 for now, because the anchors
    // set further down decide it.
    const float width = view.width == ads::kFullWidth ? 0.f : static_cast<float>(view.width) * kCanvasPerDp;
    const float height = static_cast<float>(view.height) * kCanvasPerDp;
    if (view.relative) {
      vec2 anchor{0.5f, 0.f};
      switch (view.position) {
        case ads::BannerPosition::TopLeft: anchor = {0.f, 0.f}; break;
        case ads::BannerPosition::TopCenter: anchor = {0.5f, 0.f}; break;
        case ads::BannerPosition::TopRight: anchor = {1.f, 0.f}; break;
        case ads::BannerPosition::Center: anchor = {0.5f, 0.5f}; break;
        case ads::BannerPosition::BottomLeft: anchor = {0.f, 1.f}; break;
        case ads::BannerPosition::BottomCenter: anchor = {0.5f, 1.f}; break;
        case ads::BannerPosition::BottomRight: anchor = {1.f, 1.f}; break;
      }
      const float margin = static_cast<float>(view.margin) * kCanvasPerDp;
      // The margin pushes inwards from the edges the anchor touches: a margin of 8 gives (-16,
      // -16) at the bottom right and (0, -16) at the bottom centre; the centre ignores it.
      const vec2 offset{anchor.x == 0.f   ? margin
                        : anchor.x == 1.f ? -margin
                                          : 0.f,
                        anchor.y == 0.f   ? margin
                        : anchor.y == 1.f ? -margin
                                          : 0.f};
      rt->Place(anchor, offset, {width, height});
    } else {
      rt->Place({0.f, 0.f}, {static_cast<float>(view.x) * kCanvasPerDp, static_cast<float>(view.y) * kCanvasPerDp},
                {width, height});
    }
    if (view.width == ads::kFullWidth) {
      // From its left edge to the screen's right edge, at the placed height.
      const float left = view.relative ? 0.f : rt->AnchoredPosition().x;
      rt->anchorMin.x = 0.f;
      rt->anchorMax.x = 1.f;
      rt->pivot.x = 0.f;
      rt->SetAnchoredPosition({left, rt->AnchoredPosition().y});
      // With anchors at both edges the size is added to the parent's width: on a 1920-wide canvas,
      // left 100 gives 1920 - 100 = 1820, ending at the right edge.
      rt->sizeDelta.x = -left;
    }
    const AdProduct& p = ProductOfCreative(view.creative);
    go->GetComponent<gui::Image>()->color = Rgb(p.accent);
    const std::string prefix(go->Name());
    for (gui::Text* t : go->GetComponentsInChildren<gui::Text>(true)) {
      const std::string& n = t->GetGameObject().Name();
      // The whole name is compared, since CallText ends in Text too; the sponsor mark matches
      // neither and keeps its look.
      if (n == prefix + "Text") {
        std::string tagline(p.tagline);
        std::replace(tagline.begin(), tagline.end(), '\n', ' ');
        SetText(t, fmt::format("{}  {}", p.brand, tagline));
        t->color = Rgb(p.primary);
      } else if (n == prefix + "CallText") {
        SetText(t, std::string(p.call));
      }
    }
    for (gui::Image* image : go->GetComponentsInChildren<gui::Image>(true))
      if (image->GetGameObject().Name() == prefix + "Call") image->color = Rgb(p.primary);
  }
  // A strip that no loaded banner claimed in this pass is switched off here.
  SetActive(m_banner.Get(), banner);
  SetActive(m_nativeBanner.Get(), native);
}

}  // namespace ui
