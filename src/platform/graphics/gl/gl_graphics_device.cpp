/*
 * Carries out the graphics device's calls with OpenGL 3.3 core. A call goes to recorder_, which
 * holds the resources' memory and counts rule violations; if the count does not rise, its values
 * are kept in arrays here and dirty flags are raised. Draw then binds the targets, finds or builds
 * a program, and sends states, uniforms, textures and vertex data in that order. A texture lives
 * both in the recorder's memory and as an OpenGL texture: cpu_dirty and gpu_newer say which copy
 * is ahead, and Upload and ReadBack carry it across. The context is shared with host_, whose own
 * drawing SyncWithHost notices.
 */
#include "platform/graphics/gl/gl_graphics_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "platform/graphics/gl/gl_compile.h"
#include "platform/graphics/gl/gl_feature_programs.h"
#include "platform/graphics/gl/gl_sky_programs.h"
#include "platform/graphics/gl/gl_texture_memory.h"
#include "platform/graphics/swizzle.h"
#include "platform/graphics/texel_decode.h"

namespace platform {

namespace {

// Device render-state numbers the backend reads.
namespace rs {
// These numbers index render_states_, where SetRenderState stores the raw 32-bit words. Nothing is
// translated at that point: ApplyRenderStates, UploadConstants, UseProgram, FogBlendOf and Draw
// read the words when a draw is made, so a value out of range has to be handled there.
constexpr uint32_t kZFunc = 0x39, kAlphaFunc = 0x3A, kAlphaBlendEnable = 0x3B, kAlphaTestEnable = 0x3C,
                   kAlphaRef = 0x3D, kSrcBlend = 0x3E, kDestBlend = 0x3F, kZWriteEnable = 0x40,
                   kColourWriteEnable = 0x43, kStencilZFail = 0x44, kStencilPass = 0x45, kStencilFunc = 0x46,
                   kStencilRef = 0x47, kStencilMask = 0x48, kStencilWriteMask = 0x49, kBlendOp = 0x4A,
                   kBlendColour = 0x4B, kSlopeScale = 0x4D, kDepthOffset = 0x4E, kSolidOffsetEnable = 0x51,
                   kDepthClipControl = 0x52, kFogEnable = 0x5C, kFogTableMode = 0x5D, kFogStart = 0x5E,
                   kFogEnd = 0x5F, kFogDensity = 0x60, kSpecularEnable = 0x67, kFogColour = 0x8A,
                   kFillMode = 0x8B, kZEnable = 0x8F, kStencilEnable = 0x90, kStencilFail = 0x91, kCullMode = 0x93,
                   kTextureFactor = 0x94, kZBias = 0x95;
}  // namespace rs

// Device texture-stage-state numbers.
namespace ts {
// Indices into one row of stage_states_. The address, filter, bias, mip level and border entries
// feed the sampler objects in ApplyRenderStates; the operation, argument, transform and
// coordinate-set entries become part of the program key in UseProgram; kAlphaKill travels as a
// uniform.
constexpr uint32_t kAddressU = 0x00, kAddressV = 0x01, kAddressW = 0x02, kMagFilter = 0x03, kMinFilter = 0x04,
                   kMipFilter = 0x05, kLodBias = 0x06, kMaxMipLevel = 0x07, kAlphaKill = 0x0B, kColourOp = 0x0C,
                   kColourArg1 = 0x0E, kColourArg2 = 0x0F, kAlphaOp = 0x10, kAlphaArg1 = 0x12,
                   kAlphaArg2 = 0x13, kResultArg = 0x14, kTransformFlags = 0x15, kTexCoordIndex = 0x1C,
                   kBorderColour = 0x1D;
}  // namespace ts

// Some states carry a float's bit pattern in their 32-bit word, for example 0x3F800000 for 1.0.
// The bytes are copied, not converted: a cast of the integer would give 1065353216.0 instead. The
// result can be a NaN or an infinity, which ApplyRenderStates filters out where it matters.
float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// The values a fresh device holds: the defaults of the renderer's state
// tables, which it loads into the device anyway.
struct StateDefault {
  // `state` is used as an index without a check in ResetDefaultStates, so each table entry must
  // lie inside the array it is written to: render_states_ for the render tables, a row of
  // stage_states_ for the stage table.
  uint32_t state, value;
};
// Values for comparisons, blend factors, blend equations and stencil operations use OpenGL's own
// enum numbers, which is why CompareFunc, BlendFactor and the like can pass them through after a
// range check. A state missing from these tables starts at zero.
const StateDefault kRenderDefaults[] = {
    {0x8B, 0x1B02}, {0x93, 0x900},  {0x42, 0x1D01}, {0x98, 1},      {0x97, 0},      {0x8F, 1},
    {0x40, 1},      {0x39, 0x203},  {0x95, 0},      {0x41, 0},      {0x3C, 0},      {0x3B, 0},
    {0x3E, 0x302},  {0x3F, 0x303},  {0x4A, 0x8006}, {0x4B, 0},      {0x3A, 0x204},  {0x3D, 0xF0},
    {0x5C, 1},      {0x8A, 0xFF808080u}, {0x5D, 3}, {0x61, 0},      {0x90, 0},      {0x91, 0x1E00},
    {0x44, 0x1E00}, {0x45, 0x1E00}, {0x46, 0x207},  {0x47, 0},      {0x48, 0xFFFFFFFFu}, {0x49, 0xFFFFFFFFu},
    {0x94, 0},      {0x66, 0},      {0x73, 0},      {0x69, 1},      {0x67, 0},      {0x68, 1},
    {0x8E, 0},      {0x6F, 1},      {0x6E, 2},      {0x70, 2},      {0x71, 0},      {0x89, 0},
    {0x76, 0},      {0x77, 0},      {0x79, 0},      {0x7A, 0},      {0x43, 0x01010101u}, {0x9C, 0x203},
    {0x51, 0},      {0x4E, 0},      {0x4D, 0},      {0x8D, 0},      {0x92, 0x901},  {0x52, 1},
    {0xA0, 0},      {0x9A, 0},      {0x9B, 0},
};
// Float states as bit patterns, kept apart from the integer table for reading's sake; both are
// written the same way. The fog start 0x3E4CCCCD is 0.2 and the fog end 0x3F4CCCCD is 0.8.
const StateDefault kRenderFloatDefaults[] = {{0x9D, 0x3F800000u}, {0x5E, 0x3E4CCCCDu}, {0x5F, 0x3F4CCCCDu},
                                             {0x60, 0x3F800000u}, {0x74, 0x3F800000u}, {0x75, 0x3F800000u},
                                             {0x78, 0x3F800000u}};
// Applied to each stage alike. The coordinate-set index is missing here because it differs by
// stage; ResetDefaultStates sets it to the stage's own number. The level-of-detail bias 0xBF800000
// is -1.0.
const StateDefault kStageDefaults[] = {
    {0x0C, 1}, {0x0E, 2}, {0x0F, 1}, {0x10, 1}, {0x12, 2}, {0x13, 1}, {0x14, 1}, {0x00, 1},
    {0x01, 1}, {0x02, 1}, {0x1D, 0}, {0x03, 2}, {0x04, 2}, {0x05, 2}, {0x06, 0xBF800000u},
    {0x07, 0}, {0x08, 1}, {0x15, 0}, {0x0B, 0},
};

// The eight comparison enums run without a gap from GL_NEVER (0x200) to GL_ALWAYS (0x207), so a
// range check is enough. Callers choose the fallback that suits the test: GL_LEQUAL for depth,
// GL_ALWAYS for stencil and alpha. UploadConstants also relies on the result lying in this range
// when it subtracts GL_NEVER.
GLenum CompareFunc(uint32_t value, GLenum fallback) {
  return value >= GL_NEVER && value <= GL_ALWAYS ? static_cast<GLenum>(value) : fallback;
}

// The factors are not one unbroken range of numbers, so they are listed one by one. An unknown
// value gives the fallback, which keeps glBlendFunc from raising an error and leaving the previous
// factors in force while the state cache holds the new ones.
GLenum BlendFactor(uint32_t value, GLenum fallback) {
  switch (value) {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA_SATURATE:
    case GL_CONSTANT_COLOR:
    case GL_ONE_MINUS_CONSTANT_COLOR:
    case GL_CONSTANT_ALPHA:
    case GL_ONE_MINUS_CONSTANT_ALPHA: return static_cast<GLenum>(value);
    default: return fallback;
  }
}

// The most vertices a draw may name: counts are 17-bit.
constexpr uint32_t kMaxDrawVertices = 0x1FFFF;

// Blend operation 0xF006: destination + source - 0.5 per channel.
constexpr uint32_t kSignedAddBlendOp = 0xF006;

// The signed-add value comes out as GL_FUNC_ADD on purpose: that is the equation of the first of
// its two passes. Draw tests the raw state word, not this result, to know that a second pass is
// due.
GLenum BlendEquation(uint32_t value) {
  switch (value) {
    case GL_FUNC_ADD:
    case GL_FUNC_SUBTRACT:
    case GL_FUNC_REVERSE_SUBTRACT:
    case GL_MIN:
    case GL_MAX: return static_cast<GLenum>(value);
    default: return GL_FUNC_ADD;  // signed add (drawn in two passes, see Draw) and unknown values
  }
}

}  // namespace

// Decides what fog must do so that a blended pass does not fog the picture twice. A pass that
// replaces or mixes fades to the fog colour. A pass added onto the picture must fade to black,
// because adding the fog colour would brighten what is already fogged. A multiplying pass needs a
// factor of its own, since neither colour leaves the picture unchanged.
GlFogBlend ClassifyFogBlend(GLenum source, GLenum destination, GLenum equation) {
  const bool adds = equation == GL_FUNC_ADD || equation == GL_FUNC_SUBTRACT || equation == GL_FUNC_REVERSE_SUBTRACT;
  // A source factor that reads the destination makes the added amount depend on the picture, so
  // such a pass is not treated as a plain addition, even with a destination factor of GL_ONE.
  const bool source_reads_destination = source == GL_DST_COLOR || source == GL_ONE_MINUS_DST_COLOR ||
                                        source == GL_DST_ALPHA || source == GL_ONE_MINUS_DST_ALPHA;
  // With destination GL_ONE the picture is kept whole and the source is added or subtracted. A
  // fully fogged source of 0 then changes nothing, whichever of the three equations is used.
  // GL_MIN and GL_MAX fail `adds` and end in the fog colour.
  if (adds && destination == GL_ONE && !source_reads_destination) return GlFogBlend::kTowardBlack;
  if (equation != GL_FUNC_ADD) return GlFogBlend::kFogColour;
  // Two ways to write the same product: source x destination + 0, or 0 + destination x source.
  // Both give s x d, so with s = 0.5 and d = 0.8 the picture becomes 0.4.
  if ((source == GL_DST_COLOR && destination == GL_ZERO) || (source == GL_ZERO && destination == GL_SRC_COLOR))
    return GlFogBlend::kCarryMultiply;
  // Here both terms are the product, so the result is 2 x s x d: a source of 0.5 leaves the
  // picture as it is. UploadConstants therefore sends 2.0 for this case and 1.0 for the plain
  // product.
  if (source == GL_DST_COLOR && destination == GL_SRC_COLOR) return GlFogBlend::kCarryDoubledMultiply;
  return GlFogBlend::kFogColour;
}

namespace {

// How this draw's fog meets its blend (fog off or blending off: the fog
// colour, as for any pass that replaces or mixes).
GlFogBlend FogBlendOf(const uint32_t* r) {
  // The factors and the equation go through the same fallbacks as in ApplyRenderStates, so the
  // class is chosen from the blend that is really set. The blend function, the carry factor and
  // the fog colour are all derived through this function from the same render states; a different
  // rule in one of them would make shader and blend disagree.
  if (r[rs::kFogEnable] == 0 || r[rs::kAlphaBlendEnable] == 0) return GlFogBlend::kFogColour;
  const uint32_t mode = r[rs::kFogTableMode];
  if (mode < 1 || mode > 3) return GlFogBlend::kFogColour;
  return ClassifyFogBlend(BlendFactor(r[rs::kSrcBlend], GL_SRC_ALPHA),
                          BlendFactor(r[rs::kDestBlend], GL_ONE_MINUS_SRC_ALPHA), BlendEquation(r[rs::kBlendOp]));
}

// True for the two classes drawn with the shader's second colour output. ApplyRenderStates uses it
// to choose GL_SRC1_COLOR as the destination factor.
bool CarriesFog(GlFogBlend b) { return b == GlFogBlend::kCarryMultiply || b == GlFogBlend::kCarryDoubledMultiply; }

// Unknown operations become GL_KEEP, which leaves the stencil buffer as it is. Zero is not
// unknown: it equals GL_ZERO and clears the stencil value.
GLenum StencilOp(uint32_t value) {
  switch (value) {
    case GL_ZERO:
    case GL_KEEP:
    case GL_REPLACE:
    case GL_INCR:
    case GL_DECR:
    case GL_INVERT:
    case GL_INCR_WRAP:
    case GL_DECR_WRAP: return static_cast<GLenum>(value);
    default: return GL_KEEP;
  }
}

// Modes 3 and 5 both end as clamping to the edge texel. Mode 4 takes the border colour that
// ApplyRenderStates sets on the sampler. Other values, 1 among them, repeat the texture.
GLenum AddressMode(uint32_t value) {
  switch (value) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3:
    case 5: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// A quad list maps to triangles because the core profile has no quads; Draw must first have turned
// its vertices into triangle indices. The return after the switch covers a value outside the enum.
GLenum GlPrimitive(Primitive type) {
  switch (type) {
    case Primitive::kPointList: return GL_POINTS;
    case Primitive::kLineList: return GL_LINES;
    case Primitive::kLineLoop: return GL_LINE_LOOP;
    case Primitive::kLineStrip: return GL_LINE_STRIP;
    case Primitive::kTriangleList: return GL_TRIANGLES;
    case Primitive::kTriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::kTriangleFan: return GL_TRIANGLE_FAN;
    case Primitive::kQuadList: return GL_TRIANGLES;
  }
  return GL_TRIANGLES;
}

// Splits a 0xAARRGGBB word into red, green, blue, alpha between 0 and 1. For 0xFF808080 the output
// is 128 / 255 = 0.502 three times and then 1.0. The output order differs from the word's order,
// as OpenGL takes alpha last.
void UnpackColour(uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// Row-vector product a x b of 4 x 4 matrices stored row by row.
void Multiply(const float a[16], const float b[16], float out[16]) {
  // `out` is written while `a` and `b` are still being read, so it must be a different array from
  // both. UploadConstants keeps its view-projection and its final product in separate arrays for
  // this reason.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = sum;
    }
}

// Serves to notice that a palette's 1024 bytes have changed although its handle has not. Upload
// stores the value with the texture and BindTextures compares it before a draw; both must hash the
// same number of bytes.
uint64_t Fnv(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The target chosen here is fixed for the life of an OpenGL texture name, from its first bind.
// Upload has to make a new name when a cube or volume texture falls back to the flat placeholder.
GLenum TextureTarget(TextureKind kind) {
  switch (kind) {
    case TextureKind::kCube: return GL_TEXTURE_CUBE_MAP;
    case TextureKind::kVolume: return GL_TEXTURE_3D;
    default: return GL_TEXTURE_2D;
  }
}

// Must agree with TextureTarget: the generated fragment shader declares its sampler from this
// kind, and a sampler of another type than the texture bound to its unit would not read that
// texture.
GlSamplerKind SamplerKindOf(TextureKind kind) {
  switch (kind) {
    case TextureKind::kCube: return GlSamplerKind::kCube;
    case TextureKind::kVolume: return GlSamplerKind::kVolume;
    default: return GlSamplerKind::k2D;
  }
}

// Used in two places: for the shared 1 x 1 texture bound to stages that have none, and for the
// contents of a texture whose own data could not be uploaded.
constexpr uint32_t kPlaceholderTexel = 0xFFFF00FFu;  // opaque magenta, BGRA in memory

}  // namespace

// ---- Start and end ------------------------------------------------------------------

GlGraphicsDevice::GlGraphicsDevice(std::unique_ptr<GlHost> host) : host_(std::move(host)) {}

// Ownership of the host passes to the device, also on failure: when Start returns false the
// half-started device is destroyed here, and its destructor then deletes what had been made.
// `error` may be null.
std::unique_ptr<GlGraphicsDevice> GlGraphicsDevice::Make(std::unique_ptr<GlHost> host, std::string* error) {
  if (!host) {
    if (error) *error = "no OpenGL host";
    return nullptr;
  }
  std::unique_ptr<GlGraphicsDevice> device(new GlGraphicsDevice(std::move(host)));
  if (!device->Start(error)) return nullptr;
  return device;
}

// Order matters here. The context is made current before the first OpenGL call, the version is
// checked before objects of OpenGL 3.3 such as samplers are made, and the programs are compiled
// before the frame textures are built. On false, the device must not be used.
bool GlGraphicsDevice::Start(std::string* error) {
  if (!host_->MakeCurrent()) {
    if (error) *error = "the OpenGL context cannot be made current";
    return false;
  }
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  renderer_ = renderer ? renderer : "?";
  version_ = version ? version : "?";
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Compares major and minor together: 3.2 is refused, 3.3 and 4.0 pass. Sampler objects and the
  // second blend source, both used below, belong to core OpenGL from 3.3 on.
  if (major < 3 || (major == 3 && minor < 3)) {
    if (error)
      *error = "OpenGL 3.3 core is needed; " + renderer_ + " offers " + version_ +
               " (install the Debian package libgl1-mesa-dri)";
    return false;
  }

  // The embedded device's frame buffers: back, then front, then depth.
  back_ = recorder_.RenderTarget();
  // The three handles are kept because Present, ShowFront and BuildFrameTextures address the frame
  // buffers by them. The front surface's handle is released straight after it is fetched; the
  // device keeps the number without holding on to that reference.
  depth_ = recorder_.DepthSurface();
  front_ = recorder_.GetFrameSurface(FrameBuffer::kFront);
  recorder_.Release(front_);

  // The core profile draws nothing without a vertex array object. One is enough, since BindStreams
  // sets up each input register again for every draw.
  glGenVertexArrays(1, &vertex_array_);
  glBindVertexArray(vertex_array_);
  glGenBuffers(kVertexStreams, vertex_buffers_);
  glGenBuffers(1, &index_buffer_);
  glGenBuffers(1, &constant_buffer_);
  // The buffer has the full size of vertex_constants_ from the start, so UploadConstants can
  // replace its contents without new storage. Binding point 0 is the one UseProgram gives to each
  // program's VertexConstants block.
  glBindBuffer(GL_UNIFORM_BUFFER, constant_buffer_);
  glBufferData(GL_UNIFORM_BUFFER, sizeof vertex_constants_, nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, constant_buffer_);
  glGenSamplers(kTextureStages, samplers_);
  glGenFramebuffers(1, &read_framebuffer_);
  glGenFramebuffers(1, &readback_framebuffer_);
  // Rows are handed over tightly packed, and for the 16-bit depth words a row can be an odd number
  // of 2-byte values. The default alignment of 4 would make OpenGL skip bytes at the end of such
  // rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  glGenTextures(1, &placeholder_);
  glBindTexture(GL_TEXTURE_2D, placeholder_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &kPlaceholderTexel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenTextures(1, &gamma_texture_);
  glBindTexture(GL_TEXTURE_2D, gamma_texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Fills the gamma texture before the first frame is shown. No mirror of the front buffer exists
  // yet at this point, so SetGammaRamp uploads its table and skips the call to ShowFront.
  SetGammaRamp(GammaRamp::Identity());

  // Each transform starts as the identity: elements 0, 5, 10 and 15 are the diagonal of a 4 x 4
  // matrix. A fixed-function draw made before a SetTransform call then passes positions through
  // unchanged.
  for (auto& m : transforms_) {
    std::fill(std::begin(m), std::end(m), 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
  }
  // These are the values an input register takes when no stream feeds it. The general default is
  // (0, 0, 0, 1). Diffuse is then set to white, so that multiplying by it changes nothing, and
  // specular to zero, so that adding it changes nothing.
  for (uint32_t r = 0; r < kVertexInputRegisters; ++r) {
    vertex_data_[r][0] = vertex_data_[r][1] = vertex_data_[r][2] = 0.0f;
    vertex_data_[r][3] = 1.0f;
  }
  for (int i = 0; i < 4; ++i) {
    vertex_data_[kGlDiffuseRegister][i] = 1.0f;
    vertex_data_[kGlSpecularRegister][i] = 0.0f;
  }
  ResetDefaultStates();
  if (!CompileLibrary(error)) return false;
  BuildFrameTextures();
  // glGetError gives the first error raised since it was last asked, so this one check covers the
  // set-up calls above it. An error found here stops the start, when the message can still reach
  // the caller.
  const GLenum status = glGetError();
  if (status != GL_NO_ERROR) {
    char text[64];
    std::snprintf(text, sizeof text, "OpenGL error 0x%X while starting", status);
    if (error) *error = text;
    return false;
  }
  return true;
}

// Compiles the library's shaders once and keeps them by program id; UseProgram later links them in
// the pairs that draws ask for. The first failure ends the work with the stage, the id and the
// compiler's log in `error`. Shaders already compiled stay in their maps, where the destructor
// finds them.
bool GlGraphicsDevice::CompileLibrary(std::string* error) {
  auto fail = [&](const char* stage, uint32_t id, const std::string& log) {
    char text[96];
    std::snprintf(text, sizeof text, "%s program 0x%X does not compile: ", stage, id);
    if (error) *error = text + log;
    return false;
  };
  for (uint32_t id : GlLibraryVertexPrograms()) {
    GlVertexKey key;
    key.fixed = false;
    key.program_id = id;
    std::string log;
    const GLuint shader = CompileGlShader(GL_VERTEX_SHADER, GlVertexSource(key, &log), &log);
    if (shader == 0) return fail("vertex", id, log);
    vertex_shaders_[id] = shader;
  }
  for (uint32_t id : GlLibraryPixelPrograms()) {
    GlFragmentKey key;
    key.fixed = false;
    key.program_id = id;
    std::string log;
    const GLuint shader = CompileGlShader(GL_FRAGMENT_SHADER, GlFragmentSource(key, &log), &log);
    if (shader == 0) return fail("pixel", id, log);
    pixel_shaders_[id] = shader;
  }
  // The fixed-function generator's two ends: untextured and with every
  // stage operation the passes use, so that a fault in it stops the start
  // too.
  GlVertexKey vertex;
  vertex.vertex_format = 0x004 | 0x040 | 0x080 | (4 << 8);
  GlFragmentKey fragment;
  for (int s = 0; s < 4; ++s) {
    // Covers each sampler type the generator can declare: flat on stages 0 and 3, cube on 1,
    // volume on 2. The operations run from 4 to 7 by stage, so four different ones are compiled in
    // one test shader.
    fragment.samplers[s] = s == 1 ? GlSamplerKind::kCube : s == 2 ? GlSamplerKind::kVolume : GlSamplerKind::k2D;
    fragment.stages[s] = {static_cast<uint8_t>(4 + s), 2, static_cast<uint8_t>(s == 0 ? 0 : 1), 4, 0x22, 0x15, 1};
  }
  fragment.specular_add = true;
  for (const GlFragmentKey& f : {GlFragmentKey{}, fragment}) {
    std::string log;
    const GLuint vs = CompileGlShader(GL_VERTEX_SHADER, GlVertexSource(vertex, &log), &log);
    if (vs == 0) return fail("fixed-function vertex", vertex.vertex_format, log);
    const GLuint fs = CompileGlShader(GL_FRAGMENT_SHADER, GlFragmentSource(f, &log), &log);
    if (fs == 0) {
      glDeleteShader(vs);
      return fail("fixed-function pixel", 0, log);
    }
    // Linking is part of the test, as two shaders can compile alone and still disagree on what
    // passes between them. The shaders can be deleted before the result is looked at, because a
    // linked program does not need them any more.
    const GLuint program = LinkGlProgram(vs, fs, &log);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (program == 0) return fail("fixed-function", 0, log);
    glDeleteProgram(program);
  }
  return true;
}

// Also runs when Start has failed, as Make drops the device then. Without a current context there
// is nothing the names could refer to, so the deletes are left out. host_ is a member and
// therefore still alive while the body runs.
GlGraphicsDevice::~GlGraphicsDevice() {
  if (!host_ || !host_->MakeCurrent()) return;
  for (auto& [id, t] : textures_)
    if (t.name != 0) glDeleteTextures(1, &t.name);
  for (auto& [key, fbo] : framebuffers_) glDeleteFramebuffers(1, &fbo);
  for (auto& [key, p] : programs_)
    if (p.name != 0) glDeleteProgram(p.name);
  for (auto& [id, s] : vertex_shaders_) glDeleteShader(s);
  for (auto& [id, s] : pixel_shaders_) glDeleteShader(s);
  for (auto& [index, q] : queries_) glDeleteQueries(1, &q);
  if (!spare_queries_.empty()) glDeleteQueries(static_cast<GLsizei>(spare_queries_.size()), spare_queries_.data());
  // A query between BeginVisibilityTest and EndVisibilityTest is in neither the spare list nor
  // queries_, so it needs a delete of its own.
  if (open_query_ != 0) glDeleteQueries(1, &open_query_);
  for (auto& [n, sync] : fences_) glDeleteSync(sync);
  for (auto& [id, kept] : kept_buffers_) glDeleteBuffers(1, &kept.name);
  glDeleteTextures(1, &placeholder_);
  glDeleteTextures(1, &gamma_texture_);
  if (scratch_ != 0) glDeleteTextures(1, &scratch_);
  glDeleteFramebuffers(1, &read_framebuffer_);
  glDeleteFramebuffers(1, &readback_framebuffer_);
  glDeleteSamplers(kTextureStages, samplers_);
  glDeleteBuffers(kVertexStreams, vertex_buffers_);
  glDeleteBuffers(1, &index_buffer_);
  glDeleteBuffers(1, &constant_buffer_);
  glDeleteVertexArrays(1, &vertex_array_);
}

// Zeroes first and then applies the tables, so a state without a table entry does not keep an
// earlier value. Both dirty flags are raised because the arrays have changed without going through
// the setters.
void GlGraphicsDevice::ResetDefaultStates() {
  std::fill(std::begin(render_states_), std::end(render_states_), 0u);
  for (const StateDefault& d : kRenderDefaults) render_states_[d.state] = d.value;
  for (const StateDefault& d : kRenderFloatDefaults) render_states_[d.state] = d.value;
  for (uint32_t s = 0; s < kTextureStages; ++s) {
    std::fill(std::begin(stage_states_[s]), std::end(stage_states_[s]), 0u);
    for (const StateDefault& d : kStageDefaults) stage_states_[s][d.state] = d.value;
    stage_states_[s][ts::kTexCoordIndex] = s;
  }
  states_dirty_ = samplers_dirty_ = true;
}

// Makes the OpenGL textures of the back, front and depth buffers again from the recorder's present
// surfaces. The old mirrors go first, since their size may no longer fit. Afterwards the device
// draws into the back buffer with the depth surface and a viewport over the whole frame, as Start
// and Create both need.
void GlGraphicsDevice::BuildFrameTextures() {
  for (ResourceHandle h : {back_, front_, depth_}) {
    auto it = textures_.find(h.id);
    if (it != textures_.end()) FreeTexture(h.id);
  }
  for (ResourceHandle h : {back_, front_, depth_}) {
    TextureDesc desc;
    // A handle without a description or without memory is left out. It then has no mirror, and the
    // functions that look it up with Find must cope with null, as ShowFront and BindTargets do.
    if (!recorder_.GetTextureDesc(h, &desc) || recorder_.ResourceMemory(h) == nullptr) continue;
    Texture& t = Mirror(h);
    Upload(h.id, t);
  }
  colour_target_ = back_;
  depth_target_ = recorder_.DepthSurface();
  viewport_[0] = viewport_[1] = 0;
  viewport_[2] = Params().width;
  viewport_[3] = Params().height;
  depth_range_[0] = 0.0f;
  depth_range_[1] = 1.0f;
}

// ---- Textures -------------------------------------------------------------------------

GlGraphicsDevice::Texture* GlGraphicsDevice::Find(ResourceHandle handle) {
  // Null means the handle has no mirror; a mirror may also exist with name 0, when nothing has
  // been uploaded to it yet. Callers that need pixels check the name as well as the pointer.
  const auto it = textures_.find(handle.id);
  return it == textures_.end() ? nullptr : &it->second;
}

// Looks the handle up and makes an empty entry if there is none. No OpenGL texture is created
// here: Upload does that at first use, so a texture that is never drawn costs no video memory.
GlGraphicsDevice::Texture& GlGraphicsDevice::Mirror(ResourceHandle handle) { return textures_[handle.id]; }

// Framebuffers that hold the texture must go with it. OpenGL may give a deleted name to the next
// texture, and framebuffers_ is keyed by names, so a framebuffer left behind would be found for a
// texture it is not attached to.
void GlGraphicsDevice::FreeTexture(uint32_t id) {
  const auto it = textures_.find(id);
  if (it == textures_.end()) return;
  const GLuint name = it->second.name;
  // Name 0 must not enter the search: the lower half of a key is 0 when there is no depth surface,
  // so a search for 0 would drop each framebuffer that has colour alone.
  if (name != 0) {
    for (auto f = framebuffers_.begin(); f != framebuffers_.end();) {
      if ((f->first >> 32) == name || (f->first & 0xFFFFFFFFu) == name) {
        glDeleteFramebuffers(1, &f->second);
        f = framebuffers_.erase(f);
      } else {
        ++f;
      }
    }
    glDeleteTextures(1, &name);
  }
  textures_.erase(it);
}

// Copies a texture from the recorder's memory to OpenGL, making the OpenGL name on first use.
// Whatever was drawn into the OpenGL copy is overwritten, so callers who want to keep it run
// ReadBack first. Both flags are cleared at the end, also after a failure, so a bad texture is not
// decoded again until it is marked dirty.
void GlGraphicsDevice::Upload(uint32_t id, Texture& t) {
  const ResourceHandle handle{id};
  TextureDesc desc;
  const uint8_t* memory = recorder_.ResourceMemory(handle);
  const size_t bytes = recorder_.ResourceBytes(handle);
  if (!recorder_.GetTextureDesc(handle, &desc) || memory == nullptr) return;
  const FormatInfo* info = FindFormatInfo(desc.format);
  if (t.name == 0) {
    glGenTextures(1, &t.name);
    t.target = TextureTarget(desc.kind);
    t.depth = info != nullptr && info->depth;
  }
  // Binding a texture changes the unit that is active. Working on the unit after the last stage
  // leaves the stages' bindings alone, but the active unit has changed on return, which is why
  // BindTextures selects its stage again.
  glActiveTexture(GL_TEXTURE0 + kTextureStages);  // a unit no stage uses
  glBindTexture(t.target, t.name);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

  std::string error;
  bool ok = info != nullptr;
  std::vector<uint32_t> texels;
  if (ok && t.depth) {
    // Depth surfaces: their words as they are (unswizzled when stored so).
    ok = desc.kind == TextureKind::kFlat && DecodeTextureLevel(desc, 0, 0, memory, bytes, nullptr, &texels, &error);
    // The decoder gives 32-bit words for both depth formats. For 16-bit depth each is narrowed to
    // its low half, as OpenGL is told to expect 16-bit values.
    if (ok && desc.format == device_format::kLinearD16) {
      std::vector<uint16_t> words(texels.begin(), texels.end());
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, desc.width, desc.height, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_SHORT, words.data());
    } else if (ok) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, desc.width, desc.height, 0, GL_DEPTH_STENCIL,
                   GL_UNSIGNED_INT_24_8, texels.data());
    }
    if (ok) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  } else if (ok) {
    const uint32_t* palette = nullptr;
    if (info->palette) {
      // A palette is 256 entries of 4 bytes, hence 1024. A smaller resource counts as no palette,
      // so the decoder cannot be sent past its end. The texture is then drawn as the placeholder
      // until BindTextures sees a usable palette whose id or hash differs.
      palette = palette_ && recorder_.ResourceBytes(palette_) >= 1024
                    ? reinterpret_cast<const uint32_t*>(recorder_.ResourceMemory(palette_))
                    : nullptr;
      if (palette == nullptr) {
        ok = false;
        error = "no palette is bound to stage 0";
      } else {
        t.palette_id = palette_.id;
        t.palette_hash = Fnv(reinterpret_cast<const uint8_t*>(palette), 1024);
      }
    }
    const uint32_t faces = desc.kind == TextureKind::kCube ? kCubeFaces : 1;
    for (uint32_t face = 0; ok && face < faces; ++face) {
      for (uint32_t level = 0; ok && level < desc.levels; ++level) {
        ok = DecodeTextureLevel(desc, level, face, memory, bytes, palette, &texels, &error);
        if (!ok) break;
        // The texel's alpha byte is copied into all four bytes: 0x80000000 becomes 0x80 x
        // 0x01010101 = 0x80808080. Without this, a shader reading the red channel would not see
        // the stored byte.
        if (desc.format == device_format::kLinearA8) {
          // One 8-bit channel: sampled, it reads in every channel (the
          // movie planes' bytes are read from red).
          for (uint32_t& t8 : texels) t8 = (t8 >> 24) * 0x01010101u;
        }
        TextureLevel shape;
        FindTextureLevel(desc, level, face, &shape);
        const GLint lvl = static_cast<GLint>(level);
        if (desc.kind == TextureKind::kVolume)
          glTexImage3D(GL_TEXTURE_3D, lvl, GL_RGBA8, shape.width, shape.height, shape.depth, 0, GL_BGRA,
                       GL_UNSIGNED_BYTE, texels.data());
        else if (desc.kind == TextureKind::kCube)
          glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, lvl, GL_RGBA8, shape.width, shape.height, 0, GL_BGRA,
                       GL_UNSIGNED_BYTE, texels.data());
        else
          glTexImage2D(GL_TEXTURE_2D, lvl, GL_RGBA8, shape.width, shape.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                       texels.data());
      }
    }
    if (ok) {
      glTexParameteri(t.target, GL_TEXTURE_BASE_LEVEL, 0);
      // OpenGL expects a full chain of levels down to 1 x 1 unless told where the chain ends.
      // Without this limit a texture with fewer levels would be incomplete under a mipmap filter
      // and would read as black. With 3 levels the last index is 2.
      glTexParameteri(t.target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(desc.levels) - 1);
    }
  }
  t.placeholder = !ok;
  if (!ok) {
    // `failed` keeps the log to one line for a texture, even if it is uploaded again for each
    // draw. BindTargets sets the same flag when a surface cannot be drawn into.
    if (!t.failed) {
      t.failed = true;
      ++upload_failures_;
      LOG_ERROR(logcat::kPlatform,
                "graphics device: texture #%u (%s, %u x %u) cannot be uploaded: %s; it is drawn as the placeholder",
                id, info ? info->name : "unknown format", desc.width, desc.height,
                error.empty() ? "unknown format" : error.c_str());
    }
    // The placeholder is a flat colour texture. A name that has been bound as a cube, volume or
    // depth texture is replaced by a new one, because its target cannot change and depth storage
    // would not serve as a colour.
    if (t.target != GL_TEXTURE_2D || t.depth) {
      glDeleteTextures(1, &t.name);
      glGenTextures(1, &t.name);
      t.target = GL_TEXTURE_2D;
      t.depth = false;
      glBindTexture(GL_TEXTURE_2D, t.name);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &kPlaceholderTexel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  t.cpu_dirty = false;
  t.gpu_newer = false;
}

// Brings what was drawn back into the recorder's memory, so that the processor can read it and a
// later Upload does not lose it. It does nothing unless the OpenGL copy is ahead. It changes the
// read framebuffer binding and leaves the draw binding alone, so it can run between draws.
void GlGraphicsDevice::ReadBack(uint32_t id, Texture& t) const {
  if (!t.gpu_newer || t.name == 0 || t.placeholder) return;
  t.gpu_newer = false;
  const ResourceHandle handle{id};
  TextureDesc desc;
  uint8_t* memory = recorder_.ResourceMemory(handle);
  const size_t bytes = recorder_.ResourceBytes(handle);
  // gpu_newer has already been cleared at this point. A surface that is not flat, or has no
  // memory, is therefore passed over once and not tried again until something is drawn into it.
  if (!recorder_.GetTextureDesc(handle, &desc) || memory == nullptr || desc.kind != TextureKind::kFlat) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readback_framebuffer_);
  const FormatInfo* info = FindFormatInfo(desc.format);
  std::vector<uint32_t> pixels(size_t{desc.width} * desc.height);
  if (t.depth) {
    const bool d16 = desc.format == device_format::kLinearD16;
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, d16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT,
                           GL_TEXTURE_2D, t.name, 0);
    TextureLevel level;
    FindTextureLevel(desc, 0, 0, &level);
    if (d16) {
      std::vector<uint16_t> words(pixels.size());
      glReadPixels(0, 0, desc.width, desc.height, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, words.data());
      // OpenGL returns tightly packed rows, while the surface's rows lie row_pitch bytes apart, so
      // they are copied one at a time. The size test keeps the copy inside the resource's memory.
      for (uint32_t y = 0; y < desc.height && level.offset + level.bytes <= bytes; ++y)
        std::memcpy(memory + level.offset + size_t{y} * level.row_pitch, words.data() + size_t{y} * desc.width,
                    size_t{desc.width} * 2);
    } else {
      glReadPixels(0, 0, desc.width, desc.height, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, pixels.data());
      if (level.offset + level.bytes <= bytes) {
        // A swizzled surface stores its texels in an interleaved order, so the rows from OpenGL
        // are rearranged while they are stored. Upload undoes this through the decoder, so a
        // surface read back and uploaded again keeps its picture.
        if (info->storage == FormatStorage::kSwizzled)
          SwizzleRect(reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4, desc.width * 4,
                      memory + level.offset, level.bytes, desc.width, desc.height, 4);
        else
          for (uint32_t y = 0; y < desc.height; ++y)
            std::memcpy(memory + level.offset + size_t{y} * level.row_pitch, pixels.data() + size_t{y} * desc.width,
                        size_t{desc.width} * 4);
      }
    }
    // The surface is detached again so that the shared readback framebuffer does not keep hold of
    // a texture that is deleted later, and so that the next colour read does not meet a depth
    // surface of another size.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, d16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT,
                           GL_TEXTURE_2D, 0, 0);
  } else {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, desc.width, desc.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // OpenGL gives 32-bit colours, whatever format the surface has; PackArgbLevel converts them to
    // that format in the recorder's memory. If it cannot, a warning is logged.
    if (!PackArgbLevel(desc, pixels.data(), desc.width, desc.height, desc.width, memory, bytes))
      LOG_WARN(logcat::kPlatform, "graphics device: what was drawn into #%u (%s) cannot be stored in its format", id,
               info ? info->name : "?");
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

ResourceHandle GlGraphicsDevice::CreateTexture(const TextureDesc& desc, uint8_t* memory, size_t bytes) {
  const ResourceHandle handle = recorder_.CreateTexture(desc, memory, bytes);
  if (handle) {
    // An id may come back after an earlier resource has gone. Dropping a mirror left under that id
    // makes sure the new texture does not show the old one's picture.
    FreeTexture(handle.id);
    Mirror(handle);
  }
  return handle;
}

uint32_t GlGraphicsDevice::Release(ResourceHandle resource) {
  // Whether the resource was alive has to be asked before the release. Afterwards a count of 0
  // could mean that this call freed it or that the handle was already dead, and just the first
  // case calls for cleaning up.
  const bool live = recorder_.ResourceMemory(resource) != nullptr;
  const uint32_t left = recorder_.Release(resource);
  if (live && left == 0) {
    FreeTexture(resource.id);
    FreeKeptBuffer(resource.id);
    // Each place that remembers the handle is emptied with it: stages, palette, streams and
    // targets. Otherwise a later draw would look up an id that is gone, or one that has since been
    // given to another resource.
    for (uint32_t s = 0; s < kTextureStages; ++s)
      if (stage_textures_[s] == resource) stage_textures_[s] = {};
    if (palette_ == resource) palette_ = {};
    for (Stream& st : streams_)
      if (st.buffer == resource) st = {};
    if (colour_target_ == resource) colour_target_ = {};
    if (depth_target_ == resource) depth_target_ = {};
  }
  return left;
}

// Gives out a plain pointer, so the device cannot know what the caller does with it. It assumes
// both: the memory is first brought up to date for reading, and then the OpenGL copies are marked
// old for writing. In the other order of events, an upload would wipe out what had been drawn.
uint8_t* GlGraphicsDevice::ResourceMemory(ResourceHandle resource) {
  uint8_t* memory = recorder_.ResourceMemory(resource);
  if (memory != nullptr) {
    if (Texture* t = Find(resource)) {
      // The caller reads what was drawn and may write without a lock.
      ReadBack(resource.id, *t);
      t->cpu_dirty = true;
    }
    const auto kept = kept_buffers_.find(resource.id);
    if (kept != kept_buffers_.end()) {
      // The caller may write anywhere in it without a notice.
      kept->second.dirty_begin = 0;
      kept->second.dirty_end = recorder_.ResourceBytes(resource);
    }
  }
  return memory;
}

LockedBox GlGraphicsDevice::LockTexture(ResourceHandle texture, uint32_t level, uint32_t face, uint32_t flags) {
  // What was drawn must be in memory before the caller sees it. It matters for writing too: a
  // caller who changes part of the texture causes a whole upload later, and the untouched part
  // must then be the current picture.
  if (Texture* t = Find(texture)) ReadBack(texture.id, *t);
  return recorder_.LockTexture(texture, level, face, flags);
}

void GlGraphicsDevice::UnlockTexture(ResourceHandle texture, uint32_t level, uint32_t face) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.UnlockTexture(texture, level, face);
  // A refused unlock changes nothing. After an accepted one the whole texture is uploaded at its
  // next use, even if a single level was locked, since there is one dirty flag for a texture.
  if (Broke(before)) return;
  if (Texture* t = Find(texture)) t->cpu_dirty = true;
}

// Finds the resources whose memory overlaps the written range. Two half-open ranges overlap when
// each begins before the other ends. Textures are marked whole; kept vertex buffers remember which
// bytes changed, so a small edit does not send the entire buffer again.
void GlGraphicsDevice::FlushCpuWrites(const void* address, size_t bytes) {
  recorder_.FlushCpuWrites(address, bytes);
  const uint8_t* begin = static_cast<const uint8_t*>(address);
  for (auto& [id, t] : textures_) {
    const uint8_t* memory = recorder_.ResourceMemory(ResourceHandle{id});
    const size_t size = recorder_.ResourceBytes(ResourceHandle{id});
    if (memory == nullptr || begin == nullptr) continue;
    if (begin < memory + size && memory < begin + bytes) t.cpu_dirty = true;
  }
  for (auto& [id, kept] : kept_buffers_) {
    const uint8_t* memory = recorder_.ResourceMemory(ResourceHandle{id});
    const size_t size = recorder_.ResourceBytes(ResourceHandle{id});
    if (memory == nullptr || begin == nullptr || !(begin < memory + size && memory < begin + bytes)) continue;
    // Compared as addresses: the written range may start before the buffer.
    const uintptr_t at = reinterpret_cast<uintptr_t>(memory);
    // The written range is cut to the buffer. With a buffer at 0x1000 of 0x100 bytes and a write
    // of 0x100 bytes from 0x0F80, `from` is 0x1000 and `to` is 0x1080, so bytes 0 to 0x80 are
    // marked.
    const uintptr_t from = std::max(reinterpret_cast<uintptr_t>(begin), at);
    const uintptr_t to = std::min(reinterpret_cast<uintptr_t>(begin) + bytes, at + size);
    // An empty range has its begin at or after its end, and is replaced. Otherwise the range grows
    // to cover both writes and the gap between them: 0 to 0x80 joined with 0xC0 to 0xE0 becomes 0
    // to 0xE0. The gap is uploaded needlessly, but its bytes are the same.
    if (kept.dirty_begin >= kept.dirty_end) {
      kept.dirty_begin = from - at;
      kept.dirty_end = to - at;
    } else {
      kept.dirty_begin = std::min<size_t>(kept.dirty_begin, from - at);
      kept.dirty_end = std::max<size_t>(kept.dirty_end, to - at);
    }
  }
}

// Gives a vertex buffer an OpenGL buffer of its own, so draws need not copy its vertices each
// time. A second call for the same buffer does nothing. From then on, writes to its memory must be
// announced through FlushCpuWrites or come after a ResourceMemory call; otherwise the OpenGL copy
// stays old.
void GlGraphicsDevice::KeepVertexBuffer(ResourceHandle buffer) {
  recorder_.KeepVertexBuffer(buffer);
  if (kept_buffers_.count(buffer.id) != 0 || Find(buffer) != nullptr) return;
  const uint8_t* memory = recorder_.ResourceMemory(buffer);
  const size_t size = recorder_.ResourceBytes(buffer);
  if (memory == nullptr || size == 0) return;
  SyncWithHost();
  KeptBuffer kept;
  glGenBuffers(1, &kept.name);
  glBindBuffer(GL_ARRAY_BUFFER, kept.name);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), memory, GL_STATIC_DRAW);
  kept_buffers_.emplace(buffer.id, kept);
  ++kept_uploads_;
}

