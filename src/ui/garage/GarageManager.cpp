/*
 * Runs the showroom behind the garage menu: one car model is active at a time, and m_carIndex
 * names it for buying, skins and uploads. Start collects the models and opens on a car through the
 * menu's ShowStartCar, which calls back into ChangeCar here, so the list and indices must be ready
 * before that call. The car shown and the car selected are separate indices, and only the selected
 * one is stored. A purchase refreshes the menu and then starts a save. An upload runs from
 * StartUpload through the picker to FinishUpload, which writes the file and reloads the thumbnail
 * from it.
 */
#include "ui/garage/GarageManager.h"

#include <algorithm>

#include "drive/SkinManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/BlobShadow.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "flow/SoundManager.h"
#include "flow/StateManager.h"
#include "platform/App.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "profile/DataManager.h"
#include "profile/SaveLoadManager.h"
#include "ui/ImagePicker.h"
#include "ui/garage/CarStats.h"
#include "ui/menu/GarageUIManager.h"
#include "vehicle/VehicleTuning.h"

namespace ui {
namespace {

namespace keys = flow::prefkeys;

flow::SoundManager* Sound() { return flow::SoundManager::Instance(); }

void Save() {
  // The routine is started on the saver and not on the garage. Without a saver nothing is written
  // and the caller goes on.
  if (auto* saver = profile::SaveLoadManager::Instance()) saver->StartRoutine(saver->ISaveGame(false));
}

// The body of a car model: child 0 of its child 1 (the chassis).
engine::GameObject* BodyOf(engine::GameObject& car) {
  engine::Transform& t = car.GetTransform();
  // A model without this hierarchy counts as its own body, so the shadow still gets a target.
  if (t.ChildCount() < 2) return &car;
  engine::Transform* chassis = t.GetChild(1);
  if (!chassis || chassis->ChildCount() < 1) return &car;
  return &chassis->GetChild(0)->GetGameObject();
}

}  // namespace

void GarageManager::Awake() { s_instance = this; }

void GarageManager::OnDestroy() {
  // Cleared only if it still points here, so an instance that has since replaced this one stays
  // registered.
  if (s_instance.Get() == this) s_instance.Reset();
}

std::string GarageManager::SkinFolder() {
  return platform::App::DataFolder() + std::string(drive::SkinManager::kSkinFolder);
}

std::string GarageManager::PlayerPhotoPath() { return SkinFolder() + kPlayerPhotoFile; }

engine::GameObject* GarageManager::ShownCar() const {
  // Null while there are no cars, and also when the model has been destroyed; callers test for
  // both at once.
  if (m_carIndex < 0 || m_carIndex >= static_cast<int>(m_carListObjs.size())) return nullptr;
  return m_carListObjs[static_cast<size_t>(m_carIndex)].Get();
}

void GarageManager::Start() {
  engine::GameObject* parent = vehicleGarageTrans.Get();
  // Child order gives the car numbers, and those index the preferences, prices and names.
  // Reordering the children would attach stored skins and ownership to other cars.
  m_carListObjs.clear();
  if (parent) {
    engine::Transform& t = parent->GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i) m_carListObjs.emplace_back(t.GetChild(i)->GetGameObject());
  }
  m_carTotal = static_cast<int>(m_carListObjs.size());
  if (m_carTotal == 0) {
    platform::LogError("garage: no car models under the garage's car parent");
    return;
  }
  for (int i = 0; i < m_carTotal; ++i)
    if (engine::GameObject* car = m_carListObjs[static_cast<size_t>(i)].Get()) car->SetActive(i == 0);
  // Car 0's place becomes the display spot; ChangeCar moves whichever car it shows there.
  m_defaultPos = m_carListObjs[0].Get()->GetTransform().Position();

