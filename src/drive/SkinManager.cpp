/*
 * Finds a texture for a car, puts it on the car's body and stores the slot in the preferences.
 * Built-in skins come from the loadTexture callback and liveries from PNG files in the data
 * folder; both end in ChangeSkin. The per-car texture name ties it together, and an empty name
 * stands for an unknown car and stops the work before a preference is written.
 */
#include "drive/SkinManager.h"

#include <span>

#include "engine/Extension.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "flow/Prefs.h"
#include "platform/App.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"

namespace drive {

void SkinManager::Awake() {
  // Destroying the object later runs OnDestroy on this copy too, which is why that method checks
  // whose instance it is.
  if (SkinManager* live = s_instance.Get(); live && live != this) {
    GetGameObject().GetWorld().Destroy(GetGameObject());
    return;
  }
  s_instance = this;
}

void SkinManager::OnDestroy() {
  // A duplicate being destroyed must not clear the reference to the live manager.
  if (s_instance.Get() == this) s_instance.Reset();
}

std::string SkinManager::GetTextureName(int carIndex) const {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (carIndex < 0 || carIndex >= static_cast<int>(carTextureNames.size())) return {};
  return carTextureNames[static_cast<size_t>(carIndex)];
}

// A texture name of "Van" gives the data folder followed by /SkinImg/Van4.png. An unknown car
// would give a path ending in just /4.png, so LoadLivery tests the name first.
std::string SkinManager::LiveryPath(int carIndex) const {
  return platform::App::DataFolder() + std::string(kSkinFolder) + GetTextureName(carIndex) + std::string(kLiverySuffix);
}

engine::MeshRenderer* SkinManager::BodyRenderer(engine::GameObject& car) {
  return engine::Extension::FindComponentInChildren<engine::MeshRenderer>(car, kBodyObject);
}

bool SkinManager::ChangeSkin(engine::GameObject& car, render::TexturePtr texture) {
  engine::MeshRenderer* body = BodyRenderer(car);
  // A body without a material also counts as failure, so slot 0 exists when it is fetched below.
  if (!body || !body->SharedMaterial()) return false;
  body->GetMaterial(0)->SetMainTexture(std::move(texture));
  return true;
}

void SkinManager::ApplyCarSkin(engine::GameObject& car, int carIndex, int skinIndex) {
  const std::string name = GetTextureName(carIndex);
  if (name.empty()) {
    platform::LogWarn("skins: car {} has no texture name; skin {} not applied", carIndex, skinIndex);
    return;
  }
  // Calling an empty std::function throws, so an unset loader is treated like a missing texture.
  // The resource name is the base name plus the slot: "Van" with skin 2 asks for "Van2".
  render::TexturePtr texture = loadTexture ? loadTexture(name + std::to_string(skinIndex)) : nullptr;
  if (texture) {
    if (!ChangeSkin(car, texture)) platform::LogWarn("skins: car '{}' has no \"Body\" renderer", car.Name());
  }
  // The slot counts as applied even when the resource is missing: the car keeps its paint.
  flow::Prefs::Set(flow::prefkeys::kSelectedCarSkin, carIndex, skinIndex);
}

render::TexturePtr SkinManager::LoadLivery(int carIndex) const {
  if (GetTextureName(carIndex).empty()) return nullptr;
  const std::string path = LiveryPath(carIndex);
  // Having no livery is normal and stays silent; a file that exists but cannot be read or decoded
  // is logged.
  if (!platform::Exists(path)) return nullptr;
  // The size limit keeps an oversized file from being loaded whole into memory.
  auto file = platform::ReadFile(path, render::Texture::kMaxPngBytes);
  if (!file) {
    platform::LogWarn("skins: cannot read livery '{}': {}", path, file.GetError().message);
    return nullptr;
  }
  auto texture = std::make_shared<render::Texture>(1024, 1024, GetTextureName(carIndex) + "4");
  texture->mipmaps = false;
  texture->filter = render::TextureFilter::Bilinear;
  const std::string& bytes = file.Value();
  std::string error;
  if (!texture->DecodePNG({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &error)) {
    platform::LogWarn("skins: livery '{}' is not a readable PNG: {}", path, error);
    return nullptr;
  }
  // The livery is opaque paint: whatever alpha the picture had is dropped.
  std::vector<render::Color32> pixels(texture->Pixels().begin(), texture->Pixels().end());
  for (render::Color32& p : pixels) p.a = 255;
  texture->SetPixels(pixels);
  return texture;
}

void SkinManager::ApplyLivery(engine::GameObject& car, int carIndex) {
  if (GetTextureName(carIndex).empty()) {
    platform::LogWarn("skins: car {} has no texture name; livery not applied", carIndex);
    return;
  }
  // A missing or damaged file leaves the car's paint as it was.
  render::TexturePtr texture = LoadLivery(carIndex);
  // The stored slot is left alone here as well, unlike in ApplyCarSkin, which records the slot
  // even when its texture is missing.
  if (!texture) return;
  if (!ChangeSkin(car, texture)) platform::LogWarn("skins: car '{}' has no \"Body\" renderer", car.Name());
  flow::Prefs::Set(flow::prefkeys::kSelectedCarSkin, carIndex, kLiverySkin);
}

}  // namespace drive