// Returns 0 for a buffer that is not kept, which tells BindStreams to copy the vertices for this
// draw. For a kept one the changed bytes are sent first, so the name returned refers to up-to-date
// contents.
GLuint GlGraphicsDevice::KeptBufferName(ResourceHandle buffer) {
  const auto it = kept_buffers_.find(buffer.id);
  if (it == kept_buffers_.end()) return 0;
  KeptBuffer& kept = it->second;
  if (kept.dirty_begin < kept.dirty_end) {
    const uint8_t* memory = recorder_.ResourceMemory(buffer);
    glBindBuffer(GL_ARRAY_BUFFER, kept.name);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(kept.dirty_begin),
                    static_cast<GLsizeiptr>(kept.dirty_end - kept.dirty_begin), memory + kept.dirty_begin);
    kept.dirty_begin = kept.dirty_end = 0;
    ++kept_uploads_;
  }
  return kept.name;
}

// Called when the last reference to the resource goes. Its id may be used again later, and an
// entry left here would hand the old vertices to the new buffer's draws.
void GlGraphicsDevice::FreeKeptBuffer(uint32_t id) {
  const auto it = kept_buffers_.find(id);
  if (it == kept_buffers_.end()) return;
  glDeleteBuffers(1, &it->second.name);
  kept_buffers_.erase(it);
}

