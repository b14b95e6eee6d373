#pragma once
// IFileDropTarget: whoever takes a file dropped onto the window (the image picker while it is
// open). The GUI system hands it each DropEvent when it dispatches the frame's events; with no
// target registered a dropped file is ignored.
#include <string>

#include "engine/Seam.h"

namespace gui {

class IFileDropTarget : public engine::Seam<IFileDropTarget> {
 public:
  virtual void OnFileDropped(const std::string& path) = 0;

 protected:
  ~IFileDropTarget() = default;
};

}  // namespace gui
