/*
 * Creates an OpenGL context that needs neither a window nor a drawing surface. Make checks each
 * EGL capability before the step that depends on it, and stops at the first one that is absent
 * with a message for the user. Once the display is open, a host object owns what has been created,
 * so an early return cleans up through its destructor. A host returned by Make is already current
 * on the calling thread.
 */
#include "platform/graphics/gl/egl_host.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace platform {

namespace {

constexpr const char* kEglPackages = "the Debian packages libegl1, libegl-mesa0 and libgl1-mesa-dri";

// Matches whole names in a space-separated list. A plain substring search would also accept a name
// that is merely the beginning of a longer one, so both neighbours of the match are checked.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<EglHost> EglHost::Make(std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return std::unique_ptr<EglHost>();
  };
  // Without a display this asks for the client extensions, which must be known before a platform
  // display can be requested. The result may be null, which HasExtension treats as an empty list.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(client, "EGL_MESA_platform_surfaceless") || !HasExtension(client, "EGL_EXT_platform_base"))
    return fail(std::string("no EGL device: EGL's surfaceless platform is missing (install ") + kEglPackages + ")");
  auto get_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_display == nullptr) return fail(std::string("no EGL device: no platform displays (install ") + kEglPackages + ")");
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    return fail(std::string("no EGL device: the surfaceless display cannot be opened (install ") + kEglPackages +
                ")");
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<EglHost> host(new EglHost);
  host->display_ = display;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  // The context is later created without a config and made current without a surface; each needs
  // its own extension. eglBindAPI selects desktop OpenGL and must come before eglCreateContext.
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
      !HasExtension(extensions, "EGL_KHR_no_config_context") || !eglBindAPI(EGL_OPENGL_API))
    return fail(std::string("no EGL device: the display takes no desktop OpenGL context without a surface (install ") +
                kEglPackages + ")");
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT)
    return fail(std::string("no OpenGL 3.3 core context on the EGL device (install ") + kEglPackages + ")");
  // Stored before MakeCurrent, which reads it, and so that the destructor frees the context if
  // that call fails.
  host->context_ = context;
  if (!host->MakeCurrent()) return fail("the EGL context cannot be made current");
  return host;
}

EglHost::~EglHost() {
  if (display_ == nullptr) return;
  // The display stays initialised: other hosts of the process may share it.
  if (eglGetCurrentContext() == static_cast<EGLContext>(context_))
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  // Released from this thread first, since EGL puts off destroying a context while it is current.
  if (context_ != nullptr) eglDestroyContext(display_, context_);
}

bool EglHost::MakeCurrent() {
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_)) == EGL_TRUE;
}

}  // namespace platform