// ---- Presentation ------------------------------------------------------------------------

bool GlGraphicsDevice::Create(const PresentParams& params) {
  // The recorder makes its new surfaces first; the OpenGL textures are then built from them. The
  // order cannot be turned round, as BuildFrameTextures takes sizes and memory from the recorder.
  // An immediate interval becomes swap interval 0, any other becomes 1.
  const bool ok = recorder_.Create(params);
  if (ok) {
    BuildFrameTextures();
    host_->SetSwapInterval(params.interval == kPresentIntervalImmediate ? 0 : 1);
  }
  return ok;
}

bool GlGraphicsDevice::Reset(const PresentParams& params) {
  const bool ok = recorder_.Reset(params);
  if (ok) host_->SetSwapInterval(params.interval == kPresentIntervalImmediate ? 0 : 1);
  return ok;
}

// Shows the front buffer's texture through the host, with the gamma table as a second texture.
// Processor writes are uploaded first. The host draws with the same context, so the cached state
// is checked afterwards.
void GlGraphicsDevice::ShowFront() {
  Texture* front = Find(front_);
  if (front == nullptr) return;
  if (front->cpu_dirty) Upload(front_.id, *front);
  host_->ShowFrame(front->name, Params().width, Params().height, gamma_texture_);
  host_->PumpEvents();
  SyncWithHost();
}

