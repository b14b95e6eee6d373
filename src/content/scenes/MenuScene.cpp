/*
 * Builds the menu scene in slices: first a 3D showroom whose turning stage carries the police
 * cars, then a canvas holding the garage view and the panels that open over it. The panel builders
 * work alike, creating widgets under a parent and storing references to them in numbered slots of
 * one shared GarageUIManager, so the slot numbers are a contract with that controller. Small
 * helpers give texts, cards and buttons a common look, and a few pictures are painted pixel by
 * pixel instead of being loaded. The order counts: the menu controller exists before the panels
 * that fill it, and the GarageManager comes last because it takes references to the showroom
 * objects made at the start.
 */
#include "content/scenes/MenuScene.h"

#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "content/cars/CarSkins.h"
#include "content/cars/PoliceCars.h"
#include "content/scenes/GameScenes.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"
#include "profile/CarData.h"
#include "profile/PlayerRank.h"
#include "render/Material.h"
#include "render/Primitives.h"
#include "ui/garage/GarageManager.h"
#include "ui/menu/GarageUIManager.h"

namespace content::scenes {
namespace {

using engine::GameObject;
using escort::EscortData;
using glm::vec2;
namespace obj = menuobj;

// The palette relies on alpha as well as hue: kPlate (190 of 255), kDim (170) and kBarBack (40)
// let what lies behind show through, while kCard is opaque so that text on a card is not disturbed
// by the showroom.
const render::Color32 kWhite{255, 255, 255, 255};
const render::Color32 kInk{22, 34, 58, 255};
const render::Color32 kPlate{10, 16, 28, 190};
const render::Color32 kCard{18, 28, 46, 255};
const render::Color32 kDim{4, 8, 16, 170};
const render::Color32 kPrimary{30, 98, 200, 255};
const render::Color32 kGo{32, 160, 86, 255};
const render::Color32 kDanger{206, 40, 48, 255};
const render::Color32 kMuted{70, 82, 98, 255};
const render::Color32 kGold{255, 206, 60, 255};
const render::Color32 kSubtle{176, 192, 212, 255};
const render::Color32 kBarBack{255, 255, 255, 40};

// Handed to the canvas as its reference resolution, so the sizes and offsets in the builders are
// written in these units. The settings card of 1560 by 1000, for example, just fits inside it.
constexpr vec2 kReference{1920.f, 1080.f};
// At 14 degrees per second a full turn takes about 26 seconds (360 / 14).
constexpr float kTurnSpeed = 14.f;  // degrees per second of the showroom stage

// Turns the showroom stage slowly about the vertical, on the real clock so it also turns while the
// game clock stands still.
class Turntable : public engine::Behaviour {
 public:
  float degreesPerSecond = kTurnSpeed;
  void Update() override {
    // The remainder keeps the angle within one turn, so it does not grow and lose float precision
    // while the menu stays open. At 359.9 degrees a step of 0.224 gives 360.124, which becomes
    // 0.124.
    m_angle = std::fmod(m_angle + degreesPerSecond * engine::Time::UnscaledDeltaTime(), 360.f);
    // The rotation is set afresh from the angle instead of being added to the old one, so rounding
    // errors do not pile up. It also means that any other rotation given to this object is
    // overwritten at the next update.
    GetGameObject().GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(m_angle), glm::vec3(0.f, 1.f, 0.f)));
  }

 private:
  float m_angle = 200.f;  // degrees: the first view shows the car's front three-quarters
};

// Applies the menu's default text style and returns the text so that a caller can override parts
// of it. The default is a single line without wrapping; longer texts such as the update message
// turn wrap on again afterwards.
gui::Text& Label(const std::string& name, GameObject& parent, const std::string& text, float size, vec2 anchor,
                 vec2 offset, vec2 box, gui::HorizontalAlign h = gui::HorizontalAlign::Center) {
  gui::Text& t = gui::CreateText(name, parent, text, size, anchor, offset, box);
  t.horizontal = h;
  t.vertical = gui::VerticalAlign::Middle;
  t.wrap = false;
  t.bold = true;
  t.color = kWhite;
  t.shadowColor = render::Color32{0, 0, 0, 150};
  return t;
}

// Tints one shared panel sprite, so a card's look comes from its colour alone. Sliced drawing
// keeps the corners in shape while the middle stretches, which lets the same sprite serve a 150 by
// 70 icon and a 1560 by 1000 panel.
gui::Image& Card(const std::string& name, GameObject& parent, vec2 anchor, vec2 offset, vec2 size,
                 render::Color32 color = kPlate) {
  gui::Image& image = gui::CreateImage(name, parent, "panel_white", anchor, offset, size);
  image.type = gui::Image::Type::Sliced;
  image.sliceScale = 0.8f;
  image.color = color;
  return image;
}

// A big rounded button with a bold label.
gui::Button& Pill(const std::string& name, GameObject& parent, const std::string& label, vec2 anchor, vec2 offset,
                  vec2 size, render::Color32 color, float fontSize = 0.f) {
  // Always a label child, so a button whose text the menu sets later has one to set.
  gui::Button& b = gui::CreateButton(name, parent, "panel_white", anchor, offset, size, label.empty() ? " " : label);
  // The single space was passed only so that a text child gets created; here it is emptied again.
  // The lookup result is used unchecked, which relies on CreateButton making that child for a
  // non-empty label.
  if (label.empty()) b.GetGameObject().GetComponentInChildren<gui::Text>(true)->SetText("");
  auto* image = b.GetGameObject().GetComponent<gui::Image>();
  image->type = gui::Image::Type::Sliced;
  image->sliceScale = 0.8f;
  image->color = color;
  if (auto* text = b.GetGameObject().GetComponentInChildren<gui::Text>(true)) {
    text->bold = true;
    text->color = kWhite;
    // An explicit font size wins; otherwise the text takes 40% of the button's height, capped at
    // 50. A button 112 high gets 44.8, while one 130 high would get 52 and is held at 50.
    text->fontSize = fontSize > 0.f ? fontSize : std::min(size.y * 0.4f, 50.f);
    text->horizontal = gui::HorizontalAlign::Center;
    text->vertical = gui::VerticalAlign::Middle;
    text->wrap = false;
    text->shadowColor = render::Color32{0, 0, 0, 110};
  }
  return b;
}

// A round button with a white icon on a dark translucent plate.
gui::Button& RoundButton(const std::string& name, GameObject& parent, const std::string& icon, vec2 anchor, vec2 offset,
                         float size) {
  gui::Button& b = gui::CreateButton(name, parent, "plate_round", anchor, offset, {size, size});
  b.GetGameObject().GetComponent<gui::Image>()->color = kPlate;
  // The icon takes 56% of the plate, so a 116 button carries an icon of about 65 and keeps a rim
  // around it.
  gui::Image& glyph =
      gui::CreateImage(name + " Icon", b.GetGameObject(), icon, {0.5f, 0.5f}, {0.f, 0.f}, {size * 0.56f, size * 0.56f});
  // The icon lies over the button, so it is taken out of pointer hits to let a press on it reach
  // the button. Other decorations placed on buttons below are treated the same way.
  glyph.raycastTarget = false;
  return b;
}

// A main panel over the whole screen: a dimmed backdrop that takes the fingers, a centred card and
// its title band. Returns the backdrop (the panel object); the card is its child "<name> Card".
GameObject& Modal(const std::string& name, GameObject& canvas, const std::string& title, vec2 size) {
  GameObject& root = gui::CreateUIObject(name, canvas);
  root.GetComponent<gui::RectTransform>()->Stretch();
  root.AddComponent<gui::Image>().color = kDim;
  // The card must stay the first child created under the root, because CardOf finds it by index 0.
  // The backdrop image does not count as a child: it is a component of the root itself.
  gui::Image& card = Card(name + " Card", root, {0.5f, 0.5f}, {0.f, 0.f}, size, kCard);
  // The band fills the top 110 units of the card, so panel content has to start below that: the
  // settings rows begin at 140 and the escort tabs at 136. The BACK buttons sit inside the band on
  // purpose (14 + 82 = 96) and show because they are created after it.
  gui::Image& band = Card(name + " Band", card.GetGameObject(), {0.5f, 0.f}, {0.f, 0.f}, {size.x, 110.f}, kPrimary);
  band.raycastTarget = false;
  Label(name + " Title", band.GetGameObject(), title, 56.f, {0.5f, 0.5f}, {0.f, 0.f}, {size.x - 60.f, 100.f});
  return root;
}

