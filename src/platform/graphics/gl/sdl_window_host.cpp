/*
 * Opens an SDL window with an OpenGL context and draws the latest frame into it through a gamma
 * lookup. Make builds everything in order: video, window, context, blit program. ShowFrame
 * remembers the frame and gamma textures and calls Draw, which places the rectangle with
 * PlaceFrame and swaps buffers. PumpEvents calls the same Draw again when the window was exposed,
 * resized or toggled, so the remembered textures must outlive the call that passed them in.
 */
#include "platform/graphics/gl/sdl_window_host.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/graphics/gl/gl_compile.h"

namespace platform {

namespace {

SDL_Window* Window(void* p) { return static_cast<SDL_Window*>(p); }

// The frame over its rectangle of the window: each window pixel takes the
// frame texel under it (the frame is stored top row first, the window's
// rows count from the bottom), then each channel goes through its ramp.
constexpr const char* kBlitVertex = R"(#version 330 core
uniform vec4 rect;  // x0, y0, x1, y1 in normalised device coordinates
void main() {
  vec2 corner = vec2((gl_VertexID & 1) != 0 ? rect.z : rect.x, (gl_VertexID & 2) != 0 ? rect.w : rect.y);
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Rounding with +0.5 turns each normalised channel back into its 0 to 255 index into the ramp
// texture. Rows are flipped by origin.y - gl_FragCoord.y: with origin.y 960 and scale 2, the
// fragment at 959.5 gives 0.25, so texel row 0. The clamp keeps rounding at the edges inside the
// frame.
constexpr const char* kBlitFragment = R"(#version 330 core
uniform sampler2D frame;
uniform sampler2D gamma;
uniform vec2 origin;  // the frame's top left corner, in window pixels from the bottom left
uniform float scale;
uniform ivec2 size;
out vec4 colour;
void main() {
  vec2 p = vec2(gl_FragCoord.x - origin.x, origin.y - gl_FragCoord.y) / scale;
  ivec2 texel = clamp(ivec2(floor(p)), ivec2(0), size - 1);
  vec3 c = texelFetch(frame, texel, 0).rgb;
  ivec3 i = ivec3(c * 255.0 + 0.5);
  colour = vec4(texelFetch(gamma, ivec2(i.r, 0), 0).r, texelFetch(gamma, ivec2(i.g, 0), 0).g,
                texelFetch(gamma, ivec2(i.b, 0), 0).b, 1.0);
}
)";

}  // namespace

// Each resource is stored in the host as soon as it exists, so an early return through fail lets
// the destructor undo just the steps that succeeded. The error text is built before that cleanup
// runs.
std::unique_ptr<SdlWindowHost> SdlWindowHost::Make(const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return std::unique_ptr<SdlWindowHost>();
  };
  // The program keeps its own signal handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::unique_ptr<SdlWindowHost> host(new SdlWindowHost);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(std::string("no display: ") + SDL_GetError() +
                " (a desktop session, or Xvfb from the Debian packages xvfb and xauth, with libsdl2-2.0-0)");
  host->video_started_ = true;
  host->frame_width_ = options.frame_width;
  host->frame_height_ = options.frame_height;

  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  uint32_t scale = options.scale;
  if (scale == 0) {
    // Starts at the frame's own size, so a display query that leaves it unwritten leads to a scale
    // of 1.
    SDL_Rect usable{0, 0, static_cast<int>(options.frame_width), static_cast<int>(options.frame_height)};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    scale = LargestScale(usable.w, usable.h, options.frame_width, options.frame_height);
  }
  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       static_cast<int>(options.frame_width * scale), static_cast<int>(options.frame_height * scale),
                       flags);
  if (window == nullptr) return fail(std::string("the window cannot be opened: ") + SDL_GetError());
  host->window_ = window;
  SDL_SetWindowMinimumSize(window, 160, 120);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr)
    return fail(std::string("no OpenGL 3.3 core context for the window: ") + SDL_GetError() +
                " (install the Debian package libgl1-mesa-dri)");
  host->context_ = context;
  if (!host->MakeCurrent()) return fail(std::string("the window's context cannot be made current: ") + SDL_GetError());
  std::string log;
  if (!host->BuildBlit(&log)) return fail("the window's frame program cannot be built: " + log);
  // The swap interval applies to the current context, so this has to follow MakeCurrent. An
  // interval of 1 waits for the vertical blank.
  host->SetSwapInterval(1);
  return host;
}