// The state cache and current_program_ describe the context only while nobody else changes it. The
// host's draw count shows that it has drawn since the last look; then the cache is dropped and the
// flags are raised, so the next draw sends its states again. With an unchanged count this costs
// one comparison.
void GlGraphicsDevice::SyncWithHost() {
  if (host_->DrawCount() == host_draws_) return;
  host_draws_ = host_->DrawCount();
  states_dirty_ = samplers_dirty_ = true;
  gl_state_.Invalidate();
  current_program_ = nullptr;
}

void GlGraphicsDevice::Present() {
  recorder_.Present();
  // The back and front buffers exchange their memory; their OpenGL textures
  // go with it.
  Texture* back = Find(back_);
  Texture* front = Find(front_);
  // The whole mirror records change places, flags included, while the handles stay: back_ still
  // means the back buffer. Framebuffers are keyed by OpenGL names and not by handles, so those
  // already made remain right after the exchange.
  if (back != nullptr && front != nullptr) std::swap(*back, *front);
  ShowFront();
}

void GlGraphicsDevice::SetGammaRamp(const GammaRamp& ramp) {
  recorder_.SetGammaRamp(ramp);
  uint32_t texels[256];
  for (int i = 0; i < 256; ++i)
    texels[i] = 0xFF000000u | uint32_t{ramp.red[i]} << 16 | uint32_t{ramp.green[i]} << 8 | ramp.blue[i];
  glActiveTexture(GL_TEXTURE0 + kTextureStages);
  glBindTexture(GL_TEXTURE_2D, gamma_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
  // The frame already on the screen is shown again with the new ramp, so that a fade done by the
  // ramp alone can be seen without another present.
  if (Find(front_) != nullptr) ShowFront();
}

LockedSurface GlGraphicsDevice::LockFrameSurface(uint32_t flags) {
  // The caller may read the frame or draw over a part of it. The picture drawn by OpenGL therefore
  // has to reach the memory first, or the upload in UnlockFrameSurface would bring back an older
  // frame around the new part.
  if (Texture* front = Find(front_)) ReadBack(front_.id, *front);
  return recorder_.LockFrameSurface(flags);
}

void GlGraphicsDevice::UnlockFrameSurface() {
  recorder_.UnlockFrameSurface();
  if (Texture* front = Find(front_)) {
    // What the processor drew shows at once, without a present.
    front->cpu_dirty = true;
    ShowFront();
  }
}

std::vector<uint32_t> GlGraphicsDevice::CaptureFrame() const {
  const auto it = textures_.find(front_.id);
  // The recorder captures from its own memory, so the front buffer is read back before it is
  // asked. The mirror's flags change although the device counts as constant here.
  if (it != textures_.end()) ReadBack(front_.id, it->second);
  return recorder_.CaptureFrame();
}

// ---- Targets and clears ------------------------------------------------------------------

void GlGraphicsDevice::SetRenderTarget(ResourceHandle colour, ResourceHandle depth) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetRenderTarget(colour, depth);
  if (Broke(before)) return;
  // The two handles are treated differently. A null colour keeps the present colour target, while
  // a null depth takes the depth surface away; ApplyRenderStates then turns the depth and stencil
  // tests off.
  if (colour) colour_target_ = colour;
  depth_target_ = depth;
  if (colour && !Find(colour)) Mirror(colour);
  if (depth && !Find(depth)) Mirror(depth);
}

void GlGraphicsDevice::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float min_z,
                                   float max_z) {
  recorder_.SetViewport(x, y, width, height, min_z, max_z);
  viewport_[0] = x;
  viewport_[1] = y;
  viewport_[2] = width;
  viewport_[3] = height;
  // NaN is tested first because std::clamp lets it through: its comparisons with both limits are
  // false. A NaN falls back to the end of the full range, 0 for the near value and 1 for the far
  // one.
  depth_range_[0] = std::isnan(min_z) ? 0.0f : std::clamp(min_z, 0.0f, 1.0f);
  depth_range_[1] = std::isnan(max_z) ? 1.0f : std::clamp(max_z, 0.0f, 1.0f);
}

// Returns the framebuffer for the present targets with the viewport set, or 0 when nothing can be
// drawn; Draw and Clear give up on 0. Targets the processor has written are uploaded first. That
// has to come before the key is made, because an upload may create the OpenGL name the key is
// built from.
GLuint GlGraphicsDevice::BindTargets() {
  Texture* colour = colour_target_ ? Find(colour_target_) : nullptr;
  Texture* depth = depth_target_ ? Find(depth_target_) : nullptr;
  if (colour == nullptr) return 0;
  TextureDesc colour_desc, depth_desc;
  if (!recorder_.GetTextureDesc(colour_target_, &colour_desc)) return 0;
  if (!IsDrawableFormat(colour_desc.format) || colour_desc.kind != TextureKind::kFlat) {
    if (!colour->failed) {
      colour->failed = true;
      const FormatInfo* info = FindFormatInfo(colour_desc.format);
      LOG_ERROR(logcat::kPlatform, "graphics device: #%u (%s) cannot be drawn into; its draws are skipped",
                colour_target_.id, info ? info->name : "?");
    }
    return 0;
  }
  if (colour->cpu_dirty || colour->name == 0) Upload(colour_target_.id, *colour);
  if (depth != nullptr && recorder_.GetTextureDesc(depth_target_, &depth_desc)) {
    if (depth->cpu_dirty || depth->name == 0) Upload(depth_target_.id, *depth);
  } else {
    depth = nullptr;
  }
  if (colour->placeholder) return 0;
  // Colour name in the upper half, depth name or 0 in the lower: names 5 and 7 give
  // 0x0000000500000007. FreeTexture takes the key apart in the same way, so a change here must be
  // made there too.
  const uint64_t key = uint64_t{colour->name} << 32 | (depth ? depth->name : 0u);
  GLuint& fbo = framebuffers_[key];
  // Attachments belong to the framebuffer, so they are set once for a pair of names and checked at
  // that time. Later draws with the same pair need the bind alone.
  if (fbo == 0) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour->name, 0);
    if (depth != nullptr)
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER,
                             depth_desc.format == device_format::kLinearD16 ? GL_DEPTH_ATTACHMENT
                                                                            : GL_DEPTH_STENCIL_ATTACHMENT,
                             GL_TEXTURE_2D, depth->name, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      LOG_ERROR(logcat::kPlatform, "graphics device: the targets #%u and #%u cannot be drawn into together",
                colour_target_.id, depth_target_.id);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  // The viewport and the depth range are not part of the framebuffer and are set on each call. The
  // y value goes in without a flip, as the target's first row is its top row.
  glViewport(static_cast<GLint>(viewport_[0]), static_cast<GLint>(viewport_[1]), static_cast<GLsizei>(viewport_[2]),
             static_cast<GLsizei>(viewport_[3]));
  glDepthRange(depth_range_[0], depth_range_[1]);
  return fbo;
}

void GlGraphicsDevice::MarkDrawn() {
  // After a draw both targets count as newer in OpenGL, even if a mask kept the draw from changing
  // one of them. The price is at most a needless read back; a missed mark would lose a picture.
  if (Texture* c = colour_target_ ? Find(colour_target_) : nullptr) c->gpu_newer = true;
  if (Texture* d = depth_target_ ? Find(depth_target_) : nullptr) d->gpu_newer = true;
}

// glClear pays no heed to the viewport but does obey the scissor box and the write masks. So the
// scissor is set to the viewport to limit the area, and each mask is opened to suit the flags,
// whatever the last draw left in it.
void GlGraphicsDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.Clear(flags, argb, z, stencil);
  SyncWithHost();
  if (Broke(before) || BindTargets() == 0) return;
  SetCapability(GlStateSlot::kScissorTestEnable, GL_SCISSOR_TEST, true);
  if (gl_state_.Differs(GlStateSlot::kScissorBox, viewport_[0], viewport_[1], viewport_[2], viewport_[3]))
    glScissor(static_cast<GLint>(viewport_[0]), static_cast<GLint>(viewport_[1]),
              static_cast<GLsizei>(viewport_[2]), static_cast<GLsizei>(viewport_[3]));
  GLbitfield bits = 0;
  if (flags & kClearColour) {
    float c[4];
    UnpackColour(argb, c);
    // The flags can name single channels, and the colour mask does the selecting. With red and
    // green alone set, blue and alpha in the target keep their values although glClear covers the
    // whole colour buffer.
    SetColourMask((flags & kClearRed) != 0, (flags & kClearGreen) != 0, (flags & kClearBlue) != 0,
                  (flags & kClearAlpha) != 0);
    glClearColor(c[0], c[1], c[2], c[3]);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  // Without a depth surface the depth and stencil flags are passed over, and a call that asks for
  // nothing else clears nothing.
  if (depth_target_) {
    if (flags & kClearDepth) {
      SetDepthMask(true);
      glClearDepth(std::isnan(z) ? 1.0 : std::clamp(static_cast<double>(z), 0.0, 1.0));
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kClearStencil) {
      SetStencilMask(0xFF);
      glClearStencil(static_cast<GLint>(stencil & 0xFF));
      bits |= GL_STENCIL_BUFFER_BIT;
    }
  }
  if (bits != 0) {
    glClear(bits);
    if (Texture* c = Find(colour_target_); c && (bits & GL_COLOR_BUFFER_BIT)) c->gpu_newer = true;
    if (Texture* d = depth_target_ ? Find(depth_target_) : nullptr; d && (bits & ~GL_COLOR_BUFFER_BIT)) d->gpu_newer = true;
  }
  SetCapability(GlStateSlot::kScissorTestEnable, GL_SCISSOR_TEST, false);
  // The masks set for the clear are not those of the render states. Raising the flag makes the
  // next draw go through ApplyRenderStates, which puts the masks back.
  states_dirty_ = true;
}

