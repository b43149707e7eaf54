#pragma once
// Compiling and linking GLSL: each returns 0 and fills `log` with the
// compiler's or linker's message on failure.
#include <string>

#include "platform/graphics/gl/gl_api.h"

namespace platform {

GLuint CompileGlShader(GLenum stage, const std::string& source, std::string* log);
GLuint LinkGlProgram(GLuint vertex, GLuint fragment, std::string* log);

}  // namespace platform
