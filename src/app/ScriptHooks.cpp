/*
 * Holds one shared hook table, built on the first Hooks() call.
 */
#include "app/ScriptHooks.h"

namespace app {

ScriptHooks& Hooks() {
  static ScriptHooks hooks;
  return hooks;
}

}  // namespace app