// ---- States ----------------------------------------------------------------------------

void GlGraphicsDevice::SetRenderState(uint32_t state, uint32_t value) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetRenderState(state, value);
  if (Broke(before)) return;
  // `state` indexes the array directly, so a number the recorder accepts must lie inside it. The
  // flag is raised without comparing values; ApplyRenderStates and its cache sort out what really
  // changed.
  render_states_[state] = value;
  states_dirty_ = true;
}

void GlGraphicsDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetTextureStageState(stage, state, value);
  if (Broke(before)) return;
  // The flag concerns the sampler objects. Operations, arguments and transform flags need none,
  // because UseProgram reads them afresh to form the key of each draw.
  stage_states_[stage][state] = value;
  samplers_dirty_ = true;
}

void GlGraphicsDevice::SetTexture(uint32_t stage, ResourceHandle texture, uint32_t view) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetTexture(stage, texture, view);
  if (Broke(before)) return;
  // Only the handle is stored. BindTextures looks at it for each draw, so a texture that changes
  // after it was set is still uploaded before it is used. A null handle empties the stage.
  stage_textures_[stage] = texture;
  if (texture && !Find(texture)) Mirror(texture);
}

void GlGraphicsDevice::SetPalette(ResourceHandle palette) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetPalette(palette);
  // No texture is converted here. BindTextures compares the palette's id and hash with those a
  // texture was decoded with, and marks the texture for upload if either differs.
  if (!Broke(before)) palette_ = palette;
}

void GlGraphicsDevice::SetTransform(TransformSlot slot, const float matrix[16]) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetTransform(slot, matrix);
  if (Broke(before)) return;
  std::memcpy(transforms_[static_cast<uint32_t>(slot)], matrix, sizeof transforms_[0]);
}

// ---- Programs and constants -----------------------------------------------------------

void GlGraphicsDevice::LoadVertexProgram(const ProgramDesc& program, uint32_t address) {
  recorder_.LoadVertexProgram(program, address);
}

void GlGraphicsDevice::SelectVertexProgram(uint32_t address, const VertexLayout& layout) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SelectVertexProgram(address, layout);
  // The previous selection is dropped before the recorder's verdict is known, so a refused call
  // does not leave the old program drawing with a layout the caller no longer means.
  program_selected_ = false;
  vertex_format_ = 0;
  if (Broke(before)) return;
  program_selected_ = true;
  selected_program_ = recorder_.ProgramAt(address);
  layout_ = layout;
}

void GlGraphicsDevice::SelectFixedFunction(uint32_t vertex_format) {
  recorder_.SelectFixedFunction(vertex_format);
  program_selected_ = false;
  vertex_format_ = vertex_format;
}

void GlGraphicsDevice::SetVertexConstants(uint32_t load_slot, const float* values, uint32_t count) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetVertexConstants(load_slot, values, count);
  if (Broke(before)) return;
  // `count` is in registers of four floats, so 3 registers are 48 bytes. The copy goes to the
  // place load_slot names, and the whole block is sent to OpenGL before the next draw, however
  // many loads came in between.
  std::memcpy(vertex_constants_[load_slot], values, size_t{count} * 4 * sizeof(float));
  constants_dirty_ = true;
  // The renderer stages its matrices from slot 0, three rows each.
  if (load_slot == 0) staged_rows_ = count;
}

// Null goes back to the texture-stage states and leaves the pixel constants as they are. A
// definition supplies the program id and also starting values for the constants, so it has to be
// set before the SetPixelConstant calls meant to replace them.
void GlGraphicsDevice::SetPixelShader(const PixelDefinition* definition) {
  recorder_.SetPixelShader(definition);
  has_pixel_shader_ = definition != nullptr;
  pixel_program_ = definition ? definition->program_id : 0;
  if (definition == nullptr) return;
  // The record's constants seed the registers its mapping words route them
  // from; later SetPixelConstant calls override them.
  auto seed = [&](uint32_t map_nibble, uint32_t word) {
    if (map_nibble >= kPixelConstantRegisters) return;
    UnpackColour(word, pixel_constants_[map_nibble]);
  };
  const uint32_t* w = definition->words;
  for (uint32_t s = 0; s < PixelDefinition::kStages; ++s) {
    // Each map word holds one register number in 4 bits for each stage, lowest stage first: 0x321
    // sends stage 0 to register 1, stage 1 to register 2 and stage 2 to register 3. If two stages
    // name the same register, the later seed stays. Numbers past the last register are skipped.
    seed((w[PixelDefinition::kConstant0Map] >> (4 * s)) & 0xF, w[PixelDefinition::kStageConstant0 + s]);
    seed((w[PixelDefinition::kConstant1Map] >> (4 * s)) & 0xF, w[PixelDefinition::kStageConstant1 + s]);
  }
  seed(w[PixelDefinition::kFinalConstantMap] & 0xF, w[PixelDefinition::kFinalConstant0]);
  seed((w[PixelDefinition::kFinalConstantMap] >> 4) & 0xF, w[PixelDefinition::kFinalConstant1]);
}

void GlGraphicsDevice::SetShaderFeatures(uint32_t word) {
  recorder_.SetShaderFeatures(word);
  // Takes effect through UseProgram, and there only when the selected vertex program has no
  // library version. Any word can be stored; bits the generator does not know are masked off when
  // the key is made.
  shader_features_ = word;
}

bool GlGraphicsDevice::PrepareShaderFeatures(const uint32_t* words, uint32_t count, std::string* error) {
  recorder_.PrepareShaderFeatures(words, count, error);
  SyncWithHost();
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint32_t> built;
  std::string named;
  for (uint32_t i = 0; i < count; ++i) {
    // A trial build: the programs are deleted again and not put into programs_, so draws still
    // build their own. The gain is that a word whose program cannot be built is reported here,
    // with the log, and not in the middle of a frame.
    const uint32_t word = words[i];
    if (!GlGeneratesFeatureWord(word)) continue;
    const uint32_t drawn = word & GlKnownFeatureBits(word);
    // Words are compared after unknown bits are masked off, since two words that differ just in
    // those bits give the same source. The list is searched one by one.
    if (std::find(built.begin(), built.end(), drawn) != built.end()) continue;
    // Checked with the usual float inputs and 2-D stages; each draw links
    // the program of its own input layout and stages at its first use.
    const GlSamplerKind kinds[4] = {GlSamplerKind::k2D, GlSamplerKind::k2D, GlSamplerKind::k2D, GlSamplerKind::k2D};
    std::string log;
    const GLuint vs =
        CompileGlShader(GL_VERTEX_SHADER, GlFeatureVertexSource(drawn, kGlHasNormal | kGlSecondSet), &log);
    const GLuint fs = vs != 0 ? CompileGlShader(GL_FRAGMENT_SHADER, GlFeatureFragmentSource(drawn, kinds), &log) : 0;
    const GLuint program = fs != 0 ? LinkGlProgram(vs, fs, &log) : 0;
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    // The first failure ends the check, so the words after it are not tried. `error` may be null,
    // and then the return value is all the caller learns.
    if (program == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "the program of feature word 0x%08X cannot be built: ", word);
      if (error != nullptr) *error = text + log;
      return false;
    }
    glDeleteProgram(program);
    built.push_back(drawn);
    char text[16];
    std::snprintf(text, sizeof text, "%s%08X", named.empty() ? "" : " ", drawn);
    named += text;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!built.empty())
    LOG_INFO(logcat::kPlatform, "graphics device: %zu material programs built in %.1f ms: %s", built.size(), ms,
             named.c_str());
  return true;
}

uint32_t GlGraphicsDevice::UndrawnFeatureBits(uint32_t word) const {
  return GlGeneratesFeatureWord(word) ? GlUnknownFeatureBits(word) : 0;
}

void GlGraphicsDevice::SetPixelConstant(uint32_t reg, const float value[4]) {
  // A value outside 0..1 is kept as a fault by the recorder and clamped, as
  // the console's combiners clamp it.
  recorder_.SetPixelConstant(reg, value);
  // Faults are not tested with Broke here, because a value that is out of range is still used
  // after clamping. A bad register or a null pointer therefore has to be caught by hand.
  if (reg >= kPixelConstantRegisters || value == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    const float v = std::isnan(value[i]) ? 0.0f : std::clamp(value[i], 0.0f, 1.0f);
    // Rounds to the nearest of 256 levels: 0.25 gives floor(63.75 + 0.5) = 64 and is kept as 64 /
    // 255 = 0.251. This gives the value the same steps as constants unpacked from 8-bit colours in
    // SetPixelShader.
    pixel_constants_[reg][i] = std::floor(v * 255.0f + 0.5f) / 255.0f;
  }
}

void GlGraphicsDevice::SetVertexData4f(uint32_t reg, float x, float y, float z, float w) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetVertexData4f(reg, x, y, z, w);
  if (Broke(before)) return;
  // The four values stand in for a vertex stream: BindStreams hands them to each register that the
  // layout leaves without one. A register fed by a stream ignores them.
  vertex_data_[reg][0] = x;
  vertex_data_[reg][1] = y;
  vertex_data_[reg][2] = z;
  vertex_data_[reg][3] = w;
}

// ---- Draws -------------------------------------------------------------------------------

void GlGraphicsDevice::SetStreamSource(uint32_t stream, ResourceHandle buffer, uint32_t offset, uint32_t stride) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.SetStreamSource(stream, buffer, offset, stride);
  // A stream keeps the handle and not an address, so the memory is looked up at each draw. The
  // offset and stride are in bytes.
  if (!Broke(before)) streams_[stream] = {buffer, offset, stride};
}

void GlGraphicsDevice::DrawVertices(Primitive type, uint32_t start, uint32_t count) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.DrawVertices(type, start, count);
  if (!Broke(before)) Draw("DrawVertices", type, count, nullptr, start, nullptr, 0);
}

void GlGraphicsDevice::DrawIndexedVertices(Primitive type, uint32_t count, const uint16_t* indices) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.DrawIndexedVertices(type, count, indices);
  // The start is given as 0 because Draw replaces it by the lowest index it finds. The indices are
  // read before the call returns, so the caller's array need not live longer than that.
  if (!Broke(before)) Draw("DrawIndexedVertices", type, count, indices, 0, nullptr, 0);
}

void GlGraphicsDevice::DrawVerticesUp(Primitive type, uint32_t count, const void* vertices, uint32_t stride) {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.DrawVerticesUp(type, count, vertices, stride);
  if (!Broke(before)) Draw("DrawVerticesUp", type, count, nullptr, 0, vertices, stride);
}

