# Shared helpers for every layer's CMakeLists.

# The platform the game is built for, the one build switch in the code (PATROLI_PLATFORM_WEB,
# set on patroli_platform): "desktop" (an SDL2 window, OpenGL through libepoxy, OpenAL) or "web"
# (a browser page built with emscripten: WebGL2, OpenAL on Web Audio, the page's file system
# kept in IndexedDB; cmake/PatroliWeb.cmake). Only the platform backends differ between the two.
# Headless runs are a run-time choice (--headless), not a build.
if(EMSCRIPTEN)
  set(patroli_default_platform web)
else()
  set(patroli_default_platform desktop)
endif()
set(PATROLI_PLATFORM ${patroli_default_platform} CACHE STRING "Platform to build for: desktop or web")
set_property(CACHE PATROLI_PLATFORM PROPERTY STRINGS desktop web)
if(PATROLI_PLATFORM STREQUAL "web")
  include(${CMAKE_CURRENT_LIST_DIR}/PatroliWeb.cmake)
elseif(NOT PATROLI_PLATFORM STREQUAL "desktop")
  message(FATAL_ERROR "PATROLI_PLATFORM=${PATROLI_PLATFORM}: choose desktop or web")
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(NOT PATROLI_PLATFORM STREQUAL "web")
  find_package(fmt REQUIRED)
  find_package(glm REQUIRED)
  find_package(nlohmann_json REQUIRED)
endif()

# Warnings as errors on our own code only.
function(patroli_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  # g++ 12's optimiser reports false positives from inlined standard-library code at -O2/-O3
  # (vector and string inserts, memmove): they say nothing about our code, so they are off.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-array-bounds -Wno-restrict
                                             -Wno-stringop-overread -Wno-error=maybe-uninitialized)
  endif()
endfunction()

# patroli_library(name SOURCES ... DEPS ...): one static library per layer; src/ is the include root.
function(patroli_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  patroli_warnings(${name})
endfunction()

# patroli_test(name SOURCES ... DEPS ...): a GoogleTest program registered with ctest.
function(patroli_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  patroli_warnings(${name})
  include(GoogleTest)
  # Parameterised tests are named by their instantiation's name generator ("Suite.Test/Name");
  # NO_PRETTY_VALUES keeps CMake from appending the printed parameter (raw bytes for a struct).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy")
endfunction()

# patroli_bench(name SOURCES ... DEPS ...): a Google Benchmark program (not run by ctest).
function(patroli_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  patroli_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# stb headers are SYSTEM includes so -Wextra does not flood the build.
add_library(patroli_stb INTERFACE)
target_include_directories(patroli_stb SYSTEM INTERFACE /usr/include/stb)