  GarageUIManager* menu = GarageUIManager::Instance();
  flow::StateManager* state = flow::StateManager::Instance();
  // Must be 0 before ShowStartCar, which passes its argument on as a step: from 0, a step of 3
  // lands on car 3.
  m_carIndex = 0;
  if (state && state->SetStartup()) {
    // The menu is being opened again within the same run, so the stored choice is kept. It is read
    // before ShowStartCar because the selected mark beside the name compares both indices.
    m_carSelectedIndex = flow::Prefs::Get(keys::kSelectedCar);
    if (menu) menu->ShowStartCar(m_carSelectedIndex);
  } else {
    // Every run starts the garage on car 0 with car 0 selected.
    m_carSelectedIndex = 0;
    flow::Prefs::Set(keys::kSelectedCar, 0);
    if (menu) menu->ShowStartCar(0);
    if (state) state->SetStartup(true);
  }
  CheckPlayerPhoto();
}

void GarageManager::ChangeCar(int step) {
  if (m_carTotal <= 0) return;
  m_carIndex += step;
  // Overshoot goes to the opposite end and is not carried over: with 5 cars, a step of 1 from car
  // 4 gives 0 and a step of -1 from car 0 gives 4.
  if (m_carIndex >= m_carTotal) m_carIndex = 0;
  if (m_carIndex < 0) m_carIndex = m_carTotal - 1;
  for (int i = 0; i < m_carTotal; ++i) {
    engine::GameObject* car = m_carListObjs[static_cast<size_t>(i)].Get();
    if (!car) continue;
    if (i != m_carIndex) {
      car->SetActive(false);
      continue;
    }
    car->GetTransform().SetPosition(m_defaultPos);
    car->SetActive(true);
    if (engine::BlobShadow* shadow = drawTargetObj.Get())
      shadow->target = engine::Ref<engine::GameObject>(*BodyOf(*car));
    // The tuning is looked up by the model's object name. A name with no built-in tuning leaves
    // the bars unchanged.
    if (const vehicle::VehicleTuning* tuning = vehicle::BuiltInTuning(car->Name())) {
      const CarStats bars = CarStatsOf(*tuning);
      if (GarageUIManager* menu = GarageUIManager::Instance())
        menu->UpdateCarSliderStats(bars.speed, bars.handling, bars.acceleration, bars.brakes);
    }
  }
  const profile::DataManager* data = profile::DataManager::Instance();
  // Without profile data the car counts as not owned and the light is off.
  if (engine::GameObject* light = pointLightObj.Get()) light->SetActive(data && data->GetUnlockedCar(m_carIndex));
}

void GarageManager::SelectCar() {
  // Ownership is not checked here; the menu keeps its select button inactive for a locked car.
  m_carSelectedIndex = m_carIndex;
  flow::Prefs::Set(keys::kSelectedCar, m_carIndex);
}

void GarageManager::BuyCar() {
  profile::DataManager* data = profile::DataManager::Instance();
  // The menu refresh below relies on the purchase being complete once CanBuyCar has returned true,
  // since nothing else in this method touches coins or ownership.
  if (!data || !data->CanBuyCar(m_carIndex)) {
    if (auto* sound = Sound()) sound->PlayNoCoinSound();
    return;
  }
  if (GarageUIManager* menu = GarageUIManager::Instance()) {
    menu->ShowHideChangeCarUI();
    menu->UpdatePlayerStatusText();
    menu->CheckForUnlockedSkin();
  }
  // Ownership is read again because the light was set for a locked car when this car came into
  // view.
  if (engine::GameObject* light = pointLightObj.Get()) light->SetActive(data->GetUnlockedCar(m_carIndex));
  Save();
  if (auto* sound = Sound()) sound->PlayCoinSound();
}

void GarageManager::BuyCarSkin(int skinIndex) {
  profile::DataManager* data = profile::DataManager::Instance();
  // A skin already owned is never sold twice.
  if (!data || data->IsSkinUnlocked(m_carIndex, skinIndex) || !data->CanBuyCarSkin(m_carIndex, skinIndex)) {
    if (auto* sound = Sound()) sound->PlayNoCoinSound();
    return;
  }
  // Only the coins and the skin buttons need refreshing, as the car itself and its ownership are
  // unchanged.
  if (GarageUIManager* menu = GarageUIManager::Instance()) {
    menu->UpdatePlayerStatusText();
    menu->CheckForUnlockedSkin();
  }
  Save();
  if (auto* sound = Sound()) sound->PlayCoinSound();
}