// Gathers all that decides the shader source into a key and returns the program for it, building
// it the first time. Values that can change without new source, such as colours or the alpha
// reference, travel as uniforms instead and must stay out of the key, or programs would multiply.
// Null means the draw cannot be made.
const GlGraphicsDevice::Program* GlGraphicsDevice::UseProgram() {
  ProgramKey key;
  if (program_selected_) {
    key.vertex.fixed = false;
    key.vertex.program_id = selected_program_;
  } else {
    key.vertex.vertex_format = vertex_format_;
    for (uint32_t s = 0; s < kTextureStages; ++s) {
      // The two masks keep the parts of the state words the generator uses. Leftover high bits
      // would otherwise make different keys for the same source.
      key.vertex.coordinate_set[s] = static_cast<uint8_t>(stage_states_[s][ts::kTexCoordIndex] & 7);
      key.vertex.transform_flags[s] = static_cast<uint16_t>(stage_states_[s][ts::kTransformFlags] & 0x1FF);
    }
  }
  for (uint32_t s = 0; s < kTextureStages; ++s) {
    TextureDesc desc;
    key.fragment.samplers[s] = stage_textures_[s] && recorder_.GetTextureDesc(stage_textures_[s], &desc)
                                   ? SamplerKindOf(desc.kind)
                                   : GlSamplerKind::kNone;
  }
  // A material shader whose vertex program the library does not hold is
  // drawn by the program generated from its feature word.
  const bool generated = program_selected_ && !GlHasVertexProgram(selected_program_) &&
                         GlGeneratesFeatureWord(shader_features_);
  if (generated) {
    const uint32_t unknown = GlUnknownFeatureBits(shader_features_);
    // The set remembers words that have been reported, so an unknown bit is logged once and not
    // for each draw that uses the word.
    if (unknown != 0 && unknown_words_.insert(shader_features_).second)
      LOG_WARN(logcat::kPlatform,
                  "graphics device: feature word 0x%08X has bits 0x%08X the program generator does not know; drawn "
                  "without them",
                  shader_features_, unknown);
    key.vertex.generated = key.fragment.generated = true;
    key.vertex.features = key.fragment.features = shader_features_ & GlKnownFeatureBits(shader_features_);
    const VertexAttribute* a = layout_.attributes;
    key.vertex.inputs = static_cast<uint8_t>(
        (a[0].type == AttributeType::kShortNormalized ? kGlPackedPosition : 0) |
        (a[1].type != AttributeType::kNone ? kGlHasNormal : 0) |
        (a[1].type == AttributeType::kUByteNormalized ? kGlByteNormal : 0) |
        (a[12].type != AttributeType::kNone && a[13].type != AttributeType::kNone ? kGlSkinned : 0) |
        (a[7].type != AttributeType::kNone ? kGlSecondSet : 0));
    // Without blend data, more than one staged matrix is a palette mesh's
    // pieces, chosen by each vertex's diffuse alpha.
    if ((key.vertex.inputs & kGlSkinned) == 0 && a[2].type != AttributeType::kNone && staged_rows_ > 3)
      key.vertex.inputs = static_cast<uint8_t>(key.vertex.inputs | kGlPalette);
    key.fragment.fixed = false;
    key.fragment.program_id = pixel_program_;
  } else if (has_pixel_shader_) {
    key.fragment.fixed = false;
    key.fragment.program_id = pixel_program_;
    // A library pixel program declares its samplers itself. Clearing the kinds keeps the bound
    // textures out of the key, so one linked program serves whatever is on the stages. A generated
    // program keeps them, as its source depends on them.
    for (auto& kind : key.fragment.samplers) kind = GlSamplerKind::kNone;
  } else {
    for (uint32_t s = 0; s < kTextureStages; ++s) {
      const uint32_t* st = stage_states_[s];
      GlStageKey& k = key.fragment.stages[s];
      k = {static_cast<uint8_t>(st[ts::kColourOp]),  static_cast<uint8_t>(st[ts::kColourArg1]),
           static_cast<uint8_t>(st[ts::kColourArg2]), static_cast<uint8_t>(st[ts::kAlphaOp]),
           static_cast<uint8_t>(st[ts::kAlphaArg1]),  static_cast<uint8_t>(st[ts::kAlphaArg2]),
           static_cast<uint8_t>(st[ts::kResultArg] == 5 ? 5 : 1)};
      // The first stage whose operation is off ends the chain. Clearing the stages from there on
      // means that states left over from an earlier pass do not lead to another program with the
      // same result.
      if (st[ts::kColourOp] <= 1 || st[ts::kColourOp] > 0xFF) {
        // This stage and the later ones are off: one key for them all.
        for (uint32_t r = s; r < kTextureStages; ++r) {
          key.fragment.stages[r] = GlStageKey{};
          key.fragment.samplers[r] = GlSamplerKind::kNone;
        }
        break;
      }
    }
    key.fragment.specular_add = render_states_[rs::kSpecularEnable] != 0;
  }

  auto it = programs_.find(key);
  if (it == programs_.end()) {
    // A build that fails is stored too, with name 0. The error is then logged once, and later
    // draws with the same key find the entry and are skipped without compiling again.
    Program program;
    std::string log;
    GLuint vs = 0, fs = 0;
    bool own_vs = false, own_fs = false;
    if (key.vertex.generated) {
      vs = CompileGlShader(GL_VERTEX_SHADER, GlFeatureVertexSource(key.vertex.features, key.vertex.inputs), &log);
      own_vs = true;
    } else if (key.vertex.fixed) {
      vs = CompileGlShader(GL_VERTEX_SHADER, GlVertexSource(key.vertex, &log), &log);
      own_vs = true;
    } else if (auto v = vertex_shaders_.find(key.vertex.program_id); v != vertex_shaders_.end()) {
      vs = v->second;
    } else {
      log = "it has no OpenGL implementation";
    }
    if (vs != 0) {
      if (key.fragment.generated) {
        fs = CompileGlShader(GL_FRAGMENT_SHADER, GlFeatureFragmentSource(key.fragment.features, key.fragment.samplers),
                             &log);
        own_fs = true;
      } else if (key.fragment.fixed) {
        fs = CompileGlShader(GL_FRAGMENT_SHADER, GlFragmentSource(key.fragment, &log), &log);
        own_fs = true;
      } else if (auto f = pixel_shaders_.find(key.fragment.program_id); f != pixel_shaders_.end()) {
        fs = f->second;
      } else {
        log = "it has no OpenGL implementation";
      }
    }
    if (vs != 0 && fs != 0) program.name = LinkGlProgram(vs, fs, &log);
    // Shaders compiled for this program alone are deleted after the link. Those from
    // vertex_shaders_ and pixel_shaders_ are shared between pairs and stay until the destructor.
    if (own_vs && vs != 0) glDeleteShader(vs);
    if (own_fs && fs != 0) glDeleteShader(fs);
    if (program.name == 0 && key.vertex.generated) {
      LOG_ERROR(logcat::kPlatform, "graphics device: the program of feature word 0x%08X cannot be built: %s",
                key.vertex.features, log.c_str());
    } else if (program.name == 0) {
      LOG_ERROR(logcat::kPlatform,
                "graphics device: the program pair (vertex %s 0x%X, pixel %s 0x%X) cannot be drawn with: %s",
                key.vertex.fixed ? "format" : "program",
                key.vertex.fixed ? key.vertex.vertex_format : key.vertex.program_id,
                key.fragment.fixed ? "stages" : "program", key.fragment.fixed ? 0u : key.fragment.program_id,
                log.c_str());
    } else {
      if (key.vertex.generated) {
        ++generated_programs_;
        LOG_INFO(logcat::kPlatform, "graphics device: program for feature word 0x%08X built (inputs 0x%X)",
                 key.vertex.features, key.vertex.inputs);
      }
      const GLuint p = program.name;
      // A location of -1 means the program has no such uniform, or does not use it.
      // UploadConstants, BindTextures and BindStreams test for this, so one set of upload code
      // serves both library and generated programs.
      program.viewport = glGetUniformLocation(p, "uViewport");
      program.depth_range = glGetUniformLocation(p, "uDepthRange");
      program.short_inputs = glGetUniformLocation(p, "uShortInputs");
      program.world_view_projection = glGetUniformLocation(p, "uWorldViewProjection");
      program.texture_matrix = glGetUniformLocation(p, "uTextureMatrix");
      program.pixel_constants = glGetUniformLocation(p, "uPc");
      program.tex_scale = glGetUniformLocation(p, "uTexScale");
      program.tfactor = glGetUniformLocation(p, "uTFactor");
      program.alpha_kill = glGetUniformLocation(p, "uAlphaKill");
      program.alpha_func = glGetUniformLocation(p, "uAlphaFunc");
      program.alpha_ref = glGetUniformLocation(p, "uAlphaRef");
      program.fog_mode = glGetUniformLocation(p, "uFogMode");
      program.fog = glGetUniformLocation(p, "uFog");
      program.fog_colour = glGetUniformLocation(p, "uFogColour");
      program.fog_carry = glGetUniformLocation(p, "uFogCarry");
      program.signed_add = glGetUniformLocation(p, "uSignedAdd");
      program.packed_inputs = glGetUniformLocation(p, "uPackedInputs");
      program.bound_stages = glGetUniformLocation(p, "uBoundStages");
      const GLuint block = glGetUniformBlockIndex(p, "VertexConstants");
      if (block != GL_INVALID_INDEX) glUniformBlockBinding(p, block, 0);
      // Sampler uniforms belong to the program, so stage s is tied to unit s once and stays so.
      // glUniform1i acts on the program in use, which is why it is made current first.
      glUseProgram(p);
      for (int s = 0; s < 4; ++s) {
        const std::string name = "s" + std::to_string(s);
        const GLint loc = glGetUniformLocation(p, name.c_str());
        if (loc >= 0) glUniform1i(loc, s);
      }
      // The glUseProgram call above went past the check in Draw. With null here, Draw selects the
      // program again and the pointer and the context agree.
      current_program_ = nullptr;
    }
    it = programs_.emplace(key, program).first;
  }
  if (it->second.name == 0) return nullptr;
  return &it->second;
}

// Translates the stored words into OpenGL state, in two parts with a flag each: the sampler
// objects and then everything else. The samplers come before the early return, so that a change of
// stage states alone still reaches them.
void GlGraphicsDevice::ApplyRenderStates() {
  if (samplers_dirty_) {
    for (uint32_t s = 0; s < kTextureStages; ++s) {
      const uint32_t* st = stage_states_[s];
      const GLuint sm = samplers_[s];
      glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(st[ts::kAddressU])));
      glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(st[ts::kAddressV])));
      glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(st[ts::kAddressW])));
      float border[4];
      UnpackColour(st[ts::kBorderColour], border);
      glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
      const bool mag_linear = st[ts::kMagFilter] >= 2;
      const bool min_linear = st[ts::kMinFilter] >= 2;
      GLenum min = min_linear ? GL_LINEAR : GL_NEAREST;
      // Mip filter 0 keeps the plain filter, which reads the base level alone. Value 1 takes the
      // nearest level and values from 2 on blend two levels, each combined with the filter within
      // a level. The defaults of 2 and 2 give GL_LINEAR_MIPMAP_LINEAR.
      if (st[ts::kMipFilter] == 1) min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      if (st[ts::kMipFilter] >= 2) min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
      const float bias = BitsFloat(st[ts::kLodBias]);
      glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? std::clamp(bias, -16.0f, 16.0f) : 0.0f);
      // The state names the finest level that may be used, which is OpenGL's lower limit on the
      // level of detail: with 2, levels 0 and 1 are not sampled. The cap of 16 keeps a wild value
      // from becoming a huge float.
      glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, static_cast<float>(std::min<uint32_t>(st[ts::kMaxMipLevel], 16)));
    }
    samplers_dirty_ = false;
  }
  if (!states_dirty_) return;
  states_dirty_ = false;
  // Each state goes to OpenGL only when it differs from what the context
  // holds (gl_state_cache.h).
  GlStateCache& c = gl_state_;
  const uint32_t* r = render_states_;
  const uint32_t fill = r[rs::kFillMode];
  const GLenum polygon = fill == GL_POINT || fill == GL_LINE ? static_cast<GLenum>(fill) : GL_FILL;
  if (c.Differs(GlStateSlot::kPolygonMode, polygon)) glPolygonMode(GL_FRONT_AND_BACK, polygon);
  // The cull mode names the winding, as seen on the screen, of the faces
  // that are not drawn; the screen's winding is OpenGL's reversed (the
  // target's top row is stored first).
  if (r[rs::kCullMode] == 0x900 || r[rs::kCullMode] == 0x901) {
    SetCapability(GlStateSlot::kCullFaceEnable, GL_CULL_FACE, true);
    if (c.Differs(GlStateSlot::kFrontFace, GL_CCW)) glFrontFace(GL_CCW);
    // 0x900 means faces that run clockwise on the screen are left out. OpenGL sees them reversed,
    // as counter-clockwise, and those are its front faces here, so GL_FRONT is culled. 0x901 is
    // the opposite case. Other values turn culling off.
    const GLenum face = r[rs::kCullMode] == 0x900 ? GL_FRONT : GL_BACK;
    if (c.Differs(GlStateSlot::kCullFace, face)) glCullFace(face);
  } else {
    SetCapability(GlStateSlot::kCullFaceEnable, GL_CULL_FACE, false);
  }
  SetCapability(GlStateSlot::kDepthTestEnable, GL_DEPTH_TEST, depth_target_ && r[rs::kZEnable] != 0);
  const GLenum depth_func = CompareFunc(r[rs::kZFunc], GL_LEQUAL);
  if (c.Differs(GlStateSlot::kDepthFunc, depth_func)) glDepthFunc(depth_func);
  const GLboolean depth_mask = r[rs::kZWriteEnable] != 0 ? GL_TRUE : GL_FALSE;
  if (c.Differs(GlStateSlot::kDepthMask, depth_mask)) glDepthMask(depth_mask);
  const float slope = BitsFloat(r[rs::kSlopeScale]), offset = BitsFloat(r[rs::kDepthOffset]);
  if (r[rs::kSolidOffsetEnable] != 0 || r[rs::kZBias] != 0) {
    SetCapability(GlStateSlot::kPolygonOffsetFillEnable, GL_POLYGON_OFFSET_FILL, true);
    // The z bias pulls a surface toward the viewer, hence the minus sign. A bias of 2 with the
    // solid offset off gives factor 0 and units -2; with slope 1 and offset 1.5 switched on as
    // well, factor 1 and units -0.5. Slopes and offsets that are not finite count as 0.
    const float bias = -static_cast<float>(std::min<uint32_t>(r[rs::kZBias], 16));
    const float factor = r[rs::kSolidOffsetEnable] && std::isfinite(slope) ? slope : 0.0f;
    const float units = (r[rs::kSolidOffsetEnable] && std::isfinite(offset) ? offset : 0.0f) + bias;
    if (c.Differs(GlStateSlot::kPolygonOffset, GlStateCache::Bits(factor), GlStateCache::Bits(units)))
      glPolygonOffset(factor, units);
  } else {
    SetCapability(GlStateSlot::kPolygonOffsetFillEnable, GL_POLYGON_OFFSET_FILL, false);
  }
  SetCapability(GlStateSlot::kDepthClampEnable, GL_DEPTH_CLAMP, (r[rs::kDepthClipControl] & 0x10) != 0);

  SetCapability(GlStateSlot::kBlendEnable, GL_BLEND, r[rs::kAlphaBlendEnable] != 0);
  const GLenum source = BlendFactor(r[rs::kSrcBlend], GL_SRC_ALPHA);
  const GLenum destination = BlendFactor(r[rs::kDestBlend], GL_ONE_MINUS_SRC_ALPHA);
  // A fogged multiplying pass adds the fog colour and scales the picture by
  // its second output; alpha blends as the pass asks.
  if (CarriesFog(FogBlendOf(r))) {
    // Both branches use the same cache slot with four values, so going from a fog-carrying pass to
    // a plain one, or back, is seen as a change even when the alpha factors stay the same.
    if (c.Differs(GlStateSlot::kBlendFunc, GL_ONE, GL_SRC1_COLOR, source, destination))
      glBlendFuncSeparate(GL_ONE, GL_SRC1_COLOR, source, destination);
  } else if (c.Differs(GlStateSlot::kBlendFunc, source, destination, source, destination)) {
    glBlendFunc(source, destination);
  }
  const GLenum equation = BlendEquation(r[rs::kBlendOp]);
  if (c.Differs(GlStateSlot::kBlendEquation, equation)) glBlendEquation(equation);
  float blend[4];
  UnpackColour(r[rs::kBlendColour], blend);
  if (c.Differs(GlStateSlot::kBlendColour, GlStateCache::Bits(blend[0]), GlStateCache::Bits(blend[1]),
                GlStateCache::Bits(blend[2]), GlStateCache::Bits(blend[3])))
    glBlendColor(blend[0], blend[1], blend[2], blend[3]);

  const uint32_t mask = r[rs::kColourWriteEnable];
  // The word has one byte for each channel, laid out as in a colour word: alpha from bit 24, red
  // 16, green 8, blue 0. The lowest bit of each byte counts, so 0x00010000 writes red alone.
  SetColourMask((mask >> 16) & 1, (mask >> 8) & 1, mask & 1, (mask >> 24) & 1);

  SetCapability(GlStateSlot::kStencilTestEnable, GL_STENCIL_TEST, depth_target_ && r[rs::kStencilEnable] != 0);
  const GLenum stencil_func = CompareFunc(r[rs::kStencilFunc], GL_ALWAYS);
  // The reference is cut to 8 bits, the depth of the stencil buffer. The comparison mask goes in
  // whole, since bits above the eighth have nothing to act on.
  if (c.Differs(GlStateSlot::kStencilFunc, stencil_func, r[rs::kStencilRef] & 0xFF, r[rs::kStencilMask]))
    glStencilFunc(stencil_func, static_cast<GLint>(r[rs::kStencilRef] & 0xFF), r[rs::kStencilMask]);
  const GLenum fail = StencilOp(r[rs::kStencilFail]), depth_fail = StencilOp(r[rs::kStencilZFail]),
               pass = StencilOp(r[rs::kStencilPass]);
  if (c.Differs(GlStateSlot::kStencilOp, fail, depth_fail, pass)) glStencilOp(fail, depth_fail, pass);
  SetStencilMask(r[rs::kStencilWriteMask]);
  SetCapability(GlStateSlot::kScissorTestEnable, GL_SCISSOR_TEST, false);
}

