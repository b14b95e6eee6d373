/*
 * Runs the interface for one frame: BeginFrame dispatches queued input, AfterUpdate lays out and
 * draws the canvases, and Render hands the batch to the callback. Layout walks the object tree of
 * each root canvas, passing placement, alpha and clip down, and records hits for objects that take
 * touches. Raycast reads those hits, so input is tested against the last finished layout. A
 * pressed finger keeps its handler until release, and free functions at the end reach the current
 * instance.
 */
#include "gui/GuiSystem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "gui/Canvas.h"
#include "gui/FileDropTarget.h"
#include "gui/Graphic.h"
#include "gui/InputField.h"
#include "gui/PointerHandler.h"
#include "gui/RectTransform.h"
#include "gui/Selectable.h"
#include "gui/Text.h"
#include "platform/Log.h"

namespace gui {

namespace {

GuiSystem* g_instance = nullptr;

// A clip of width 0 means no clipping, so the other one is returned. {0,0,100,50} and
// {80,10,60,60} give {80,10,20,40}.
render::UIClipRect Intersect(const render::UIClipRect& a, const render::UIClipRect& b) {
  if (a.width == 0) return b;
  if (b.width == 0) return a;
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // An empty intersection still clips everything: keep a 1-pixel-wide box outside nothing.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 1, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Takes the window-pixel box around the placed corners, so a rotated mask clips to its bounding
// box. Edges round outwards: x from 10.2 to 20.1 becomes 10 to 21. The width stays at least 1
// because 0 would mean no clipping.
render::UIClipRect ClipOf(const Affine2& m, const RectF& r) {
  const glm::vec2 c[4] = {m.Apply(r.Min()), m.Apply({r.XMax(), r.y}), m.Apply({r.XMax(), r.YMax()}),
                          m.Apply({r.x, r.YMax()})};
  glm::vec2 lo = c[0], hi = c[0];
  for (const auto& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const int x0 = static_cast<int>(std::floor(lo.x)), y0 = static_cast<int>(std::floor(lo.y));
  const int x1 = static_cast<int>(std::ceil(hi.x)), y1 = static_cast<int>(std::ceil(hi.y));
  return {x0, y0, std::max(1, x1 - x0), std::max(0, y1 - y0)};
}

bool InsideClip(const render::UIClipRect& clip, glm::vec2 p) {
  if (clip.width == 0) return true;
  return p.x >= clip.x && p.y >= clip.y && p.x <= clip.x + clip.width && p.y <= clip.y + clip.height;
}

// The root of the determinant is the geometric mean of the two scales, unaffected by rotation: 2
// and 8 give 4.
float PixelScale(const Affine2& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

bool HasCanvasAncestor(const engine::GameObject& go) {
  for (const engine::Transform* t = go.GetTransform().Parent(); t; t = t->Parent()) {
    if (t->GetGameObject().GetComponent<Canvas>()) return true;
  }
  return false;
}

}  // namespace

// The newest system becomes the current one and remembers its predecessor, which the destructor
// puts back, so nested systems must be destroyed in reverse order.
GuiSystem::GuiSystem() : m_previous(g_instance) { g_instance = this; }

GuiSystem::~GuiSystem() {
  if (g_instance == this) g_instance = m_previous;
}

GuiSystem* GuiSystem::Instance() { return g_instance; }

std::string GuiSystem::BuildTreeUiFolder() {
#ifdef PATROLI_UI_BUILD_DIR
  return PATROLI_UI_BUILD_DIR;
#else
  return "ui";
#endif
}

void GuiSystem::LoadDefaultAssets(const std::string& uiFolder) {
  m_fonts.LoadDefaults();
  m_sprites.AddFolder(uiFolder);
  m_sprites.Build();
  m_missingSprites.clear();
}

const render::TexturePtr& GuiSystem::GlyphTexture() { return m_glyphs.Texture(); }

const Sprite* GuiSystem::FindSprite(const std::string& name) {
  const Sprite* s = m_sprites.Find(name);
  // emplace reports true only on the first insertion, so a missing name is logged once and not on
  // every frame.
  if (!s && m_missingSprites.emplace(name, true).second) {
    platform::LogWarn("gui: no interface picture named \"{}\"; drawing a plain rectangle", name);
  }
  return s;
}

void GuiSystem::SetScreenSize(glm::vec2 windowPixels) {
  if (std::isfinite(windowPixels.x) && std::isfinite(windowPixels.y) && windowPixels.x >= 0.f &&
      windowPixels.y >= 0.f) {
    m_screen = windowPixels;
  }
}

// Resizes take effect at once, while input waits for DispatchEvents. Of the other window events
// only lost focus and minimising are queued, so the dispatcher can answer any WindowEvent by
// cancelling fingers.
void GuiSystem::HandleEvent(const platform::Event& event) {
  if (const auto* w = std::get_if<platform::WindowEvent>(&event)) {
    using K = platform::WindowEvent::Kind;
    if (w->kind == K::Resized) {
      SetScreenSize({static_cast<float>(w->width), static_cast<float>(w->height)});
      return;
    }
    if (w->kind != K::FocusLost && w->kind != K::Minimized) return;
  } else if (!std::holds_alternative<platform::TouchEvent>(event) &&
             !std::holds_alternative<platform::WheelEvent>(event) &&
             !std::holds_alternative<platform::KeyEvent>(event) &&
             !std::holds_alternative<platform::TextEvent>(event) &&
             !std::holds_alternative<platform::DropEvent>(event)) {
    return;
  }
  m_queue.push_back(event);
}

void GuiSystem::BeginFrame() { DispatchEvents(); }
void GuiSystem::AfterUpdate() { BuildFrame(); }
void GuiSystem::Render() {
  if (m_batchCallback) m_batchCallback(m_batch);
}

void GuiSystem::DispatchEvents() {
  std::vector<platform::Event> events;
  // Swapped out first so that an event queued by a handler waits for the next dispatch instead of
  // changing the list being walked.
  events.swap(m_queue);
  for (const auto& event : events) {
    if (const auto* t = std::get_if<platform::TouchEvent>(&event)) {
      if (!std::isfinite(t->x) || !std::isfinite(t->y)) continue;
      const glm::vec2 p{t->x, t->y};
      using P = platform::TouchEvent::Phase;
      switch (t->phase) {
        case P::Began: PointerDown(t->fingerId, p); break;
        case P::Moved: PointerMove(t->fingerId, p); break;
        case P::Ended: PointerUp(t->fingerId, p, false); break;
        case P::Cancelled: PointerUp(t->fingerId, p, true); break;
      }
    } else if (const auto* w = std::get_if<platform::WheelEvent>(&event)) {
      engine::GameObject* hit = Raycast({w->x, w->y});
      // The wheel climbs from the object hit through its ancestors until an OnScroll returns true,
      // so a control inside a list can leave scrolling to the list.
      for (engine::Transform* tr = hit ? &hit->GetTransform() : nullptr; tr; tr = tr->Parent()) {
        bool used = false;
        for (engine::Component* c : tr->GetGameObject().GetComponents<engine::Component>()) {
          auto* h = dynamic_cast<PointerHandler*>(c);
          if (h && c->IsActiveAndEnabled() && h->OnScroll(w->dy)) {
            used = true;
            break;
          }
        }
        if (used) break;
      }
    } else if (const auto* k = std::get_if<platform::KeyEvent>(&event)) {
      // Focus is looked up for each event, since an earlier one in the same batch may have moved
      // it.
      if (InputField* f = Focused()) f->HandleKey(*k);
    } else if (const auto* tx = std::get_if<platform::TextEvent>(&event)) {
      if (InputField* f = Focused()) f->HandleText(*tx);
    } else if (const auto* d = std::get_if<platform::DropEvent>(&event)) {
      if (IFileDropTarget* target = IFileDropTarget::Instance()) target->OnFileDropped(d->path);
    } else if (std::holds_alternative<platform::WindowEvent>(event)) {
      CancelAllFingers();
    }
  }
}

// Finds the closest enabled handler at or above the object hit. The owning component comes back
// too because the finger stores a Ref to it and casts it to the handler later. Both are null when
// nothing handles the touch.
PointerHandler* GuiSystem::HandlerFor(engine::GameObject* hit, engine::Component** owner) const {
  for (engine::Transform* tr = hit ? &hit->GetTransform() : nullptr; tr; tr = tr->Parent()) {
    for (engine::Component* c : tr->GetGameObject().GetComponents<engine::Component>()) {
      if (auto* h = dynamic_cast<PointerHandler*>(c); h && c->IsActiveAndEnabled()) {
        *owner = c;
        return h;
      }
    }
  }
  *owner = nullptr;
  return nullptr;
}

void GuiSystem::PointerDown(std::int64_t finger, glm::vec2 p) {
  // A second press without a release first ends the old one as cancelled, so its handler gets a
  // matching OnPointerUp.
  if (m_fingers.count(finger)) PointerUp(finger, p, true);
  engine::Component* owner = nullptr;
  PointerHandler* handler = HandlerFor(Raycast(p), &owner);
  // A finger anywhere but on the focused field ends its edit.
  if (InputField* f = Focused(); f && static_cast<engine::Component*>(f) != owner) f->Unfocus();
  Finger& state = m_fingers[finger];
  state.handler = owner;
  state.last = state.press = p;
  if (handler) {
    PointerEventData e;
    e.fingerId = finger;
    e.position = e.pressPosition = p;
    handler->OnPointerDown(e);
  }
}

// The drag goes to the handler that took the press, even when the finger has left its rectangle.
// delta is the step since the last event: moving from x 100 to 108 gives 8.
void GuiSystem::PointerMove(std::int64_t finger, glm::vec2 p) {
  auto it = m_fingers.find(finger);
  if (it == m_fingers.end()) return;
  PointerEventData e;
  e.fingerId = finger;
  e.position = p;
  e.pressPosition = it->second.press;
  e.delta = p - it->second.last;
  it->second.last = p;
  if (auto* h = dynamic_cast<PointerHandler*>(it->second.handler.Get())) h->OnDrag(e);
}

void GuiSystem::PointerUp(std::int64_t finger, glm::vec2 p, bool cancelled) {
  auto it = m_fingers.find(finger);
  if (it == m_fingers.end()) return;
  // Copied and erased before any callback, so a handler that cancels or starts fingers cannot
  // invalidate what is used below.
  const Finger state = it->second;
  m_fingers.erase(it);
  engine::Component* owner = state.handler.Get();
  auto* h = dynamic_cast<PointerHandler*>(owner);
  if (!h) return;
  PointerEventData e;
  e.fingerId = finger;
  e.position = p;
  e.pressPosition = state.press;
  e.delta = p - state.last;
  e.cancelled = cancelled;
  if (!cancelled) {
    engine::GameObject* hit = Raycast(p);
    // Only the topmost object at the release point counts, so letting go over an unrelated object
    // drawn in front is not inside.
    e.releasedInside = hit && hit->GetTransform().IsChildOf(owner->GetGameObject().GetTransform());
  }
  h->OnPointerUp(e);
}

// Works on a copy of the ids because PointerUp erases from m_fingers. Each finger is released at
// its last known position.
void GuiSystem::CancelAllFingers() {
  std::vector<std::pair<std::int64_t, glm::vec2>> fingers;
  for (const auto& [id, f] : m_fingers) fingers.emplace_back(id, f.last);
  for (const auto& [id, p] : fingers) PointerUp(id, p, true);
}

// Walks backwards because later hits were drawn later and lie on top. The stored inverse takes the
// point into local space, so rotated controls are tested by their true shape, not their bounding
// box.
engine::GameObject* GuiSystem::Raycast(glm::vec2 p) const {
  for (auto it = m_hits.rbegin(); it != m_hits.rend(); ++it) {
    engine::GameObject* go = it->object.Get();
    if (!go || !go->ActiveInHierarchy() || !InsideClip(it->clip, p)) continue;
    if (it->rect.Contains(it->inverse.Apply(p))) return go;
  }
  return nullptr;
}

// Places and draws one object, then recurses, so children and later siblings come out on top.
// alpha, blocks and clip are copies: changes reach the subtree but not siblings. An object without
// a RectTransform passes on its parent's placement, and an inactive one ends the walk for its
// subtree.
void GuiSystem::Visit(engine::GameObject& go, const Affine2& parentMatrix, const RectF& parentRect, float alpha,
                      bool blocks, render::UIClipRect clip, BatchBuilder& batch) {
  if (!go.ActiveInHierarchy()) return;
  Affine2 m = parentMatrix;
  RectF rect = parentRect;
  engine::Transform& tr = go.GetTransform();
  if (RectTransform* rt = go.GetComponent<RectTransform>()) {
    if (go.GetComponent<gui::SafeArea>()) rt->SetAnchoring(SafeAreaAnchoring(m_screen, m_safeArea));
    const RectF r = ResolveAnchoredRect(parentRect.Size(), rt->GetAnchoring());
    // A local rectangle has its origin at the pivot, so the parent's Min must be added. In a root
    // rect starting at 0,0, a 100x50 rect at (50,25) with a centred pivot puts the pivot at
    // (100,50) and gets the local rect (-50,-25,100,50).
    const glm::vec2 pivotPos = parentRect.Min() + r.Min() + r.Size() * rt->pivot;
    m = parentMatrix * Affine2::Translate(pivotPos);
    const glm::quat q = tr.LocalRotation();
    if (q.x != 0.f || q.y != 0.f || q.z != 0.f) {
      m = m * Affine2::Rotate(glm::radians(tr.LocalEulerAngles().z));
    }
    const glm::vec3 s = tr.LocalScale();
    if (s.x != 1.f || s.y != 1.f) m = m * Affine2::Scale({s.x, s.y});
    rect = RectF{-r.width * rt->pivot.x, -r.height * rt->pivot.y, r.width, r.height};
    rt->m_rect = rect;
    rt->m_localToScreen = m;
  }
  if (const auto* group = go.GetComponent<CanvasGroup>()) {
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. blocks is only ever switched off on the
    // way down, so an inner group cannot turn touches back on.
    alpha *= std::clamp(group->alpha, 0.f, 1.f);
    if (!group->blocksRaycasts) blocks = false;
  }
  bool hitAdded = false;
  for (Graphic* g : go.GetComponents<Graphic>()) {
    if (!g->IsActiveAndEnabled()) continue;
    batch.SetClip(clip);
    DrawContext ctx{*this, batch, m, rect, alpha, PixelScale(m)};
    g->Draw(ctx);
    if (g->raycastTarget && blocks && !hitAdded) {
      Hit hit;
      hit.object = engine::Ref<engine::GameObject>(&go);
      // One hit per object is enough because its graphics share the rectangle. A matrix without an
      // inverse, as with a zero scale, cannot be hit-tested.
      if (m.Invert(hit.inverse)) {
        hit.rect = rect;
        hit.clip = clip;
        m_buildingHits.push_back(hit);
        hitAdded = true;
      }
    }
  }
  // Narrowed after the object's own graphics are drawn, so a mask clips its children but not
  // itself.
  if (go.GetComponent<RectMask>()) clip = Intersect(clip, ClipOf(m, rect));
  for (int i = 0; i < tr.ChildCount(); ++i) {
    engine::GameObject& child = tr.GetChild(i)->GetGameObject();
    Visit(child, m, rect, alpha, blocks, clip, batch);
  }
}

// Rebuilds the batch and hit list from scratch, so BuildFrame can run it twice. Root canvases are
// drawn by rising sortingOrder, equal ones in the order of Canvas::Enabled; a nested canvas is
// drawn within its root's tree.
void GuiSystem::BuildOnce() {
  m_batch.Clear();
  m_buildingHits.clear();
  BatchBuilder batch(m_batch);
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvas::Enabled()) {
    if (c->IsActiveAndEnabled() && !HasCanvasAncestor(c->GetGameObject())) roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* c : roots) {
    const bool projected = static_cast<bool>(c->projection);
    const float s = projected ? 1.f : CanvasScaleFactor(c->scaling, m_screen);
    c->m_scaleFactor = s;
    const Affine2 m = Affine2::Scale({s, s});
    // A window canvas is laid out in canvas units: 960x540 pixels at scale 0.5 give 1920x1080. A
    // projected canvas uses its own size at scale 1, and its vertices are moved to window pixels
    // afterwards.
    const RectF rect = projected ? RectF{0.f, 0.f, c->projectedSize.x, c->projectedSize.y}
                                 : RectF{0.f, 0.f, m_screen.x / s, m_screen.y / s};
    const std::size_t firstVertex = m_batch.vertices.size();
    const std::size_t firstHit = m_buildingHits.size();
    engine::GameObject& go = c->GetGameObject();
    if (RectTransform* rt = go.GetComponent<RectTransform>()) {
      rt->m_rect = rect;
      rt->m_localToScreen = m;
    }
    // The canvas object itself fills the window; its children are anchored inside it.
    float alpha = 1.f;
    bool blocks = true;
    if (const auto* group = go.GetComponent<CanvasGroup>()) {
      alpha = std::clamp(group->alpha, 0.f, 1.f);
      blocks = group->blocksRaycasts;
    }
    for (Graphic* g : go.GetComponents<Graphic>()) {
      if (!g->IsActiveAndEnabled()) continue;
      batch.SetClip({});
      DrawContext ctx{*this, batch, m, rect, alpha, s};
      g->Draw(ctx);
    }
    engine::Transform& tr = go.GetTransform();
    for (int i = 0; i < tr.ChildCount(); ++i) {
      Visit(tr.GetChild(i)->GetGameObject(), m, rect, alpha, blocks, {}, batch);
    }
    if (projected) {
      // These hits hold positions from before the projection, so they are dropped and a projected
      // canvas takes no touches.
      m_buildingHits.resize(firstHit);
      bool visible = true;
      for (std::size_t i = firstVertex; i < m_batch.vertices.size() && visible; ++i) {
        render::UIVertex& v = m_batch.vertices[i];
        const std::optional<glm::vec2> p = c->projection({v.x, v.y});
        if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) {
          visible = false;
        } else {
          v.x = p->x;
          v.y = p->y;
        }
      }
      // Hidden: keep the geometry but make it transparent, so draw commands stay consistent.
      if (!visible) {
        for (std::size_t i = firstVertex; i < m_batch.vertices.size(); ++i) m_batch.vertices[i].color.a = 0;
      }
      // This canvas's clips are also in its own units and would cut the wrong window pixels. Its
      // commands are those whose first index points at or beyond firstVertex.
      for (auto& cmd : m_batch.commands) {
        if (static_cast<std::size_t>(cmd.firstIndex) < m_batch.indices.size() &&
            m_batch.indices[cmd.firstIndex] >= firstVertex) {
          cmd.clip = {};
        }
      }
    }
  }
  batch.SetClip({});
  DrawLabels(batch);
}

// Labels queued since the last frame move to their own list, so both passes can draw them; a Label
// call made while drawing lands in the next frame.
void GuiSystem::BuildFrame() {
  const std::uint64_t generation = m_glyphs.Generation();
  m_drawingLabels.swap(m_labels);
  m_labels.clear();
  BuildOnce();
  // New glyphs that grew or emptied the atlas moved glyphs drawn earlier this frame.
  if (m_glyphs.Generation() != generation) BuildOnce();
  m_glyphs.Texture();  // upload glyphs added this frame
  m_drawingLabels.clear();
  m_hits.swap(m_buildingHits);
}

void GuiSystem::Label(const RectF& screenRect, std::string text, const LabelStyle& style) {
  m_labels.push_back({screenRect, std::move(text), style});
}

// Labels use window pixels directly, with identity placement and scale 1, and lie over the
// canvases. They add no hits, so touches reach whatever is below.
void GuiSystem::DrawLabels(BatchBuilder& batch) {
  for (const QueuedLabel& label : m_drawingLabels) {
    TextLayoutSettings s;
    s.fontSize = std::max(1.f, label.style.fontSize);
    s.boxSize = label.rect.Size();
    s.horizontal = label.style.horizontal;
    s.vertical = label.style.vertical;
    s.wrap = true;
    const auto spans = PlainTextSpans(label.text);
    const TextLayout layout = LayoutText(spans, m_fonts, s);
    DrawContext ctx{*this, batch, Affine2{}, label.rect, 1.f, 1.f};
    const render::Color32 white{255, 255, 255, 255};
    if (label.style.shadow) {
      DrawTextLayout(ctx, layout, label.rect.Min() + glm::vec2(1.f, 1.f), label.style.color, white, label.style.shadow);
    }
    DrawTextLayout(ctx, layout, label.rect.Min(), label.style.color, white, std::nullopt);
  }
}

// Presses a control by object name, calling its handler directly without Raycast, so one covered
// by another object still responds. Inactive objects and Selectables that take no input are passed
// over in case another match works. On failure the reason tells how far the search got: no active
// object, no control, or none interactable.
bool GuiSystem::TapButton(const std::string& objectName, std::string* reason) {
  auto fail = [&](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  engine::World& world = engine::World::Instance();
  bool foundActive = false;
  bool foundControl = false;
  for (engine::GameObject* go : world.Objects()) {
    if (!go || go->Name() != objectName || !world.IsLoadedObject(*go) || !go->ActiveInHierarchy()) continue;
    foundActive = true;
    for (engine::Component* c : go->GetComponents<engine::Component>()) {
      auto* h = dynamic_cast<PointerHandler*>(c);
      if (!h || !c->IsActiveAndEnabled()) continue;
      foundControl = true;
      if (auto* sel = dynamic_cast<Selectable*>(c); sel && !sel->CanTakeInput()) continue;
      // OnPointerDown may destroy the component, so the release goes through a Ref that is tested
      // first.
      engine::Ref<engine::Component> keep(c);
      PointerEventData e;
      e.fingerId = -1000;  // a finger of its own, so a real touch in progress is not disturbed
      if (const auto* rt = go->GetComponent<RectTransform>()) e.position = rt->ScreenCenter();
      e.pressPosition = e.position;
      h->OnPointerDown(e);
      e.releasedInside = true;
      if (keep) h->OnPointerUp(e);
      return true;
    }
  }
  if (!foundActive) return fail("no active UI object named \"" + objectName + "\"");
  if (!foundControl) return fail("\"" + objectName + "\" has no button or on-screen control");
  return fail("\"" + objectName + "\" is not interactable");
}

nlohmann::json GuiSystem::HudState() const {
  nlohmann::json out = nlohmann::json::object();
  for (Text* t : engine::World::Instance().FindObjectsOfType<Text>()) {
    if (!t->IsActiveAndEnabled()) continue;
    const Canvas* canvas = t->GetGameObject().GetComponentInParent<Canvas>();
    if (!canvas || !canvas->IsActiveAndEnabled()) continue;
    std::string key = t->GetGameObject().Name();
    // Texts with the same object name get numbered keys: Score, Score #2, Score #3.
    for (int n = 2; out.contains(key); ++n) key = t->GetGameObject().Name() + " #" + std::to_string(n);
    out[key] = t->GetText();
  }
  return out;
}

void GuiSystem::SetFocus(InputField* field) {
  InputField* current = Focused();
  if (current == field) return;
  // Set before the old field is told to unfocus, so a ClearFocus call from that field no longer
  // matches and leaves the new focus alone.
  m_focus = engine::Ref<engine::Component>(field);
  if (current) current->Unfocus();
}

void GuiSystem::ClearFocus(InputField* field) {
  if (Focused() == field) m_focus.Reset();
}

InputField* GuiSystem::Focused() const { return dynamic_cast<InputField*>(m_focus.Get()); }

bool TapButton(const std::string& objectName, std::string* reason) {
  GuiSystem* gui = GuiSystem::Instance();
  if (!gui) {
    if (reason) *reason = "the GUI is not running";
    return false;
  }
  return gui->TapButton(objectName, reason);
}

namespace {
// Created on first use, so extensions can be registered during static initialisation and before
// any GuiSystem exists.
std::map<std::string, std::function<void(nlohmann::json&)>>& HudStateExtensions() {
  static std::map<std::string, std::function<void(nlohmann::json&)>> extensions;
  return extensions;
}
}  // namespace

nlohmann::json HudStateJson() {
  GuiSystem* gui = GuiSystem::Instance();
  nlohmann::json out = gui ? gui->HudState() : nlohmann::json::object();
  // The map is sorted, so extensions run in order of name and a later one can overwrite earlier
  // keys. They run even without a GUI, starting from an empty object.
  for (const auto& [name, extend] : HudStateExtensions()) extend(out);
  return out;
}

void SetHudStateExtension(const std::string& name, std::function<void(nlohmann::json& hud)> extend) {
  if (extend)
    HudStateExtensions()[name] = std::move(extend);
  else
    HudStateExtensions().erase(name);
}

void Label(const RectF& screenRect, std::string text, const LabelStyle& style) {
  if (GuiSystem* gui = GuiSystem::Instance()) gui->Label(screenRect, std::move(text), style);
}

}  // namespace gui