void GarageManager::ApplyCarSkin(int skinIndex) {
  engine::GameObject* car = ShownCar();
  drive::SkinManager* skins = drive::SkinManager::Instance();
  if (car && skins) skins->ApplyCarSkin(*car, m_carIndex, skinIndex);
}

void GarageManager::ApplyLivery() {
  engine::GameObject* car = ShownCar();
  drive::SkinManager* skins = drive::SkinManager::Instance();
  if (car && skins) skins->ApplyLivery(*car, m_carIndex);
}

void GarageManager::ChangeCarSkin() {
  // The skin choice is stored per car. A car that has none gets skin 0 written down, so later
  // visits take the path below.
  if (!flow::Prefs::Has(keys::kSelectedCarSkin, m_carIndex)) {
    flow::Prefs::Set(keys::kSelectedCarSkin, m_carIndex, 0);
    ApplyCarSkin(0);
    return;
  }
  const int skin = flow::Prefs::Get(keys::kSelectedCarSkin, m_carIndex);
  // The livery has a reserved skin number and its own call, because its picture comes from the
  // player's file and not from the built-in set.
  if (skin == drive::SkinManager::kLiverySkin) {
    ApplyLivery();
  } else {
    ApplyCarSkin(skin);
  }
}

render::TexturePtr GarageManager::ScaleTexture(const render::Texture& source, int targetWidth, int targetHeight) {
  auto out = std::make_shared<render::Texture>(targetWidth, targetHeight, source.Name() + " thumbnail");
  // The thumbnail is made at its display size, so smaller levels would only cost memory.
  out->mipmaps = false;
  out->filter = render::TextureFilter::Bilinear;
  out->wrap = source.wrap;
  std::vector<render::Color32> pixels(static_cast<size_t>(targetWidth) * static_cast<size_t>(targetHeight));
  for (size_t k = 0; k < pixels.size(); ++k) {
    // Pixels run row by row: at width 76, k = 77 is x = 1, y = 1.
    const int x = static_cast<int>(k % static_cast<size_t>(targetWidth));
    const int y = static_cast<int>(k / static_cast<size_t>(targetWidth));
    const glm::vec4 c = source.GetPixelBilinear(static_cast<float>(x) / static_cast<float>(targetWidth),
                                                static_cast<float>(y) / static_cast<float>(targetHeight));
    // Adding 0.5 rounds to nearest, so 0.5 becomes 128. The clamp comes before the cast because
    // converting an out-of-range float to an 8-bit integer is undefined.
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v * 255.f + 0.5f, 0.f, 255.f)); };
    pixels[k] = {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
  }
  out->SetPixels(pixels);
  return out;
}