void GlGraphicsDevice::SetCapability(GlStateSlot slot, GLenum capability, bool on) {
  // The masks and switches go through gl_state_ wherever they are set, in Clear, in Draw and in
  // ApplyRenderStates. A direct glEnable elsewhere would leave the cache believing the old value,
  // and a needed call would later be left out.
  if (!gl_state_.Differs(slot, on ? 1u : 0u)) return;
  if (on) glEnable(capability);
  else glDisable(capability);
}

void GlGraphicsDevice::SetColourMask(bool red, bool green, bool blue, bool alpha) {
  if (gl_state_.Differs(GlStateSlot::kColourMask, red, green, blue, alpha)) glColorMask(red, green, blue, alpha);
}

void GlGraphicsDevice::SetDepthMask(bool write) {
  if (gl_state_.Differs(GlStateSlot::kDepthMask, write ? GL_TRUE : GL_FALSE)) glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlGraphicsDevice::SetStencilMask(uint32_t mask) {
  if (gl_state_.Differs(GlStateSlot::kStencilMask, mask)) glStencilMask(mask);
}

// Sends the constants and uniforms the program uses. The program must be in use already, because
// glUniform calls act on the current one. Vertex constants sit in a buffer shared by the programs
// and are sent when changed; the plain uniforms belong to one program and are sent for each draw.
void GlGraphicsDevice::UploadConstants(const Program& p) {
  if (constants_dirty_) {
    glBindBuffer(GL_UNIFORM_BUFFER, constant_buffer_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof vertex_constants_, vertex_constants_);
    constants_dirty_ = false;
  }
  const uint32_t* r = render_states_;
  if (p.viewport >= 0)
    glUniform4f(p.viewport, static_cast<float>(viewport_[0]), static_cast<float>(viewport_[1]),
                static_cast<float>(std::max(1u, viewport_[2])), static_cast<float>(std::max(1u, viewport_[3])));
  if (p.depth_range >= 0) glUniform2f(p.depth_range, depth_range_[0], depth_range_[1]);
  if (p.world_view_projection >= 0) {
    float view_projection[16], wvp[16];
    Multiply(transforms_[static_cast<uint32_t>(TransformSlot::kView)],
             transforms_[static_cast<uint32_t>(TransformSlot::kProjection)], view_projection);
    // With row vectors the order is world, then view, then projection, from left to right. The
    // view-projection product is formed first, and the world matrix is put in front of it.
    Multiply(transforms_[static_cast<uint32_t>(TransformSlot::kWorld)], view_projection, wvp);
    // Uploaded as stored: OpenGL reads it transposed, so matrix x column
    // vector is the device's row vector x matrix.
    glUniformMatrix4fv(p.world_view_projection, 1, GL_FALSE, wvp);
  }
  if (p.texture_matrix >= 0)
    glUniformMatrix4fv(p.texture_matrix, 4, GL_FALSE,
                       transforms_[static_cast<uint32_t>(TransformSlot::kTexture0)]);
  if (p.pixel_constants >= 0) glUniform4fv(p.pixel_constants, kPixelConstantRegisters, &pixel_constants_[0][0]);
  if (p.tfactor >= 0) {
    float f[4];
    UnpackColour(r[rs::kTextureFactor], f);
    glUniform4fv(p.tfactor, 1, f);
  }
  if (p.alpha_func >= 0) {
    const GLenum func = CompareFunc(r[rs::kAlphaFunc], GL_ALWAYS);
    // The comparison is sent as a number from 0 to 7: GL_LEQUAL, 0x203, becomes 3. With the test
    // off, 7 is sent, the number of GL_ALWAYS, so the shader needs no separate switch.
    glUniform1i(p.alpha_func, r[rs::kAlphaTestEnable] != 0 ? static_cast<GLint>(func - GL_NEVER) : 7);
  }
  if (p.alpha_ref >= 0) glUniform1i(p.alpha_ref, static_cast<GLint>(std::min<uint32_t>(r[rs::kAlphaRef], 255)));
  int kill = 0;
  // One bit for each stage, so stages 0 and 2 give 5. Only the value 4 of the state switches the
  // test on.
  for (uint32_t s = 0; s < kTextureStages; ++s)
    if (stage_states_[s][ts::kAlphaKill] == 4) kill |= 1 << s;
  if (p.alpha_kill >= 0) glUniform1i(p.alpha_kill, kill);
  if (p.fog_mode >= 0) {
    const uint32_t mode = r[rs::kFogTableMode];
    // Mode 0 tells the shader to leave fog out. It is sent when fog is off and also for a mode
    // outside 1 to 3, the same cases in which FogBlendOf falls back to the plain fog colour.
    glUniform1i(p.fog_mode, r[rs::kFogEnable] != 0 && mode >= 1 && mode <= 3 ? static_cast<GLint>(mode) : 0);
  }
  if (p.fog_carry >= 0) {
    const GlFogBlend b = FogBlendOf(r);
    glUniform1f(p.fog_carry, b == GlFogBlend::kCarryDoubledMultiply ? 2.0f : b == GlFogBlend::kCarryMultiply ? 1.0f : 0.0f);
  }
  if (p.fog >= 0)
    glUniform4f(p.fog, BitsFloat(r[rs::kFogStart]), BitsFloat(r[rs::kFogEnd]), BitsFloat(r[rs::kFogDensity]), 0.0f);
  if (p.fog_colour >= 0) {
    float c[4];
    UnpackColour(r[rs::kFogColour], c);
    // An added pass fades toward black: the picture below holds the fog.
    if (FogBlendOf(r) == GlFogBlend::kTowardBlack) c[0] = c[1] = c[2] = 0.0f;
    glUniform3f(p.fog_colour, c[0], c[1], c[2]);
  }
}

// Puts a texture and a sampler on each unit and tells the shader how to scale the coordinates.
// Late changes are caught here: a new palette, processor writes and textures not yet uploaded. It
// runs after BindTargets, since it has to know which texture the draw writes to.
void GlGraphicsDevice::BindTextures(const Program& p) {
  float scale[kTextureStages][4];
  const Texture* target = colour_target_ ? Find(colour_target_) : nullptr;
  GLint bound = 0;
  for (uint32_t s = 0; s < kTextureStages; ++s) {
    scale[s][0] = scale[s][1] = scale[s][2] = 1.0f;
    scale[s][3] = 0.0f;
    glActiveTexture(GL_TEXTURE0 + s);
    glBindSampler(s, samplers_[s]);
    const ResourceHandle h = stage_textures_[s];
    Texture* t = h ? Find(h) : nullptr;
    TextureDesc desc;
    if (t == nullptr || !recorder_.GetTextureDesc(h, &desc)) {
      // An empty stage still gets a texture, left over from no earlier draw. Its bit in `bound`
      // stays 0 and its scale stays 1, so the shader can tell that nothing was set.
      glBindTexture(GL_TEXTURE_2D, placeholder_);
      continue;
    }
    const FormatInfo* info = FindFormatInfo(desc.format);
    if (info != nullptr && info->palette && palette_) {
      // A palette can be edited in place, so the same handle does not prove the same colours. The
      // hash is taken for each draw with a palette texture; a difference causes the texture to be
      // decoded again.
      const uint8_t* entries = recorder_.ResourceMemory(palette_);
      if (entries != nullptr && recorder_.ResourceBytes(palette_) >= 1024 &&
          (t->palette_id != palette_.id || t->palette_hash != Fnv(entries, 1024)))
        t->cpu_dirty = true;
    }
    if (t->cpu_dirty || t->name == 0) Upload(h.id, *t);
    glActiveTexture(GL_TEXTURE0 + s);
    GLuint name = t->name;
    // Reading a texture while drawing into it has no defined result in OpenGL. The test is by
    // OpenGL name, and a placeholder is left out because it holds no picture.
    if (target != nullptr && t->name == target->name && !t->placeholder) {
      // The draw samples its own target: it reads a copy taken before it.
      if (scratch_ == 0 || scratch_width_ != desc.width || scratch_height_ != desc.height) {
        if (scratch_ == 0) glGenTextures(1, &scratch_);
        glBindTexture(GL_TEXTURE_2D, scratch_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, desc.width, desc.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        scratch_width_ = desc.width;
        scratch_height_ = desc.height;
      }
      // The draw framebuffer set by BindTargets is noted and bound again after the copy, so the
      // draw still goes to its target.
      GLint draw_fbo = 0;
      glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name, 0);
      glBindTexture(GL_TEXTURE_2D, scratch_);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, desc.width, desc.height);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fbo));
      name = scratch_;
    }
    glBindTexture(name == scratch_ ? GL_TEXTURE_2D : t->target, name);
    if (!t->placeholder) bound |= 1 << s;
    if (info != nullptr && info->storage == FormatStorage::kLinear && !t->placeholder) {
      // Linear textures are addressed in texels, while OpenGL wants 0 to 1. For a width of 640 the
      // scale is 1 / 640, and coordinate 320 becomes 0.5. Other textures keep the scale 1. A
      // placeholder keeps it too, since its real size is 1 x 1.
      scale[s][0] = 1.0f / static_cast<float>(desc.width);
      scale[s][1] = 1.0f / static_cast<float>(desc.height);
      scale[s][2] = 1.0f / static_cast<float>(std::max(1u, desc.depth));
      scale[s][3] = 1.0f;
    }
  }
  if (p.tex_scale >= 0) glUniform4fv(p.tex_scale, kTextureStages, &scale[0][0]);
  if (p.bound_stages >= 0) glUniform1i(p.bound_stages, bound);
}

// Makes vertex `first_vertex` the first one OpenGL reads, whichever buffer it comes from. Streamed
// vertices are copied from that point, so they start at 0; in a kept buffer the start is an
// offset. Draw can therefore always count from 0. Vertices passed by pointer take the place of
// stream 0.
void GlGraphicsDevice::BindStreams(uint32_t first_vertex, uint32_t vertex_count, const uint8_t* up_data,
                                   uint32_t up_stride) {
  const uint8_t* base[kVertexStreams] = {};
  uint32_t stride[kVertexStreams] = {};
  // The OpenGL buffer each stream reads and where its first vertex lies in it.
  GLuint buffer[kVertexStreams] = {};
  size_t start[kVertexStreams] = {};
  for (uint32_t s = 0; s < kVertexStreams; ++s) {
    if (s == 0 && up_data != nullptr) {
      base[s] = up_data;
      stride[s] = up_stride;
    } else if (streams_[s].buffer) {
      const uint8_t* memory = recorder_.ResourceMemory(streams_[s].buffer);
      if (memory == nullptr) continue;
      base[s] = memory + streams_[s].offset;
      stride[s] = streams_[s].stride;
      // Where the first vertex lies in the buffer: offset 64, vertex 10 and stride 32 give 64 +
      // 320 = 384. The kept buffer is used when the whole range from there fits inside the
      // resource.
      const size_t from = streams_[s].offset + size_t{first_vertex} * stride[s];
      if (stride[s] != 0 && from + size_t{vertex_count} * stride[s] <= recorder_.ResourceBytes(streams_[s].buffer)) {
        buffer[s] = KeptBufferName(streams_[s].buffer);
        if (buffer[s] != 0) start[s] = from;
      }
    }
    if (base[s] == nullptr || buffer[s] != 0) continue;
    buffer[s] = vertex_buffers_[s];
    if (stride[s] == 0) continue;
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffers_[s]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size_t{vertex_count} * stride[s]),
                 base[s] + size_t{first_vertex} * stride[s], GL_STREAM_DRAW);
  }
  GLint shorts = 0, packed = 0;
  if (program_selected_) {
    for (uint32_t r = 0; r < kVertexInputRegisters; ++r) {
      const VertexAttribute& a = layout_.attributes[r];
      const uint32_t s = a.stream;
      if (a.type == AttributeType::kNone || s >= kVertexStreams || base[s] == nullptr) {
        glDisableVertexAttribArray(r);
        // An input without a stream takes the constant value from vertex_data_ for all vertices.
        // The array has to be switched off for this, as an earlier draw may have left it on.
        glVertexAttrib4fv(r, vertex_data_[r]);
        continue;
      }
      glBindBuffer(GL_ARRAY_BUFFER, buffer[s]);
      const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(start[s] + a.offset));
      const GLsizei st = static_cast<GLsizei>(stride[s]);
      switch (a.type) {
        case AttributeType::kFloat: glVertexAttribPointer(r, a.count, GL_FLOAT, GL_FALSE, st, offset); break;
        case AttributeType::kShort:
          glVertexAttribPointer(r, a.count, GL_SHORT, GL_FALSE, st, offset);
          // Plain 16-bit inputs arrive in the shader as whole numbers and not as fractions. The
          // bit for the register tells the shader so: registers 6 and 7 together give 0xC0.
          shorts |= 1 << r;
          break;
        case AttributeType::kShortNormalized:
          glVertexAttribPointer(r, a.count, GL_SHORT, GL_TRUE, st, offset);
          if (r == 0) packed |= kGlPackedPositionInput;
          break;
        case AttributeType::kUByteNormalized:
          glVertexAttribPointer(r, a.count, GL_UNSIGNED_BYTE, GL_TRUE, st, offset);
          if (r == 1) packed |= kGlByteNormalInput;
          break;
        // The size GL_BGRA tells OpenGL that blue comes first in memory, which is how a 0xAARRGGBB
        // word lies there, so the shader receives red, green, blue and alpha in their usual
        // places.
        case AttributeType::kColour: glVertexAttribPointer(r, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, st, offset); break;
        case AttributeType::kPackedNormal:
        case AttributeType::kNone:
          glDisableVertexAttribArray(r);
          glVertexAttrib4fv(r, vertex_data_[r]);
          continue;
      }
      glEnableVertexAttribArray(r);
    }
  } else {
    // Without a program the vertex format alone says which inputs there are and where. They are
    // all taken from stream 0, interleaved, with its stride.
    const GlFixedLayout layout = DecodeFixedVertexFormat(vertex_format_);
    for (uint32_t r = 0; r < kVertexInputRegisters; ++r) {
      const GlFixedLayout::Input& in = layout.inputs[r];
      if (in.floats == 0 || base[0] == nullptr) {
        glDisableVertexAttribArray(r);
        glVertexAttrib4fv(r, vertex_data_[r]);
        continue;
      }
      glBindBuffer(GL_ARRAY_BUFFER, buffer[0]);
      const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(start[0] + in.offset));
      if (in.colour) {
        glVertexAttribPointer(r, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride[0]), offset);
      } else if (in.shorts) {
        glVertexAttribPointer(r, static_cast<GLint>(in.floats), GL_SHORT, GL_FALSE, static_cast<GLsizei>(stride[0]),
                              offset);
        shorts |= 1 << r;
      } else {
        glVertexAttribPointer(r, static_cast<GLint>(in.floats), GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride[0]),
                              offset);
      }
      glEnableVertexAttribArray(r);
    }
  }
  if (current_program_ != nullptr && current_program_->short_inputs >= 0)
    glUniform1i(current_program_->short_inputs, shorts);
  if (current_program_ != nullptr && current_program_->packed_inputs >= 0)
    glUniform1i(current_program_->packed_inputs, packed);
}

