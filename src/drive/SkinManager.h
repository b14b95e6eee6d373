#pragma once
// SkinManager: puts a built-in paint skin (slots 0..3) or the player's stored livery (slot 4) on a
// car model's body, in the garage and on the car of a drive, and remembers the slot per car in
// "SelectedCarSkin" + car index. One live copy for the whole run: a second copy destroys its own
// object when it wakes.
//   SkinManager::Instance()->ApplyCarSkin(car, carIndex, 2);
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "render/Texture.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace drive {

class SkinManager : public engine::Behaviour {
 public:
  static constexpr int kLiverySkin = 4;
  static constexpr std::string_view kSkinFolder = "/SkinImg/";
  static constexpr std::string_view kLiverySuffix = "4.png";
  static constexpr std::string_view kBodyObject = "Body";  // the child whose renderer carries the skin

  static SkinManager* Instance() { return s_instance.Get(); }

  // Set by the scene: the base name of each car's skin textures and livery file, by car index.
  std::vector<std::string> carTextureNames;
  // The game's built-in texture resources by name (null when there is none of that name).
  std::function<render::TexturePtr(const std::string& name)> loadTexture;

  void Awake() override;
  void OnDestroy() override;

  std::string GetTextureName(int carIndex) const;  // empty for an unknown car
  void ApplyCarSkin(engine::GameObject& car, int carIndex, int skinIndex);
  void ApplyLivery(engine::GameObject& car, int carIndex);
  // The data folder + "/SkinImg/" + texture name + "4.png".
  std::string LiveryPath(int carIndex) const;

  // The stored livery of a car decoded as ApplyLivery puts it on (opaque, bilinear, no mipmaps);
  // null when there is no file or it is not a readable PNG (a damaged livery counts as missing).
  render::TexturePtr LoadLivery(int carIndex) const;
  bool HasLivery(int carIndex) const { return LoadLivery(carIndex) != nullptr; }

  // Puts the texture on the car body's first material as "_MainTex". The renderer gets its own
  // copy of its materials first, so the paint of one car never reaches another car that was
  // built with the same material. False when the car has no "Body" renderer.
  static bool ChangeSkin(engine::GameObject& car, render::TexturePtr texture);
  static engine::MeshRenderer* BodyRenderer(engine::GameObject& car);

 private:
  static inline engine::Ref<SkinManager> s_instance;
};

}  // namespace drive