// The order matters: GL objects can only be deleted with their context current, the context goes
// before its window, and SDL itself ends last. A partly built host passes through here too, hence
// the checks.
SdlWindowHost::~SdlWindowHost() {
  if (context_ != nullptr) {
    MakeCurrent();
    if (program_ != 0) glDeleteProgram(program_);
    if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  }
  if (window_ != nullptr) SDL_DestroyWindow(Window(window_));
  // SDL is the window host's alone: all of it ends with the window (its
  // connection to the session bus too).
  if (video_started_) SDL_Quit();
}

bool SdlWindowHost::MakeCurrent() {
  return SDL_GL_MakeCurrent(Window(window_), static_cast<SDL_GLContext>(context_)) == 0;
}

bool SdlWindowHost::BuildBlit(std::string* error) {
  const GLuint vertex = CompileGlShader(GL_VERTEX_SHADER, kBlitVertex, error);
  if (vertex == 0) return false;
  const GLuint fragment = CompileGlShader(GL_FRAGMENT_SHADER, kBlitFragment, error);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return false;
  }
  program_ = LinkGlProgram(vertex, fragment, error);
  // Once linking is done the program no longer needs the shader objects, whether or not it
  // succeeded.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  if (program_ == 0) return false;
  rect_location_ = glGetUniformLocation(program_, "rect");
  frame_location_ = glGetUniformLocation(program_, "frame");
  gamma_location_ = glGetUniformLocation(program_, "gamma");
  origin_location_ = glGetUniformLocation(program_, "origin");
  scale_location_ = glGetUniformLocation(program_, "scale");
  size_location_ = glGetUniformLocation(program_, "size");
  // The quad has no vertex attributes, but a core profile still refuses to draw without a vertex
  // array bound.
  glGenVertexArrays(1, &vertex_array_);
  return true;
}

void SdlWindowHost::SetSwapInterval(int interval) { SDL_GL_SetSwapInterval(interval); }

// A usable desktop of 1920 x 1080 and a 640 x 480 frame give 3 across and 2 down, so 2. A desktop
// smaller than the frame gives 0, raised to 1; empty sizes also return 1, which avoids dividing by
// zero.
uint32_t SdlWindowHost::LargestScale(int desktop_width, int desktop_height, uint32_t frame_width,
                                     uint32_t frame_height) {
  if (frame_width == 0 || frame_height == 0 || desktop_width <= 0 || desktop_height <= 0) return 1;
  const uint32_t sx = static_cast<uint32_t>(desktop_width) / frame_width;
  const uint32_t sy = static_cast<uint32_t>(desktop_height) / frame_height;
  return std::max(1u, std::min(sx, sy));
}

// For a 1920 x 1080 drawable and a 640 x 480 frame the whole scale is 2, so the frame takes 1280 x
// 960 at x 320, y 60. Empty sizes return an all-zero placement, for which Draw shows only black.
SdlWindowHost::Placement SdlWindowHost::PlaceFrame(int drawable_width, int drawable_height, uint32_t frame_width,
                                                   uint32_t frame_height) {
  Placement p;
  if (drawable_width <= 0 || drawable_height <= 0 || frame_width == 0 || frame_height == 0) return p;
  const uint32_t whole = std::min(static_cast<uint32_t>(drawable_width) / frame_width,
                                  static_cast<uint32_t>(drawable_height) / frame_height);
  if (whole >= 1) {
    p.width = static_cast<int>(frame_width * whole);
    p.height = static_cast<int>(frame_height * whole);
  } else {
    // Smaller than the frame: shrink it to fit, keeping its shape.
    const double fit = std::min(static_cast<double>(drawable_width) / frame_width,
                                static_cast<double>(drawable_height) / frame_height);
    // A 320 x 480 drawable fits a 640 x 480 frame at 0.5: 320 x 240, at y 120. The lower bound of
    // 1 stops a very narrow window from truncating a side to 0.
    p.width = std::max(1, static_cast<int>(frame_width * fit));
    p.height = std::max(1, static_cast<int>(frame_height * fit));
  }
  p.x = (drawable_width - p.width) / 2;
  p.y = (drawable_height - p.height) / 2;
  return p;
}