bool GlGraphicsDevice::PrepareDraw(const char* what, uint32_t up_stride) {
  // Every input must lie inside its vertex: the copies made for the draw
  // hold whole vertices only.
  static constexpr uint32_t kComponentBytes[] = {0, 4, 2, 2, 1, 1, 4};
  // The byte table is indexed by the attribute type's number, so its order must follow the enum's.
  // Three floats at offset 24 need 24 + 12 = 36 bytes and are refused with a stride of 32. For
  // vertices passed by pointer, their own stride is the limit for stream 0.
  for (uint32_t r = 0; r < kVertexInputRegisters; ++r) {
    const VertexAttribute& a = layout_.attributes[r];
    if (a.type == AttributeType::kNone || a.stream >= kVertexStreams) continue;
    const uint32_t bytes = a.type == AttributeType::kColour || a.type == AttributeType::kPackedNormal
                               ? 4
                               : a.count * kComponentBytes[static_cast<int>(a.type)];
    const uint32_t stride = a.stream == 0 && up_stride != 0 ? up_stride : streams_[a.stream].stride;
    if (uint32_t{a.offset} + bytes > stride) {
      LOG_ERROR(logcat::kPlatform, "graphics device: %s: input register %u reaches past its %u-byte vertex", what, r,
                stride);
      return false;
    }
  }
  return true;
}

// Finds the span of vertices an indexed draw touches, both ends included: indices 5, 9 and 7 give
// 5 and 9. With no indices the range is returned as it was constructed.
IndexRange IndexRangeOf(const uint16_t* indices, uint32_t count) {
  IndexRange range;
  if (count == 0) return range;
  range.lowest = range.highest = indices[0];
  for (uint32_t i = 1; i < count; ++i) {
    range.lowest = std::min<uint32_t>(range.lowest, indices[i]);
    range.highest = std::max<uint32_t>(range.highest, indices[i]);
  }
  return range;
}

void GlGraphicsDevice::Draw(const char* what, Primitive type, uint32_t count, const uint16_t* indices, uint32_t first,
                            const void* up_data, uint32_t up_stride) {
  // Comes before anything that asks the state cache, as the host may have drawn since the last
  // call. The checks that follow refuse a draw before any state for it has been sent.
  SyncWithHost();
  if (count > kMaxDrawVertices) {
    LOG_ERROR(logcat::kPlatform, "graphics device: %s: %u vertices are over the 17-bit count of a draw; refused", what,
              count);
    return;
  }
  // A quad list becomes indexed triangles, whose indices are 16-bit.
  if (type == Primitive::kQuadList && indices == nullptr && count > 0x10000u) {
    LOG_ERROR(logcat::kPlatform, "graphics device: %s: a quad list of %u vertices is over the 16-bit indices; refused",
              what, count);
    return;
  }
  // The targets come first because a draw without a usable colour target needs no program,
  // textures or vertices. BindTargets also uploads the target if the processor wrote to it, so the
  // draw lands on top of those writes.
  if (count == 0 || BindTargets() == 0) return;
  const uint8_t* up = static_cast<const uint8_t*>(up_data);
  if (!program_selected_) {
    // The fixed-function counterpart of PrepareDraw: the bytes the vertex format calls for must
    // fit into the stride, or the last vertex would be read past the end of the copy.
    const uint32_t needed = DecodeFixedVertexFormat(vertex_format_).stride;
    const uint32_t stride = up != nullptr ? up_stride : streams_[0].stride;
    if (needed > stride) {
      LOG_ERROR(logcat::kPlatform,
                "graphics device: vertex format 0x%X needs %u bytes a vertex, the stream gives %u; draw skipped",
                vertex_format_, needed, stride);
      return;
    }
  } else if (!PrepareDraw(what, up != nullptr ? up_stride : 0)) {
    return;
  }
  const Program* program = UseProgram();
  if (program == nullptr) return;
  // current_program_ points at an entry of programs_, whose entries stay until the device is
  // destroyed. The uniform uploads below and in BindStreams depend on the right program being in
  // use from here on.
  if (current_program_ != program) {
    glUseProgram(program->name);
    current_program_ = program;
  }
  glBindVertexArray(vertex_array_);
  ApplyRenderStates();
  UploadConstants(*program);
  BindTextures(*program);

  // An indexed draw copies only the vertices its indices reach, lowest to
  // highest; the draw's base vertex takes the lowest off every index.
  const uint16_t* draw_indices = indices;
  uint32_t index_count = indices ? count : 0;
  uint32_t vertex_count = count;
  GLint base_vertex = 0;
  if (indices != nullptr) {
    const IndexRange range = IndexRangeOf(indices, count);
    // Indices 5, 9 and 7 need 5 vertices from number 5 on. A base vertex of -5 then turns index 5
    // into 0, the first vertex of the copy, and index 9 into 4.
    vertex_count = range.highest - range.lowest + 1;
    first = range.lowest;
    base_vertex = -static_cast<GLint>(range.lowest);
  }
  if (type == Primitive::kQuadList) {
    quad_indices_.clear();
    // Corners left over after the last full quad are dropped, so 10 vertices make 2 quads. Each
    // quad becomes the triangles 0, 1, 2 and 0, 2, 3, which keep its winding: the second quad
    // gives 4, 5, 6 and 4, 6, 7.
    const uint32_t quads = count / 4;
    for (uint32_t q = 0; q < quads; ++q) {
      const uint32_t b = q * 4;
      const uint32_t v[4] = {indices ? indices[b] : b, indices ? indices[b + 1] : b + 1,
                             indices ? indices[b + 2] : b + 2, indices ? indices[b + 3] : b + 3};
      for (uint32_t k : {0, 1, 2, 0, 2, 3}) quad_indices_.push_back(static_cast<uint16_t>(v[k]));
    }
    draw_indices = quad_indices_.data();
    index_count = static_cast<uint32_t>(quad_indices_.size());
  }
  BindStreams(first, vertex_count, up, up_stride);
  const GLenum mode = GlPrimitive(type);
  if (draw_indices != nullptr) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(size_t{index_count} * 2), draw_indices,
                 GL_STREAM_DRAW);
  }
  auto issue = [&] {
    if (draw_indices != nullptr)
      glDrawElementsBaseVertex(mode, static_cast<GLsizei>(index_count), GL_UNSIGNED_SHORT, nullptr, base_vertex);
    else glDrawArrays(mode, 0, static_cast<GLsizei>(count));
  };
  if (render_states_[rs::kAlphaBlendEnable] != 0 && render_states_[rs::kBlendOp] == kSignedAddBlendOp) {
    // Signed add (destination + source - 0.5) has no OpenGL equation: the
    // draw is made twice, first adding what the source holds above one
    // half, then taking off what it lacks below one half. The second pass
    // leaves depth and stencil as the first one wrote them.
    if (program->signed_add >= 0) glUniform1i(program->signed_add, 1);
    // Two examples: a source of 0.75 adds 0.25 in this pass and takes nothing off in the next,
    // while 0.375 adds nothing here and takes 0.125 off in the next. Both come to destination +
    // source - 0.5.
    issue();
    if (program->signed_add >= 0) glUniform1i(program->signed_add, 2);
    const GLenum source = BlendFactor(render_states_[rs::kSrcBlend], GL_SRC_ALPHA);
    if (gl_state_.Differs(GlStateSlot::kBlendFunc, source, GL_ONE, source, GL_ONE))
      glBlendFuncSeparate(source, GL_ONE, source, GL_ONE);
    if (gl_state_.Differs(GlStateSlot::kBlendEquation, GL_FUNC_REVERSE_SUBTRACT))
      glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    SetDepthMask(false);
    SetStencilMask(0);
    issue();
    if (program->signed_add >= 0) glUniform1i(program->signed_add, 0);
    // The blend factors, the equation and the masks now differ from the render states. The flag
    // makes the next draw set them again, even if no state changes in between.
    states_dirty_ = true;
  } else {
    issue();
  }
  MarkDrawn();
}

// ---- Visibility tests ------------------------------------------------------------------------

void GlGraphicsDevice::BeginVisibilityTest() {
  const uint32_t before = recorder_.ViolationCount();
  recorder_.BeginVisibilityTest();
  if (Broke(before)) return;
  // Query objects are used again and not made for each test. An open query is taken out of the
  // spare list, so it belongs to one holder at a time.
  if (spare_queries_.empty()) {
    GLuint q = 0;
    glGenQueries(1, &q);
    spare_queries_.push_back(q);
  }
  open_query_ = spare_queries_.back();
  spare_queries_.pop_back();
  glBeginQuery(GL_SAMPLES_PASSED, open_query_);
}

void GlGraphicsDevice::EndVisibilityTest(uint32_t index) {
  recorder_.EndVisibilityTest(index);
  // Zero means no query was begun, for instance because the recorder refused the begin; ending one
  // then would be an OpenGL error. The recorder hears of the call either way.
  if (open_query_ == 0) return;
  glEndQuery(GL_SAMPLES_PASSED);
  auto [it, added] = queries_.emplace(index, open_query_);
  // The index already has a test whose result was not fetched. The new test takes its place, and
  // the older query goes back to the spare list.
  if (!added) {
    spare_queries_.push_back(it->second);
    it->second = open_query_;
  }
  open_query_ = 0;
}

// The count comes from OpenGL but is passed on through the recorder, which gives the caller its
// answer. Once the result has been fetched the query is free for another test, and later questions
// about the same index go straight to the recorder.
bool GlGraphicsDevice::GetVisibilityTestResult(uint32_t index, uint32_t* pixels) {
  const auto it = queries_.find(index);
  if (it == queries_.end()) return recorder_.GetVisibilityTestResult(index, pixels);
  GLuint available = 0;
  glGetQueryObjectuiv(it->second, GL_QUERY_RESULT_AVAILABLE, &available);
  if (!available) {
    // Without the flush the commands could sit in the driver's queue, and a caller that asks again
    // and again might wait for a result that was never going to be worked out.
    glFlush();
    recorder_.ScriptVisibilityResult(index, 0, 1);
    return recorder_.GetVisibilityTestResult(index, pixels);
  }
  GLuint samples = 0;
  glGetQueryObjectuiv(it->second, GL_QUERY_RESULT, &samples);
  spare_queries_.push_back(it->second);
  queries_.erase(it);
  recorder_.ScriptVisibilityResult(index, samples, 0);
  return recorder_.GetVisibilityTestResult(index, pixels);
}

// ---- Synchronisation ---------------------------------------------------------------------

void GlGraphicsDevice::KickPushBuffer() {
  recorder_.KickPushBuffer();
  glFlush();
}

uint32_t GlGraphicsDevice::InsertFence() {
  const uint32_t fence = recorder_.InsertFence();
  // Fences nobody asks about are dropped once many are waiting.
  constexpr size_t kMaxFences = 256;
  // Dropping a sync object means the question can no longer be answered for that fence.
  // IsFencePending then reports it as done and BlockOnFence returns at once.
  if (fences_.size() >= kMaxFences) {
    for (auto& [n, sync] : fences_) glDeleteSync(sync);
    fences_.clear();
  }
  fences_[fence] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  return fence;
}

bool GlGraphicsDevice::IsFencePending(uint32_t fence) {
  recorder_.IsFencePending(fence);
  const auto it = fences_.find(fence);
  if (it == fences_.end()) return false;
  // A timeout of 0 asks without waiting. Only an expired timeout counts as pending; a failed wait
  // is treated as finished, so a caller that polls does not do so for ever. The sync object is
  // deleted once the answer is known.
  const GLenum status = glClientWaitSync(it->second, 0, 0);
  if (status == GL_TIMEOUT_EXPIRED) return true;
  glDeleteSync(it->second);
  fences_.erase(it);
  return false;
}

void GlGraphicsDevice::BlockOnFence(uint32_t fence) {
  recorder_.BlockOnFence(fence);
  const auto it = fences_.find(fence);
  if (it == fences_.end()) return;
  // Waits in steps of one second (1,000,000,000 ns) for as long as the timeout runs out. The flush
  // bit makes sure the fence itself has been sent to the graphics processor. The loop ends on a
  // failed wait as well as on success.
  while (glClientWaitSync(it->second, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull) == GL_TIMEOUT_EXPIRED) {
  }
  glDeleteSync(it->second);
  fences_.erase(it);
}

void GlGraphicsDevice::BlockUntilIdle() {
  recorder_.BlockUntilIdle();
  glFinish();
}

void GlGraphicsDevice::BlockUntilNotBusy(ResourceHandle resource) {
  recorder_.BlockUntilNotBusy(resource);
  // OpenGL has no wait for a single resource here, so the device waits for all work handed over so
  // far. That includes whatever uses this resource.
  glFinish();
}

}  // namespace platform
