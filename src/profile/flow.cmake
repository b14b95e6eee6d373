# The game's flow managers: start-up and scene loading, persistent objects, settings and the
# preference key table, sound, and the frame-rate readout.
patroli_library(patroli_profile_flow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DDOL.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Debugging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Prefs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SceneManagement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TriggerLoadScene.cpp
  DEPS patroli_profile patroli_engine patroli_engine_physics patroli_engine_render patroli_engine_audio patroli_gui patroli_platform
       fmt::fmt nlohmann_json::nlohmann_json)
