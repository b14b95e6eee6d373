#pragma once
// The browser build's stand-in for the desktop GL loader's header: WebGL2 is OpenGL ES 3.0 and
// emscripten links its functions directly, so the GLES 3 headers are all the renderer needs.
// Found through the web build's epoxy.pc (cmake/PatroliWeb.cmake); never seen by a desktop build.
#include <GLES3/gl3.h>

// The extensions header needs the core one above first.
#include <GLES2/gl2ext.h>
