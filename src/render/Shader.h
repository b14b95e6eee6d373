#pragma once
// Shaders by name. A shader is one GLSL program (a source shared by several shaders, with feature
// defines) plus its fixed state (blend, depth, culling, queue) and the named properties it reads.
// Properties are GLSL uniforms with the property's own name ("_Color", "_MainTex"), so a material
// property reaches the GPU by name with no per-shader code. The built-in set is registered when
// the library is first used: "Standard", "Mobile/Color Specular", "Mobile/Diffuse",
// "Unlit/Color", "Unlit/Texture", "Unlit/Transparent", "Transparent/Diffuse",
// "Transparent/Cutout", "Nature/Tree", "Decal/Tire Track", "Skybox/Blend",
// "Particles/Additive", "Particles/Alpha Blended", "Lines/Colored", "FX/Flare",
// "Projector/Light", "Projector/Multiply".
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec4.hpp>

#include "render/Texture.h"

namespace render {

// The GLSL program family a shader uses (see ShaderSources.cpp).
enum class ShaderProgram { Lit, Unlit, Skybox, Particle, Line, Flare, Projector };
enum class BlendMode { Opaque, Alpha, Additive, Multiply };
enum class CullMode { Back, Front, Off };

enum class PropertyType { Float, Color, Vector, Texture };
using PropertyValue = std::variant<float, glm::vec4, TexturePtr>;

struct ShaderProperty {
  std::string name;
  PropertyType type = PropertyType::Float;
  PropertyValue defaultValue = 0.f;
};

// Render queues: lower draws first. Opaque up to kQueueAlphaTest, sky after opaque, transparent
// sorted back to front.
inline constexpr int kQueueBackground = 1000;
inline constexpr int kQueueGeometry = 2000;
inline constexpr int kQueueAlphaTest = 2450;
inline constexpr int kQueueTransparent = 3000;
inline constexpr int kQueueOverlay = 4000;

struct Shader {
  std::string name;
  ShaderProgram program = ShaderProgram::Lit;
  std::vector<std::string> defines;  // feature switches, e.g. "TEXTURE", "SPECULAR"
  BlendMode blend = BlendMode::Opaque;
  CullMode cull = CullMode::Back;
  bool depthWrite = true;
  bool depthTest = true;
  float depthOffset = 0.f;  // polygon offset units toward the camera (decals)
  int queue = kQueueGeometry;
  bool castsShadows = true;
  std::vector<ShaderProperty> properties;

  const ShaderProperty* FindProperty(std::string_view propertyName) const;
  bool IsTransparent() const { return blend != BlendMode::Opaque; }
  // A stable key of the GL program: program family + defines.
  std::string ProgramKey() const;
};

// The registry of shaders by name. Server state: one per process.
class ShaderLibrary {
 public:
  static ShaderLibrary& Instance();

  // nullptr when unknown.
  const Shader* Find(std::string_view name) const;
  // Adds or replaces; shaders already referenced keep the old description alive.
  void Register(Shader shader);
  std::vector<std::string> Names() const;

 private:
  ShaderLibrary();
  std::vector<std::shared_ptr<const Shader>> m_shaders;
  std::vector<std::shared_ptr<const Shader>> m_retired;
};

}  // namespace render
