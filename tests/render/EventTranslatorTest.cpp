/*
 * Feeds hand-made SDL events to an EventTranslator and checks the platform events it appends to a
 * vector. No window is opened: size and scale are set by the test, and each SDL event is zeroed
 * before the needed fields are filled. The translator keeps state between calls, such as the
 * touches being held and the last mouse position, so the order of events within a test matters.
 * One SDL event can yield no event, one or several, which is why the tests check the length of the
 * vector before reading it.
 */
#include "platform/window/EventTranslator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform {
namespace {

// Coordinates are in window units. The default source 0 stands for a real mouse; passing
// SDL_TOUCH_MOUSEID imitates the mouse events SDL makes from touches.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
// SDL gives finger positions as fractions of the window from 0 to 1, unlike the mouse helpers,
// which take whole window units.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}
SDL_Event WindowEv(Uint8 kind) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = kind;
  return e;
}

// std::get throws when the event holds another type, so a wrong kind of event fails the test
// instead of being misread.
const TouchEvent& Touch(const Event& e) { return std::get<TouchEvent>(e); }

TEST(EventTranslator, MouseIsOneFingerWhileTheLeftButtonIsHeld) {
  EventTranslator t;
  t.SetScale(2.f, 2.f);  // a high-DPI window: drawable pixels are twice the window units
  std::vector<Event> out;
  t.Translate(MouseMove(5, 5), out);  // hovering is not a touch
  EXPECT_TRUE(out.empty());
  t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), out);
  t.Translate(MouseMove(15, 25), out);
  t.Translate(MouseButton(SDL_MOUSEBUTTONUP, 16, 26), out);
  // The button is already up, so this move counts as hovering again. Only down, move and up
  // remain, which makes three events.
  t.Translate(MouseMove(30, 30), out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(Touch(out[0]).phase, TouchEvent::Phase::Began);
  EXPECT_EQ(Touch(out[0]).fingerId, kMouseFingerId);
  // Window position (10, 20) times the scale of 2 gives (20, 40) in drawable pixels.
  EXPECT_FLOAT_EQ(Touch(out[0]).x, 20.f);
  EXPECT_FLOAT_EQ(Touch(out[0]).y, 40.f);
  EXPECT_EQ(Touch(out[1]).phase, TouchEvent::Phase::Moved);
  EXPECT_FLOAT_EQ(Touch(out[1]).x, 30.f);
  EXPECT_EQ(Touch(out[2]).phase, TouchEvent::Phase::Ended);
}

TEST(EventTranslator, OtherButtonsAndMouseEventsMadeFromTouchesAreIgnored) {
  EventTranslator t;
  std::vector<Event> out;
  t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT), out);
  t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), out);
  // The two presses above were ignored, so no touch is held and this release has nothing to end.
  t.Translate(MouseButton(SDL_MOUSEBUTTONUP, 1, 1), out);  // up without down
  EXPECT_TRUE(out.empty());
}

TEST(EventTranslator, FingersAreTrackedByIdInDrawablePixels) {
  EventTranslator t;
  // Fingers are scaled by the drawable size: 0.5 * 1000 = 500 for x, and 0.2 * 500 = 100 for y.
  t.SetDrawableSize(1000, 500);
  std::vector<Event> out;
  t.Translate(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), out);
  t.Translate(Finger(SDL_FINGERDOWN, 9, 0.1f, 0.2f), out);
  t.Translate(Finger(SDL_FINGERMOTION, 7, 0.6f, 0.5f), out);
  t.Translate(Finger(SDL_FINGERMOTION, 42, 0.6f, 0.5f), out);  // never went down: dropped
  t.Translate(Finger(SDL_FINGERUP, 9, 0.1f, 0.2f), out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(Touch(out[0]).fingerId, 7);
  EXPECT_FLOAT_EQ(Touch(out[0]).x, 500.f);
  EXPECT_FLOAT_EQ(Touch(out[1]).y, 100.f);
  EXPECT_EQ(Touch(out[2]).phase, TouchEvent::Phase::Moved);
  EXPECT_FLOAT_EQ(Touch(out[2]).x, 600.f);
  EXPECT_EQ(Touch(out[3]).phase, TouchEvent::Phase::Ended);
  EXPECT_EQ(Touch(out[3]).fingerId, 9);
  // Finger 9 was lifted and the unknown finger 42 was never added, which leaves finger 7.
  EXPECT_EQ(t.HeldFingers(), 1u);
}

