/*
 * Fills one scene with the 3D yard and a canvas of widgets in fixed states. The registered builder
 * runs BuildGallery, which makes the yard first, because the minimap picture shows a texture the
 * yard hands back. The widget panel is then stacked row by row: BuildGallery keeps a running y,
 * passes it to one helper per group and adds that group's height itself, so a helper's layout and
 * the step after its call must change together. The panel's height is set last, from the final y.
 */
#include "content/gallery/GalleryScene.h"

#include <string>

#include <fmt/core.h>

#include "engine/World.h"
#include "engine/render/RenderGallery.h"
#include "flow/Debugging.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"

namespace content::gallery {
namespace {

// The panel is laid out in a 1920x1080 reference canvas that always fits the window, so it
// keeps its proportions at 16:9, 4:3 and 21:9 alike.
constexpr glm::vec2 kReference{1920.f, 1080.f};
constexpr glm::vec2 kPanelSize{820.f, 1040.f};  // canvas units; the height shrinks to the rows
constexpr float kRow = 64.f;                    // canvas units between widget rows
constexpr render::Color32 kPanelTint{30, 34, 46, 225};
constexpr render::Color32 kLabelColor{235, 235, 240, 255};
constexpr render::Color32 kButtonColor{60, 120, 215, 255};

// Anchor and pivot both sit at the parent's top-left corner, so `offset` is where the text box
// begins, with y growing downwards. The text is returned by reference so that callers can override
// the defaults set here, as the title does with its colour.
gui::Text& Caption(engine::GameObject& parent, const std::string& name, const std::string& text, glm::vec2 offset,
                   glm::vec2 size, float fontSize = 26.f) {
  gui::Text& t = gui::CreateText(name, parent, text, fontSize, {0.f, 0.f}, offset, size);
  t.GetGameObject().GetComponent<gui::RectTransform>()->pivot = {0.f, 0.f};
  t.color = kLabelColor;
  t.vertical = gui::VerticalAlign::Middle;
  return t;
}

// Places a widget by its top-left corner inside the panel.
void TopLeft(engine::GameObject& go, glm::vec2 offset) {
  // The widget must have a RectTransform, as the pointer is used without a test.
  gui::RectTransform* rt = go.GetComponent<gui::RectTransform>();
  rt->pivot = {0.f, 0.f};
  rt->SetAnchoredPosition(offset);
}

// Returns the widget it was given, so a creation call can be wrapped in the placing and still
// yield its own type. The empty offset passed to the creation calls is replaced here.
template <typename T>
T& AtTopLeft(T& widget, glm::vec2 offset) {
  TopLeft(widget.GetGameObject(), offset);
  return widget;
}

// Buttons are 180 wide and their callers step by 195, which leaves gaps of 15; the third ends at
// 590 + 180 = 770, inside the 820 panel.
gui::Button& GalleryButton(engine::GameObject& panel, const char* name, const char* label, glm::vec2 offset) {
  gui::Button& button =
      AtTopLeft(gui::CreateButton(name, panel, "panel_white", {0.f, 0.f}, {}, {180.f, 56.f}, label), offset);
  if (auto* background = button.GetGameObject().GetComponent<gui::Image>()) {
    background->type = gui::Image::Type::Sliced;
    background->color = kButtonColor;
  }
  return button;
}

void BuildButtons(engine::GameObject& panel, float y) {
  Caption(panel, "Buttons Caption", "Buttons", {24.f, y}, {180.f, 56.f});
  GalleryButton(panel, "Normal Button", "Normal", {200.f, y});
  gui::Button& pressed = GalleryButton(panel, "Pressed Button", "Pressed", {395.f, y});
  // Held down for the picture: the normal state wears the pressed tint.
  pressed.pressedColor = {140, 140, 150, 255};
  // Assigning the colour fields runs no code, so the graphic is also tinted directly below.
  pressed.normalColor = pressed.pressedColor;
  if (pressed.targetGraphic) pressed.targetGraphic->SetTint(pressed.pressedColor);
  gui::Button& disabled = GalleryButton(panel, "Disabled Button", "Disabled", {590.f, y});
  disabled.SetInteractable(false);
}

// Two rows: the slider at y and the toggle one kRow further down. The slider is 32 high in a 40
// high row, hence the 4 units added to its y.
void BuildControls(engine::GameObject& panel, float y) {
  Caption(panel, "Slider Caption", "Slider", {24.f, y}, {180.f, 40.f});
  gui::Slider& slider =
      AtTopLeft(gui::CreateSlider("Whole Slider", panel, {0.f, 0.f}, {}, {420.f, 32.f}), {200.f, y + 4.f});
  slider.wholeNumbers = true;
  slider.SetRange(0.f, 10.f);
  slider.SetValue(7.f, false);
  // The listener is added only after the slider got its value, so the starting "7" is written by
  // hand and must match SetValue above.
  gui::Text& value = Caption(panel, "Slider Value", "7", {640.f, y}, {120.f, 40.f});
  // The listener outlives this function, so it holds its own Ref, by value, and does nothing once
  // that Ref is empty.
  engine::Ref<gui::Text> valueText(&value);
  slider.onValueChanged.AddListener([valueText](float v) {
    if (valueText) valueText->SetText(fmt::format("{:.0f}", v));
  });

  float ty = y + kRow;
  Caption(panel, "Toggle Caption", "Toggle", {24.f, ty}, {180.f, 48.f});
  gui::Toggle& toggle = AtTopLeft(gui::CreateToggle("Toggle", panel, {0.f, 0.f}, {}, {48.f, 48.f}), {200.f, ty});
  toggle.SetIsOn(true, false);
  Caption(panel, "Toggle Label", "Sirine on", {264.f, ty}, {300.f, 48.f});
}

// The whole row is 96 high: the tall pictures fill it, while the bar (y to y + 40) and its track
// (y + 56 to y + 96) share it. BuildGallery steps by the same 96.
void BuildImages(engine::GameObject& panel, float y) {
  Caption(panel, "Images Caption", "Images", {24.f, y}, {180.f, 96.f});
  gui::Image& horizontal =
      AtTopLeft(gui::CreateImage("Fill Horizontal", panel, "panel_white", {0.f, 0.f}, {}, {150.f, 40.f}), {200.f, y});
  horizontal.type = gui::Image::Type::Filled;
  horizontal.fillMethod = gui::FillMethod::Horizontal;
  horizontal.fillOrigin = gui::fill::kLeft;
  // 0.65 of the 150 wide bar is 97.5 units, to be compared with the full track below it.
  horizontal.fillAmount = 0.65f;
  horizontal.color = {80, 200, 120, 255};
  gui::Image& vertical =
      AtTopLeft(gui::CreateImage("Fill Vertical", panel, "panel_white", {0.f, 0.f}, {}, {40.f, 96.f}), {370.f, y});
  vertical.type = gui::Image::Type::Filled;
  vertical.fillMethod = gui::FillMethod::Vertical;
  vertical.fillOrigin = gui::fill::kBottom;
  vertical.fillAmount = 0.4f;
  vertical.color = {90, 160, 255, 255};
  gui::Image& radial =
      AtTopLeft(gui::CreateImage("Fill Radial", panel, "coin", {0.f, 0.f}, {}, {96.f, 96.f}), {430.f, y});
  radial.type = gui::Image::Type::Filled;
  radial.fillMethod = gui::FillMethod::Radial360;
  radial.fillOrigin = gui::fill::k360Top;
  // 0.7 of a full turn is 252 degrees, starting at the top.
  radial.fillAmount = 0.7f;
  gui::Image& sliced =
      AtTopLeft(gui::CreateImage("Sliced Panel", panel, "panel", {0.f, 0.f}, {}, {240.f, 96.f}), {546.f, y});
  sliced.type = gui::Image::Type::Sliced;
  sliced.color = {255, 200, 60, 255};
  // A child of the sliced image, so its offset counts from that image's corner and not from the
  // panel's.
  Caption(sliced.GetGameObject(), "Sliced Label", "9-slice", {20.f, 0.f}, {200.f, 96.f});
  // Underneath the horizontal bar: its full length, for scale.
  gui::Image& track =
      AtTopLeft(gui::CreateImage("Fill Track", panel, "panel_white", {0.f, 0.f}, {}, {150.f, 40.f}), {200.f, y + 56.f});
  // The bar's green at a lower alpha, so that the two read as a pair.
  track.color = {80, 200, 120, 90};
}

// The input field takes the first row; the list begins kRow + 8 = 72 below y and is 150 high.
// BuildGallery repeats these numbers when it steps to the next group.
void BuildInputAndScroll(engine::GameObject& panel, float y) {
  Caption(panel, "Input Caption", "Input", {24.f, y}, {180.f, 56.f});
  gui::InputField& field =
      AtTopLeft(gui::CreateInputField("Name Field", panel, {0.f, 0.f}, {}, {560.f, 56.f}, 28.f), {200.f, y});
  field.SetText("Budi Santoso");
  field.SetCharacterLimit(24);
  if (field.placeholder) field.placeholder->SetText("Player name");

  float sy = y + kRow + 8.f;
  Caption(panel, "Scroll Caption", "Scroll", {24.f, sy}, {180.f, 56.f});
  gui::ScrollView& scroll =
      AtTopLeft(gui::CreateScrollView("Rank List", panel, {0.f, 0.f}, {}, {560.f, 150.f}, {560.f, 400.f}), {200.f, sy});
  // Rows are parented to the content object, not to the view, so that they move with it. The
  // content is 400 high in a 150 high view, which leaves 250 to scroll.
  engine::GameObject& content = scroll.content->GetGameObject();
  const char* ranks[] = {"Bhayangkara Dua",    "Bhayangkara Satu", "Bhayangkara Kepala", "Ajun Brigadir Dua",
                         "Ajun Brigadir Satu", "Ajun Brigadir",    "Brigadir Dua",       "Brigadir Satu"};
  // Eight rows at a step of 48 from 6 put the last at 342, ending at 386, within the content's
  // 400. More ranks need a taller content size above.
  float ry = 6.f;
  int index = 1;
  for (const char* rank : ranks) {
    gui::Text& t = Caption(content, fmt::format("Rank {}", index), fmt::format("{}. {}", index, rank), {14.f, ry},
                           {520.f, 44.f}, 24.f);
    // Odd rows are white and even ones bluish, to tell neighbouring lines apart.
    t.color = index % 2 ? render::Color32{255, 255, 255, 255} : render::Color32{200, 220, 255, 255};
    ry += 48.f;
    ++index;
  }
  scroll.ScrollBy({0.f, -40.f});
}

void BuildTexts(engine::GameObject& panel, float y) {
  gui::Text& rich = Caption(panel, "Rich Text",
                            "<b>Bold</b> <i>italic</i> <color=#ff5050>red</color> <color=#50c8ff>blue</color> "
                            "<size=40>big</size> <sprite name=coin> 1.250",
                            {24.f, y}, {772.f, 60.f}, 30.f);
  // Without this flag the tags would show as plain characters.
  rich.richText = true;
  gui::Text& name =
      Caption(panel, std::string(kPlayerName), std::string(kPlayerNameText), {24.f, y + 64.f}, {772.f, 56.f}, 36.f);
  name.color = {255, 230, 120, 255};
  name.shadowColor = render::Color32{0, 0, 0, 200};
}

void BuildPictures(engine::GameObject& canvas, const engine::RenderGallery& yard) {
  // The minimap camera's texture, top right.
  gui::Image& frame = gui::CreateImage("Minimap Frame", canvas, "panel", {1.f, 0.f}, {-24.f, 24.f}, {340.f, 340.f});
  frame.type = gui::Image::Type::Sliced;
  frame.color = {20, 24, 34, 230};
  // The pivot matches the anchor in the top-right corner, so the offset {-24, 24} is the margin to
  // the canvas edges. The atlas frame does the same at the bottom right.
  frame.GetGameObject().GetComponent<gui::RectTransform>()->pivot = {1.f, 0.f};
  gui::Image& minimap =
      gui::CreateImage(std::string(kMinimapImage), frame.GetGameObject(), {}, {0.5f, 0.5f}, {}, {312.f, 312.f});
  // Without a minimap texture the image stays in place, just without a picture.
  if (yard.minimap) minimap.SetTexture(yard.minimap);
  minimap.raycastTarget = false;

  // The whole icons atlas, bottom right.
  render::TexturePtr atlasTexture;
  // The atlas belongs to the GUI system; when there is no system or no texture, the frame is still
  // built, as a 400 x 400 square.
  if (gui::GuiSystem* gui = gui::GuiSystem::Instance()) atlasTexture = gui->Sprites().Texture();
  constexpr float kAtlasWidth = 400.f;  // canvas units
  float atlasHeight = kAtlasWidth;
  // The width test guards the division. The height keeps the texture's proportions: one twice as
  // wide as high gives 400 x 200.
  if (atlasTexture && atlasTexture->Width() > 0) {
    atlasHeight = kAtlasWidth * static_cast<float>(atlasTexture->Height()) / static_cast<float>(atlasTexture->Width());
  }
  gui::Image& atlasBack =
      gui::CreateImage("Atlas Frame", canvas, {}, {1.f, 1.f}, {-24.f, -24.f}, {kAtlasWidth + 16.f, atlasHeight + 16.f});
  atlasBack.color = {0, 0, 0, 150};
  atlasBack.GetGameObject().GetComponent<gui::RectTransform>()->pivot = {1.f, 1.f};
  gui::Image& atlas = gui::CreateImage(std::string(kAtlasImage), atlasBack.GetGameObject(), {}, {0.5f, 0.5f}, {},
                                       {kAtlasWidth, atlasHeight});
  if (atlasTexture) atlas.SetTexture(atlasTexture);
  atlas.raycastTarget = false;
}

}  // namespace

// Adds to the scene in a fixed order: yard, optional frame-rate object, canvas, panel rows, then
// the pictures on the right, which hang on the canvas and not on the panel.
void BuildGallery(engine::World& world, const GalleryOptions& options) {
  engine::RenderGallery yard = engine::BuildRenderGallery(world);
  if (options.showFps) world.CreateObject("Debugging").AddComponent<flow::Debugging>().useFrameRate = true;

  engine::GameObject& canvasObj = gui::CreateCanvas(std::string(kGalleryCanvas));
  gui::Canvas* canvas = canvasObj.GetComponent<gui::Canvas>();
  canvas->scaling.mode = gui::ScaleMode::Expand;
  canvas->scaling.referenceResolution = kReference;

  gui::Image& panelImage =
      gui::CreateImage(std::string(kWidgetPanel), canvasObj, "panel", {0.f, 0.5f}, {20.f, 0.f}, kPanelSize);
  panelImage.type = gui::Image::Type::Sliced;
  panelImage.color = kPanelTint;
  // Pinned by the middle of its left edge, the panel stays centred vertically when its height is
  // changed at the end.
  panelImage.GetGameObject().GetComponent<gui::RectTransform>()->pivot = {0.f, 0.5f};
  engine::GameObject& panel = panelImage.GetGameObject();

  gui::Text& title = Caption(panel, "Gallery Title", "PATROLI  feature gallery", {24.f, 16.f}, {772.f, 60.f}, 40.f);
  title.bold = true;
  title.color = {255, 255, 255, 255};

  // Where each group starts: buttons 96, controls 172, images 308, input 428, texts 674. The end
  // value 818 becomes the panel's height in place of 1040.
  float y = 96.f;
  BuildButtons(panel, y);
  y += kRow + 12.f;
  BuildControls(panel, y);
  y += 2 * kRow + 8.f;
  BuildImages(panel, y);
  y += 96.f + 24.f;
  BuildInputAndScroll(panel, y);
  y += kRow + 8.f + 150.f + 24.f;
  BuildTexts(panel, y);
  y += 64.f + 56.f + 24.f;
  // The panel ends under its last row.
  panel.GetComponent<gui::RectTransform>()->sizeDelta = {kPanelSize.x, y};

  BuildPictures(canvasObj, yard);
}

// The options are copied into the builder because the reference may be to a default temporary that
// is gone when the scene is built. The world is held by reference and must outlive the
// registration.
void RegisterGalleryScene(engine::World& world, const GalleryOptions& options) {
  world.RegisterSceneBuilder(std::string(kGalleryScene), [&world, options] { BuildGallery(world, options); });
}

}  // namespace content::gallery
