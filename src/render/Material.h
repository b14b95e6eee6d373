#pragma once
// A shader by name plus named property values. Renderers hold one material per sub-mesh; several
// renderers may share one (a shared material: tinting it tints them all). Unset properties read as
// the shader's defaults. Switching the shader keeps the values already set.
//
// API: Material(shaderName); SetShader(name) (false and unchanged when unknown); SetColor/GetColor,
// SetFloat/GetFloat, SetVector/GetVector, SetTexture/GetTexture, HasProperty, renderQueue.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "render/Color.h"
#include "render/Shader.h"

namespace render {

class Material {
 public:
  explicit Material(std::string_view shaderName = "Standard", std::string name = {});
  Material(const Material& other);  // a copy is a new material with the same values
  Material& operator=(const Material& other);

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }

  // The shader; an unknown name leaves it unchanged and returns false.
  bool SetShader(std::string_view shaderName);
  const render::Shader& Shader() const { return *m_shader; }
  const std::string& ShaderName() const { return m_shader->name; }

  void SetColor(std::string_view property, Color value);
  void SetFloat(std::string_view property, float value);
  void SetVector(std::string_view property, glm::vec4 value);
  void SetTexture(std::string_view property, TexturePtr texture);

  Color GetColor(std::string_view property) const;
  float GetFloat(std::string_view property) const;
  glm::vec4 GetVector(std::string_view property) const { return GetColor(property); }
  TexturePtr GetTexture(std::string_view property) const;

  // The shader declares it, or a value was set on this material.
  bool HasProperty(std::string_view property) const;

  // Shortcuts for "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void SetMainColor(Color c) { SetColor("_Color", c); }
  TexturePtr mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(TexturePtr t) { SetTexture("_MainTex", std::move(t)); }

  // -1 = the shader's queue.
  int renderQueue = -1;
  int RenderQueue() const { return renderQueue >= 0 ? renderQueue : m_shader->queue; }

  // Values set on this material, by name.
  const std::map<std::string, PropertyValue, std::less<>>& Values() const { return m_values; }

  std::uint64_t Id() const { return m_id; }
  std::uint64_t Version() const { return m_version; }

 private:
  const PropertyValue* Find(std::string_view property) const;
  std::string m_name;
  const render::Shader* m_shader = nullptr;
  std::map<std::string, PropertyValue, std::less<>> m_values;
  std::uint64_t m_id = 0;
  std::uint64_t m_version = 1;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace render