TEST(EventTranslator, LosingFocusCancelsHeldTouchesThenReportsIt) {
  EventTranslator t;
  t.SetDrawableSize(100, 100);
  std::vector<Event> out;
  t.Translate(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), out);
  t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), out);
  // Drops the two Began events, so that only what the focus loss causes is counted.
  out.clear();
  t.Translate(WindowEv(SDL_WINDOWEVENT_FOCUS_LOST), out);
  // One cancel for the finger, one for the mouse, then the window event. The cancels come first so
  // that a reader of the events sees every touch closed before it learns that focus is gone.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(Touch(out[0]).phase, TouchEvent::Phase::Cancelled);
  EXPECT_EQ(Touch(out[1]).phase, TouchEvent::Phase::Cancelled);
  EXPECT_EQ(std::get<WindowEvent>(out[2]).kind, WindowEvent::Kind::FocusLost);
  EXPECT_EQ(t.HeldFingers(), 0u);
}

TEST(EventTranslator, WindowStateEvents) {
  struct Case {
    Uint8 sdl;
    WindowEvent::Kind kind;
  };
  const Case cases[] = {
      {SDL_WINDOWEVENT_FOCUS_LOST, WindowEvent::Kind::FocusLost},
      {SDL_WINDOWEVENT_FOCUS_GAINED, WindowEvent::Kind::FocusGained},
      {SDL_WINDOWEVENT_MINIMIZED, WindowEvent::Kind::Minimized},
      {SDL_WINDOWEVENT_RESTORED, WindowEvent::Kind::Restored},
      {SDL_WINDOWEVENT_CLOSE, WindowEvent::Kind::Quit},
      {SDL_WINDOWEVENT_SIZE_CHANGED, WindowEvent::Kind::Resized},
  };
  for (const auto& c : cases) {
    // A new translator for each case holds no touches, so a focus loss adds no cancels and each
    // case yields exactly one event.
    EventTranslator t;
    t.SetDrawableSize(800, 600);
    std::vector<Event> out;
    t.Translate(WindowEv(c.sdl), out);
    ASSERT_EQ(out.size(), 1u);
    const auto& w = std::get<WindowEvent>(out[0]);
    EXPECT_EQ(w.kind, c.kind);
    if (c.kind == WindowEvent::Kind::Resized) {
      // The SDL event carries no size here, its data fields being zero. The reported 800 by 600
      // can only come from SetDrawableSize, which therefore has to be up to date before the event
      // is translated.
      EXPECT_EQ(w.width, 800);
      EXPECT_EQ(w.height, 600);
    }
  }
}

TEST(EventTranslator, KeysHaveLayoutIndependentNames) {
  struct Case {
    SDL_Scancode code;
    const char* name;
  };
  const Case cases[] = {{SDL_SCANCODE_W, "W"},          {SDL_SCANCODE_A, "A"},
                        {SDL_SCANCODE_SPACE, "Space"},  {SDL_SCANCODE_LEFT, "Left"},
                        {SDL_SCANCODE_F11, "F11"},      {SDL_SCANCODE_F12, "F12"},
                        {SDL_SCANCODE_0, "0"},          {SDL_SCANCODE_7, "7"},
                        {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_LSHIFT, "LeftShift"},
                        {SDL_SCANCODE_KP_5, "Keypad5"}, {SDL_SCANCODE_ESCAPE, "Escape"}};
  for (const auto& c : cases) {
    EXPECT_EQ(KeyName(c.code), c.name);
    EventTranslator t;
    std::vector<Event> out;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    // Only the scancode, the physical key position, is filled in. The layout-dependent key code
    // stays zero, so the name cannot depend on it.
    e.key.keysym.scancode = c.code;
    // Repeats are passed on with a flag and not swallowed, leaving it to the receiver to ignore
    // them.
    e.key.repeat = 1;
    t.Translate(e, out);
    ASSERT_EQ(out.size(), 1u);
    const auto& k = std::get<KeyEvent>(out[0]);
    EXPECT_EQ(k.key, c.name);
    EXPECT_TRUE(k.down);
    EXPECT_TRUE(k.repeat);
  }
}

