// The drive's sky tints the trees of the real maps: every tree object the map generator makes
// ("TreeT1".."TreeT4", tea rows) draws with the one shared tree material, and the sky's blends
// write that material's "_Color" and "_Emission".
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/maps/scene/EnvironmentScenes.h"
#include "content/maps/scene/MapMaterials.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "world/city/EnvirontmentManager.h"
#include "world/sky/SkyRig.h"

namespace world {
namespace {

constexpr float kDt = 1.f / 60.f;  // s

void ExpectColor(render::Color actual, render::Color expected, const char* what) {
  EXPECT_NEAR(actual.r, expected.r, 1e-4f) << what;
  EXPECT_NEAR(actual.g, expected.g, 1e-4f) << what;
  EXPECT_NEAR(actual.b, expected.b, 1e-4f) << what;
}

class SkyTrees : public ::testing::Test {
 protected:
  engine::World world;
  SkyRig rig;

  void SetUp() override {
    content::maps::RegisterEnvironmentScenes(world);
    // No drive in this test: an arriving environment hands its traffic to no one.
    SkyRigOptions options;
    options.daySpeed = 0;
    options.treeMaterial = content::maps::TreeMaterial();
    rig = BuildDriveSky(world, options);
    ASSERT_TRUE(rig.sky);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(kDt);
  }
  void Load(int environment) {
    engine::AsyncOperation& op =
        world.LoadSceneAsync(content::maps::EnvironmentSceneName(environment), engine::LoadSceneMode::Additive);
    for (int i = 0; i < 6000 && !op.isDone(); ++i) world.Frame(kDt);
    ASSERT_TRUE(op.isDone()) << op.SceneName();
  }
  // Renderers of the objects below the environment's "Trees" root, by object name.
  std::vector<engine::MeshRenderer*> TreeRenderers(int environment, std::set<std::string>* models) {
    std::vector<engine::MeshRenderer*> out;
    engine::GameObject* root = world.Find(content::maps::EnvironmentSceneName(environment));
    if (!root) return out;
    engine::Transform* trees = root->GetTransform().Find("Trees");
    if (!trees) return out;
    for (engine::MeshRenderer* r : trees->GetGameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
      const std::string& name = r->GetGameObject().Name();
      if (name.rfind("TreeT", 0) == 0 && models) models->insert(name.substr(0, 6));
      out.push_back(r);
    }
    return out;
  }
};

TEST_F(SkyTrees, EveryTreeOfEveryMapSharesTheMaterialTheSkyTints) {
  const render::MaterialPtr tree = content::maps::TreeMaterial();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->Shader().name, "Nature/Tree");
  ASSERT_TRUE(rig.treeTint);
  EXPECT_EQ(rig.sky->treeRenderer.Get(), rig.treeTint.Get());
  EXPECT_EQ(rig.treeTint->SharedMaterial(), tree);

  std::set<std::string> models;
  size_t renderers = 0;
  for (int environment : {1, 2}) {
    Load(environment);
    const std::vector<engine::MeshRenderer*> trees = TreeRenderers(environment, &models);
    EXPECT_GT(trees.size(), 10u) << "environment " << environment;
    for (engine::MeshRenderer* r : trees) {
      EXPECT_EQ(r->GetGameObject().Name().rfind("TreeT", 0), 0u) << r->GetGameObject().Name();
      EXPECT_EQ(r->SharedMaterial(), tree) << r->GetGameObject().Name() << " in environment " << environment;
    }
    renderers += trees.size();
  }
  // The city's palms, angsanas and bushes and the mountain's pines and tea: all four models.
  EXPECT_EQ(models, (std::set<std::string>{"TreeT1", "TreeT2", "TreeT3", "TreeT4"}));
  EXPECT_GT(renderers, 20u);
}

TEST_F(SkyTrees, BlendsWriteThePhaseColoursIntoTheTreesMaterial) {
  Load(1);
  const render::MaterialPtr tree = content::maps::TreeMaterial();
  // A drive starts at 07:00 and blends into the morning.
  Frames(static_cast<int>(rig.sky->skyTransitionTime / kDt) + 10);
  ASSERT_TRUE(rig.sky->IsColorChanged(kPhaseMorning));
  ExpectColor(tree->GetColor(kTreeColorProperty), TreeTints()[kPhaseMorning], "morning _Color");
  ExpectColor(tree->GetColor(kTreeEmissionProperty), TreeEmissions()[kPhaseMorning], "morning _Emission");

  // The HUD's 22:00: halfway through the blend the trees are between evening and night.
  rig.sky->ChangeTimeAndSkyboxColors(79200.f);
  Frames(static_cast<int>(rig.sky->skyTransitionTime * 0.5f / kDt));
  const render::Color mid = tree->GetColor(kTreeColorProperty);
  EXPECT_LT(mid.r, TreeTints()[kPhaseEvening].r - 0.05f);
  EXPECT_GT(mid.r, TreeTints()[kPhaseNight].r + 0.05f);
  Frames(static_cast<int>(rig.sky->skyTransitionTime * 0.5f / kDt) + 10);
  ASSERT_TRUE(rig.sky->IsNightTime());
  ExpectColor(tree->GetColor(kTreeColorProperty), TreeTints()[kPhaseNight], "night _Color");
  ExpectColor(tree->GetColor(kTreeEmissionProperty), TreeEmissions()[kPhaseNight], "night _Emission");

  // The tree objects draw with that very material, so the night colour is what they show.
  std::vector<engine::MeshRenderer*> trees = TreeRenderers(1, nullptr);
  ASSERT_FALSE(trees.empty());
  for (engine::MeshRenderer* r : trees)
    ExpectColor(r->SharedMaterial()->GetColor(kTreeColorProperty), TreeTints()[kPhaseNight], "tree object");
}

TEST(SkyTreeColours, NightIsDarkBlueGreenAndNoPhaseGlows) {
  const auto& tint = TreeTints();
  const auto& emission = TreeEmissions();
  EXPECT_EQ(tint[kPhaseDay], render::colors::kWhite);  // the trees' own greens by day
  // Night: darker than day, bluer than it is red, yet not black.
  EXPECT_LT(tint[kPhaseNight].r, 0.7f);
  EXPECT_GT(tint[kPhaseNight].b, tint[kPhaseNight].r);
  EXPECT_GT(tint[kPhaseNight].g, 0.3f);
  // Dawn and dusk are warm: red over blue.
  for (int phase : {kPhaseMorning, kPhaseEvening}) EXPECT_GT(tint[phase].r - tint[phase].b, 0.15f) << phase;
  // Emission only lifts the darkest shades a little.
  for (const render::Color& e : emission) EXPECT_LT(std::max({e.r, e.g, e.b}), 0.05f);
}

}  // namespace
}  // namespace world
