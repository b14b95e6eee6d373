#pragma once
// GarageManager: the car showroom of the main menu. It steps through the police car models on the
// turntable (wrapping), shows the one chosen with its blob shadow, showroom camera target and
// tuning bars, lights the showroom only for an owned car, buys cars and skins through
// DataManager, selects the car to drive ("SelectedCar"), applies skins and the livery through
// SkinManager, makes the livery and photo thumbnails, and stores a picked picture as the car's
// livery or the player photo.
//
// One per main menu scene, reached through Instance(); created after GarageUIManager (its start
// calls the menu's garage operations).
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "platform/ImageFile.h"
#include "render/Texture.h"

namespace engine {
class BlobShadow;
}

namespace ui {

class GarageManager : public engine::Behaviour {
 public:
  static constexpr int kLiveryThumbnail = 76;  // pixels, square
  static constexpr int kPhotoThumbnail = 65;   // pixels, square
  static constexpr const char* kPlayerPhotoFile = "PlayerPhoto.png";

  static GarageManager* Instance() { return s_instance.Get(); }

  // ---- set by the scene
  engine::Ref<engine::GameObject> vehicleCamera;       // the showroom camera; it looks at the shown car
  engine::Ref<engine::GameObject> vehicleGarageTrans;  // parent of the car models; child i is car i
  engine::Ref<engine::GameObject> pointLightObj;       // on only while the shown car is owned
  engine::Ref<engine::BlobShadow> drawTargetObj;       // follows the shown car's body

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  bool IsCarSelected() const { return m_carIndex == m_carSelectedIndex; }
  int CarIndex() const { return m_carIndex; }
  int SelectedCarIndex() const { return m_carSelectedIndex; }
  int CarTotal() const { return m_carTotal; }
  bool IsUploading() const { return m_isUploading; }
  engine::GameObject* ShownCar() const;

  void ChangeCar(int step);
  void SelectCar();
  void BuyCar();
  void BuyCarSkin(int skinIndex);
  void ApplyCarSkin(int skinIndex);
  void ApplyLivery();
  void ChangeCarSkin();
  void LoadLivery();
  void LoadPlayerPhoto(int i);
  void CheckPlayerPhoto();

  // Uploads: the picture chosen in the image picker becomes the livery of the car shown when the
  // pick started, or the player photo. A second upload while one runs is ignored.
  void UploadCarSkin();
  void UploadPlayerPhoto();
  // The end of an upload: the picker's picture (already checked and scaled) is stored for the car
  // the pick started on, or as the photo; nothing picked, or a file that could not be used, leaves
  // every file as it was and shows the picker's message.
  void FinishUpload(bool livery, int carIndex, std::optional<platform::RgbaImage> image, const std::string& error);

  // The data folder + "/SkinImg/", and the photo's file in it.
  static std::string SkinFolder();
  static std::string PlayerPhotoPath();
  // A tw x th copy of the source sampled bilinearly at each target pixel's lower-left corner.
  static render::TexturePtr ScaleTexture(const render::Texture& source, int targetWidth, int targetHeight);
  // A PNG file decoded (bilinear, no mipmaps); null when missing or unreadable.
  static render::TexturePtr LoadPicture(const std::string& path);

 private:
  void StartUpload(bool livery);

  static inline engine::Ref<GarageManager> s_instance;
  bool m_isUploading = false;
  int m_carIndex = 0;
  int m_carSelectedIndex = 0;
  int m_carTotal = 0;
  std::vector<engine::Ref<engine::GameObject>> m_carListObjs;
  glm::vec3 m_defaultPos{0.f};
};

}  // namespace ui
