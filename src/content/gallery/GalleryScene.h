#pragma once
// The feature gallery (`patroli --gallery`): one scene that shows everything the renderer and the
// GUI can draw, for screenshots and frame-rate checks. The 3D half is the renderer's yard at dusk
// (engine::BuildRenderGallery); the GUI half is a panel with every widget in a fixed state, rich
// text, a CJK player name, the icons atlas and the yard's minimap render target.
#include <string_view>

namespace engine {
class World;
}

namespace content::gallery {

inline constexpr std::string_view kGalleryScene = "Gallery";
// Object names tests and scripts look for.
inline constexpr std::string_view kGalleryCanvas = "Gallery Canvas";
inline constexpr std::string_view kWidgetPanel = "Widget Panel";
inline constexpr std::string_view kMinimapImage = "Minimap Image";
inline constexpr std::string_view kAtlasImage = "Icons Atlas";
inline constexpr std::string_view kPlayerName = "Player Name";
inline constexpr std::string_view kPlayerNameText = "\xE8\xAD\xA6\xE5\xAF\x9F Budi \xEA\xB9\x80";  // 警察 Budi 김

struct GalleryOptions {
  bool showFps = false;  // the frame-rate readout along the bottom edge
};

void RegisterGalleryScene(engine::World& world, const GalleryOptions& options = {});
// Builds the gallery into the current scene (the registered builder calls this).
void BuildGallery(engine::World& world, const GalleryOptions& options = {});

}  // namespace content::gallery
