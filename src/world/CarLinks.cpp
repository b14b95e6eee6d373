/*
 * Keeps one shared CarLinks, made on first use; Clear resets it in place, so references from Get
 * stay valid.
 */
#include "world/CarLinks.h"

namespace world {

CarLinks& CarLinks::Get() {
  static CarLinks links;
  return links;
}

void CarLinks::Clear() { Get() = CarLinks{}; }

}  // namespace world
