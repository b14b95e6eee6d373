/*
 * Holds the object filters behind the scene lookups: one compares tag or name, the other skips
 * hidden and unloaded objects. An unknown type matches nothing.
 */
#include "engine/Extension.h"

namespace engine {

bool Extension::Matches(const GameObject& go, std::string_view type, std::string_view name) {
  if (type == "t") return go.Tag() == name;
  if (type == "n") return go.Name().find(name) != std::string::npos;
  if (type == "f") return go.Name() == name;
  return false;
}

bool Extension::IsSearchable(const GameObject& go) {
  if (go.GetHideFlags() != HideFlags::None) return false;
  return go.IsTemplate() || World::Instance().IsLoadedObject(go);
}

}  // namespace engine