TEST(EventTranslator, WheelTextAndDrops) {
  EventTranslator t;
  std::vector<Event> out;
  // Adds no event, as no button is held, but the position is remembered: the wheel event below
  // sets none and is still reported at x = 40.
  t.Translate(MouseMove(40, 50), out);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.preciseY = 1.5f;
  // A flipped direction means SDL's values have the opposite sign, so 1.5 has to come out as -1.5.
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  t.Translate(w, out);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "\xe8\xad\xa6");  // a CJK character as UTF-8
  t.Translate(text, out);
  // Text still being composed arrives as the same event type as finished text and is told apart
  // only by the composition flag.
  SDL_Event edit{};
  edit.type = SDL_TEXTEDITING;
  std::strcpy(edit.edit.text, "ke");
  t.Translate(edit, out);
  char path[] = "/tmp/photo.png";
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  // The path is a local array and not memory from SDL, so Translate must not free it.
  drop.drop.file = path;
  t.Translate(drop, out);
  ASSERT_EQ(out.size(), 4u);
  const auto& wheel = std::get<WheelEvent>(out[0]);
  EXPECT_FLOAT_EQ(wheel.dy, -1.5f);
  EXPECT_FLOAT_EQ(wheel.x, 40.f);
  EXPECT_EQ(std::get<TextEvent>(out[1]).text, "\xe8\xad\xa6");
  EXPECT_FALSE(std::get<TextEvent>(out[1]).composition);
  EXPECT_TRUE(std::get<TextEvent>(out[2]).composition);
  EXPECT_EQ(std::get<DropEvent>(out[3]).path, "/tmp/photo.png");
}

TEST(EventTranslator, GamepadInputsAreNamedAndScaled) {
  EventTranslator t;
  std::vector<Event> out;
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.which = 3;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
  t.Translate(b, out);
  SDL_Event a{};
  a.type = SDL_CONTROLLERAXISMOTION;
  a.caxis.which = 3;
  a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  // The negative side of an axis reaches one step further than the positive side, whose end is
  // 32767. The lowest value must still give exactly -1, not slightly less.
  a.caxis.value = -32768;
  t.Translate(a, out);
  a.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  // About half of 32767, hence the loose tolerance on 0.5 below.
  a.caxis.value = 16384;
  t.Translate(a, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(std::get<GamepadButtonEvent>(out[0]).button, "RB");
  EXPECT_EQ(std::get<GamepadButtonEvent>(out[0]).pad, 3);
  EXPECT_FLOAT_EQ(std::get<GamepadAxisEvent>(out[1]).value, -1.f);
  EXPECT_EQ(std::get<GamepadAxisEvent>(out[1]).axis, "LeftX");
  EXPECT_NEAR(std::get<GamepadAxisEvent>(out[2]).value, 0.5f, 1e-3f);
  // A pad that was never opened cannot be removed.
  SDL_Event r{};
  // Buttons and axes of pad 3 were accepted above without the pad having been opened, and those
  // events alone do not register it, so its removal produces nothing.
  r.type = SDL_CONTROLLERDEVICEREMOVED;
  r.cdevice.which = 3;
  out.clear();
  t.Translate(r, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace platform