// Valid only for a panel made by Modal. The update panel assembles its own backdrop and card and
// keeps its card reference directly.
GameObject& CardOf(GameObject& modal) { return modal.GetTransform().GetChild(0)->GetGameObject(); }

// ---- pictures made in code

struct Painter {
  explicit Painter(int size) : texture(std::make_shared<render::Texture>(size, size)), n(size) {
    // Starting fully transparent leaves the areas that no shape covers see-through, so a round
    // picture needs no mask. Later shapes are blended over earlier ones, which makes the order of
    // the drawing calls matter.
    texture->Fill({0, 0, 0, 0});
    texture->mipmaps = false;
    texture->filter = render::TextureFilter::Bilinear;
    texture->wrap = render::TextureWrap::Clamp;
  }
  // Covers the pixels where inside(x, y) (in 0..1, y up) with a soft edge.
  template <class F>
  void Shape(render::Color32 c, F coverage) {
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        // Samples at the pixel's centre. With n = 64 the first column is at 0.5 / 64, about 0.008,
        // and the last at about 0.992, so shapes come out symmetrical about 0.5.
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
        // The shape function returns a distance in texture units; multiplying by n turns it into
        // pixels, and the clamp makes a soft edge one pixel wide. For n = 128 a point 0.004 inside
        // gives 0.512, about half covered, while anything from 1/128 inwards is fully covered. The
        // colour's own alpha then scales the result.
        const float a = std::clamp(coverage(u, v) * static_cast<float>(n), 0.f, 1.f) * (c.a / 255.f);
        // Uncovered pixels are left exactly as earlier shapes made them.
        if (a <= 0.f) continue;
        render::Color32 old = texture->GetPixel(x, y);
        auto mix = [a](std::uint8_t o, std::uint8_t nw) {
          return static_cast<std::uint8_t>(std::lround(static_cast<float>(o) * (1.f - a) + static_cast<float>(nw) * a));
        };
        // The usual "over" rule for alpha: half coverage on an empty pixel gives 0.5, and on an
        // opaque pixel 0.5 + 1 * 0.5 = 1, so soft edges drawn on a solid disc do not punch holes
        // in it.
        const float outA = a + (old.a / 255.f) * (1.f - a);
        texture->SetPixel(
            x, y,
            {mix(old.r, c.r), mix(old.g, c.g), mix(old.b, c.b), static_cast<std::uint8_t>(std::lround(outA * 255.f))});
      }
    }
  }
  // Signed distances turned into coverage: positive inside, in texture units.
  void Circle(render::Color32 c, vec2 centre, float radius) {
    Shape(c, [=](float u, float v) { return radius - glm::length(vec2(u, v) - centre); });
  }
  // The ends come out round, because beyond them the distance is measured to the end point. The
  // two points must differ, since the projection divides by the squared length between them.
  void Segment(render::Color32 c, vec2 a, vec2 b, float halfWidth) {
    Shape(c, [=](float u, float v) {
      const vec2 p(u, v), ab = b - a;
      // Finds how far along the line the nearest point lies, held to the range 0 to 1. For the
      // upright of the plus, from (0.5, 0.34) to (0.5, 0.66), the point (0.5, 0.7) gives 1.125,
      // clamped to 1; its distance to the end is then 0.04, equal to the half width, so it lies
      // exactly on the edge.
      const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
      return halfWidth - glm::length(p - (a + t * ab));
    });
  }
  render::TexturePtr texture;
  int n;
};

// The player's picture until a photo is chosen: a head and shoulders on a blue disc.
render::TexturePtr DefaultAvatar() {
  Painter p(128);
  // The disc goes first, since the head and shoulders are blended onto it.
  p.Circle({46, 90, 160, 255}, {0.5f, 0.5f}, 0.5f);
  p.Circle({220, 230, 244, 255}, {0.5f, 0.6f}, 0.19f);
  p.Shape({220, 230, 244, 255}, [](float u, float v) {
    // Distance to an ellipse centred at (0.5, 0.08) with radii 0.34 and 0.3: zero on its rim and
    // negative inside. Its top is at 0.38 and the head's lowest point at 0.6 - 0.19 = 0.41, which
    // leaves a thin blue gap as the neckline.
    const float d = glm::length(vec2((u - 0.5f) / 0.34f, (v - 0.08f) / 0.3f)) - 1.f;
    // The factor 0.3 brings the ellipse value roughly back to texture units, as Shape expects.
    // Taking the smaller of the two distances trims the shoulders to the disc: at (0.2, 0.08) the
    // ellipse gives about 0.035 but the disc about -0.016, so the point stays unpainted.
    return std::min(-d * 0.3f, 0.5f - glm::length(vec2(u, v) - vec2(0.5f)));
  });
  return p.texture;
}

// The selected-car mark after the car's name (the text's picture "5"): a green disc with a tick.
render::TexturePtr SelectedMark() {
  Painter p(64);
  p.Circle({40, 180, 90, 255}, {0.5f, 0.5f}, 0.48f);
  // The two strokes share the point (0.43, 0.34), the tick's lowest corner, since y points up
  // here. Their round ends overlap there and close the joint.
  p.Segment(kWhite, {0.27f, 0.52f}, {0.43f, 0.34f}, 0.06f);
  p.Segment(kWhite, {0.43f, 0.34f}, {0.74f, 0.70f}, 0.06f);
  return p.texture;
}

