/*
 * Assembles ready-made UI objects from a RectTransform and the components each widget needs.
 * CreateUIObject makes a placed child and CreateImage adds a picture to it; the interactive
 * widgets start from such a background image, put their main component on the same object and hang
 * their parts below it as children. References to those parts are then stored in the component,
 * which is returned so that the caller can adjust it.
 */
#include "gui/Widgets.h"

#include "engine/World.h"

namespace gui {

// Passes no parent transform, unlike the other builders, which hang their objects under an
// existing one.
engine::GameObject& CreateCanvas(const std::string& name, int sortingOrder) {
  engine::GameObject& go = engine::World::Instance().CreateObject(name);
  go.AddComponent<RectTransform>();
  go.AddComponent<Canvas>().sortingOrder = sortingOrder;
  return go;
}

engine::GameObject& CreateUIObject(const std::string& name, engine::GameObject& parent, glm::vec2 anchor,
                                   glm::vec2 offset, glm::vec2 size) {
  engine::GameObject& go = engine::World::Instance().CreateObject(name, &parent.GetTransform());
  go.AddComponent<RectTransform>().Place(anchor, offset, size);
  return go;
}

Image& CreateImage(const std::string& name, engine::GameObject& parent, const std::string& sprite, glm::vec2 anchor,
                   glm::vec2 offset, glm::vec2 size) {
  Image& image = CreateUIObject(name, parent, anchor, offset, size).AddComponent<Image>();
  image.sprite = sprite;
  return image;
}

Text& CreateText(const std::string& name, engine::GameObject& parent, const std::string& text, float fontSize,
                 glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
  Text& t = CreateUIObject(name, parent, anchor, offset, size).AddComponent<Text>();
  t.fontSize = fontSize;
  t.SetText(text);
  return t;
}

Button& CreateButton(const std::string& name, engine::GameObject& parent, const std::string& sprite, glm::vec2 anchor,
                     glm::vec2 offset, glm::vec2 size, const std::string& label) {
  Image& background = CreateImage(name, parent, sprite, anchor, offset, size);
  engine::GameObject& go = background.GetGameObject();
  // An empty label creates no child object at all, which suits a button that shows only its
  // sprite.
  if (!label.empty()) {
    engine::GameObject& textObj = engine::World::Instance().CreateObject("Text", &go.GetTransform());
    // The label stretches over the button instead of copying its size. Its font size is fixed
    // here, though: a button 40 high gets 18, and resizing it later does not change that.
    textObj.AddComponent<RectTransform>().Stretch();
    Text& t = textObj.AddComponent<Text>();
    t.SetText(label);
    t.fontSize = size.y * 0.45f;
    t.horizontal = HorizontalAlign::Center;
    t.vertical = VerticalAlign::Middle;
    t.wrap = false;
  }
  // The background reference is used again after this call, so adding a component must not move
  // those already on the object.
  Button& b = go.AddComponent<Button>();
  b.targetGraphic = engine::Ref<Graphic>(&background);
  return b;
}

Slider& CreateSlider(const std::string& name, engine::GameObject& parent, glm::vec2 anchor, glm::vec2 offset,
                     glm::vec2 size) {
  Image& bg = CreateImage(name, parent, {}, anchor, offset, size);
  bg.color = {40, 40, 48, 200};
  engine::GameObject& go = bg.GetGameObject();
  // The fill gets a stretched parent of its own, so its rectangle is set relative to the whole
  // slider area.
  engine::GameObject& area = CreateUIObject("Fill Area", go);
  area.GetComponent<RectTransform>()->Stretch();
  Image& fill = CreateImage("Fill", area, {}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f});
  fill.color = {255, 200, 40, 255};
  // The fill and the handle opt out of raycasts, leaving the pointer to the background, whose
  // object carries the Slider.
  fill.raycastTarget = false;
  RectTransform* fillRt = fill.GetGameObject().GetComponent<RectTransform>();
  // Starts with no size and its pivot in the corner; the slider receives this rectangle through
  // fillRect below.
  fillRt->pivot = {0.f, 0.f};
  fillRt->sizeDelta = {0.f, 0.f};
  // The handle's width is taken from the slider's height: a slider of 200 by 20 gets a handle 20
  // wide.
  Image& handle = CreateImage("Handle", go, {}, {0.f, 0.5f}, {0.f, 0.f}, {size.y, 0.f});
  handle.raycastTarget = false;
  Slider& s = go.AddComponent<Slider>();
  s.fillRect = engine::Ref<RectTransform>(fillRt);
  s.handleRect = engine::Ref<RectTransform>(handle.GetGameObject().GetComponent<RectTransform>());
  // The target is the handle here, where the button, toggle and input field use their background.
  s.targetGraphic = engine::Ref<Graphic>(&handle);
  return s;
}