void SdlWindowHost::DrawableSize(int* width, int* height) const {
  SDL_GL_GetDrawableSize(Window(window_), width, height);
}

// Keeps the texture names without owning them: the destructor does not delete them, and a later
// Draw from PumpEvents samples them again.
void SdlWindowHost::ShowFrame(GLuint frame, uint32_t width, uint32_t height, GLuint gamma) {
  frame_ = frame;
  gamma_ = gamma;
  frame_width_ = width;
  frame_height_ = height;
  Draw();
}

// Does nothing until a frame and a ramp have been given. It draws with whichever context is
// current and leaves its own state and bindings behind, so code that tracks GL state must treat it
// as unknown afterwards.
void SdlWindowHost::Draw() {
  if (frame_ == 0 || gamma_ == 0) return;
  ++draws_;
  int dw = 0, dh = 0;
  DrawableSize(&dw, &dh);
  const Placement p = PlaceFrame(dw, dh, frame_width_, frame_height_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  // The scissor test and the colour mask would also limit the clear below, so both are reset
  // before it.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (p.width > 0 && p.height > 0) {
    glUseProgram(program_);
    // Pixels become normalised device coordinates: x 320 and width 1280 in a drawable 1920 wide
    // give about -0.667 and 0.667. The y values are flipped because the placement counts from the
    // top and OpenGL from the bottom.
    const float x0 = 2.0f * p.x / dw - 1.0f, x1 = 2.0f * (p.x + p.width) / dw - 1.0f;
    const float y1 = 1.0f - 2.0f * p.y / dh, y0 = 1.0f - 2.0f * (p.y + p.height) / dh;
    glUniform4f(rect_location_, x0, y0, x1, y1);
    glUniform2f(origin_location_, static_cast<float>(p.x), static_cast<float>(dh - p.y));
    glUniform1f(scale_location_, static_cast<float>(p.width) / static_cast<float>(frame_width_));
    glUniform2i(size_location_, static_cast<GLint>(frame_width_), static_cast<GLint>(frame_height_));
    glUniform1i(frame_location_, 0);
    glUniform1i(gamma_location_, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame_);
    // A sampler object left bound to the unit would override the texture's own parameters.
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gamma_);
    glBindSampler(1, 0);
    glBindVertexArray(vertex_array_);
    // The vertex shader picks corners from gl_VertexID: 0 to 3 give (x0, y0), (x1, y0), (x0, y1),
    // (x1, y1), which is strip order.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  SDL_GL_SwapWindow(Window(window_));
}

bool SdlWindowHost::Fullscreen() const {
  // SDL_WINDOW_FULLSCREEN_DESKTOP is made of more than one bit, one of them shared with plain full
  // screen, so the whole mask is compared.
  return (SDL_GetWindowFlags(Window(window_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlWindowHost::ToggleFullscreen() {
  SDL_SetWindowFullscreen(Window(window_), Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Empties the queue first and redraws at most once afterwards, however many resize or expose
// events arrived. A close request is only recorded; the window stays open.
void SdlWindowHost::PumpEvents() {
  SDL_Event event;
  bool redraw = false;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: close_requested_ = true; break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw = true;
        break;
      case SDL_KEYDOWN:
        // Ignoring key repeats makes a held Alt+Enter toggle once instead of flickering between
        // modes.
        if ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
            (event.key.keysym.mod & KMOD_ALT) != 0 && event.key.repeat == 0) {
          ToggleFullscreen();
          redraw = true;
        }
        break;
      default: break;
    }
  }
  if (redraw) Draw();
}

}  // namespace platform
