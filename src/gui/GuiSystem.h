#pragma once
// The GUI server: owns the fonts, the glyph atlas and the sprite atlas, takes the window's
// finger, wheel, key and text events, sends them to the UI components, lays out every enabled
// root Canvas and builds one render::UIBatch per frame, which the render device draws after
// the 3D view.
//
// In a frame (as an engine system): BeginFrame hands the events queued since the last frame to
// the components (register the GUI system before the input system, so on-screen controls have
// reported when input::Input takes its snapshot); AfterUpdate (after LateUpdate) lays out and
// builds the batch; Render passes it to the batch callback.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Ref.h"
#include "engine/System.h"
#include "gui/CanvasMath.h"
#include "gui/Font.h"
#include "gui/GlyphAtlas.h"
#include "gui/SpriteAtlas.h"
#include "gui/TextLayout.h"
#include "platform/Events.h"
#include "render/UIBatch.h"

namespace engine {
class GameObject;
class Component;
}  // namespace engine

namespace gui {

class Canvas;
class InputField;
class PointerHandler;
struct DrawContext;

// Style of an immediate-mode label (the frame-rate read-out).
struct LabelStyle {
  float fontSize = 18.f;  // window pixels
  render::Color32 color{255, 255, 255, 255};
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;
  std::optional<render::Color32> shadow = render::Color32{0, 0, 0, 200};
};

class GuiSystem : public engine::ISystem {
 public:
  GuiSystem();
  ~GuiSystem() override;
  GuiSystem(const GuiSystem&) = delete;
  GuiSystem& operator=(const GuiSystem&) = delete;

  // The live GUI system (the last one constructed and not yet destroyed), or null.
  static GuiSystem* Instance();

  // Loads the system fonts and the interface pictures from a folder (PNGs made from
  // assets/ui at build time). Problems are logged; drawing goes on without what is missing.
  void LoadDefaultAssets(const std::string& uiFolder);
  // Where the build puts the interface pictures, for tests and tools.
  static std::string BuildTreeUiFolder();

  FontLibrary& Fonts() { return m_fonts; }
  GlyphAtlas& Glyphs() { return m_glyphs; }
  const render::TexturePtr& GlyphTexture();
  SpriteAtlas& Sprites() { return m_sprites; }
  // A sprite by name; logs a missing name once.
  const Sprite* FindSprite(const std::string& name);

  void SetScreenSize(glm::vec2 windowPixels);
  glm::vec2 ScreenSize() const { return m_screen; }
  void SetSafeArea(const SafeAreaInsets& insets) { m_safeArea = insets; }
  const SafeAreaInsets& SafeArea() const { return m_safeArea; }

  // Platform events; fingers, wheel, keys, text and dropped files are queued for BeginFrame.
  void HandleEvent(const platform::Event& event);

  void BeginFrame() override;
  void AfterUpdate() override;
  void Render() override;

  // Dispatches queued events / lays out and builds the batch now (tests, tools).
  void DispatchEvents();
  void BuildFrame();
  const render::UIBatch& Batch() const { return m_batch; }
  void SetBatchCallback(std::function<void(const render::UIBatch&)> callback) { m_batchCallback = std::move(callback); }

  // Immediate-mode label in window pixels, drawn on top of every canvas this frame only.
  void Label(const RectF& screenRect, std::string text, const LabelStyle& style = {});

  // The object whose raycast target is topmost at a window point (from the last layout).
  engine::GameObject* Raycast(glm::vec2 screenPoint) const;
  // Presses and releases the named active object's button (or on-screen control) as a finger
  // would. False, with the reason, when there is no such active, interactable control.
  bool TapButton(const std::string& objectName, std::string* reason = nullptr);
  // {"object name": "text"} for every visible Text (names repeated get " #2", " #3" ...).
  nlohmann::json HudState() const;

  // Text entry focus; the app starts the platform's text input while WantsTextInput().
  void SetFocus(InputField* field);
  void ClearFocus(InputField* field);
  InputField* Focused() const;
  bool WantsTextInput() const { return Focused() != nullptr; }

 private:
  struct Hit {
    engine::Ref<engine::GameObject> object;
    Affine2 inverse;
    RectF rect;
    render::UIClipRect clip;
  };
  struct Finger {
    engine::Ref<engine::Component> handler;
    glm::vec2 last{0.f, 0.f};
    glm::vec2 press{0.f, 0.f};
  };
  struct QueuedLabel {
    RectF rect;
    std::string text;
    LabelStyle style;
  };

  void Visit(engine::GameObject& go, const Affine2& parentMatrix, const RectF& parentRect, float alpha, bool blocks,
             render::UIClipRect clip, BatchBuilder& batch);
  void BuildOnce();
  void DrawLabels(BatchBuilder& batch);
  PointerHandler* HandlerFor(engine::GameObject* hit, engine::Component** owner) const;
  void PointerDown(std::int64_t finger, glm::vec2 p);
  void PointerMove(std::int64_t finger, glm::vec2 p);
  void PointerUp(std::int64_t finger, glm::vec2 p, bool cancelled);
  void CancelAllFingers();

  GuiSystem* m_previous = nullptr;
  FontLibrary m_fonts;
  GlyphAtlas m_glyphs;
  SpriteAtlas m_sprites;
  std::unordered_map<std::string, bool> m_missingSprites;
  glm::vec2 m_screen{1920.f, 1080.f};
  SafeAreaInsets m_safeArea;
  std::vector<platform::Event> m_queue;
  std::unordered_map<std::int64_t, Finger> m_fingers;
  std::vector<Hit> m_hits;
  std::vector<Hit> m_buildingHits;
  engine::Ref<engine::Component> m_focus;
  render::UIBatch m_batch;
  std::function<void(const render::UIBatch&)> m_batchCallback;
  std::vector<QueuedLabel> m_labels;
  std::vector<QueuedLabel> m_drawingLabels;
};

// Shorthands on the live GUI system (false / empty when there is none).
bool TapButton(const std::string& objectName, std::string* reason = nullptr);
nlohmann::json HudStateJson();
// Extra entries the game's HUD adds to HudStateJson (gauges, open panels), merged in by name;
// an empty function removes the extension.
void SetHudStateExtension(const std::string& name, std::function<void(nlohmann::json& hud)> extend);
void Label(const RectF& screenRect, std::string text, const LabelStyle& style = {});

}  // namespace gui
