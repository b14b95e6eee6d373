# The browser build (PATROLI_PLATFORM=web, configured through emscripten's toolchain: the "web"
# preset). Every layer builds from the same source lists as on desktop; what changes is where the
# libraries come from:
#   SDL2, Bullet      built from Debian's source packages by scripts/web-deps.sh (PATROLI_WEB_DEPS)
#   OpenAL, WebGL2    emscripten's own (Web Audio, the canvas's WebGL2 context); GL needs no loader
#   fmt, glm, json,   the machine's header-only copies (fmt in its header-only mode), seen through
#   CLI11, stb        a folder of links so the system's other headers stay out of the browser's
# The layers' own pkg_check_modules and find_package calls find these through the files written
# below, so no layer's CMakeLists knows which platform it is built for.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "PATROLI_PLATFORM=web needs emscripten's toolchain: cmake --preset web")
endif()

set(PATROLI_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix"
    CACHE PATH "SDL2 and Bullet built for the browser (scripts/web-deps.sh)")
set(PATROLI_WEB_PAGE_DIR "${PROJECT_BINARY_DIR}/page" CACHE PATH "Where the page's files are written")
if(NOT EXISTS "${PATROLI_WEB_DEPS}/lib/libSDL2.a" OR NOT EXISTS "${PATROLI_WEB_DEPS}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "PATROLI_WEB_DEPS=${PATROLI_WEB_DEPS} has no SDL2 or Bullet: run scripts/web-deps.sh")
endif()

# Tests and benchmarks run on desktop; the browser's tests drive the page (tests/web).
set(PATROLI_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(PATROLI_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# Exceptions are caught (scene builders, routines, JSON parsing), so they are compiled in.
add_compile_options(-fexceptions)
# Coroutines come from <experimental/coroutine> there (engine/Coro.h); clang 14 warns that it will
# drop that header in its next version, which says nothing about our code.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

set(patroli_web_gen "${PROJECT_BINARY_DIR}/web-gen")
file(MAKE_DIRECTORY "${patroli_web_gen}/include" "${patroli_web_gen}/pkgconfig" "${patroli_web_gen}/cmake")
foreach(dir fmt glm nlohmann CLI)
  if(NOT EXISTS "${patroli_web_gen}/include/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${patroli_web_gen}/include/${dir}" SYMBOLIC)
  endif()
endforeach()

add_library(patroli_web_headers INTERFACE)
target_include_directories(patroli_web_headers SYSTEM INTERFACE "${patroli_web_gen}/include")
add_library(fmt::fmt ALIAS patroli_web_headers)
add_library(glm::glm ALIAS patroli_web_headers)
add_library(nlohmann_json::nlohmann_json ALIAS patroli_web_headers)
target_compile_definitions(patroli_web_headers INTERFACE FMT_HEADER_ONLY=1)
file(WRITE "${patroli_web_gen}/cmake/CLI11Config.cmake"
     "if(NOT TARGET CLI11::CLI11)\n  add_library(CLI11::CLI11 ALIAS patroli_web_headers)\nendif()\n")
set(CLI11_DIR "${patroli_web_gen}/cmake" CACHE PATH "" FORCE)

# pkg-config files for the layers' pkg_check_modules: the browser's SDL2 and Bullet, emscripten's
# OpenAL (with the extension header it lacks, src/platform/web/al), and the GL loader's header, which on the web is a plain GLES 3 include
# (src/platform/web/gl/epoxy/gl.h).
file(WRITE "${patroli_web_gen}/pkgconfig/bullet.pc"
     "Name: bullet\nDescription: Bullet for the browser\nVersion: 3.24\n"
     "Cflags: -I${PATROLI_WEB_DEPS}/include/bullet\n"
     "Libs: -L${PATROLI_WEB_DEPS}/lib -lBulletSoftBody -lBulletDynamics -lBulletCollision -lLinearMath\n")
file(WRITE "${patroli_web_gen}/pkgconfig/openal.pc"
     "Name: openal\nDescription: emscripten's OpenAL on Web Audio\nVersion: 1.1\n"
     "Cflags: -I${PROJECT_SOURCE_DIR}/src/platform/web/al\nLibs: -lopenal\n")
file(WRITE "${patroli_web_gen}/pkgconfig/epoxy.pc"
     "Name: epoxy\nDescription: GLES 3 / WebGL2 headers\nVersion: 1.5\n"
     "Cflags: -I${PROJECT_SOURCE_DIR}/src/platform/web/gl\nLibs:\n")
file(WRITE "${patroli_web_gen}/pkgconfig/sdl2.pc"
     "Name: sdl2\nDescription: SDL2 for the browser\nVersion: 2.26.5\n"
     "Cflags: -I${PATROLI_WEB_DEPS}/include -I${PATROLI_WEB_DEPS}/include/SDL2\n"
     "Libs: -L${PATROLI_WEB_DEPS}/lib -lSDL2\n")
set(ENV{PKG_CONFIG_LIBDIR} "${patroli_web_gen}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The libraries above live outside emscripten's sysroot.
list(APPEND CMAKE_FIND_ROOT_PATH "/")

# patroli_web_page(target): links the game as the page (index.html, .js, .wasm, .data) in
# PATROLI_WEB_PAGE_DIR, with the shell, its script and the files the game reads at run time.
function(patroli_web_page target)
  set(page "${PATROLI_WEB_PAGE_DIR}")
  set(web "${PROJECT_SOURCE_DIR}/web")
  set(fonts /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
            /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
  # The maps and tables (PATROLI_ASSETS points the game there), the interface pictures rasterised
  # into the build tree (read where the GUI looks for them), and the fonts at their system paths.
  set(preload "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
              "SHELL:--preload-file ${PROJECT_BINARY_DIR}/ui@${PROJECT_BINARY_DIR}/ui")
  foreach(font IN LISTS fonts)
    list(APPEND preload "SHELL:--preload-file ${font}@${font}")
  endforeach()
  target_link_options(
    ${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sMINIFY_HTML=0 -sENVIRONMENT=web
    -sEXPORTED_RUNTIME_METHODS=[ENV,FS,UTF8ToString,allocateUTF8OnStack] -sEXIT_RUNTIME=0 -lidbfs.js -lopenal
    "SHELL:--shell-file ${web}/shell.html" "SHELL:--pre-js ${web}/pre.js" "SHELL:--js-library ${web}/library_patroli.js"
    ${preload})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${page}"
                                             LINK_DEPENDS "${web}/shell.html;${web}/pre.js;${web}/library_patroli.js")
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${assets})
  # The page's own files beside the game's.
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_if_different
                     "${web}/manifest.webmanifest" "${page}/manifest.webmanifest")
endfunction()
