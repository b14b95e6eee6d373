/*
 * Shows a modal grid of a folder's pictures and hands the chosen one, decoded, to a callback.
 * OpenImagePicker makes the canvas and calls Build, which lays out one tile per file and gives the
 * file list to a Worker. The worker decodes on its own thread, or piece by piece from Update, and
 * leaves its results behind a mutex. Update collects them, so the GUI is touched only from the
 * main thread. A tap or a dropped file passes through StartLoad and PollLoad. Success, cancel and
 * destruction all end in Finish, which acts once.
 */
#include "ui/ImagePicker.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/core.h>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "gui/Widgets.h"
#include "platform/Log.h"

namespace ui {

namespace {

using engine::GameObject;
using glm::vec2;

constexpr vec2 kPanelSize{1500.f, 920.f};  // canvas units
constexpr vec2 kGridSize{1420.f, 590.f};   // canvas units, the scrolling area
constexpr float kCell = 220.f;             // canvas units, a thumbnail's plate
constexpr float kCellGap = 24.f;           // canvas units
constexpr float kCaptionHeight = 34.f;     // canvas units, the file name under a thumbnail
constexpr float kTapSlop = 14.f;           // window pixels a finger may move and still tap
constexpr int kCanvasOrder = 1000;         // above every screen of the game
constexpr float kCornerRadius = 22.f;      // thumbnail pixels

const render::Color32 kBackdrop{0, 0, 0, 150};
const render::Color32 kPanelColor{16, 24, 34, 235};
const render::Color32 kPrimary{30, 98, 200, 255};
const render::Color32 kPlate{44, 56, 72, 255};
const render::Color32 kMuted{170, 182, 198, 255};
const render::Color32 kError{255, 170, 90, 255};
const render::Color32 kCancelColor{120, 40, 44, 255};

const std::string kTitle = "CHOOSE A PICTURE";
const std::string kHint = "Or drop a picture file onto this window";
const std::string kLoading = "Loading the picture...";
const std::string kAlreadyOpen = "the image picker is already open";

ImagePicker* g_open = nullptr;  // the one open picker; cleared when it finishes or goes

// "a/b.png" gives "b.png"; a path without a slash comes back whole.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The centre square of the picture, scaled to side x side, with rounded transparent corners
// (anti-aliased over one pixel), so the grid reads as a set of tiles.
platform::RgbaImage MakeThumbnail(const platform::RgbaImage& source, int side) {
  const int crop = std::min(source.width, source.height);
  platform::RgbaImage square;
  square.width = square.height = crop;
  square.pixels.resize(static_cast<std::size_t>(crop) * crop * 4);
  // A 640 x 480 picture is cropped to 480 with x0 = 80 and y0 = 0; an odd difference rounds down.
  const int x0 = (source.width - crop) / 2;
  const int y0 = (source.height - crop) / 2;
  for (int y = 0; y < crop; ++y) {
    const auto* from = &source.pixels[(static_cast<std::size_t>(y0 + y) * source.width + x0) * 4];
    std::copy(from, from + static_cast<std::size_t>(crop) * 4, &square.pixels[static_cast<std::size_t>(y) * crop * 4]);
  }
  platform::RgbaImage thumb = platform::ScaleImage(square, side, side);
  const float r = kCornerRadius;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The nearest point of the square shrunk by r on every side. Away from the corners only one
      // axis is clamped, so d stays at most r - 0.5 and cover is 1. The clamp needs side to be at
      // least 2r, 44 pixels here.
      const float cx = std::clamp(x + 0.5f, r, side - r);
      const float cy = std::clamp(y + 0.5f, r, side - r);
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // At r = 22 the corner pixel lies about 30.4 from its arc's centre and gets cover 0, while a
      // pixel in the middle of an edge lies 21.5 away and gets 1.
      const float cover = std::clamp(r - d + 0.5f, 0.f, 1.f);
      auto& a = thumb.pixels[(static_cast<std::size_t>(y) * side + x) * 4 + 3];
      // Multiplied rather than assigned, so transparency already in the picture is kept.
      a = static_cast<std::uint8_t>(std::lround(a * cover));
    }
  }
  return thumb;
}

