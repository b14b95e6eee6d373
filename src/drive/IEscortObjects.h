#pragma once
// IEscortObjects: the escort mission's objects as the drive's manager sees them: before an
// environment swap takes the traffic away, the convoy is switched off with it
// (EscortManager.DisableEscortObject). The escort mission implements it and registers itself
// while it lives; a free drive has none and the call is skipped.
#include "engine/Seam.h"

namespace drive {

class IEscortObjects : public engine::Seam<IEscortObjects> {
 public:
  virtual void DisableEscortObject() = 0;

 protected:
  ~IEscortObjects() = default;
};

}  // namespace drive