Toggle& CreateToggle(const std::string& name, engine::GameObject& parent, glm::vec2 anchor, glm::vec2 offset,
                     glm::vec2 size) {
  Image& bg = CreateImage(name, parent, {}, anchor, offset, size);
  bg.color = {40, 40, 48, 200};
  // Centred at 60 percent of the toggle's size, so 40 by 40 gives a mark of 24 by 24.
  Image& check = CreateImage("Checkmark", bg.GetGameObject(), {}, {0.5f, 0.5f}, {0.f, 0.f}, size * 0.6f);
  check.raycastTarget = false;
  Toggle& t = bg.GetGameObject().AddComponent<Toggle>();
  // Refers to the object, not its Image, because Toggle shows and hides the mark by switching the
  // whole object active. Until Start or a change of state does so, the mark stays as created.
  t.graphic = engine::Ref<engine::GameObject>(&check.GetGameObject());
  t.targetGraphic = engine::Ref<Graphic>(&bg);
  return t;
}

InputField& CreateInputField(const std::string& name, engine::GameObject& parent, glm::vec2 anchor, glm::vec2 offset,
                             glm::vec2 size, float fontSize) {
  Image& bg = CreateImage(name, parent, {}, anchor, offset, size);
  bg.color = {20, 24, 32, 220};
  engine::GameObject& go = bg.GetGameObject();
  // Placeholder and typed text are built alike, with the same insets, size and alignment, so that
  // one appears exactly where the other was. The lambda captures by reference and must not outlive
  // this call.
  auto makeText = [&](const char* childName) -> Text& {
    engine::GameObject& child = engine::World::Instance().CreateObject(childName, &go.GetTransform());
    child.AddComponent<RectTransform>().Stretch(12.f, 6.f, 12.f, 6.f);
    Text& t = child.AddComponent<Text>();
    t.fontSize = fontSize;
    t.vertical = VerticalAlign::Middle;
    // Keeps a long entry on one line instead of wrapping it at the field's width.
    t.wrap = false;
    return t;
  };
  Text& placeholder = makeText("Placeholder");
  placeholder.color = {255, 255, 255, 110};
  placeholder.italic = true;
  Text& text = makeText("Text");
  InputField& field = go.AddComponent<InputField>();
  field.textComponent = engine::Ref<Text>(&text);
  field.placeholder = engine::Ref<Text>(&placeholder);
  field.targetGraphic = engine::Ref<Graphic>(&bg);
  return field;
}

// Nests three objects: the background with the ScrollView, a stretched viewport with the mask, and
// the content inside it. Items to be scrolled belong under the content, which the caller reaches
// through the returned view's content reference.
ScrollView& CreateScrollView(const std::string& name, engine::GameObject& parent, glm::vec2 anchor, glm::vec2 offset,
                             glm::vec2 size, glm::vec2 contentSize) {
  Image& bg = CreateImage(name, parent, {}, anchor, offset, size);
  bg.color = {0, 0, 0, 120};
  engine::GameObject& go = bg.GetGameObject();
  engine::GameObject& viewport = CreateUIObject("Viewport", go);
  viewport.GetComponent<RectTransform>()->Stretch();
  viewport.AddComponent<RectMask>();
  // The content takes its own size rather than stretching, so it can be larger than the viewport.
  engine::GameObject& content = CreateUIObject("Content", viewport, {0.f, 0.f}, {0.f, 0.f}, contentSize);
  ScrollView& sv = go.AddComponent<ScrollView>();
  sv.viewport = engine::Ref<RectTransform>(viewport.GetComponent<RectTransform>());
  sv.content = engine::Ref<RectTransform>(content.GetComponent<RectTransform>());
  return sv;
}

}  // namespace gui