// An RGBA picture (top row first) as a GUI texture (bottom row first).
render::TexturePtr ToTexture(const platform::RgbaImage& image, const std::string& name) {
  auto texture = std::make_shared<render::Texture>(image.width, image.height, name);
  std::vector<render::Color32> pixels(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    // Output row 0 reads the last source row, which turns the picture over for the texture's
    // bottom-first order.
    const std::size_t from = static_cast<std::size_t>(image.height - 1 - y) * image.width * 4;
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.pixels[from + static_cast<std::size_t>(x) * 4];
      pixels[static_cast<std::size_t>(y) * image.width + x] = {p[0], p[1], p[2], p[3]};
    }
  }
  texture->SetPixels(pixels);
  texture->mipmaps = false;
  texture->filter = render::TextureFilter::Bilinear;
  texture->wrap = render::TextureWrap::Clamp;
  return texture;
}

// False leaves the work to Update, which then does it in small pieces on the main thread.
bool UseWorkerThread() {
#if PATROLI_PLATFORM_WEB
  return false;
#else
  // A fixed-step run must show each thumbnail on the same frame every time.
  return !engine::WaitsForWorkers();
#endif
}

}  // namespace

// The picker's background work: thumbnails in listing order, and the full load of a picked file
// ahead of them. Shared with the worker thread, which keeps it alive until it has seen `stop`,
// so closing the panel never waits for a decode in progress.
struct ImagePicker::Worker {
  struct ThumbnailDone {
    int index = 0;
    std::optional<platform::RgbaImage> image;  // nothing: not a usable picture
  };

  // Guards the fields below it except wake, since the picker and the worker thread both use them.
  // File reading and decoding run with it released.
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::string> files;
  std::size_t nextThumbnail = 0;
  // Holds one path at most, because StartLoad refuses a new one until PollLoad has taken the
  // previous result.
  std::optional<std::string> loadRequest;
  std::deque<ThumbnailDone> thumbnails;
  std::optional<platform::Result<platform::RgbaImage>> loadResult;
  bool stop = false;

  // Does one piece of work; false when there is none.
  bool RunOne() {
    // Not recursive, so callers must not hold the mutex when they call RunOne.
    std::unique_lock lock(mutex);
    if (stop) return false;
    if (loadRequest) {
      const std::string path = *loadRequest;
      loadRequest.reset();
      // Released for the slow load, so Finish can set stop and PollThumbnails can collect without
      // waiting for it.
      lock.unlock();
      auto result = platform::LoadPickedImage(path, platform::kPickedImageMaxSide);
      lock.lock();
      loadResult.emplace(std::move(result));
      return true;
    }
    if (nextThumbnail >= files.size()) return false;
    // The index is claimed and the path copied under the lock, so the read below needs neither the
    // list nor the mutex.
    const int index = static_cast<int>(nextThumbnail++);
    const std::string path = files[static_cast<std::size_t>(index)];
    lock.unlock();
    ThumbnailDone done{index, std::nullopt};
    // Unscaled: the thumbnail crops the centre before it scales, so a panorama stays sharp.
    auto bytes = platform::ReadFile(path, platform::kMaxPickedFileBytes);
    if (bytes) {
      auto decoded = platform::DecodePickedImage(path, bytes.Value(), 0);
      if (decoded) done.image = MakeThumbnail(decoded.Value(), kThumbnailSide);
    }
    lock.lock();
    // Queued even when reading or decoding failed; the empty image tells PollThumbnails to leave
    // that tile as it is.
    thumbnails.push_back(std::move(done));
    return true;
  }

  void Loop() {
    for (;;) {
      if (RunOne()) continue;
      std::unique_lock lock(mutex);
      if (stop) return;
      // The condition is tested under the mutex before sleeping, so a request made between RunOne
      // returning false and this wait is still noticed.
      wake.wait(lock, [this] { return stop || loadRequest || nextThumbnail < files.size(); });
      if (stop) return;
    }
  }
};