// The livery button while a car has no livery ("slot5"): a dashed rounded frame with a plus.
render::TexturePtr EmptySlot() {
  Painter p(128);
  p.Shape({255, 255, 255, 200}, [](float u, float v) {
    // Folds the square onto one quarter around its centre, so a single corner calculation serves
    // all four corners.
    const vec2 q = glm::abs(vec2(u, v) - vec2(0.5f)) - vec2(0.36f);
    // Signed distance to a rounded square, negative inside: a half side of 0.36 widened by a
    // corner radius of 0.08. At (0.94, 0.5) q is (0.08, -0.36), which gives 0.08 + 0 - 0.08 = 0, a
    // point right on the outline.
    const float outside = glm::length(glm::max(q, vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - 0.08f;
    // Keeps only a band of 0.02 on either side of the outline, which at 128 pixels makes a line
    // about 5 pixels thick.
    const float ring = 0.02f - std::abs(outside);
    // The sine of u + v cuts the frame into dashes that repeat about every 0.105 of the width (2
    // pi / 60), or 13 pixels. The threshold of -0.2 rather than 0 makes the dashes a little longer
    // than the gaps.
    const float dash = std::sin((u + v) * 60.f) > -0.2f ? 1.f : -1.f;
    return dash > 0.f ? ring : -1.f;
  });
  p.Segment({255, 255, 255, 230}, {0.5f, 0.34f}, {0.5f, 0.66f}, 0.04f);
  p.Segment({255, 255, 255, 230}, {0.34f, 0.5f}, {0.66f, 0.5f}, 0.04f);
  return p.texture;
}

void AddMenuPictures() {
  gui::GuiSystem* gui = gui::GuiSystem::Instance();
  // Does nothing without a GUI system, or when the picture is already registered, so building the
  // menu scene again does not add "5" a second time.
  if (!gui || gui->Sprites().Find("5")) return;
  gui->Sprites().Add("5", *SelectedMark());
  gui->Sprites().Build();
}

// ---- the showroom

struct Showroom {
  // Plain pointers to objects and a component created through the world; the struct owns nothing.
  // It carries them from the showroom's construction to the GarageManager at the end of the scene
  // build.
  GameObject* camera = nullptr;
  GameObject* cars = nullptr;
  GameObject* pointLight = nullptr;
  engine::BlobShadow* shadow = nullptr;
};

// Makes a new material on each call, so changing the floor's colour later cannot affect the stage.
render::MaterialPtr Flat(render::Color c, float gloss = 0.2f) {
  auto m = std::make_shared<render::Material>("Standard");
  m->SetMainColor(c);
  m->SetFloat("_Glossiness", gloss);
  return m;
}

Showroom BuildShowroom(engine::World& world) {
  Showroom s;
  engine::RenderSettings& look = engine::RenderSettings::Current();
  // The render settings are shared state, so they are reset to their defaults before being set.
  // Without this, a value that is not assigned here would carry over from whatever used the
  // settings before.
  look = {};
  look.ambientLight = {0.46f, 0.5f, 0.58f, 1.f};
  look.fog = true;
  // Must match the camera's background colour below, so that the floor fades into the backdrop
  // instead of ending at a visible edge.
  look.fogColor = {0.07f, 0.1f, 0.16f, 1.f};
  look.fogStartDistance = 14.f;
  // The far edge of the 60-unit floor lies 9.6 + 30 = 39.6 ahead of the camera, just short of this
  // distance, so it is almost wholly hidden by fog. The start at 14 keeps the middle of the stage,
  // roughly 10 away, clear.
  look.fogEndDistance = 40.f;
  look.shadowDistance = 30.f;

  GameObject& camera = world.CreateObject(std::string(obj::kGarageCamera));
  camera.SetTag("MainCamera");
  auto& cam = camera.AddComponent<engine::Camera>();
  cam.clearFlags = render::CameraClear::SolidColor;
  cam.backgroundColor = {0.07f, 0.1f, 0.16f, 1.f};
  cam.fieldOfView = 34.f;
  cam.farClipPlane = 80.f;
  camera.GetTransform().SetPosition({0.f, 2.3f, 9.6f});
  // Comes after the position is set, because the direction is worked out from where the camera
  // stands. Aiming at 0.35 from a height of 2.3 tilts the view down by about 11 degrees.
  camera.GetTransform().LookAt(glm::vec3(0.f, 0.35f, 0.f));
  s.camera = &camera;

  // The sun of the showroom: a key light from above the camera's left, casting the cars' shadows.
  GameObject& key = world.CreateObject("Showroom Key Light");
  // For a directional light the position serves only as the point from which LookAt takes the
  // direction; moving it further out along the same line would not change the lighting.
  key.GetTransform().SetPosition({-4.f, 8.f, 6.f});
  key.GetTransform().LookAt(glm::vec3(0.f));
  auto& keyLight = key.AddComponent<engine::Light>();
  keyLight.type = render::LightType::Directional;
  keyLight.color = {1.f, 0.96f, 0.9f, 1.f};
  keyLight.intensity = 1.1f;
  keyLight.shadows = engine::LightShadows::Soft;
  keyLight.shadowStrength = 0.6f;

  GameObject& floor = world.CreateObject("Showroom Floor");
  floor.AddComponent<engine::MeshFilter>().SetSharedMesh(render::primitives::Plane(60.f, 60.f));
  floor.AddComponent<engine::MeshRenderer>().SetSharedMaterial(Flat({0.12f, 0.14f, 0.19f, 1.f}, 0.35f));

  GameObject& stage = world.CreateObject("Showroom Stage");
  // Whatever is parented to the stage turns with it: the disc, the ring and the cars. The camera,
  // both lights and the blob shadow are created without this parent and so are not turned.
  stage.AddComponent<Turntable>();
  GameObject& disc = world.CreateObject("Stage Disc", &stage.GetTransform());
  // Half the disc's height of 0.06, so its bottom rests on the floor and its top is at 0.06, the
  // height at which the cars are placed. Change the three numbers together, or the cars will float
  // or sink.
  disc.GetTransform().SetLocalPosition({0.f, 0.03f, 0.f});
  disc.AddComponent<engine::MeshFilter>().SetSharedMesh(render::primitives::Cylinder(3.6f, 0.06f, 48));
  disc.AddComponent<engine::MeshRenderer>().SetSharedMaterial(Flat({0.24f, 0.27f, 0.34f, 1.f}, 0.5f));
  GameObject& ring = world.CreateObject("Stage Ring", &stage.GetTransform());
  // Slightly wider than the disc and half as high, so that only a gold rim shows around its foot.
  ring.GetTransform().SetLocalPosition({0.f, 0.015f, 0.f});
  ring.AddComponent<engine::MeshFilter>().SetSharedMesh(render::primitives::Cylinder(3.8f, 0.03f, 48));
  ring.AddComponent<engine::MeshRenderer>().SetSharedMaterial(Flat({0.95f, 0.75f, 0.2f, 1.f}, 0.6f));

  GameObject& cars = world.CreateObject(std::string(obj::kGarageCars), &stage.GetTransform());
  cars.GetTransform().SetLocalPosition({0.f, 0.06f, 0.f});
  // Builds the whole set up front, in index order and under one parent, with no position of its
  // own for each car. Choosing which one to show is left to the garage controller, which receives
  // this parent.
  for (int i = 0; i < cars::kPoliceCarCount; ++i) {
    cars::CarBuildOptions options;
    // These cars are only for display, so they are built without physics and sounds.
    options.withPhysics = false;
    options.withSounds = false;
    cars::BuildPoliceCar(world, i, &cars.GetTransform(), options);
  }
  s.cars = &cars;

  // Lit only while the shown car is owned: a warm lamp over the stage.
  GameObject& lamp = world.CreateObject("Showroom Lamp");
  lamp.GetTransform().SetPosition({1.5f, 3.2f, 2.5f});
  auto& lampLight = lamp.AddComponent<engine::Light>();
  lampLight.type = render::LightType::Point;
  lampLight.color = {1.f, 0.88f, 0.66f, 1.f};
  lampLight.intensity = 2.2f;
  lampLight.range = 9.f;
  s.pointLight = &lamp;

  // Reaches the garage controller as its drawTargetObj. The longer side is about twice the width,
  // to suit the outline of a car.
  GameObject& blob = world.CreateObject("Garage Blob Shadow");
  auto& shadow = blob.AddComponent<engine::BlobShadow>();
  shadow.width = 2.4f;
  shadow.length = 5.f;
  shadow.strength = 0.85f;
  s.shadow = &shadow;
  return s;
}

// ---- the menu's panels

using Menu = ui::GarageUIManager;
// Lets the compiler work out the reference type, so that the slot assignments below stay short.
template <class T>
engine::Ref<T> RefOf(T& t) {
  return engine::Ref<T>(&t);
}

// Only for buttons that have a label child, which Pill arranges even for an empty label. A
// RoundButton is created without a label and must not be passed here, because the result is not
// checked.
gui::Text& TextOf(gui::Button& b) { return *b.GetGameObject().GetComponentInChildren<gui::Text>(true); }

void BuildStatusBar(Menu& m, GameObject& garage) {
  // The three blocks run from left to right with gaps of 16: the profile from 24 to 744, the rank
  // from 760 to 1060 and the coins from 1076 to 1376. Widening one means moving those after it.
  gui::Image& profile = Card("Profile Card", garage, {0.f, 0.f}, {24.f, 24.f}, {720.f, 150.f});
  GameObject& p = profile.GetGameObject();
  gui::Button& photo = gui::CreateButton(std::string(obj::kPlayerPhotoButton), p, "panel_white", {0.f, 0.5f},
                                         {16.f, 0.f}, {122.f, 122.f});
  photo.GetGameObject().GetComponent<gui::Image>()->type = gui::Image::Type::Sliced;
  photo.GetGameObject().GetComponent<gui::Image>()->color = kWhite;
  gui::Image& picture =
      gui::CreateImage("Player Photo Image", photo.GetGameObject(), "", {0.5f, 0.5f}, {0.f, 0.f}, {110.f, 110.f});
  picture.SetTexture(DefaultAvatar());
  picture.raycastTarget = false;
  gui::Image& badge =
      gui::CreateImage("Player Photo Badge", photo.GetGameObject(), "camera", {1.f, 1.f}, {14.f, 14.f}, {52.f, 52.f});
  badge.raycastTarget = false;
  m.playerPhotoBtn = RefOf(photo);
  m.playerPhotoImg = RefOf(picture);

  gui::InputField& name =
      gui::CreateInputField(std::string(obj::kPlayerNameField), p, {0.f, 0.f}, {156.f, 16.f}, {540.f, 66.f}, 44.f);
  name.GetGameObject().GetComponent<gui::Image>()->sprite = "panel_white";
  name.GetGameObject().GetComponent<gui::Image>()->type = gui::Image::Type::Sliced;
  name.GetGameObject().GetComponent<gui::Image>()->sliceScale = 0.5f;
  name.GetGameObject().GetComponent<gui::Image>()->color = {255, 255, 255, 28};
  if (gui::Text* t = name.textComponent.Get()) {
    t->bold = true;
    t->color = kWhite;
    // The player types this text, so markup is switched off and a name containing tags is shown
    // letter by letter instead of being styled.
    t->richText = false;
  }
  if (gui::Text* t = name.placeholder.Get()) t->SetText("Your name");
  m.playerNameField = RefOf(name);
  // The playerStatTexts slots are 0 for the name, 1 for the coins, 2 for the rank and 3 for the
  // rank points. Slot 0 is the input field's own text, not a separate label.
  m.playerStatTexts[0] = name.textComponent;

  gui::Image& barBack = gui::CreateImage("Rank Bar", p, "panel_white", {0.f, 0.f}, {160.f, 100.f}, {400.f, 28.f});
  barBack.type = gui::Image::Type::Sliced;
  barBack.sliceScale = 0.35f;
  barBack.color = kBarBack;
  // Has the same size as its background. A filled image shows a share of itself from the left, so
  // progress is set through the fill amount and the width stays at 400.
  gui::Image& bar =
      gui::CreateImage("Rank Bar Fill", barBack.GetGameObject(), "white", {0.f, 0.5f}, {0.f, 0.f}, {400.f, 28.f});
  bar.type = gui::Image::Type::Filled;
  bar.fillMethod = gui::FillMethod::Horizontal;
  bar.fillOrigin = gui::fill::kLeft;
  bar.color = kGold;
  bar.raycastTarget = false;
  m.playerRankSlider = RefOf(bar);
  m.playerStatTexts[3] = RefOf(
      Label("Rank Points", p, "0/200", 32.f, {0.f, 0.f}, {570.f, 94.f}, {140.f, 40.f}, gui::HorizontalAlign::Left));

  gui::Button& rank =
      Pill(std::string(obj::kRankButton), garage, "", {0.f, 0.f}, {760.f, 24.f}, {300.f, 150.f}, kPlate);
  gui::Text& rankText = TextOf(rank);
  // The shared label style is adjusted here because this text can hold markup and more than one
  // line; the tighter line spacing helps it fit the 150-high plate.
  rankText.richText = true;
  rankText.fontSize = 48.f;
  rankText.lineSpacing = 0.9f;
  m.playerStatTexts[2] = RefOf(rankText);
  m.playerRankBtn = RefOf(rank);

  gui::Image& coins = Card("Coin Card", garage, {0.f, 0.f}, {1076.f, 24.f}, {300.f, 150.f});
  gui::Image& coin =
      gui::CreateImage("Coin Icon", coins.GetGameObject(), "coin", {0.f, 0.5f}, {18.f, 0.f}, {76.f, 76.f});
  coin.raycastTarget = false;
  gui::Text& coinText = Label("Coin Text", coins.GetGameObject(), "", 48.f, {0.f, 0.5f}, {104.f, 0.f}, {180.f, 130.f});
  coinText.richText = true;
  coinText.lineSpacing = 0.9f;
  m.playerStatTexts[1] = RefOf(coinText);

  // The ladder, shown while the rank display is held.
  gui::Image& ladder = Card(std::string(obj::kRankPanel), garage, {0.f, 0.f}, {760.f, 190.f}, {420.f, 760.f}, kCard);
  // A default-constructed object, used only to read the rank names and point thresholds, so the
  // ladder does not depend on the player's own rank.
  const profile::PlayerRank ranks;
  Label("Rank Panel Title", ladder.GetGameObject(), "POLICE RANKS", 34.f, {0.5f, 0.f}, {0.f, 10.f}, {400.f, 50.f});
  for (int r = 0; r < profile::PlayerRank::kCount; ++r) {
    // Rows are 42 apart and 40 high: rank 0 is at 64, rank 1 at 106. The 760-high panel has room
    // for 16 rows (row 15 ends at 734); a longer ladder would need a taller panel.
    const float y = 64.f + 42.f * static_cast<float>(r);
    gui::Text& row = Label(fmt::format("Rank Row {}", r), ladder.GetGameObject(), std::string(ranks.policeRanks[r]),
                           28.f, {0.f, 0.f}, {30.f, y}, {220.f, 40.f}, gui::HorizontalAlign::Left);
    row.color = kSubtle;
    gui::Text& points =
        Label(fmt::format("Rank Row Points {}", r), ladder.GetGameObject(), fmt::format("{} pts", ranks.Threshold(r)),
              28.f, {1.f, 0.f}, {-30.f, y}, {160.f, 40.f}, gui::HorizontalAlign::Right);
    points.color = kGold;
  }
  // Starts hidden; the menu gets the reference to show it.
  ladder.GetGameObject().SetActive(false);
  m.playerRankPanelObj = RefOf(ladder.GetGameObject());

  m.garageBtns[5] =
      RefOf(RoundButton(std::string(obj::kSettingsButton), garage, "settings", {1.f, 0.f}, {-160.f, 30.f}, 116.f));
  m.garageBtns[4] = RefOf(RoundButton(std::string(obj::kQuitButton), garage, "back", {1.f, 0.f}, {-28.f, 30.f}, 116.f));
}

void BuildCarPanel(Menu& m, GameObject& garage) {
  GameObject& carPanel = gui::CreateUIObject("Car Panel", garage);
  carPanel.GetComponent<gui::RectTransform>()->Stretch();
  // The garagePanelObjs slots are 0 for the whole garage view, 1 for this car panel and 2 for the
  // skin panel. Panels 1 and 2 are children of 0, so hiding that one hides both.
  m.garagePanelObjs[1] = RefOf(carPanel);

  gui::Text& name = Label("Car Name", carPanel, "", 88.f, {0.5f, 1.f}, {0.f, -196.f}, {1000.f, 120.f});
  name.richText = true;
  name.outlineColor = render::Color32{8, 16, 40, 255};
  name.outlineWidth = 4.f;
  m.garageTexts[1] = RefOf(name);

  gui::Image& stats = Card("Tuning Card", carPanel, {0.f, 1.f}, {24.f, -24.f}, {540.f, 300.f});
  const char* labels[4] = {"SPEED", "HANDLING", "ACCELERATION", "BRAKES"};
  for (int i = 0; i < 4; ++i) {
    // Gives rows at 26, 94, 162 and 230. Each bar starts 32 lower and is 22 high, so the last one
    // ends at 284, inside the 300-high card.
    const float y = 26.f + 68.f * static_cast<float>(i);
    Label(fmt::format("Tuning Label {}", i), stats.GetGameObject(), labels[i], 28.f, {0.f, 0.f}, {26.f, y},
          {260.f, 30.f}, gui::HorizontalAlign::Left)
        .color = kSubtle;
    gui::Image& back = gui::CreateImage(fmt::format("Tuning Bar {}", i), stats.GetGameObject(), "panel_white",
                                        {0.f, 0.f}, {26.f, y + 32.f}, {488.f, 22.f});
    back.type = gui::Image::Type::Sliced;
    back.sliceScale = 0.3f;
    back.color = kBarBack;
    gui::Image& fill = gui::CreateImage(fmt::format("Tuning Fill {}", i), back.GetGameObject(), "white", {0.f, 0.5f},
                                        {0.f, 0.f}, {488.f, 22.f});
    fill.type = gui::Image::Type::Filled;
    fill.fillMethod = gui::FillMethod::Horizontal;
    fill.fillOrigin = gui::fill::kLeft;
    fill.color = i % 2 == 0 ? kGold : render::Color32{90, 190, 255, 255};
    fill.raycastTarget = false;
    // The slot number follows the order of the labels: 0 speed, 1 handling, 2 acceleration, 3
    // brakes. Reordering the labels alone would put values under the wrong names.
    m.garageDefaultImgs[static_cast<size_t>(i)] = RefOf(fill);
  }

  m.garageBtns[0] = RefOf(
      Pill(std::string(obj::kSelectCarButton), carPanel, "SELECT", {0.5f, 1.f}, {0.f, -40.f}, {460.f, 130.f}, kGo));

  // Occupies the same bottom-centre place as the SELECT button and is created after it, so while
  // both are active this panel covers that button.
  gui::Image& unlock = Card("Unlock Panel", carPanel, {0.5f, 1.f}, {0.f, -34.f}, {760.f, 146.f}, kCard);
  GameObject& u = unlock.GetGameObject();
  gui::Image& lock = gui::CreateImage("Unlock Lock", u, "lock", {0.f, 0.5f}, {20.f, 0.f}, {80.f, 80.f});
  lock.raycastTarget = false;
  gui::Image& coin = gui::CreateImage("Unlock Coin", u, "coin", {0.f, 0.f}, {118.f, 18.f}, {52.f, 52.f});
  coin.raycastTarget = false;
  gui::Text& price =
      Label("Unlock Price", u, "", 46.f, {0.f, 0.f}, {180.f, 14.f}, {240.f, 60.f}, gui::HorizontalAlign::Left);
  price.color = kGold;
  Label("Unlock Rank Caption", u, "RANK", 26.f, {0.f, 0.f}, {120.f, 84.f}, {90.f, 44.f}, gui::HorizontalAlign::Left)
      .color = kSubtle;
  gui::Text& rank =
      Label("Unlock Rank", u, "", 38.f, {0.f, 0.f}, {206.f, 82.f}, {230.f, 48.f}, gui::HorizontalAlign::Left);
  // Order matters: slot 0 is the price and slot 1 the required rank.
  m.unlockTexts = {RefOf(price), RefOf(rank)};
  m.unlockBtn = RefOf(Pill(std::string(obj::kBuyCarButton), u, "BUY", {1.f, 0.5f}, {-18.f, 0.f}, {280.f, 112.f},
                           render::Color32{230, 150, 20, 255}));
  m.unlockPanelObj = RefOf(u);
}

void BuildSkinPanel(Menu& m, GameObject& garage) {
  GameObject& skinPanel = gui::CreateUIObject("Skin Panel", garage);
  skinPanel.GetComponent<gui::RectTransform>()->Stretch();
  m.garagePanelObjs[2] = RefOf(skinPanel);
  gui::Image& strip = Card("Skin Strip", skinPanel, {0.5f, 1.f}, {-120.f, -30.f}, {1120.f, 270.f}, kCard);
  GameObject& s = strip.GetGameObject();
  Label("Skin Title", s, "PAINT", 34.f, {0.f, 0.f}, {30.f, 12.f}, {400.f, 44.f}, gui::HorizontalAlign::Left);
  // A default-constructed record, read only for the skin prices; the player's saved data plays no
  // part here.
  const profile::CarData data;
  // The bound is inclusive: the indices below kBuiltInSkins are the built-in paints, and the one
  // equal to it is the livery slot, which shares the garageSkinBtns array.
  for (int j = 0; j <= ui::kBuiltInSkins; ++j) {
    // Swatches are 152 wide with gaps of 20, so skin 0 starts at 30, skin 1 at 202 and skin 2 at
    // 374.
    const vec2 offset{30.f + 172.f * static_cast<float>(j), 70.f};
    const bool livery = j == ui::kBuiltInSkins;
    const std::string name = livery ? std::string(obj::kLiveryButton) : fmt::format("Skin {}", j);
    gui::Button& b = gui::CreateButton(name, s, "panel_white", {0.f, 0.f}, offset, {152.f, 152.f});
    auto* image = b.GetGameObject().GetComponent<gui::Image>();
    // A livery is a whole picture, so it is drawn plainly; slicing would stretch its middle and
    // leave its borders unscaled.
    image->type = livery ? gui::Image::Type::Simple : gui::Image::Type::Sliced;
    image->sliceScale = 0.8f;
    if (livery) {
      image->sprite.clear();
      image->SetTexture(EmptySlot());
    } else {
      image->color = render::ToColor32(cars::SkinBaseColor(j));
      // The skin's stripe across its swatch.
      gui::Image& stripe =
          gui::CreateImage(name + " Stripe", b.GetGameObject(), "white", {0.5f, 0.5f}, {0.f, 18.f}, {152.f, 22.f});
      stripe.color = j == 0 ? render::Color32{20, 40, 110, 255} : render::Color32{255, 210, 40, 255};
      stripe.raycastTarget = false;
    }
    m.garageSkinBtns[static_cast<size_t>(j)] = RefOf(b);
    // The livery slot has no price and no cover, so the two unlock arrays are filled for the
    // built-in skins only.
    if (livery) break;
    // Has the same place and size as the swatch and is created after it, so it lies on top: the
    // paint shows dimmed through it, and a press goes to buying instead of choosing until this
    // cover is hidden.
    gui::Button& buy =
        gui::CreateButton(fmt::format("Buy Skin {}", j), s, "panel_white", {0.f, 0.f}, offset, {152.f, 152.f});
    auto* cover = buy.GetGameObject().GetComponent<gui::Image>();
    cover->type = gui::Image::Type::Sliced;
    cover->sliceScale = 0.8f;
    cover->color = render::Color32{8, 12, 20, 200};
    gui::Image& lock = gui::CreateImage(fmt::format("Buy Skin Lock {}", j), buy.GetGameObject(), "lock", {0.5f, 0.f},
                                        {0.f, 16.f}, {64.f, 64.f});
    lock.raycastTarget = false;
    gui::Text& price = Label(fmt::format("Buy Skin Price {}", j), buy.GetGameObject(),
                             std::to_string(data.carSkinCoins[static_cast<size_t>(j)]), 34.f, {0.5f, 1.f}, {0.f, -14.f},
                             {150.f, 50.f});
    price.color = kGold;
    m.garageSkinUnlockBtns[static_cast<size_t>(j)] = RefOf(buy);
    m.garageSkinPriceTexts[static_cast<size_t>(j)] = RefOf(price);
  }
  // Column 5 is written out here and not derived from kBuiltInSkins: it starts at 30 + 860 = 890
  // and ends at 1090, leaving 30 to the strip's edge. With more than four built-in skins the
  // livery slot would run into it.
  m.garageSkinUploadBtn = RefOf(Pill(std::string(obj::kUploadLiveryButton), s, "UPLOAD", {0.f, 0.f},
                                     {30.f + 172.f * 5.f, 70.f}, {200.f, 152.f}, kPrimary, 34.f));
  // As large as the strip and created last, so it covers the swatches, the buy covers and the
  // upload button while it is shown.
  gui::Image& block = Card("Skin Block", s, {0.5f, 0.5f}, {0.f, 0.f}, {1120.f, 270.f}, render::Color32{6, 10, 18, 225});
  gui::Image& lock =
      gui::CreateImage("Skin Block Lock", block.GetGameObject(), "lock", {0.5f, 0.5f}, {-250.f, 0.f}, {90.f, 90.f});
  lock.raycastTarget = false;
  Label("Skin Block Text", block.GetGameObject(), "Buy this car to paint it", 44.f, {0.5f, 0.5f}, {60.f, 0.f},
        {560.f, 80.f});
  m.garageSkinBlockObj = RefOf(block.GetGameObject());
}

void BuildGaragePanel(Menu& m, GameObject& canvas) {
  GameObject& garage = gui::CreateUIObject("Garage Panel", canvas);
  garage.GetComponent<gui::RectTransform>()->Stretch();
  m.garagePanelObjs[0] = RefOf(garage);
  // The garageBtns slots are filled from several builders: 0 select, 1 play, 2 previous, 3 next, 4
  // quit, 5 settings, 6 paint. Keep the numbers in step with the controller when adding a button.
  m.garageBtns[2] =
      RefOf(RoundButton(std::string(obj::kPrevCarButton), garage, "arrow_left", {0.f, 0.5f}, {40.f, -70.f}, 150.f));
  m.garageBtns[3] =
      RefOf(RoundButton(std::string(obj::kNextCarButton), garage, "arrow_right", {1.f, 0.5f}, {-40.f, -70.f}, 150.f));
  BuildCarPanel(m, garage);
  BuildSkinPanel(m, garage);
  // Belongs to the garage view itself, not to the car or skin panel, so it stays on screen when
  // either of those is hidden.
  m.garageBtns[6] =
      RefOf(Pill(std::string(obj::kSkinsButton), garage, "PAINT", {1.f, 1.f}, {-28.f, -196.f}, {320.f, 110.f}, kWhite));
  // Pill makes its label white, which would vanish on this white button. The option buttons in the
  // settings panel need the same correction.
  TextOf(*m.garageBtns[6].Get()).color = kInk;
  gui::Button& play =
      Pill(std::string(obj::kPlayButton), garage, "PLAY", {1.f, 1.f}, {-28.f, -40.f}, {320.f, 140.f}, kGo, 60.f);
  gui::Image& arrow =
      gui::CreateImage("Play Icon", play.GetGameObject(), "play", {0.f, 0.5f}, {20.f, 0.f}, {70.f, 70.f});
  arrow.raycastTarget = false;
  m.garageBtns[1] = RefOf(play);
  gui::Text& message = Label("Menu Message", garage, "", 40.f, {0.5f, 1.f}, {0.f, -330.f}, {1300.f, 60.f});
  message.color = kGold;
  m.messageText = RefOf(message);
  BuildStatusBar(m, garage);  // last: the rank pop-up draws over the rest
}

void BuildModePanel(Menu& m, GameObject& canvas) {
  GameObject& panel = Modal("Mode Panel", canvas, "CHOOSE A MODE", {1320.f, 700.f});
  GameObject& card = CardOf(panel);
  // Makes one large choice button with a title and a smaller line beneath. The button starts with
  // an empty label because the two-line text needs rich text for its size tag and wrapping, which
  // Pill switches off.
  auto big = [&](std::string_view name, const std::string& title, const std::string& line, float x,
                 render::Color32 color) {
    gui::Button& b = Pill(std::string(name), card, "", {0.5f, 0.5f}, {x, 40.f}, {560.f, 400.f}, color);
    gui::Text& t = TextOf(b);
    t.richText = true;
    t.wrap = true;
    t.fontSize = 64.f;
    t.SetText(title + "\n<size=34>" + line + "</size>");
    return &b;
  };
  // The centres at -300 and 300 with a width of 560 leave a gap of 40 in the middle. The slots are
  // 0 for back, 1 for free mode and 2 for escort mode.
  m.modeBtns[1] = RefOf(*big(obj::kFreeModeButton, "FREE MODE", "Patrol the city freely", -300.f, kPrimary));
  m.modeBtns[2] = RefOf(*big(obj::kEscortModeButton, "ESCORT MODE", "Lead a convoy to earn rewards", 300.f, kDanger));
  m.modeBtns[0] = RefOf(
      Pill(std::string(obj::kModeBackButton), card, "BACK", {0.f, 0.f}, {20.f, 14.f}, {200.f, 82.f}, kMuted, 36.f));
  m.modePanelObj = RefOf(panel);
}

void BuildQuitPanel(Menu& m, GameObject& canvas) {
  GameObject& panel = Modal("Quit Panel", canvas, "QUIT GAME?", {920.f, 460.f});
  GameObject& card = CardOf(panel);
  Label("Quit Text", card, "Your progress is saved when you leave.", 40.f, {0.5f, 0.f}, {0.f, 150.f}, {860.f, 70.f})
      .color = kSubtle;
  // Slot 0 confirms quitting and slot 1 cancels. Swapping the two would reverse what the buttons
  // do without any visible sign.
  m.quitBtns[0] =
      RefOf(Pill(std::string(obj::kQuitYesButton), card, "YES", {0.5f, 1.f}, {-200.f, -40.f}, {340.f, 130.f}, kDanger));
  m.quitBtns[1] =
      RefOf(Pill(std::string(obj::kQuitNoButton), card, "NO", {0.5f, 1.f}, {200.f, -40.f}, {340.f, 130.f}, kPrimary));
  m.quitPanelObj = RefOf(panel);
}

void BuildLoadingPanel(Menu& m, GameObject& canvas) {
  GameObject& panel = gui::CreateUIObject("Menu Loading Panel", canvas);
  panel.GetComponent<gui::RectTransform>()->Stretch();
  // Fully opaque, unlike the modal backdrops, so the showroom and the other panels do not show
  // through while loading.
  panel.AddComponent<gui::Image>().color = render::Color32{14, 26, 58, 255};
  Label("Menu Loading Text", panel, "LOADING...", 72.f, {0.5f, 0.5f}, {0.f, 0.f}, {1000.f, 120.f});
  m.loadingPanelObj = RefOf(panel);
}

void BuildSettingsPanel(Menu& m, GameObject& canvas) {
  GameObject& panel = Modal("Settings Panel", canvas, "SETTINGS", {1560.f, 1000.f});
  GameObject& card = CardOf(panel);
  // One line of option buttons. The options array has a fixed length of four, and count says how
  // many entries are real, so the empty strings used as padding do not become buttons.
  struct Row {
    const char* title;
    const char* prefix;
    std::array<const char*, 4> options;
    int count;
    int first;  // settingBtns index of the first option
  };
  // The option buttons of all rows share one flat array, so each row's first index must equal the
  // previous row's first plus its count: 1 + 4 = 5, 5 + 3 = 8, 8 + 4 = 12, and so on up to 17.
  // Index 0 is the BACK button. Adding an option to one row shifts the rows after it.
  const Row rows[] = {{"QUALITY", "Quality", {"LOW", "MEDIUM", "HIGH", "ULTRA"}, 4, 1},
                      {"CONTROLS", "Steer", {"BUTTONS", "WHEEL", "TILT", ""}, 3, 5},
                      {"TRAFFIC", "Traffic", {"NONE", "LIGHT", "NORMAL", "HEAVY"}, 4, 8},
                      {"SHADOWS", "Shadow", {"OFF", "ON", "", ""}, 2, 12},
                      {"MUSIC", "Music", {"OFF", "ON", "", ""}, 2, 14},
                      {"SOUND", "Sound", {"OFF", "ON", "", ""}, 2, 16}};
  float y = 140.f;
  for (const Row& row : rows) {
    Label(std::string(row.title) + " Label", card, row.title, 38.f, {0.f, 0.f}, {50.f, y + 8.f}, {320.f, 80.f},
          gui::HorizontalAlign::Left)
        .color = kSubtle;
    // Columns are 280 apart and 260 wide, starting at 380. The fourth ends at 1480, inside the
    // 1560-wide card, but a fifth would not fit.
    for (int i = 0; i < row.count; ++i) {
      gui::Button& b = Pill(fmt::format("{} {}", row.prefix, i), card, row.options[static_cast<size_t>(i)], {0.f, 0.f},
                            {380.f + 280.f * static_cast<float>(i), y}, {260.f, 96.f}, kWhite, 36.f);
      TextOf(b).color = kInk;
      m.settingBtns[static_cast<size_t>(row.first + i)] = RefOf(b);
    }
    // Six rows of 116 starting from 140 leave y at 836 for the steering line below. With one more
    // row that line would begin at 952 and run off the 1000-high card.
    y += 116.f;
  }
  Label("Sensitivity Label", card, "STEERING", 38.f, {0.f, 0.f}, {50.f, y + 8.f}, {320.f, 80.f},
        gui::HorizontalAlign::Left)
      .color = kSubtle;
  gui::Slider& slider =
      gui::CreateSlider(std::string(obj::kSensitivitySlider), card, {0.f, 0.f}, {390.f, y + 30.f}, {820.f, 40.f});
  // Works as a percentage, in keeping with the "100/100" text beside it.
  slider.SetRange(0.f, 100.f);
  slider.GetGameObject().GetComponent<gui::Image>()->sprite = "panel_white";
  slider.GetGameObject().GetComponent<gui::Image>()->type = gui::Image::Type::Sliced;
  slider.GetGameObject().GetComponent<gui::Image>()->sliceScale = 0.4f;
  slider.GetGameObject().GetComponent<gui::Image>()->color = kBarBack;
  // The slider's parts are reached through references that may be empty, so each one is tested
  // before it is styled.
  if (gui::RectTransform* fill = slider.fillRect.Get())
    if (auto* image = fill->GetGameObject().GetComponent<gui::Image>()) image->color = kGold;
  if (gui::RectTransform* handle = slider.handleRect.Get()) {
    // Larger than the 40-high track, which makes the handle easier to grab with a finger.
    handle->sizeDelta = {64.f, 64.f};
    if (auto* image = handle->GetGameObject().GetComponent<gui::Image>()) image->sprite = "knob";
  }
  m.settingSensSlider = RefOf(slider);
  m.settingSensText =
      RefOf(Label("Sensitivity Text", card, "100/100", 40.f, {0.f, 0.f}, {1250.f, y + 8.f}, {240.f, 80.f}));
  m.settingBtns[0] = RefOf(
      Pill(std::string(obj::kSettingsBackButton), card, "BACK", {0.f, 0.f}, {20.f, 14.f}, {200.f, 82.f}, kMuted, 36.f));
  m.settingPanelObj = RefOf(panel);
}

void BuildEscortPanel(Menu& m, GameObject& canvas) {
  GameObject& panel = Modal("Escort Panel", canvas, "ESCORT MISSION", {1560.f, 980.f});
  GameObject& card = CardOf(panel);
  m.escortModeBtns[0] = RefOf(
      Pill(std::string(obj::kEscortBackButton), card, "BACK", {0.f, 0.f}, {20.f, 14.f}, {200.f, 82.f}, kMuted, 36.f));
  // One colour for each escort type, indexed by the type number. The array has three entries, so a
  // fourth type needs a colour here before the loop may reach it.
  const render::Color32 convoyColors[3] = {{30, 30, 36, 255}, {50, 60, 72, 255}, {240, 140, 30, 255}};
  for (int t = 0; t < EscortData::kTypeCount; ++t) {
    const auto i = static_cast<size_t>(t);
    const std::string name(EscortData::names[i]);
    // Tab centres are at -480, 0 and 480; with a width of 450 the gaps are 30.
    m.escortTypeTabs[i] = RefOf(Pill(fmt::format("Escort Tab {}", t), card, fmt::format("{}", name), {0.5f, 0.f},
                                     {-480.f + 480.f * static_cast<float>(t), 136.f}, {450.f, 96.f}, kMuted, 40.f));

    // The cards of all types are placed on exactly the same spot, so only one of them should be
    // active at a time; the tabs are there to choose it.
    GameObject& typeCard =
        gui::CreateUIObject(fmt::format("Escort Card {}", t), card, {0.5f, 0.f}, {0.f, 250.f}, {1480.f, 700.f});
    m.escortTypeCards[i] = RefOf(typeCard);
    Label(fmt::format("Convoy Caption {}", t), typeCard, "CONVOY SIZE", 32.f, {0.f, 0.f}, {60.f, 0.f}, {400.f, 50.f},
          gui::HorizontalAlign::Left)
        .color = kSubtle;
    // The escorted vehicle leads the icons; each icon after it is one escort car.
    gui::Image& vip =
        Card(fmt::format("Convoy VIP {}", t), typeCard, {0.f, 0.f}, {60.f, 60.f}, {150.f, 70.f}, convoyColors[i]);
    vip.raycastTarget = false;
    Label(fmt::format("Convoy VIP Text {}", t), vip.GetGameObject(), "VIP", 30.f, {0.5f, 0.5f}, {0.f, 0.f},
          {140.f, 60.f});
    for (int c = 0; c < ui::kConvoyIcons; ++c) {
      // The first car starts at 230, which is 20 past the VIP block (60 + 150), and the pitch of
      // 118 leaves 14 between cars.
      gui::Image& icon = Card(fmt::format("Convoy Car {} {}", t, c), typeCard, {0.f, 0.f},
                              {230.f + 118.f * static_cast<float>(c), 60.f}, {104.f, 70.f}, kWhite);
      icon.raycastTarget = false;
      gui::Image& stripe = gui::CreateImage(fmt::format("Convoy Car Stripe {} {}", t, c), icon.GetGameObject(), "white",
                                            {0.5f, 0.5f}, {0.f, 0.f}, {104.f, 12.f});
      stripe.color = render::Color32{20, 40, 110, 255};
      stripe.raycastTarget = false;
      m.escortContObjs[i][static_cast<size_t>(c)] = RefOf(icon.GetGameObject());
      // Shown from the scene's default size until a size is stored.
      icon.GetGameObject().SetActive(c < 2);
    }
    // The same object name is used under every type card, as it is for the route, track and drive
    // buttons. A search by name alone cannot tell the types apart, so the numbered slots are the
    // sure way to reach one.
    gui::Slider& slider =
        gui::CreateSlider(std::string(obj::kConvoySlider), typeCard, {0.f, 0.f}, {60.f, 170.f}, {1060.f, 44.f});
    slider.SetRange(static_cast<float>(EscortData::kMinLevel), static_cast<float>(EscortData::kMaxLevel));
    // Matches the two car icons left active above, so the slider and the icons agree before a
    // stored size is applied. Change both together.
    slider.SetValue(2.f, false);
    auto* back = slider.GetGameObject().GetComponent<gui::Image>();
    back->sprite = "panel_white";
    back->type = gui::Image::Type::Sliced;
    back->sliceScale = 0.4f;
    back->color = kBarBack;
    if (gui::RectTransform* fill = slider.fillRect.Get())
      if (auto* image = fill->GetGameObject().GetComponent<gui::Image>()) image->color = kGold;
    if (gui::RectTransform* handle = slider.handleRect.Get()) {
      handle->sizeDelta = {70.f, 70.f};
      if (auto* image = handle->GetGameObject().GetComponent<gui::Image>()) image->sprite = "knob";
    }
    m.escortModeSliders[i] = RefOf(slider);

    gui::Image& reward =
        Card(fmt::format("Reward Card {}", t), typeCard, {1.f, 0.f}, {-60.f, 40.f}, {300.f, 200.f}, kPlate);
    Label(fmt::format("Reward Caption {}", t), reward.GetGameObject(), "REWARD", 28.f, {0.5f, 0.f}, {0.f, 10.f},
          {280.f, 40.f})
        .color = kSubtle;
    gui::Image& coin = gui::CreateImage(fmt::format("Reward Coin {}", t), reward.GetGameObject(), "coin", {0.f, 0.f},
                                        {24.f, 62.f}, {54.f, 54.f});
    coin.raycastTarget = false;
    gui::Text& coins = Label(fmt::format("Reward Coins {}", t), reward.GetGameObject(), "", 46.f, {0.f, 0.f},
                             {94.f, 58.f}, {190.f, 60.f}, gui::HorizontalAlign::Left);
    coins.color = kGold;
    Label(fmt::format("Reward Points Caption {}", t), reward.GetGameObject(), "PTS", 28.f, {0.f, 0.f}, {24.f, 134.f},
          {70.f, 50.f}, gui::HorizontalAlign::Left)
        .color = kSubtle;
    gui::Text& points = Label(fmt::format("Reward Points {}", t), reward.GetGameObject(), "", 46.f, {0.f, 0.f},
                              {94.f, 128.f}, {190.f, 60.f}, gui::HorizontalAlign::Left);
    // The text slots run in groups of three, one entry for each type: 0 to 2 coins, 3 to 5 points,
    // 6 to 8 route names and 9 to 11 track names. For type 1 they are 1, 4, 7 and 10.
    m.escortModeTexts[i] = RefOf(coins);
    m.escortModeTexts[i + 3] = RefOf(points);

    // Builds a caption with a wide button under it. The button's text stays empty here and is
    // filled in later through escortModeTexts; the arrow hints that pressing moves on to the next
    // choice.
    auto choice = [&](std::string_view buttonName, const char* caption, float x) -> gui::Button& {
      Label(fmt::format("{} Caption {}", caption, t), typeCard, caption, 30.f, {0.f, 0.f}, {x, 290.f}, {560.f, 44.f},
            gui::HorizontalAlign::Left)
          .color = kSubtle;
      gui::Button& b =
          Pill(std::string(buttonName), typeCard, "", {0.f, 0.f}, {x, 340.f}, {600.f, 120.f}, kPrimary, 48.f);
      gui::Image& next = gui::CreateImage(std::string(buttonName) + " Icon", b.GetGameObject(), "arrow_right",
                                          {1.f, 0.5f}, {-20.f, 0.f}, {64.f, 64.f});
      next.raycastTarget = false;
      return b;
    };
    gui::Button& route = choice(obj::kEscortRouteButton, "ROUTE", 60.f);
    gui::Button& track = choice(obj::kEscortTrackButton, "TRACK", 700.f);
    // The escortModeBtns slots are 0 for back, 1 to 3 for start, 4 to 6 for routes and 7 to 9 for
    // tracks. The offsets hold only for three types; with a fourth, the groups would overwrite
    // each other.
    m.escortModeBtns[4 + i] = RefOf(route);
    m.escortModeBtns[7 + i] = RefOf(track);
    m.escortModeTexts[i + 6] = RefOf(TextOf(route));
    m.escortModeTexts[i + 9] = RefOf(TextOf(track));
    m.escortModeBtns[1 + i] = RefOf(Pill(std::string(content::scenes::kEscortDriveButton), typeCard, "START ESCORT",
                                         {0.5f, 1.f}, {0.f, -40.f}, {620.f, 140.f}, kGo, 56.f));
  }
  m.escortModePanelObj = RefOf(panel);
}

void BuildFreePanel(Menu& m, GameObject& canvas) {
  GameObject& panel = Modal("Free Panel", canvas, "FREE DRIVE", {1160.f, 700.f});
  GameObject& card = CardOf(panel);
  m.freeModeBtns[0] = RefOf(
      Pill(std::string(obj::kFreeBackButton), card, "BACK", {0.f, 0.f}, {20.f, 14.f}, {200.f, 82.f}, kMuted, 36.f));
  Label("Free City Caption", card, "CITY", 32.f, {0.5f, 0.f}, {0.f, 170.f}, {700.f, 50.f}).color = kSubtle;
  gui::Button& route =
      Pill(std::string(obj::kFreeRouteButton), card, "", {0.5f, 0.f}, {0.f, 226.f}, {700.f, 150.f}, kPrimary, 64.f);
  gui::Image& next = gui::CreateImage("Free Route Icon", route.GetGameObject(), "arrow_right", {1.f, 0.5f},
                                      {-24.f, 0.f}, {80.f, 80.f});
  next.raycastTarget = false;
  // The freeModeBtns slots are 0 for back, 1 for the route and 2 for start. The route button's own
  // label is stored as well, so that the chosen city can be written on it.
  m.freeModeBtns[1] = RefOf(route);
  m.freeModeText = RefOf(TextOf(route));
  m.freeModeBtns[2] = RefOf(Pill(std::string(content::scenes::kFreeDriveButton), card, "START DRIVE", {0.5f, 1.f},
                                 {0.f, -50.f}, {620.f, 140.f}, kGo, 56.f));
  m.freeModePanelObj = RefOf(panel);
}

void BuildUpdatePanel(Menu& m, GameObject& canvas) {
  GameObject& panel = gui::CreateUIObject(std::string(obj::kUpdatePanel), canvas);
  panel.GetComponent<gui::RectTransform>()->Stretch();
  panel.AddComponent<gui::Image>().color = kDim;
  // Put together by hand instead of through Modal because this message has no title band; the text
  // can therefore start 40 below the card's top.
  gui::Image& card = Card("Update Card", panel, {0.5f, 0.5f}, {0.f, 0.f}, {940.f, 600.f}, kCard);
  // Ends at 400, while the buttons begin at 600 - 40 - 130 = 430. A message that wraps to more
  // than 360 in height would come close to them or run over them.
  gui::Text& text = Label("Update Text", card.GetGameObject(), "", 44.f, {0.5f, 0.f}, {0.f, 40.f}, {860.f, 360.f});
  text.richText = true;
  text.wrap = true;
  m.updateTxt = RefOf(text);
  m.updateBtns[0] = RefOf(Pill(std::string(obj::kUpdateButton), card.GetGameObject(), "UPDATE", {0.5f, 1.f},
                               {-210.f, -40.f}, {360.f, 130.f}, kGo));
  m.updateBtns[1] = RefOf(Pill(std::string(obj::kUpdateCloseButton), card.GetGameObject(), "CLOSE", {0.5f, 1.f},
                               {210.f, -40.f}, {360.f, 130.f}, kMuted));
  // Unlike the modal and loading panels, this one is switched off as soon as it is built, so it
  // stays out of sight until it is activated.
  panel.SetActive(false);
  m.updateObj = RefOf(panel);
}

}  // namespace

// A coroutine: each co_yield hands control back with a rising value, from 0.4 to 0.85, so the work
// is spread over several steps. The world is taken by reference and is not copied into the
// coroutine, so it must outlive the whole build.
engine::SceneBuild BuildMenuScene(engine::World& world) {
  AddMenuPictures();
  // The pointers in room are kept across the yields and used again at the end, so the showroom
  // objects must not be destroyed while the build is still running.
  Showroom room = BuildShowroom(world);
  co_yield 0.4f;

  GameObject& canvas = gui::CreateCanvas("Menu Canvas");
  if (auto* c = canvas.GetComponent<gui::Canvas>()) {
    c->scaling.mode = gui::ScaleMode::Expand;
    c->scaling.referenceResolution = kReference;
  }
  GameObject& menuObject = world.CreateObject("GarageUIManager");
  // Created before the panels because each builder writes into it. The slots are filled over
  // several steps, so until the last builder has run some of them are not set yet.
  auto& menu = menuObject.AddComponent<ui::GarageUIManager>();
  // Painted a second time, so the menu holds its own empty-slot picture, separate from the texture
  // set on the livery button.
  menu.emptyLiveryTexture = EmptySlot();
  BuildGaragePanel(menu, canvas);
  co_yield 0.6f;
  BuildModePanel(menu, canvas);
  BuildQuitPanel(menu, canvas);
  BuildLoadingPanel(menu, canvas);
  BuildSettingsPanel(menu, canvas);
  co_yield 0.75f;
  BuildEscortPanel(menu, canvas);
  BuildFreePanel(menu, canvas);
  BuildUpdatePanel(menu, canvas);
  co_yield 0.85f;

  // After the menu's controller: the garage's start calls its garage operations.
  GameObject& garageObject = world.CreateObject("GarageManager");
  auto& garage = garageObject.AddComponent<ui::GarageManager>();
  // Hands over the showroom parts: the camera, the parent of all the cars, the lamp and the blob
  // shadow. The lamp is passed as a whole object, so it can be switched on and off together with
  // its light.
  garage.vehicleCamera = engine::Ref<GameObject>(room.camera);
  garage.vehicleGarageTrans = engine::Ref<GameObject>(room.cars);
  garage.pointLightObj = engine::Ref<GameObject>(room.pointLight);
  garage.drawTargetObj = engine::Ref<engine::BlobShadow>(room.shadow);
}

}  // namespace content::scenes
