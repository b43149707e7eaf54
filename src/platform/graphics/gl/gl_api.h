#pragma once
// The OpenGL 3.3 core API as the backend calls it: the Khronos core header
// with prototypes, resolved at link time through the system's dispatching
// OpenGL library, which forwards each call to the context current on the
// calling thread (an EGL context or the window's).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