// One tile of the grid: the plate, the thumbnail once made, and the file name.
struct ImagePicker::Cell {
  engine::Ref<gui::Image> thumbnail;
  render::TexturePtr texture;
};

namespace {

// A thumbnail tile: taps pick its file; a finger that moves drags the grid instead, and the
// wheel scrolls it, so the grid scrolls from anywhere on it.
class PickerTile : public gui::Selectable {
 public:
  int index = 0;
  engine::Ref<gui::ScrollView> scroll;

  // The press also goes to the scroll view, because whether it is a tap or a drag is known only
  // once the finger moves.
  void OnPointerDown(const gui::PointerEventData& e) override {
    m_moved = false;
    BeginPress();
    if (auto* s = scroll.Get()) s->OnPointerDown(e);
  }
  void OnDrag(const gui::PointerEventData& e) override {
    const vec2 d = e.position - e.pressPosition;
    // The distance is from the press point: a move of (10, 9) is about 13.5 and still a tap, (10,
    // 10) is about 14.1 and a drag. Once set, the flag stays until the next press, so returning to
    // the start does not pick.
    if (std::sqrt(d.x * d.x + d.y * d.y) > kTapSlop) m_moved = true;
    if (auto* s = scroll.Get()) s->OnDrag(e);
  }
  void OnPointerUp(const gui::PointerEventData& e) override {
    // Ends the pressed state before the tests, so a drag or a cancelled press does not leave the
    // tile looking pressed.
    EndPress();
    if (!e.releasedInside || e.cancelled || m_moved || !CanTakeInput()) return;
    if (ImagePicker* picker = ImagePicker::Instance()) picker->Pick(index);
  }
  bool OnScroll(float notches) override {
    auto* s = scroll.Get();
    return s && s->OnScroll(notches);
  }

 private:
  bool m_moved = false;
};

// Makes a one-line label whose text may shrink to 0.6 of its size to fit the box, for example from
// 22 to 13.2 for a long file name.
gui::Text& Label(const std::string& name, GameObject& parent, const std::string& text, float size, vec2 anchor,
                 vec2 offset, vec2 box, gui::HorizontalAlign align = gui::HorizontalAlign::Center) {
  gui::Text& t = gui::CreateText(name, parent, text, size, anchor, offset, box);
  t.horizontal = align;
  t.vertical = gui::VerticalAlign::Middle;
  t.wrap = false;
  t.bestFit = true;
  t.bestFitMin = size * 0.6f;
  return t;
}

}  // namespace

// Defined here, where Cell is a complete type, because destroying m_cells needs its full
// definition.
ImagePicker::~ImagePicker() = default;

// Null when no picker is open, including after Finish, so callers have to test it.
ImagePicker* ImagePicker::Instance() { return g_open; }

// Awake and Build both make the worker if there is none, so either may run first. The drop
// registration made here is undone in Finish.
void ImagePicker::Awake() {
  if (!m_worker) m_worker = std::make_shared<Worker>();
  gui::IFileDropTarget::Register(*this);
}

