#pragma once
// IEscortMission: the escort mission (EscortManager and its EscortData tables) as the HUD asks
// it: the name and the level-based rewards of an escorted car type for the win panel, and the
// running mode and type for a restart. The escort mission implements it and registers itself
// while it lives; without it the win panel names no one and pays nothing, and a restart reads
// the stored "GameMode" and "EscortCarType" preferences.
#include <string>

#include "engine/Seam.h"

namespace ui {

class IEscortMission : public engine::Seam<IEscortMission> {
 public:
  virtual std::string EscortName(int type) const = 0;
  virtual int EscortCoinLevelBased(int type, int level) const = 0;
  virtual int EscortPointLevelBased(int type, int level) const = 0;
  // 0 free drive, 1 escort.
  virtual int EscortMode() const = 0;
  virtual int EscortType() const = 0;

 protected:
  ~IEscortMission() = default;
};

}  // namespace ui
