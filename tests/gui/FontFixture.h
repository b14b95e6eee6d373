#pragma once
// The system fonts the game uses, loaded once for the text tests.
#include <gtest/gtest.h>

#include "gui/Font.h"

namespace gui::testing {

inline const FontLibrary& SystemFonts() {
  static FontLibrary* fonts = [] {
    auto* f = new FontLibrary();
    f->LoadDefaults();
    return f;
  }();
  return *fonts;
}

}  // namespace gui::testing
