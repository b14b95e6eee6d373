/*
 * Runs the whole GUI through GuiFixture: a test creates widgets, calls Frame() to lay them out,
 * queues finger, key or window events, and calls Frame() again. Each Frame() delivers the queued
 * events first and then rebuilds the batch, so input is resolved against the layout of the
 * previous frame. Results are read from widget state, from listener counters, or from the vertices
 * and commands of the batch. With the default 1920x1080 window the scale is 1, so canvas units and
 * screen pixels are the same numbers in most tests.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GuiFixture.h"

namespace gui {
namespace {

using gui::testing::GuiFixture;

// Gives the screen point to aim a finger at. The object must have a RectTransform, as the pointer
// is not checked, and the tests call this only after a Frame() has placed the object.
glm::vec2 Center(engine::GameObject& go) { return go.GetComponent<RectTransform>()->ScreenCenter(); }

TEST(GuiLayout, AnchorsFollowTheCanvasScaleOnAnyWindow) {
  // A window size with the scale it should give the default 1920x1080 canvas, which is the smaller
  // of the width and height ratios.
  struct Case {
    glm::vec2 window;
    float scale;
  };
  for (const Case& c : {Case{{1920, 1080}, 1.f}, Case{{1280, 720}, 2.f / 3.f}, Case{{1024, 768}, 1024.f / 1920.f},
                        Case{{2560, 1080}, 1.f}, Case{{1080, 1920}, 0.5625f}}) {
    // Each window gets a fresh world and GUI, so no layout carries over from the case before.
    GuiFixture f(c.window);
    // A 200x300 pedal 20 units from the bottom-right corner.
    Image& pedal = CreateImage("Gas", *f.canvas, {}, {1.f, 1.f}, {-20.f, -20.f}, {200.f, 300.f});
    f.Frame();
    // The bounds are in window pixels, so margins and sizes shrink with the scale. At 1024x768 the
    // right edge is 1024 - 20 * 0.533 = 1013.3 and the width 200 * 0.533 = 106.7.
    const RectF b = pedal.GetGameObject().GetComponent<RectTransform>()->ScreenBounds();
    EXPECT_NEAR(b.XMax(), c.window.x - 20.f * c.scale, 0.01f) << c.window.x;
    EXPECT_NEAR(b.YMax(), c.window.y - 20.f * c.scale, 0.01f) << c.window.x;
    EXPECT_NEAR(b.width, 200.f * c.scale, 0.01f) << c.window.x;
    EXPECT_NEAR(b.height, 300.f * c.scale, 0.01f) << c.window.x;
  }
}

TEST(GuiLayout, ChildrenDrawAfterParentsAndTransformsApply) {
  GuiFixture f;
  Image& panel = CreateImage("Panel", *f.canvas, {}, {0.5f, 0.5f}, {0.f, 0.f}, {400.f, 200.f});
  panel.color = {10, 20, 30, 255};
  Image& child = CreateImage("Child", panel.GetGameObject(), {}, {0.f, 0.f}, {0.f, 0.f}, {50.f, 50.f});
  child.color = {200, 0, 0, 255};
  child.GetGameObject().GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
  f.Frame();
  const auto& batch = f.gui.Batch();
  // Each plain image adds four vertices, parent before child: 0 to 3 belong to the panel and 4 to
  // 7 to the child. The canvas itself adds none.
  ASSERT_EQ(batch.vertices.size(), 8u);
  EXPECT_EQ(batch.vertices[0].color, (render::Color32{10, 20, 30, 255}));
  EXPECT_EQ(batch.vertices[4].color, (render::Color32{200, 0, 0, 255}));
  // The child's pivot sits on the panel's top-left corner (760, 440), so it spans 735..785.
  EXPECT_NEAR(batch.vertices[4].x, 735.f, 1e-3f);
  EXPECT_NEAR(batch.vertices[4].y, 415.f, 1e-3f);
  // Scaling the panel's transform (as a tween does) scales its subtree about its pivot.
  panel.GetGameObject().GetTransform().SetLocalScale({0.5f, 0.5f, 1.f});
  // A z rotation of -90 degrees turns it clockwise: its top-left corner goes to the top-right.
  child.GetGameObject().GetTransform().SetLocalEulerAngles({0.f, 0.f, -90.f});
  f.Frame();
  // At half scale the 400 wide panel becomes 200 wide around the screen centre, so its left edge
  // is 960 - 100 = 860.
  const RectF pb = panel.GetGameObject().GetComponent<RectTransform>()->ScreenBounds();
  EXPECT_NEAR(pb.width, 200.f, 1e-2f);
  EXPECT_NEAR(pb.x, 860.f, 1e-2f);
  const auto& v = f.gui.Batch().vertices;
  // The screen centre can stand in for the pivot because the child's pivot is (0.5, 0.5). The
  // child inherits the panel's half scale, so its 50 unit side becomes 25 and each corner lies
  // 12.5 from the pivot on both axes.
  const glm::vec2 pivot = child.GetGameObject().GetComponent<RectTransform>()->ScreenCenter();
  EXPECT_NEAR(v[4].x, pivot.x + 12.5f, 1e-2f);  // top-left corner now right of the pivot
  EXPECT_NEAR(v[4].y, pivot.y - 12.5f, 1e-2f);
}

TEST(GuiLayout, InactiveObjectsAndCanvasGroupsAffectDrawing) {
  GuiFixture f;
  Image& a = CreateImage("A", *f.canvas, {}, {0.5f, 0.5f}, {0.f, 0.f}, {10.f, 10.f});
  auto& group = a.GetGameObject().AddComponent<CanvasGroup>();
  group.alpha = 0.5f;
  f.Frame();
  ASSERT_EQ(f.gui.Batch().vertices.size(), 4u);
  // Half of the opaque alpha 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(f.gui.Batch().vertices[0].color.a, 128);
  a.GetGameObject().SetActive(false);
  f.Frame();
  EXPECT_TRUE(f.gui.Batch().vertices.empty());
}

TEST(GuiLayout, RectMaskClipsDescendants) {
  GuiFixture f;
  ScrollView& sv = CreateScrollView("List", *f.canvas, {0.f, 0.f}, {100.f, 100.f}, {300.f, 200.f}, {300.f, 1000.f});
  CreateImage("Row", sv.content->GetGameObject(), {}, {0.f, 0.f}, {0.f, 0.f}, {300.f, 50.f});
  f.Frame();
  const auto& cmds = f.gui.Batch().commands;
  ASSERT_FALSE(cmds.empty());
  // The row is drawn last, so the last command carries its clip. The clip equals the 300x200 view
  // placed at (100, 100), not the 1000 unit high content.
  const auto& clip = cmds.back().clip;
  EXPECT_EQ(clip.x, 100);
  EXPECT_EQ(clip.y, 100);
  EXPECT_EQ(clip.width, 300);
  EXPECT_EQ(clip.height, 200);
}

TEST(GuiButton, PressReleaseClickAndTintFromFingers) {
  GuiFixture f;
  // The empty label leaves no text to draw, so vertex 0 belongs to the button's own picture.
  Button& b = CreateButton("Sirine", *f.canvas, "", {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 100.f});
  int presses = 0, releases = 0, clicks = 0;
  b.onPress.AddListener([&] { ++presses; });
  b.onRelease.AddListener([&] { ++releases; });
  b.onClick.AddListener([&] { ++clicks; });
  f.Frame();
  const glm::vec2 c = Center(b.GetGameObject());
  f.Down(c);
  f.Frame();
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(b.IsPressed());
  EXPECT_EQ(b.targetGraphic->Tint(), b.pressedColor);
  // The pressed tint has to reach the vertices in the same frame that delivers the press, not one
  // frame later.
  EXPECT_EQ(f.gui.Batch().vertices[0].color, (render::Color32{200, 200, 200, 255}));
  f.Up(c);
  f.Frame();
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b.targetGraphic->Tint(), b.normalColor);

  // Released away from the button: a release but no click.
  f.Down(c);
  // Down, move and up all wait in the queue and are handled in order within one Frame(). The
  // button that took the press still gets the release, although the finger has left it.
  f.Move(c + glm::vec2(300.f, 0.f));
  f.Up(c + glm::vec2(300.f, 0.f));
  f.Frame();
  EXPECT_EQ(releases, 2);
  EXPECT_EQ(clicks, 1);

  // Outside the button nothing happens at all.
  f.Down(c + glm::vec2(0.f, 200.f));
  // The button reaches only 50 units from its centre, so a finger 200 below misses it. The total
  // of two presses comes from the two earlier touches.
  f.Up(c + glm::vec2(0.f, 200.f));
  f.Frame();
  EXPECT_EQ(presses, 2);
}

TEST(GuiButton, DisabledButtonIgnoresFingersAndShowsDisabledTint) {
  GuiFixture f;
  Button& b = CreateButton("Reset", *f.canvas, "", {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 100.f});
  int clicks = 0;
  b.onClick.AddListener([&] { ++clicks; });
  b.SetInteractable(false);
  f.Frame();
  EXPECT_EQ(b.targetGraphic->Tint(), b.disabledColor);
  const glm::vec2 c = Center(b.GetGameObject());
  f.Down(c);
  f.Up(c);
  f.Frame();
  EXPECT_EQ(clicks, 0);
  std::string reason;
  // A tap by name obeys the same interactable rule as a finger, and it reports why it refused
  // through the optional string.
  EXPECT_FALSE(TapButton("Reset", &reason));
  EXPECT_NE(reason.find("not interactable"), std::string::npos) << reason;
  // A CanvasGroup that turns input off has the same effect.
  b.SetInteractable(true);
  // The group sits on the canvas, so it switches off the button below it although the button
  // itself is interactable again. No frame runs in between: the group must be honoured when the
  // events are delivered, before the next layout.
  f.canvas->AddComponent<CanvasGroup>().interactable = false;
  f.Down(c);
  f.Up(c);
  f.Frame();
  EXPECT_EQ(clicks, 0);
}

TEST(GuiButton, TopmostTargetTakesTheFingerAndTwoFingersWorkApart) {
  GuiFixture f;
  Button& under = CreateButton("Under", *f.canvas, "", {0.5f, 0.5f}, {0.f, 0.f}, {200.f, 200.f});
  // Both buttons share a centre, and the one created later is drawn on top, so it must win the
  // finger.
  Button& over = CreateButton("Over", *f.canvas, "", {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 100.f});
  Button& other = CreateButton("Other", *f.canvas, "", {0.f, 0.f}, {100.f, 100.f}, {100.f, 100.f});
  int underClicks = 0, overClicks = 0, otherClicks = 0;
  under.onClick.AddListener([&] { ++underClicks; });
  over.onClick.AddListener([&] { ++overClicks; });
  other.onClick.AddListener([&] { ++otherClicks; });
  f.Frame();
  const glm::vec2 c = Center(over.GetGameObject());
  const glm::vec2 o = Center(other.GetGameObject());
  // The finger ids 1 and 2 keep the two presses apart. Lifting finger 2 may end only the press on
  // the other button.
  f.Down(c, 1);
  f.Down(o, 2);
  f.Frame();
  EXPECT_TRUE(over.IsPressed());
  EXPECT_TRUE(other.IsPressed());
  f.Up(o, 2);
  f.Frame();
  EXPECT_TRUE(over.IsPressed());  // finger 1 still down
  f.Up(c, 1);
  f.Frame();
  EXPECT_EQ(overClicks, 1);
  EXPECT_EQ(underClicks, 0);
  EXPECT_EQ(otherClicks, 1);
}

TEST(GuiButton, FocusLossCancelsPressesWithoutClicking) {
  GuiFixture f;
  Button& b = CreateButton("Claxon", *f.canvas, "", {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 100.f});
  int clicks = 0, releases = 0;
  b.onClick.AddListener([&] { ++clicks; });
  b.onRelease.AddListener([&] { ++releases; });
  f.Frame();
  f.Down(Center(b.GetGameObject()));
  f.Frame();
  // No Up event follows, so the focus loss itself has to end the press. The release listener still
  // runs, which keeps each press paired with a release for code that acts while a button is held.
  f.gui.HandleEvent(platform::WindowEvent{platform::WindowEvent::Kind::FocusLost, 0, 0});
  f.Frame();
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b.IsPressed());
}

TEST(GuiTap, TapButtonByNameClicksActiveButtonsOnly) {
  GuiFixture f;
  Button& b = CreateButton("PayToll", *f.canvas, "", {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 100.f});
  int clicks = 0;
  b.onClick.AddListener([&] { ++clicks; });
  // An active object without a button, so that a name that exists but cannot be tapped gives a
  // different reason from a name that is not found.
  CreateImage("Picture", *f.canvas, {}, {0.f, 0.f}, {0.f, 0.f}, {10.f, 10.f});
  f.Frame();
  EXPECT_TRUE(TapButton("PayToll"));
  // The click runs inside TapButton, so no Frame() is needed before checking the counter.
  EXPECT_EQ(clicks, 1);
  std::string reason;
  EXPECT_FALSE(TapButton("Nothing", &reason));
  EXPECT_NE(reason.find("no active UI object named \"Nothing\""), std::string::npos) << reason;
  EXPECT_FALSE(TapButton("Picture", &reason));
  EXPECT_NE(reason.find("no button"), std::string::npos) << reason;
  b.GetGameObject().SetActive(false);
  // Deactivation counts at once, without another frame, and the click count stays at 1.
  EXPECT_FALSE(TapButton("PayToll", &reason));
  EXPECT_EQ(clicks, 1);
}

TEST(GuiSlider, DragSetsValueAndWholeNumbersRound) {
  GuiFixture f;
  Slider& s = CreateSlider("Volume", *f.canvas, {0.f, 0.f}, {100.f, 100.f}, {400.f, 40.f});
  std::vector<float> seen;
  s.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  f.Frame();
  // 100..500 on screen; a quarter of the way is 200.
  f.Down({200.f, 120.f});
  f.Frame();
  // The value is the finger's share of the track: (200 - 100) / 400 = 0.25.
  EXPECT_NEAR(s.Value(), 0.25f, 1e-4f);
  f.Move({600.f, 120.f});  // past the end: clamped
  f.Frame();
  EXPECT_FLOAT_EQ(s.Value(), 1.f);
  f.Up({600.f, 120.f});
  f.Frame();
  // The two calls are for 0.25 and 1. Lifting the finger at the same spot leaves the value at 1
  // and does not notify again.
  EXPECT_EQ(seen.size(), 2u);
  // The fill stretches to the value.
  EXPECT_FLOAT_EQ(s.fillRect->anchorMax.x, 1.f);

  s.SetRange(0.f, 100.f);
  s.wholeNumbers = true;
  // The finger lands at 233.2, which is 33.3 in the new range and rounds to 33.
  f.Down({100.f + 400.f * 0.333f, 120.f});
  f.Up({100.f + 400.f * 0.333f, 120.f});
  f.Frame();
  EXPECT_FLOAT_EQ(s.Value(), 33.f);
  s.SetValue(67.6f);
  EXPECT_FLOAT_EQ(s.Value(), 68.f);
  // A NaN is ignored and the last good value stays.
  s.SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(s.Value(), 68.f);
}

TEST(GuiToggle, ClickFlipsAndShowsTheCheckmark) {
  GuiFixture f;
  Toggle& t = CreateToggle("Rain", *f.canvas, {0.5f, 0.5f}, {0.f, 0.f}, {60.f, 60.f});
  bool last = false;
  t.onValueChanged.AddListener([&](bool on) { last = on; });
  f.Frame();
  // The checkmark object is active only while the toggle is on, and a new toggle starts off.
  EXPECT_FALSE(t.graphic->ActiveSelf());
  // TapButton also works on toggles, and the new state, the listener and the checkmark are all up
  // to date when it returns.
  EXPECT_TRUE(TapButton("Rain"));
  EXPECT_TRUE(t.IsOn());
  EXPECT_TRUE(last);
  EXPECT_TRUE(t.graphic->ActiveSelf());
}

TEST(GuiText, DrawsGlyphQuadsFromTheAtlasAndPlainTextIsLiteral) {
  GuiFixture f;
  Text& t = CreateText("Speed", *f.canvas, "<b>88</b>", 40.f, {0.5f, 0.5f}, {0.f, 0.f}, {400.f, 100.f});
  f.Frame();
  // Literal: "<b>88</b>" has 7 visible characters.
  std::size_t glyphQuads = 0;
  // Glyph commands are told apart by their alpha-only texture. A glyph quad is two triangles, or 6
  // indices, so the index count divided by 6 gives the number of quads.
  for (const auto& c : f.gui.Batch().commands) {
    if (c.alphaOnlyTexture) glyphQuads += c.indexCount / 6;
  }
  EXPECT_EQ(glyphQuads, 9u);
  // With rich text on, the tags become styling and only the two digits are drawn.
  t.richText = true;
  f.Frame();
  glyphQuads = 0;
  for (const auto& c : f.gui.Batch().commands) {
    if (c.alphaOnlyTexture) {
      glyphQuads += c.indexCount / 6;
      EXPECT_EQ(c.texture, f.gui.GlyphTexture());
    }
  }
  EXPECT_EQ(glyphQuads, 2u);
  // Outline adds eight passes, shadow one.
  t.outlineColor = render::Color32{0, 0, 0, 255};
  t.shadowColor = render::Color32{0, 0, 0, 128};
  f.Frame();
  glyphQuads = 0;
  for (const auto& c : f.gui.Batch().commands) glyphQuads += c.alphaOnlyTexture ? c.indexCount / 6 : 0;
  // Each of the two digits is drawn ten times: once for the fill, eight times for the outline and
  // once for the shadow.
  EXPECT_EQ(glyphQuads, 2u * 10u);
}

TEST(GuiText, HudStateListsVisibleTextsByName) {
  GuiFixture f;
  CreateText("SpeedText", *f.canvas, "120", 30.f, {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 50.f});
  Text& gear = CreateText("GearText", *f.canvas, "<color=red>R</color>", 30.f, {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 50.f});
  gear.richText = true;
  Text& hidden = CreateText("Hidden", *f.canvas, "x", 30.f, {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 50.f});
  hidden.GetGameObject().SetActive(false);
  // Repeats an earlier name on purpose. The first text keeps the plain key and the second gets the
  // suffix \" #2\", so neither value overwrites the other.
  CreateText("SpeedText", *f.canvas, "second", 30.f, {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 50.f});
  f.Frame();
  const nlohmann::json hud = HudStateJson();
  EXPECT_EQ(hud["SpeedText"], "120");
  EXPECT_EQ(hud["SpeedText #2"], "second");
  // The state reports the source string with its tags, not the text as drawn.
  EXPECT_EQ(hud["GearText"], "<color=red>R</color>");
  EXPECT_FALSE(hud.contains("Hidden"));
}

TEST(GuiInputField, TypingEditingAndImeThroughEvents) {
  GuiFixture f;
  InputField& field = CreateInputField("PlayerName", *f.canvas, {0.5f, 0.5f}, {0.f, 0.f}, {600.f, 80.f});
  // The limit counts characters, not bytes. \"Budi <b>\" is exactly 8 and fits, and Backspace then
  // leaves 7, which is room for one more.
  field.SetCharacterLimit(8);
  std::string ended;
  field.onEndEdit.AddListener([&](const std::string& s) { ended = s; });
  f.Frame();
  EXPECT_TRUE(field.placeholder->GetGameObject().ActiveSelf());
  // Typing before focus goes nowhere.
  f.gui.HandleEvent(platform::TextEvent{"x", false});
  f.Frame();
  EXPECT_EQ(field.GetText(), "");
  EXPECT_TRUE(TapButton("PlayerName"));
  EXPECT_TRUE(field.IsFocused());
  EXPECT_TRUE(f.gui.WantsTextInput());
  f.gui.HandleEvent(platform::TextEvent{"Budi <b>", false});
  f.gui.HandleEvent(platform::KeyEvent{"Backspace", true, false});
  f.gui.HandleEvent(platform::TextEvent{"\xE8\xAD\xA6", true});  // composing 警
  f.Frame();
  // Text still being composed is shown by the text component but is not part of the field's value
  // until it is committed.
  EXPECT_EQ(field.GetText(), "Budi <b");
  EXPECT_EQ(field.textComponent->GetText(), "Budi <b\xE8\xAD\xA6");
  EXPECT_FALSE(field.textComponent->richText);                                // shown literally
  f.gui.HandleEvent(platform::TextEvent{"\xE8\xAD\xA6\xE5\xAF\x9F", false});  // commit 警察: one fits
  f.gui.HandleEvent(platform::KeyEvent{"Return", true, false});
  f.Frame();
  // Of the two committed characters only the first fits. It takes three bytes, so a limit in bytes
  // would have refused it after the 7 already there.
  EXPECT_EQ(field.GetText(), "Budi <b\xE8\xAD\xA6");
  EXPECT_FALSE(field.IsFocused());
  // Return ends the edit and passes the final text to the listener.
  EXPECT_EQ(ended, field.GetText());
}

TEST(GuiInputField, TapElsewhereEndsTheEdit) {
  GuiFixture f;
  InputField& field = CreateInputField("Name", *f.canvas, {0.5f, 0.5f}, {0.f, 0.f}, {600.f, 80.f});
  f.Frame();
  TapButton("Name");
  ASSERT_TRUE(field.IsFocused());
  // The field spans 660 to 1260 across and 500 to 580 down, so this touch misses it. There is no
  // other widget under the finger, and the edit must end all the same.
  f.Down({5.f, 5.f});
  f.Up({5.f, 5.f});
  f.Frame();
  EXPECT_FALSE(field.IsFocused());
}

TEST(GuiScrollView, DragAndWheelScrollWithinTheContent) {
  GuiFixture f;
  // A 900 unit content in a 300 unit view leaves 600 units to scroll, so the content's y stays
  // between 0 and -600.
  ScrollView& sv = CreateScrollView("Cars", *f.canvas, {0.f, 0.f}, {0.f, 0.f}, {400.f, 300.f}, {400.f, 900.f});
  f.Frame();
  f.Down({200.f, 250.f});
  f.Move({200.f, 50.f});  // drag up 200 px: content moves up
  f.Up({200.f, 50.f});
  f.Frame();
  EXPECT_FLOAT_EQ(sv.content->AnchoredPosition().y, -200.f);
  f.Down({200.f, 250.f});
  // Without the limit this drag would bring the content to -200 - 1250 = -1450.
  f.Move({200.f, -1000.f});  // far past the end: stops at content - view
  f.Up({200.f, -1000.f});
  f.Frame();
  EXPECT_FLOAT_EQ(sv.content->AnchoredPosition().y, -600.f);
  EXPECT_FLOAT_EQ(sv.NormalizedPosition().y, 1.f);
  // The pointer at (200, 150) is inside the view. A positive wheel value scrolls back towards the
  // start: 2 steps move the content by 120, from -600 to -480.
  f.gui.HandleEvent(platform::WheelEvent{2.f, 200.f, 150.f});
  f.Frame();
  EXPECT_FLOAT_EQ(sv.content->AnchoredPosition().y, -480.f);
  EXPECT_FLOAT_EQ(sv.content->AnchoredPosition().x, 0.f);  // not horizontal
}

TEST(GuiLabel, ImmediateLabelDrawsForOneFrameOnTop) {
  GuiFixture f;
  CreateImage("Back", *f.canvas, {}, {0.5f, 0.5f}, {0.f, 0.f}, {1920.f, 1080.f});
  // The label is requested before the frame that draws it. It has to be asked for again each
  // frame, so the second Frame() below draws no text.
  Label({10.f, 10.f, 200.f, 30.f}, "60 FPS");
  f.Frame();
  const auto& cmds = f.gui.Batch().commands;
  ASSERT_GE(cmds.size(), 2u);
  EXPECT_TRUE(cmds.back().alphaOnlyTexture);  // text after the canvas
  f.Frame();
  for (const auto& c : f.gui.Batch().commands) EXPECT_FALSE(c.alphaOnlyTexture);
}

TEST(GuiImage, FilledImageAndSpritesFromTheAtlas) {
  GuiFixture f;
  render::Texture red(8, 8);
  red.Fill({255, 0, 0, 255});
  f.gui.Sprites().Add("red", red);
  // Build() comes after Add() and before the first frame that draws the sprite, so that the image
  // finds \"red\" in the atlas.
  f.gui.Sprites().Build();
  Image& gauge = CreateImage("Fuel", *f.canvas, "red", {0.5f, 0.5f}, {0.f, 0.f}, {100.f, 100.f});
  gauge.type = Image::Type::Filled;
  gauge.fillMethod = FillMethod::Radial360;
  gauge.fillOrigin = fill::k360Top;
  gauge.fillAmount = 0.25f;
  f.Frame();
  const auto& b = f.gui.Batch();
  ASSERT_EQ(b.commands.size(), 1u);
  EXPECT_EQ(b.commands[0].texture, f.gui.Sprites().Texture());
  // Centre, top-middle, top-right corner, right-middle: two triangles.
  EXPECT_EQ(b.commands[0].indexCount, 6u);
  // A fill of zero adds no geometry at all, rather than triangles without area.
  gauge.fillAmount = 0.f;
  f.Frame();
  EXPECT_TRUE(f.gui.Batch().vertices.empty());
  // An unknown sprite draws a plain rectangle rather than nothing.
  gauge.type = Image::Type::Simple;
  gauge.sprite = "no-such-picture";
  f.Frame();
  EXPECT_EQ(f.gui.Batch().vertices.size(), 4u);
}

TEST(GuiAssets, BuiltInterfacePicturesLoad) {
  GuiFixture f;
  // Reads the pictures from the build tree, so this test needs that folder to be in place.
  f.gui.LoadDefaultAssets(GuiSystem::BuildTreeUiFolder());
  for (const char* name : {"siren",    "horn",   "headlamp", "signal_left", "signal_right",   "hazard",      "wipers",
                           "mirror",   "camera", "gear_d",   "gear_r",      "gas_pedal",      "brake_pedal", "starter",
                           "menu",     "coin",   "fuel",     "toll",        "steering_wheel", "pause",       "back",
                           "settings", "lock",   "play",     "plate_round", "panel"}) {
    const Sprite* s = f.gui.Sprites().Find(name);
    // A missing picture ends the whole test here. This protects the pointer used on the next line
    // and also the unchecked lookup of \"panel\" after the loop.
    ASSERT_NE(s, nullptr) << name;
    EXPECT_GE(s->pixelSize.x, 64.f) << name;
  }
  EXPECT_TRUE(f.gui.Sprites().Find("panel")->HasBorder());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(GuiLayout, ProjectedCanvasMapsEveryVertexAndTakesNoFingers) {
  gui::testing::GuiFixture f;
  engine::GameObject& dash = CreateCanvas("DashboardCanvas");
  Canvas* canvas = dash.GetComponent<Canvas>();
  // This canvas is laid out in its own 400x200 units instead of the window size, and the
  // projection then maps each point to the screen.
  canvas->projectedSize = {400.f, 200.f};
  bool behind = false;
  canvas->projection = [&](glm::vec2 p) -> std::optional<glm::vec2> {
    if (behind) return std::nullopt;
    return glm::vec2{1000.f + p.x * 0.5f, 600.f + p.y * 0.25f};
  };
  Button& b = CreateButton("DashLamp", dash, "", {0.f, 0.f}, {0.f, 0.f}, {100.f, 100.f});
  int clicks = 0;
  b.onClick.AddListener([&] { ++clicks; });
  f.Frame();
  // The fixture's HUD canvas is empty, so all four vertices belong to the lamp. Vertex 0 is its
  // (0, 0) corner and vertex 2 the opposite one at (100, 100), which maps to (1000 + 50, 600 +
  // 25).
  const auto& v = f.gui.Batch().vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].x, 1000.f);
  EXPECT_FLOAT_EQ(v[2].x, 1050.f);
  EXPECT_FLOAT_EQ(v[2].y, 625.f);
  // The point lies inside the lamp as drawn, 1000 to 1050 by 600 to 625, so a canvas that took
  // fingers would count a click.
  f.Down({1010.f, 610.f});
  f.Up({1010.f, 610.f});
  f.Frame();
  EXPECT_EQ(clicks, 0);
  // The projection captures this flag by reference, so the next frame gets no screen point for any
  // vertex. Whatever is left in the batch must then be fully transparent.
  behind = true;
  f.Frame();
  for (const auto& vert : f.gui.Batch().vertices) EXPECT_EQ(vert.color.a, 0);
}

}  // namespace
}  // namespace gui
