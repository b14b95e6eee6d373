/*
 * Checks what a Material reports about itself: the properties its shader declares, the values it
 * reads back, its shader name, version, identity and render queue. Reads resolve in layers. A
 * value set on the material wins, then the default its shader declares, then a neutral zero or
 * null. Set values belong to the material rather than to the shader, so they survive a change of
 * shader. Each test builds its own materials and shares with the others only the ShaderLibrary
 * singleton that resolves shader names.
 */
#include "render/Material.h"

#include <gtest/gtest.h>

namespace render {
namespace {

TEST(Material, BuiltInShadersDeclareTheirProperties) {
  struct Case {
    const char* shader;
    const char* property;
    bool has;
  };
  const Case cases[] = {
      {"Mobile/Color Specular", "_Color", true},
      {"Mobile/Color Specular", "_MainTex", false},
      {"Standard", "_MainTex", true},
      {"Standard", "_EmissionColor", true},
      {"Skybox/Blend", "_Tint", true},
      {"Skybox/Blend", "_Exposure", true},
      {"Skybox/Blend", "_Blend", true},
      {"Nature/Tree", "_Emission", true},
      {"Decal/Tire Track", "_NormalMap", true},
      {"Decal/Tire Track", "_NormFactor", true},
      {"Decal/Tire Track", "_Glossiness", true},
      {"Decal/Tire Track", "_Metallic", true},
      {"Projector/Light", "_Intensity", true},
      {"Particles/Additive", "_TintColor", true},
      {"Unlit/Color", "_Glossiness", false},
  };
  for (const auto& c : cases) {
    // Stops the test here for a missing shader, because a Material built from an unknown name
    // turns into Standard and would then answer for the wrong property set.
    ASSERT_NE(ShaderLibrary::Instance().Find(c.shader), nullptr) << c.shader;
    Material m(c.shader);
    EXPECT_EQ(m.ShaderName(), c.shader);
    EXPECT_EQ(m.HasProperty(c.property), c.has) << c.shader << " " << c.property;
  }
}

TEST(Material, UnsetPropertiesReadAsShaderDefaults) {
  Material sky("Skybox/Blend");
  EXPECT_FLOAT_EQ(sky.GetFloat("_Exposure"), 1.f);
  EXPECT_EQ(sky.GetColor("_Tint"), colors::kWhite);
  sky.SetFloat("_Exposure", 0.5f);
  sky.SetColor("_Tint", {0.2f, 0.3f, 0.4f, 1.f});
  EXPECT_FLOAT_EQ(sky.GetFloat("_Exposure"), 0.5f);
  EXPECT_EQ(sky.GetColor("_Tint"), Color(0.2f, 0.3f, 0.4f, 1.f));
  // Unknown names: nothing declared, neutral values.
  EXPECT_FALSE(sky.HasProperty("_Nope"));
  EXPECT_FLOAT_EQ(sky.GetFloat("_Nope"), 0.f);
  EXPECT_EQ(sky.GetTexture("_Nope"), nullptr);
  sky.SetFloat("_Nope", 3.f);
  // Setting an undeclared name makes it present: HasProperty covers stored values as well as the
  // shader's declarations.
  EXPECT_TRUE(sky.HasProperty("_Nope"));
}

TEST(Material, SwitchingShaderByNameKeepsValuesAndRefusesUnknownNames) {
  Material body("Standard");
  auto tex = std::make_shared<Texture>(4, 4, "Skin");
  body.SetTexture("_MainTex", tex);
  body.SetColor("_Color", {1, 0, 0, 1});
  ASSERT_TRUE(body.SetShader("Mobile/Color Specular"));
  EXPECT_EQ(body.ShaderName(), "Mobile/Color Specular");
  EXPECT_EQ(body.GetColor("_Color"), Color(1, 0, 0, 1));
  // The new shader does not declare _MainTex, yet the texture stays stored and readable, so
  // switching back would lose nothing.
  EXPECT_EQ(body.GetTexture("_MainTex"), tex);
  // Read after the successful switch, so the comparison below covers only the refused one.
  auto version = body.Version();
  EXPECT_FALSE(body.SetShader("No/Such Shader"));
  EXPECT_EQ(body.ShaderName(), "Mobile/Color Specular");
  EXPECT_EQ(body.Version(), version);
}

TEST(Material, UnknownShaderAtCreationFallsBackToStandard) {
  Material m("Missing/Shader");
  EXPECT_EQ(m.ShaderName(), "Standard");
}

TEST(Material, CopiesAreIndependentMaterials) {
  Material a("Standard");
  a.SetColor("_Color", {0, 1, 0, 1});
  Material b(a);
  b.SetColor("_Color", {0, 0, 1, 1});
  EXPECT_EQ(a.GetColor("_Color"), Color(0, 1, 0, 1));
  EXPECT_NE(a.Id(), b.Id());
}

TEST(Material, RenderQueueComesFromTheShaderUnlessOverridden) {
  Material opaque("Standard"), glass("Transparent/Diffuse");
  EXPECT_EQ(opaque.RenderQueue(), kQueueGeometry);
  EXPECT_EQ(glass.RenderQueue(), kQueueTransparent);
  // The shader's queue applies until this public field is assigned; from then on 2100 is reported
  // as it stands.
  opaque.renderQueue = 2100;
  EXPECT_EQ(opaque.RenderQueue(), 2100);
}

}  // namespace
}  // namespace render
