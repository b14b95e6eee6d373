/*
 * Defines the built-in shader descriptions and the registry that hands them out by name. The first
 * call to Instance() constructs the library, which builds the whole set and registers it entry by
 * entry. From then on lookups return plain pointers to immutable descriptions, and registering a
 * name again swaps the entry while the old description is kept alive. A description holds only
 * state, defines and default property values; no GL work happens here.
 */
#include "render/Shader.h"

namespace render {

// Linear search by exact name. The result points into this shader's own vector, so it lasts only
// as long as the shader and its unmodified property list.
const ShaderProperty* Shader::FindProperty(std::string_view propertyName) const {
  for (const auto& p : properties)
    if (p.name == propertyName) return &p;
  return nullptr;
}

// "Standard" gives "0|TEXTURE|SPECULAR|EMISSION". Blend and depth state are left out, so
// "Unlit/Texture" and "Unlit/Transparent" share "1|TEXTURE". The order of the defines counts: the
// same set listed differently yields another key.
std::string Shader::ProgramKey() const {
  std::string key = std::to_string(static_cast<int>(program));
  for (const auto& d : defines) key += "|" + d;
  return key;
}

namespace {

ShaderProperty Col(std::string name, glm::vec4 v) { return {std::move(name), PropertyType::Color, v}; }
ShaderProperty Flt(std::string name, float v) { return {std::move(name), PropertyType::Float, v}; }
ShaderProperty Tex(std::string name) { return {std::move(name), PropertyType::Texture, TexturePtr{}}; }

constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
constexpr glm::vec4 kBlack{0.f, 0.f, 0.f, 1.f};

std::vector<Shader> BuiltInShaders() {
  std::vector<Shader> s;
  // The returned reference points into s and dies when a later push_back reallocates it, so each
  // block below finishes its changes before the next shader is added.
  auto lit = [&](std::string name, std::vector<std::string> defines, std::vector<ShaderProperty> props) -> Shader& {
    Shader sh;
    sh.name = std::move(name);
    sh.program = ShaderProgram::Lit;
    sh.defines = std::move(defines);
    sh.properties = std::move(props);
    s.push_back(std::move(sh));
    return s.back();
  };
  lit("Standard", {"TEXTURE", "SPECULAR", "EMISSION"},
      {Col("_Color", kWhite), Tex("_MainTex"), Col("_EmissionColor", kBlack),
       Col("_SpecColor", {0.25f, 0.25f, 0.25f, 1.f}), Flt("_Glossiness", 0.5f), Flt("_Metallic", 0.f)});
  lit("Mobile/Color Specular", {"SPECULAR"},
      {Col("_Color", kWhite), Col("_SpecColor", {0.5f, 0.5f, 0.5f, 1.f}), Flt("_Glossiness", 0.7f)});
  lit("Mobile/Diffuse", {"TEXTURE"}, {Col("_Color", kWhite), Tex("_MainTex")});
  // Emission is read from "_Emission" here, not "_EmissionColor" as in "Standard", and the set
  // carries the extra EMISSION_NAMED define.
  lit("Nature/Tree", {"TEXTURE", "EMISSION", "EMISSION_NAMED"},
      {Col("_Color", kWhite), Tex("_MainTex"), Col("_Emission", kBlack)});
  {
    Shader& t = lit(
        "Transparent/Diffuse", {"TEXTURE", "SPECULAR"},
        {Col("_Color", kWhite), Tex("_MainTex"), Col("_SpecColor", {0.3f, 0.3f, 0.3f, 1.f}), Flt("_Glossiness", 0.8f)});
    // Blending makes IsTransparent() true. Without depth writes, a blended surface does not hide
    // what is drawn behind it later.
    t.blend = BlendMode::Alpha;
    t.depthWrite = false;
    t.queue = kQueueTransparent;
    t.castsShadows = false;
  }
  {
    Shader& t = lit("Transparent/Cutout", {"TEXTURE", "ALPHA_TEST"},
                    {Col("_Color", kWhite), Tex("_MainTex"), Flt("_Cutoff", 0.5f)});
    // Blend stays Opaque and depth writes stay on, so this counts as opaque and still casts
    // shadows; culling is off to show both sides.
    t.queue = kQueueAlphaTest;
    t.cull = CullMode::Off;
  }
  {
    Shader& t = lit("Decal/Tire Track", {"TEXTURE", "SPECULAR", "NORMAL_MAP"},
                    {Col("_Color", kWhite), Tex("_MainTex"), Tex("_NormalMap"), Flt("_NormFactor", 0.7f),
                     Flt("_Glossiness", 0.f), Flt("_Metallic", 0.f), Col("_SpecColor", {0.2f, 0.2f, 0.2f, 1.f})});
    t.blend = BlendMode::Alpha;
    t.depthWrite = false;
    // Pulls the decal toward the camera so that it does not flicker against the surface it lies
    // on.
    t.depthOffset = 2.f;
    // 2460 falls after alpha-tested surfaces (2450) and before the projectors (2470) and the
    // transparent queue (3000), although the decal itself blends.
    t.queue = kQueueAlphaTest + 10;
    t.castsShadows = false;
    t.cull = CullMode::Off;
  }
  auto unlit = [&](std::string name, std::vector<std::string> defines, std::vector<ShaderProperty> props) -> Shader& {
    Shader sh;
    sh.name = std::move(name);
    sh.program = ShaderProgram::Unlit;
    sh.defines = std::move(defines);
    sh.properties = std::move(props);
    s.push_back(std::move(sh));
    return s.back();
  };
  unlit("Unlit/Color", {}, {Col("_Color", kWhite)});
  unlit("Unlit/Texture", {"TEXTURE"}, {Col("_Color", kWhite), Tex("_MainTex")});
  {
    Shader& t = unlit("Unlit/Transparent", {"TEXTURE"}, {Col("_Color", kWhite), Tex("_MainTex")});
    t.blend = BlendMode::Alpha;
    t.depthWrite = false;
    t.queue = kQueueTransparent;
    t.castsShadows = false;
  }
  {
    Shader sky;
    sky.name = "Skybox/Blend";
    sky.program = ShaderProgram::Skybox;
    // The sky leaves no depth behind, so it cannot hide geometry drawn after it.
    sky.depthWrite = false;
    sky.cull = CullMode::Off;
    sky.queue = kQueueBackground;
    sky.castsShadows = false;
    sky.properties = {Col("_Tint", kWhite),
                      Flt("_Exposure", 1.f),
                      Flt("_Blend", 0.f),
                      Tex("_Tex"),
                      Tex("_Tex2"),
                      Col("_TopColor", {0.35f, 0.55f, 0.9f, 1.f}),
                      Col("_HorizonColor", {0.85f, 0.9f, 0.95f, 1.f}),
                      Col("_BottomColor", {0.35f, 0.35f, 0.35f, 1.f}),
                      Col("_TopColor2", {0.05f, 0.07f, 0.2f, 1.f}),
                      Col("_HorizonColor2", {0.9f, 0.5f, 0.35f, 1.f}),
                      Col("_SunColor", {1.f, 0.95f, 0.8f, 1.f}),
                      Flt("_SunSize", 0.04f)};
    s.push_back(std::move(sky));
  }
  auto particle = [&](std::string name, BlendMode blend) {
    Shader p;
    p.name = std::move(name);
    p.program = ShaderProgram::Particle;
    p.blend = blend;
    // The define changes the program key, so the additive and alpha variants are separate
    // programs: "3|ADDITIVE" and "3".
    if (blend == BlendMode::Additive) p.defines = {"ADDITIVE"};
    p.depthWrite = false;
    p.cull = CullMode::Off;
    p.queue = kQueueTransparent;
    p.castsShadows = false;
    p.properties = {Col("_TintColor", kWhite), Tex("_MainTex")};
    s.push_back(std::move(p));
  };
  particle("Particles/Additive", BlendMode::Additive);
  particle("Particles/Alpha Blended", BlendMode::Alpha);
  {
    Shader l;
    l.name = "Lines/Colored";
    l.program = ShaderProgram::Line;
    l.blend = BlendMode::Alpha;
    l.depthWrite = false;
    l.cull = CullMode::Off;
    l.queue = kQueueTransparent;
    l.castsShadows = false;
    l.properties = {Col("_Color", kWhite)};
    s.push_back(std::move(l));
  }
  {
    Shader f;
    f.name = "FX/Flare";
    f.program = ShaderProgram::Flare;
    f.blend = BlendMode::Additive;
    f.depthWrite = false;
    // With no depth test, scene geometry cannot clip the flare; the overlay queue (4000) puts it
    // after the transparent one.
    f.depthTest = false;
    f.cull = CullMode::Off;
    f.queue = kQueueOverlay;
    f.castsShadows = false;
    f.properties = {Col("_Color", kWhite), Tex("_MainTex")};
    s.push_back(std::move(f));
  }
  // Both projectors have the key "6" and differ only in name, blend mode and default colour.
  auto projector = [&](std::string name, BlendMode blend, glm::vec4 color) {
    Shader p;
    p.name = std::move(name);
    p.program = ShaderProgram::Projector;
    p.blend = blend;
    p.depthWrite = false;
    p.castsShadows = false;
    p.queue = kQueueAlphaTest + 20;
    p.properties = {Col("_Color", color), Tex("_ShadowTex"), Flt("_Intensity", 1.f)};
    s.push_back(std::move(p));
  };
  projector("Projector/Light", BlendMode::Additive, {1.f, 0.95f, 0.8f, 1.f});
  projector("Projector/Multiply", BlendMode::Multiply, {0.f, 0.f, 0.f, 1.f});
  return s;
}

}  // namespace

// Built on the first call, and the same object is returned from then on.
ShaderLibrary& ShaderLibrary::Instance() {
  static ShaderLibrary library;
  return library;
}

// The built-in names are all different, so nothing is retired here, and Names() starts with them
// in the order above.
ShaderLibrary::ShaderLibrary() {
  for (auto& sh : BuiltInShaders()) Register(std::move(sh));
}

// The pointer is not owning. It stays valid through later Register calls, since growing the vector
// moves the shared pointers and not the shaders, but after a replacement it still shows the old
// description; call Find again for the new one.
const Shader* ShaderLibrary::Find(std::string_view name) const {
  for (const auto& s : m_shaders)
    if (s->name == name) return s.get();
  return nullptr;
}

void ShaderLibrary::Register(Shader shader) {
  auto ptr = std::make_shared<const Shader>(std::move(shader));
  for (auto& s : m_shaders) {
    if (s->name == ptr->name) {
      // Keeps the replaced shader alive for holders of raw pointers from Find. The new one takes
      // over the same slot, so the order of names does not change.
      m_retired.push_back(std::move(s));
      s = std::move(ptr);
      return;
    }
  }
  m_shaders.push_back(std::move(ptr));
}

std::vector<std::string> ShaderLibrary::Names() const {
  std::vector<std::string> names;
  for (const auto& s : m_shaders) names.push_back(s->name);
  return names;
}

}  // namespace render