void ImagePicker::Build(const std::string& folder) {
  if (!m_worker) m_worker = std::make_shared<Worker>();
  m_files = platform::ListImages(folder);
  GameObject& root = GetGameObject();

  // A dim backdrop over the whole screen takes every finger, so nothing beneath reacts.
  gui::Image& backdrop = gui::CreateImage("Image Picker Backdrop", root, {}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
  backdrop.GetGameObject().GetComponent<gui::RectTransform>()->Stretch();
  backdrop.color = kBackdrop;

  gui::Image& panelBg =
      gui::CreateImage("Image Picker Panel", root, "panel_white", {0.5f, 0.5f}, {0.f, 0.f}, kPanelSize);
  panelBg.type = gui::Image::Type::Sliced;
  panelBg.color = kPanelColor;
  GameObject& panel = panelBg.GetGameObject();
  gui::Image& band =
      gui::CreateImage("Image Picker Band", panel, "panel_white", {0.5f, 0.f}, {0.f, 0.f}, {kPanelSize.x, 92.f});
  band.type = gui::Image::Type::Sliced;
  band.color = kPrimary;
  band.raycastTarget = false;
  Label("Image Picker Title", panel, kTitle, 44.f, {0.5f, 0.f}, {0.f, 0.f}, {kPanelSize.x - 40.f, 92.f}).bold = true;
  gui::Text& where = Label("Image Picker Folder", panel, folder, 26.f, {0.5f, 0.f}, {0.f, 100.f}, {kGridSize.x, 40.f},
                           gui::HorizontalAlign::Left);
  where.color = kMuted;

  // With these sizes (1420 - 24) / 244 is 5.7, so 5 columns.
  const int columns = std::max(1, static_cast<int>((kGridSize.x - kCellGap) / (kCell + kCellGap)));
  // Rounds up: 11 files in 5 columns take 3 rows, and no files take 0.
  const int rows = (static_cast<int>(m_files.size()) + columns - 1) / columns;
  const float rowHeight = kCell + kCaptionHeight + kCellGap;
  // Centres the columns: 1420 less 5 cells of 220 and 4 gaps of 24 leaves 224, or 112 on each
  // side.
  const float sideMargin = (kGridSize.x - columns * kCell - (columns - 1) * kCellGap) / 2.f;
  // The content is never shorter than the view. Two rows need 24 + 2 * 278 = 580 and are raised to
  // 590; three need 858 and scroll.
  gui::ScrollView& scroll = gui::CreateScrollView("Image Picker Grid", panel, {0.5f, 0.f}, {0.f, 150.f}, kGridSize,
                                                  {kGridSize.x, std::max(kGridSize.y, kCellGap + rows * rowHeight)});
  scroll.GetGameObject().GetComponent<gui::Image>()->color = {0, 0, 0, 70};
  GameObject& content = scroll.content.Get()->GetGameObject();

  m_cells.resize(m_files.size());
  for (std::size_t i = 0; i < m_files.size(); ++i) {
    const int col = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    // Tile 7 is in column 2, row 1, and lands at x = 112 + 2 * 244 = 600, y = 24 + 278 = 302.
    const vec2 at{sideMargin + col * (kCell + kCellGap), kCellGap + row * rowHeight};
    gui::Image& plate = gui::CreateImage(fmt::format("{}{}", pickerobj::kPickedImagePrefix, i), content, "panel_white",
                                         {0.f, 0.f}, {0.f, 0.f}, {kCell, kCell});
    auto* rt = plate.GetGameObject().GetComponent<gui::RectTransform>();
    rt->pivot = {0.f, 0.f};
    rt->SetAnchoredPosition(at);
    plate.type = gui::Image::Type::Sliced;
    plate.color = kPlate;
    GameObject& tileObj = plate.GetGameObject();
    auto& tile = tileObj.AddComponent<PickerTile>();
    // The tile's index, its place in m_files and in m_cells, and the worker's thumbnail index are
    // the same number; reordering one list alone would pick the wrong file.
    tile.index = static_cast<int>(i);
    tile.scroll = engine::Ref<gui::ScrollView>(&scroll);
    tile.targetGraphic = engine::Ref<gui::Graphic>(&plate);
    tile.pressedColor = {170, 190, 220, 255};

    gui::Image& thumb =
        gui::CreateImage("Thumbnail", tileObj, {}, {0.5f, 0.5f}, {0.f, 0.f}, {kCell - 16.f, kCell - 16.f});
    // Leaves the finger to the plate beneath, whose PickerTile handles it.
    thumb.raycastTarget = false;
    // Hidden until PollThumbnails has a texture for it, so a waiting tile shows its bare plate.
    thumb.GetGameObject().SetActive(false);
    m_cells[i].thumbnail = engine::Ref<gui::Image>(&thumb);

    gui::Text& caption = Label("Caption", tileObj, FileNameOf(m_files[i]), 22.f, {0.5f, 1.f},
                               {0.f, kCaptionHeight + 4.f}, {kCell, kCaptionHeight});
    caption.color = kMuted;
  }

  gui::Text& message =
      Label(std::string(pickerobj::kMessageText), panel, {}, 30.f, {0.5f, 1.f}, {0.f, -128.f}, {kGridSize.x, 44.f});
  message.color = kError;
  // Has to be set before the empty-folder message below, which ShowMessage writes through this
  // reference.
  m_messageText = engine::Ref<gui::Text>(&message);
  if (m_files.empty()) ShowMessage(fmt::format("No pictures (PNG or JPEG) in {}", folder), false);

  gui::Text& hint = Label(std::string(pickerobj::kHintText), panel, kHint, 30.f, {0.f, 1.f}, {40.f, -42.f},
                          {900.f, 60.f}, gui::HorizontalAlign::Left);
  hint.color = kMuted;

  gui::Button& cancel = gui::CreateButton(std::string(pickerobj::kCancelButton), panel, "panel_white", {1.f, 1.f},
                                          {-40.f, -30.f}, {300.f, 84.f}, "CANCEL");
  auto* cancelImage = cancel.GetGameObject().GetComponent<gui::Image>();
  cancelImage->type = gui::Image::Type::Sliced;
  cancelImage->sliceScale = 0.7f;
  cancelImage->color = kCancelColor;
  if (auto* text = cancel.GetGameObject().GetComponentInChildren<gui::Text>()) {
    text->bold = true;
    text->fontSize = 34.f;
  }
  // Looks the picker up at click time instead of capturing it, so a click after Finish finds none
  // and does nothing.
  cancel.onClick.AddListener([] {
    if (ImagePicker* picker = ImagePicker::Instance()) picker->Cancel();
  });

  {
    std::lock_guard lock(m_worker->mutex);
    // Needed without a thread too, as RunOne reads the worker's own copy of the list.
    m_worker->files = m_files;
  }
  if (UseWorkerThread()) {
    try {
      // The thread captures the shared Worker and not the picker, so, detached, it can finish a
      // decode after the panel has gone. If it cannot start, m_useWorker is not set here and
      // Update takes over the work.
      std::thread([worker = m_worker] { worker->Loop(); }).detach();
      m_useWorker = true;
    } catch (const std::system_error& e) {
      platform::LogWarn("image picker: no worker thread ({}); thumbnails on the main thread", e.what());
    }
  }
}

void ImagePicker::Update() {
  if (m_finished) return;
  if (!m_useWorker) {
    // Without a worker: the picked file first, else a couple of thumbnails a frame.
    bool loading;
    {
      // This lock must end before RunOne is called, which locks the same mutex.
      std::lock_guard lock(m_worker->mutex);
      loading = m_worker->loadRequest.has_value();
    }
    if (loading) {
      m_worker->RunOne();
    } else {
      // Stops early once RunOne finds no work left.
      for (int i = 0; i < kThumbnailsPerFrame && m_worker->RunOne(); ++i) {
      }
    }
  }
  PollThumbnails();
  PollLoad();
}

void ImagePicker::PollThumbnails() {
  std::deque<Worker::ThumbnailDone> ready;
  {
    std::lock_guard lock(m_worker->mutex);
    // Takes the whole queue in one swap, so the worker is not held up while textures are made
    // below.
    ready.swap(m_worker->thumbnails);
  }
  for (auto& done : ready) {
    // A file that could not be decoded keeps its plate and caption and can still be tapped; the
    // full load then reports the error.
    if (!done.image || done.index < 0 || done.index >= static_cast<int>(m_cells.size())) continue;
    Cell& cell = m_cells[static_cast<std::size_t>(done.index)];
    cell.texture = ToTexture(*done.image, fmt::format("{}{}", pickerobj::kPickedImagePrefix, done.index));
    if (gui::Image* image = cell.thumbnail.Get()) {
      image->SetTexture(cell.texture);
      image->GetGameObject().SetActive(true);
    }
  }
}

void ImagePicker::PollLoad() {
  std::optional<platform::Result<platform::RgbaImage>> result;
  {
    std::lock_guard lock(m_worker->mutex);
    result.swap(m_worker->loadResult);
  }
  if (!result) return;
  // Cleared on failure as well, so the panel stays open and another picture can be tried.
  m_loading = false;
  if (result->IsOk()) {
    Finish(std::move(*result).Value(), {});
    return;
  }
  platform::LogWarn("image picker: {}", result->Message());
  // Kept for Cancel, which passes it to the callback if the player gives up after a failed load.
  m_lastError = result->Message();
  ShowMessage(m_lastError, true);
}

void ImagePicker::Pick(int index) {
  if (index < 0 || index >= static_cast<int>(m_files.size())) return;
  StartLoad(m_files[static_cast<std::size_t>(index)]);
}

void ImagePicker::OnFileDropped(const std::string& path) { StartLoad(path); }

void ImagePicker::StartLoad(const std::string& path) {
  // One load at a time: taps and drops made while one is running are ignored, not queued.
  if (m_finished || m_loading) return;
  m_loading = true;
  ShowMessage(kLoading, false);
  {
    std::lock_guard lock(m_worker->mutex);
    m_worker->loadRequest = path;
  }
  // Wakes the thread if there is one; otherwise the next Update finds the request.
  m_worker->wake.notify_one();
}

// Also works during a load: Finish stops the worker, and the late result is never collected.
void ImagePicker::Cancel() {
  if (m_finished) return;
  Finish(std::nullopt, m_lastError);
}

void ImagePicker::ShowMessage(std::string message, bool isError) {
  m_message = std::move(message);
  if (gui::Text* text = m_messageText.Get()) {
    text->SetText(m_message);
    text->color = isError ? kError : kMuted;
  }
}

// Ends the picker once, whichever way it closes. Setting m_finished first makes the later
// OnDestroy of a panel destroyed here return at once, so the callback cannot run twice.
void ImagePicker::Finish(std::optional<platform::RgbaImage> image, std::string error, bool destroyPanel) {
  if (m_finished) return;
  m_finished = true;
  // Cleared before the callback runs, so the callback may open a new picker.
  if (g_open == this) g_open = nullptr;
  gui::IFileDropTarget::Unregister(*this);
  {
    std::lock_guard lock(m_worker->mutex);
    // Keeps RunOne from starting more work; a decode already under way runs to its end and its
    // result is dropped with the Worker.
    m_worker->stop = true;
  }
  m_worker->wake.notify_all();
  m_cells.clear();  // the thumbnails' textures go with the panel
  if (destroyPanel) engine::World::Instance().Destroy(GetGameObject());
  // Moved to a local and the member emptied, so the picker no longer holds the callback while it
  // runs.
  ImagePickedCallback done = std::move(m_done);
  m_done = nullptr;
  if (done) done(std::move(image), std::move(error));
}

void ImagePicker::OnDestroy() {
  // The panel went with its scene before the player chose: that is a cancel.
  Finish(std::nullopt, {}, false);
}

// One entry per file in listing order, null where no thumbnail has been made; empty after Finish.
std::vector<render::TexturePtr> ImagePicker::ThumbnailTextures() const {
  std::vector<render::TexturePtr> out;
  out.reserve(m_cells.size());
  for (const Cell& cell : m_cells) out.push_back(cell.texture);
  return out;
}

void OpenImagePicker(engine::World& world, ImagePickedCallback done) {
  OpenImagePicker(world, platform::PicturesFolder(), std::move(done));
}

void OpenImagePicker(engine::World& world, const std::string& folder, ImagePickedCallback done) {
  // A second request builds nothing and leaves the open picker alone; its callback is answered
  // inside this call with an error.
  if (g_open) {
    if (done) done(std::nullopt, kAlreadyOpen);
    return;
  }
  GameObject& canvas = world.CreateObject(std::string(pickerobj::kPanel));
  canvas.AddComponent<gui::RectTransform>();
  canvas.AddComponent<gui::Canvas>().sortingOrder = kCanvasOrder;
  ImagePicker& picker = canvas.AddComponent<ImagePicker>();
  g_open = &picker;
  picker.m_done = std::move(done);
  picker.Build(folder);
}

}  // namespace ui
