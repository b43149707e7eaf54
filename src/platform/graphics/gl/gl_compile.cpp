/*
 * Compiles shaders and links programs, returning 0 and the driver's log on failure. The caller
 * owns the returned object, and the functions need a current OpenGL context.
 */
#include "platform/graphics/gl/gl_compile.h"

#include <vector>

namespace platform {

GLuint CompileGlShader(GLenum stage, const std::string& source, std::string* log) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so that the log reads as an empty string when the driver reports no
  // length.
  std::vector<char> text_log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(text_log.size()), nullptr, text_log.data());
  if (log) *log = text_log.data();
  glDeleteShader(shader);
  return 0;
}

// Leaves both shaders to the caller, whether or not linking succeeds.
GLuint LinkGlProgram(GLuint vertex, GLuint fragment, std::string* log) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  // Once detached, the shaders can be freed as soon as the caller deletes them; attached ones
  // would live as long as the program.
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text_log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(text_log.size()), nullptr, text_log.data());
  if (log) *log = text_log.data();
  glDeleteProgram(program);
  return 0;
}

}  // namespace platform