render::TexturePtr GarageManager::LoadPicture(const std::string& path) {
  // A missing file is an ordinary case and stays silent; a file that exists but can't be read or
  // decoded is logged. All of them return null.
  if (!platform::Exists(path)) return nullptr;
  // The size limit bounds how much of an oversized file can be taken into memory.
  auto file = platform::ReadFile(path, render::Texture::kMaxPngBytes);
  if (!file) {
    platform::LogWarn("garage: cannot read '{}': {}", path, file.GetError().message);
    return nullptr;
  }
  auto texture = std::make_shared<render::Texture>(1024, 1024, "picture");
  texture->mipmaps = false;
  texture->filter = render::TextureFilter::Bilinear;
  const std::string& bytes = file.Value();
  std::string error;
  if (!texture->DecodePNG({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &error)) {
    platform::LogWarn("garage: '{}' is not a readable PNG: {}", path, error);
    return nullptr;
  }
  return texture;
}

void GarageManager::LoadLivery() {
  GarageUIManager* menu = GarageUIManager::Instance();
  drive::SkinManager* skins = drive::SkinManager::Instance();
  if (!menu) return;
  // A damaged file counts as no livery: the button shows the empty slot and cannot be pressed.
  render::TexturePtr decoded = skins ? skins->LoadLivery(m_carIndex) : nullptr;
  if (!decoded) {
    menu->SetUploadedTexture(nullptr, false);
    return;
  }
  menu->SetUploadedTexture(ScaleTexture(*decoded, kLiveryThumbnail, kLiveryThumbnail), true);
  // The full-size picture goes with `decoded` here; only the thumbnail stays.
}

void GarageManager::LoadPlayerPhoto(int i) {
  // The argument is the stored photo flag, where 1 means a photo has been saved. Other values
  // leave the menu's picture alone.
  if (i != 1) return;
  render::TexturePtr decoded = LoadPicture(PlayerPhotoPath());
  if (!decoded) return;
  if (GarageUIManager* menu = GarageUIManager::Instance())
    menu->SetUploadedPlayerPhoto(ScaleTexture(*decoded, kPhotoThumbnail, kPhotoThumbnail));
  flow::Prefs::Set(keys::kPlayerPhoto, 1);
}

void GarageManager::CheckPlayerPhoto() {
  // The first run has no flag yet, so 0 is stored and no file is opened.
  if (flow::Prefs::Has(keys::kPlayerPhoto)) {
    LoadPlayerPhoto(flow::Prefs::Get(keys::kPlayerPhoto));
    return;
  }
  flow::Prefs::Set(keys::kPlayerPhoto, 0);
  LoadPlayerPhoto(0);
}

void GarageManager::UploadCarSkin() { StartUpload(true); }

void GarageManager::UploadPlayerPhoto() { StartUpload(false); }

void GarageManager::StartUpload(bool livery) {
  // One upload at a time: a second tap while the picker is open is ignored.
  if (m_isUploading) return;
  m_isUploading = true;
  if (GarageUIManager* menu = GarageUIManager::Instance()) menu->ShowMessage({});
  // The livery goes to the car shown when the pick started, whatever is shown when it ends.
  const int carIndex = m_carIndex;
  // The picker can outlive this scene, so the callback holds a Ref and does nothing when the
  // garage has gone.
  engine::Ref<GarageManager> self(*this);
  OpenImagePicker(GetGameObject().GetWorld(),
                  [self, livery, carIndex](std::optional<platform::RgbaImage> image, std::string error) {
                    if (GarageManager* garage = self.Get())
                      garage->FinishUpload(livery, carIndex, std::move(image), error);
                  });
}

void GarageManager::FinishUpload(bool livery, int carIndex, std::optional<platform::RgbaImage> image,
                                 const std::string& error) {
  // Cleared before the first early return, so a cancelled or failed upload doesn't block the next
  // one.
  m_isUploading = false;
  GarageUIManager* menu = GarageUIManager::Instance();
  if (!image || image->IsEmpty()) {
    // Nothing picked: no file is written and the livery or photo stays as it was.
    if (menu && !error.empty()) menu->ShowMessage(error);
    return;
  }
  const drive::SkinManager* skins = drive::SkinManager::Instance();
  // Checked before anything is written. It also guarantees that skins is not null where LiveryPath
  // is called below.
  if (livery && (!skins || skins->GetTextureName(carIndex).empty())) {
    platform::LogWarn("garage: car {} has no livery file name", carIndex);
    return;
  }
  // A failure here is only logged; the write below then decides whether the upload succeeds.
  if (auto made = platform::CreateFolder(SkinFolder()); !made) {
    platform::LogWarn("garage: cannot make '{}': {}", SkinFolder(), made.Message());
  }
  const std::string path = livery ? skins->LiveryPath(carIndex) : PlayerPhotoPath();
  // Written through a temporary file: a failed encode or write keeps the old picture.
  if (auto written = platform::WritePngAtomic(path, *image); !written) {
    platform::LogWarn("garage: cannot store '{}': {}", path, written.Message());
    if (menu) menu->ShowMessage("The picture could not be saved");
    return;
  }
  if (livery) {
    // The player may have moved to another car while picking. The thumbnail on screen then belongs
    // to that car and must not be replaced.
    if (carIndex == m_carIndex) LoadLivery();
    if (menu) menu->ShowMessage("Livery ready: tap it to paint the car");
  } else {
    // Reads the file just written, so the menu shows the stored picture, and sets the flag only if
    // it decodes.
    LoadPlayerPhoto(1);
  }
}

}  // namespace ui
