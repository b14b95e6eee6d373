#include "app/Scenes.h"

#include <memory>
#include <string>

#include "content/drive/DriveScene.h"
#include "content/gallery/GalleryScene.h"
#include "content/scenes/GameScenes.h"
#include "content/sound/SoundLibrary.h"
#include "engine/World.h"
#include "flow/GameSettings.h"
#include "flow/SceneManagement.h"
#include "vehicle/track/TestTrack.h"

namespace app {

void RegisterScenes(engine::World& world, const SceneSetup& setup) {
  // The developer scenes, only when asked for: the feature gallery and the vehicle test track.
  if (setup.gallery) content::gallery::RegisterGalleryScene(world, {setup.showFps});
  if (setup.track) {
    vehicle::TestTrackOptions track;
    if (!setup.headless) {
      auto sounds = std::make_shared<content::sound::SoundLibrary>();
      track.clips = [sounds](std::string_view name) { return sounds->Get(name); };
    }
    vehicle::RegisterTestTrackScene(world, std::move(track));
  }

  // The game's scenes: start-up, menus, the drive shell and the road maps' environments ...
  flow::GameSettings::SetDisplay({setup.displayWidth, setup.displayHeight});
  flow::GameSettings::SetVSync(setup.vsync);
  content::scenes::SceneOptions options;
  options.showFps = setup.showFps;
  options.makeSounds = !setup.headless;
  options.useThreads = !PATROLI_PLATFORM_WEB;  // the page runs without threads: maps and sounds over frames
  content::scenes::RegisterGameScenes(world, options);
  // ... and the full drive scene, registered after them so it replaces the drive shell.
  content::drive::DriveSceneOptions drive;
  drive.withSounds = !setup.headless;
  content::drive::RegisterDriveScene(world, drive);
}

std::string_view StartupScene(const SceneSetup& setup) {
  if (setup.gallery) return content::gallery::kGalleryScene;
  if (setup.track) return vehicle::kTestTrackScene;
  return flow::kInitializeMenuScene;
}

}  // namespace app
