# The drive's set-up: the drive scene's manager and the skin manager.
patroli_library(patroli_profile_drive
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GameManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SkinManager.cpp
  DEPS patroli_profile_flow patroli_profile patroli_traffic patroli_engine_render patroli_engine_audio
       patroli_engine_physics patroli_engine patroli_platform fmt::fmt nlohmann_json::nlohmann_json)
