#pragma once
// IEnvironmentSky: the sky as the road trigger sees it: before an environment swap it is told
// which environment comes, so the intercity stretch gets its own sky. world::DayNightCycles
// implements it and registers itself while it lives; without a sky the swap happens alone.
#include "engine/Seam.h"

namespace flow {

class IEnvironmentSky : public engine::Seam<IEnvironmentSky> {
 public:
  virtual void ChangeSkybox(int environment) = 0;

 protected:
  ~IEnvironmentSky() = default;
};

}  // namespace flow
