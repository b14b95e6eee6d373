#pragma once
// The in-game image picker of the garage (livery and player photo): a panel over the current
// screen listing the pictures in the player's pictures folder (platform/PicturesFolder.h) as
// rounded thumbnails, with a Cancel button and a hint that a picture file can be dropped onto
// the window instead. Thumbnails are made on a worker thread (or, in a run without threads or
// a fixed-step run, two a frame on the main thread), so the interface never waits for a decode.
//
//   ui::OpenImagePicker(world, [](std::optional<platform::RgbaImage> image, std::string error) {
//     if (image) platform::WritePngAtomic(path, *image); });
//
// `done` is called exactly once, on the main thread: with the picked image, already checked and
// scaled by platform::LoadPickedImage (at most 1024 pixels on its longer side), when the player
// taps a thumbnail or drops a good file; or with nothing when the player cancels or the panel
// goes with its scene. A file that cannot be used (not a picture, too big, damaged) does not end
// the pick: its message shows in the panel and the player picks again or cancels; a cancel after
// such a failure passes the last message as `error`. Opening a second picker while one is open
// answers the second at once with nothing and an error.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/World.h"
#include "gui/FileDropTarget.h"
#include "gui/Text.h"
#include "platform/ImageFile.h"
#include "render/Texture.h"

namespace ui {

using ImagePickedCallback = std::function<void(std::optional<platform::RgbaImage> image, std::string error)>;

// Object names (script taps, tests). Thumbnails are kPickedImagePrefix + index, from 0 in the
// listing's order.
namespace pickerobj {
inline constexpr std::string_view kPanel = "Image Picker";
inline constexpr std::string_view kCancelButton = "Image Picker Cancel";
inline constexpr std::string_view kPickedImagePrefix = "Picked Image ";
inline constexpr std::string_view kMessageText = "Image Picker Message";
inline constexpr std::string_view kHintText = "Image Picker Hint";
}  // namespace pickerobj

// Opens the picker over the current screen, listing platform::PicturesFolder().
void OpenImagePicker(engine::World& world, ImagePickedCallback done);
// The same for a given folder (tests, tools).
void OpenImagePicker(engine::World& world, const std::string& folder, ImagePickedCallback done);

// The panel's behaviour, on the picker's canvas object. One is open at a time.
class ImagePicker : public engine::Behaviour, public gui::IFileDropTarget {
 public:
  static constexpr int kThumbnailSide = 176;     // pixels of a thumbnail texture
  static constexpr int kThumbnailsPerFrame = 2;  // on the main thread, when there is no worker

  ~ImagePicker() override;

  // The open picker, or null.
  static ImagePicker* Instance();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnFileDropped(const std::string& path) override;

  // Player actions (the buttons call these; tests may too).
  void Pick(int index);
  void Cancel();

  const std::vector<std::string>& Files() const { return m_files; }
  // Thumbnails made so far (null where not yet made or the file is not a picture).
  std::vector<render::TexturePtr> ThumbnailTextures() const;
  bool IsLoading() const { return m_loading; }  // a picked or dropped file is being loaded
  const std::string& Message() const { return m_message; }

 private:
  friend void OpenImagePicker(engine::World&, const std::string&, ImagePickedCallback);
  struct Worker;
  struct Cell;

  void Build(const std::string& folder);
  void StartLoad(const std::string& path);
  void Finish(std::optional<platform::RgbaImage> image, std::string error, bool destroyPanel = true);
  void ShowMessage(std::string message, bool isError);
  void PollThumbnails();
  void PollLoad();

  ImagePickedCallback m_done;
  std::vector<std::string> m_files;
  std::vector<Cell> m_cells;
  std::shared_ptr<Worker> m_worker;
  engine::Ref<gui::Text> m_messageText;
  std::string m_message;
  std::string m_lastError;   // the last file that could not be used, passed on by a cancel
  bool m_useWorker = false;  // thumbnails and loads on a worker thread, else a few a frame here
  bool m_loading = false;
  bool m_finished = false;
};

}  // namespace ui
