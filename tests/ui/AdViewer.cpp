// An on-screen check of the ads: opens a window of the given size with the GL device and the
// GUI, puts the drive HUD on screen and AdmobManager over it (its network always filling), and
// writes a picture of each thing a player sees: PREFIX_interstitial.png (the card with its
// countdown), _interstitial_close.png (the close button once it has run out), _video.png (a
// rewarded video playing), _reward.png (its reward moment), _banner.png (the smart banner at
// the top edge) and _native.png (the native banner placed at 20, 300). Exits non-zero when a
// picture could not be written or came out nearly one colour, or when the ad's objects are not
// in the state each picture is taken for.
//   ad_viewer PREFIX WIDTH HEIGHT      (under xvfb-run -a when there is no display)
#include <cstdio>
#include <set>
#include <string>

#include "engine/World.h"
#include "engine/render/RenderSystem.h"
#include "flow/Prefs.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"
#include "platform/Preferences.h"
#include "platform/window/Window.h"
#include "profile/DataManager.h"
#include "render/gl/GLDevice.h"
#include "ui/AdOverlay.h"
#include "ui/AdmobManager.h"
#include "ui/DriveHud.h"
#include "ui/UIManager.h"

int main(int argc, char** argv) {
  const std::string prefix = argc > 1 ? argv[1] : "ads";
  platform::WindowOptions options;
  options.width = argc > 2 ? std::atoi(argv[2]) : 1280;
  options.height = argc > 3 ? std::atoi(argv[3]) : 720;
  options.resizable = false;
  options.vsync = false;
  auto opened = platform::Window::Create(options);
  if (!opened) {
    std::fprintf(stderr, "ad_viewer: no window: %s\n", opened.Message().c_str());
    return 1;
  }
  auto window = std::move(opened).Value();
  platform::Preferences prefs;
  flow::Prefs::UseStore(&prefs);
  render::GLDevice device(window->IsGles());
  int failures = 0;
  {
    engine::World world;
    gui::GuiSystem gui;
    gui.LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
    const platform::PixelSize size = window->DrawableSize();
    gui.SetScreenSize({float(size.width), float(size.height)});
    world.AddSystem(&gui);
    engine::RenderSystem renderer(world, device);
    renderer.SetUIProvider([&gui] { return &gui.Batch(); });
    renderer.SetScreenSize(size.width, size.height);
    world.AddSystem(&renderer);

    engine::GameObject& managers = world.CreateObject("Managers");
    managers.SetActive(false);
    auto& data = managers.AddComponent<profile::DataManager>();
    auto& ads = managers.AddComponent<ui::AdmobManager>();
    ads.networkOptions.fill = platform::ads::Fill::Always;
    ads.networkOptions.waitForDelivery = true;
    world.DontDestroyOnLoad(managers);
    managers.SetActive(true);
    data.AddCoin(2500);
    data.SetFuel(20.f);

    // The drive's HUD under the ads, over a sky-coloured backdrop.
    engine::GameObject& back = gui::CreateCanvas("Backdrop", -10);
    engine::GameObject& sky = gui::CreateUIObject("Sky", back);
    sky.GetComponent<gui::RectTransform>()->Stretch();
    sky.AddComponent<gui::Image>().color = render::Color32{150, 190, 226, 255};
    ui::BuildDriveHud(gui::CreateCanvas("HUD Canvas"));

    std::vector<platform::Event> events;
    auto run = [&](int frames) {
      for (int i = 0; i < frames; ++i) {
        events.clear();
        window->PollEvents(events);
        for (const platform::Event& e : events) gui.HandleEvent(e);
        world.Frame(1.f / 60.f);
        window->SwapBuffers();
      }
    };
    auto shot = [&](const std::string& name) {
      run(2);
      const platform::Image image = window->ReadPixels();
      std::set<std::uint32_t> colours;
      for (std::size_t i = 0; i + 3 < image.rgba.size() && colours.size() < 64; i += 4 * 97)
        colours.insert(image.rgba[i] | image.rgba[i + 1] << 8 | image.rgba[i + 2] << 16);
      const std::string file = prefix + "_" + name + ".png";
      if (const platform::Status written = window->Screenshot(file); !written) {
        std::fprintf(stderr, "ad_viewer: %s\n", written.Message().c_str());
        ++failures;
      }
      if (colours.size() < 8) {
        std::fprintf(stderr, "ad_viewer: %s is nearly one colour\n", name.c_str());
        ++failures;
      }
      std::printf("ad_viewer: %s -> %s\n", name.c_str(), file.c_str());
    };
    auto expectShown = [&](std::string_view object, bool shown, const char* when) {
      engine::GameObject* go = world.Find(object);
      if ((go && go->ActiveInHierarchy()) != shown) {
        std::fprintf(stderr, "ad_viewer: %s: %.*s is %s\n", when, int(object.size()), object.data(),
                     shown ? "not shown" : "shown");
        ++failures;
      }
    };

    ads.StartAdvertising();
    run(3 * 60);  // both ads loaded
    ads.ShowInterstitialAd();
    run(60);
    expectShown(ui::adobj::kCard, true, "interstitial");
    expectShown(ui::adobj::kCloseButton, false, "interstitial countdown");
    shot("interstitial");
    run(5 * 60);
    expectShown(ui::adobj::kCloseButton, true, "interstitial after its countdown");
    shot("interstitial_close");
    ads.CloseAd();
    run(3 * 60);  // the next interstitial loads

    ads.SetAdModeIndex(ui::kAdModeNone);
    ads.ShowRewardedVideoAd();
    run(4 * 60);
    expectShown(ui::adobj::kRewardText, false, "video playing");
    shot("video");
    run(7 * 60);
    expectShown(ui::adobj::kRewardText, true, "video at its end");
    expectShown(ui::adobj::kCloseButton, true, "video at its end");
    shot("reward");
    ads.CloseAd();
    run(10);
    expectShown(ui::adobj::kScreen, false, "after closing");

    ads.ShowBannerRelativeAd();
    run(3 * 60);
    expectShown(ui::adobj::kBanner, true, "banner");
    shot("banner");
    ads.RemoveBannerAd();
    ads.ShowNativeBannerCustomAd();
    run(3 * 60);
    expectShown(ui::adobj::kBanner, false, "native banner");
    expectShown(ui::adobj::kNativeBanner, true, "native banner");
    shot("native");

    world.RemoveSystem(&renderer);
    world.RemoveSystem(&gui);
  }
  flow::Prefs::UseStore(nullptr);
  return failures == 0 ? 0 : 1;
}
