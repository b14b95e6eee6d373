#include "app/Scenes.h"

#include <string>

#include "engine/World.h"

#if PATROLI_HAVE_SCENES
#include "content/scenes/GameScenes.h"
#include "flow/GameSettings.h"
#include "flow/SceneManagement.h"
#endif
#if PATROLI_HAVE_DRIVE_SCENE
#include "content/drive/DriveScene.h"
#endif
#if PATROLI_HAVE_GALLERY
#include "content/gallery/GalleryScene.h"
#endif
#if PATROLI_HAVE_TEST_TRACK
#include <memory>

#include "content/sound/SoundLibrary.h"
#include "vehicle/track/TestTrack.h"
#endif

namespace app {

void RegisterScenes(engine::World& world, const SceneSetup& setup) {
#if PATROLI_HAVE_GALLERY
  if (setup.gallery) content::gallery::RegisterGalleryScene(world, {setup.showFps});
#endif
#if PATROLI_HAVE_TEST_TRACK
  if (setup.track) {
    vehicle::TestTrackOptions track;
    if (!setup.headless) {
      auto sounds = std::make_shared<content::sound::SoundLibrary>();
      track.clips = [sounds](std::string_view name) { return sounds->Get(name); };
    }
    vehicle::RegisterTestTrackScene(world, std::move(track));
  }
#endif
#if PATROLI_HAVE_SCENES
  flow::GameSettings::SetDisplay({setup.displayWidth, setup.displayHeight});
  content::scenes::SceneOptions options;
  options.showFps = setup.showFps;
  options.makeSounds = !setup.headless;
  content::scenes::RegisterGameScenes(world, options);
#if PATROLI_HAVE_DRIVE_SCENE
  // The full drive scene replaces the scenes' drive shell.
  content::drive::DriveSceneOptions drive;
  drive.withSounds = !setup.headless;
  content::drive::RegisterDriveScene(world, drive);
#endif
#else
  (void)setup;
  // A stand-in for builds without the game's scenes: enough objects for the loop, the scripts
  // and the state dump to have something to look at.
  world.RegisterSceneBuilder(std::string(kPlaceholderScene), [&world] {
    world.CreateObject("Main Camera");
    world.CreateObject("Ground");
  });
#endif
}

std::string_view StartupScene(const SceneSetup& setup) {
#if PATROLI_HAVE_GALLERY
  if (setup.gallery) return content::gallery::kGalleryScene;
#endif
#if PATROLI_HAVE_TEST_TRACK
  if (setup.track) return vehicle::kTestTrackScene;
#else
  (void)setup;
#endif
#if PATROLI_HAVE_SCENES
  return flow::kInitializeMenuScene;
#else
  return kPlaceholderScene;
#endif
}

}  // namespace app
