#pragma once
// The graphics device: every operation the renderer draws through. A backend
// (the headless recording device, or a real one) is chosen at start-up and
// installed with SetGraphicsDevice.
//
// Numbers are the device's own: render states 0 to 0xA5 and texture-stage
// states 0 to 0x1F on four stages, the device format numbers of
// device_formats.h, vertex constants by load slot 0 to 191 (device register
// = slot - 96), pixel constants c0 to c7, vertex-program memory of 136
// instruction slots. Resources are named by handles; a handle stays invalid
// for ever once its last reference is released.
//
// The display is 640 x 480 with a 32-bit back buffer, a front buffer and a
// 24-bit depth, 8-bit stencil buffer. Present exchanges the memory behind the
// back and front buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/texture_layout.h"

namespace platform {

inline constexpr uint32_t kDisplayWidth = 640;
inline constexpr uint32_t kDisplayHeight = 480;

// ---- Presentation and video mode -------------------------------------------

inline constexpr uint32_t kMultisampleNone = 0x11;
inline constexpr uint32_t kMultisampleAntialias = 0x1121;
inline constexpr uint32_t kPresentFlagWidescreen = 0x10;
inline constexpr uint32_t kPresentFlagProgressive = 0x40;
// Presentation intervals: every second vertical blank (at once when late), or
// immediately.
inline constexpr uint32_t kPresentIntervalTwoImmediate = 0x80000002u;
inline constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

struct PresentParams {
  uint32_t width = kDisplayWidth;
  uint32_t height = kDisplayHeight;
  uint32_t back_format = device_format::kA8R8G8B8;
  uint32_t back_buffer_count = 1;
  uint32_t depth_format = device_format::kD24S8;  // 0: no depth buffer
  uint32_t multisample = kMultisampleNone;
  uint32_t flags = 0;
  uint32_t refresh_rate = 0;  // 0: the standard's own
  uint32_t interval = kPresentIntervalTwoImmediate;
};

// The console's video standard and flags.
inline constexpr uint32_t kVideoStandardNtscM = 1;
inline constexpr uint32_t kVideoStandardNtscJ = 2;
inline constexpr uint32_t kVideoStandardPal = 3;
inline constexpr uint32_t kVideoFlagWidescreen = 0x01;
inline constexpr uint32_t kVideoFlag480p = 0x08;
inline constexpr uint32_t kVideoFlagPal60 = 0x40;

struct VideoMode {
  uint32_t standard = kVideoStandardNtscM;
  uint32_t flags = 0;
};

// Three 256-entry ramps, applied to the display at the next vertical blank.
struct GammaRamp {
  uint8_t red[256];
  uint8_t green[256];
  uint8_t blue[256];
  static GammaRamp Identity();
  bool operator==(const GammaRamp&) const = default;
};

// ---- Resources ----------------------------------------------------------------

struct ResourceHandle {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const ResourceHandle&) const = default;
};

enum class FrameBuffer : uint8_t { kBack = 0, kFront = 1, kDepth = 2 };

// Lock flags: do not wait for the device to finish with the texture; return
// memory for write-combined writing.
inline constexpr uint32_t kLockNoWait = 0x20;
inline constexpr uint32_t kLockWriteCombined = 0x40;

// What a texture lock hands out: swizzled levels as an unswizzled staging
// copy (swizzled back at the last unlock), linear and block levels in place.
struct LockedBox {
  uint8_t* bits = nullptr;  // null when the lock failed
  uint32_t row_pitch = 0;
  uint32_t slice_pitch = 0;
  uint32_t width = 0, height = 0, depth = 0;
};

// The displayed frame surface as a CPU lock of the front buffer gives it.
struct LockedSurface {
  uint32_t* pixels = nullptr;  // null when the lock failed
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pitch = 0;  // in pixels
};

// ---- Clears -----------------------------------------------------------------------

inline constexpr uint32_t kClearDepth = 0x01;
inline constexpr uint32_t kClearStencil = 0x02;
inline constexpr uint32_t kClearRed = 0x10;
inline constexpr uint32_t kClearGreen = 0x20;
inline constexpr uint32_t kClearBlue = 0x40;
inline constexpr uint32_t kClearAlpha = 0x80;
inline constexpr uint32_t kClearColour = 0xF0;

// ---- States and transforms ---------------------------------------------------

inline constexpr uint32_t kRenderStateCount = 0xA6;        // device render states 0..0xA5
inline constexpr uint32_t kTextureStageStateCount = 0x20;  // per stage, 0..0x1F
inline constexpr uint32_t kTextureStages = 4;

enum class TransformSlot : uint8_t {
  kView = 0,
  kProjection = 1,
  kWorld = 2,
  kTexture0 = 3,
  kTexture1 = 4,
  kTexture2 = 5,
  kTexture3 = 6,
};
inline constexpr uint32_t kTransformSlotCount = 7;

// The fixed-function material (lighting stays off; kept for completeness).
struct FixedMaterial {
  float diffuse[4] = {1, 1, 1, 1};
  float ambient[4] = {1, 1, 1, 1};
  float specular[4] = {0, 0, 0, 0};
  float emissive[4] = {0, 0, 0, 0};
  float power = 0;
};

// ---- Programs and constants ---------------------------------------------------

inline constexpr uint32_t kVertexConstantSlots = 192;  // load slots; register = slot - 96
inline constexpr uint32_t kVertexConstantRegisterBias = 96;
inline constexpr uint32_t kPixelConstantRegisters = 8;
inline constexpr uint32_t kVertexInputRegisters = 16;
inline constexpr uint32_t kVertexProgramMemory = 136;  // instruction slots

// Constant mode: 96 constants (load slots 96..191, the fixed-function mode)
// or all 192.
enum class ConstantMode : uint8_t { k96 = 0, k192 = 1 };

// A vertex program: the id that names its implementation in a backend, its
// size in instruction slots, and the requirement word of its table entry,
// passed through unchanged.
struct ProgramDesc {
  uint32_t id = 0;
  uint32_t instruction_count = 0;
  uint32_t requirement_word = 0;
};

// A pixel definition: the 60-word register-combiner record plus the id of the
// program that implements it. Backends read the constants out of the record
// (per-stage constants 0 and 1, the two final-combiner constants, and the
// three mapping words that route registers c0..c7 to them); they never
// interpret the combiner words.
struct PixelDefinition {
  static constexpr uint32_t kWords = 60;
  static constexpr uint32_t kStageConstant0 = 10;  // words 10..17: constant 0 of stages 0..7
  static constexpr uint32_t kStageConstant1 = 18;  // words 18..25: constant 1 of stages 0..7
  static constexpr uint32_t kFinalConstant0 = 43;
  static constexpr uint32_t kFinalConstant1 = 44;
  static constexpr uint32_t kCombinerCount = 53;
  static constexpr uint32_t kConstant0Map = 57;  // 4 bits a stage: the register stage s's constant 0 takes
  static constexpr uint32_t kConstant1Map = 58;
  static constexpr uint32_t kFinalConstantMap = 59;  // bits 0-3 final constant 0, bits 4-7 final constant 1
  static constexpr uint32_t kStages = 8;
  uint32_t words[kWords] = {};
  uint32_t program_id = 0;
};

// Where each vertex input register comes from.
enum class AttributeType : uint8_t {
  kNone = 0,
  kFloat,            // 32-bit floats
  kShort,            // 16-bit signed integers, as they are
  kShortNormalized,  // 16-bit signed, scaled to -1..1
  kUByteNormalized,  // 8-bit unsigned, scaled to 0..1
  kColour,           // 4 bytes B, G, R, A scaled to 0..1
  kPackedNormal,     // one 32-bit word of 11, 11 and 10 signed bits
};
struct VertexAttribute {
  uint8_t stream = 0;
  AttributeType type = AttributeType::kNone;
  uint8_t count = 0;  // components, 1..4
  uint16_t offset = 0;
};
struct VertexLayout {
  VertexAttribute attributes[kVertexInputRegisters];
};

// Bit of a fixed-function vertex format code: every texture-coordinate set
// is 16-bit fixed point, 2 bytes a component (t = (s + 0.5) / 2047.96875),
// in place of 4-byte floats.
inline constexpr uint32_t kFixedShortTexCoords = 0x8000;

// ---- Geometry -------------------------------------------------------------------

inline constexpr uint32_t kVertexStreams = 2;

enum class Primitive : uint32_t {
  kPointList = 1,
  kLineList = 2,
  kLineLoop = 3,
  kLineStrip = 4,
  kTriangleList = 5,
  kTriangleStrip = 6,
  kTriangleFan = 7,
  kQuadList = 8,
};

// ---- The device --------------------------------------------------------------

class IGraphicsDevice {
 public:
  virtual ~IGraphicsDevice() = default;

  // The backend's name for logs ("headless").
  virtual const char* BackendName() const = 0;

  // Lifecycle and presentation.
  virtual bool Create(const PresentParams& params) = 0;
  virtual bool Reset(const PresentParams& params) = 0;
  virtual const PresentParams& Params() const = 0;
  virtual VideoMode GetVideoMode() const = 0;
  // Shows the back buffer: the back and front buffers exchange their memory.
  virtual void Present() = 0;
  virtual uint32_t PresentCount() const = 0;
  // The device's own back, front or depth buffer, with a reference taken.
  virtual ResourceHandle GetFrameSurface(FrameBuffer which) = 0;
  virtual void SetGammaRamp(const GammaRamp& ramp) = 0;
  virtual GammaRamp GetGammaRamp() const = 0;
  uint32_t Width() const { return Params().width; }
  uint32_t Height() const { return Params().height; }

  // The front buffer locked for direct CPU drawing that shows without a
  // present (legal, disk-error and fatal screens).
  virtual LockedSurface LockFrameSurface(uint32_t flags) = 0;
  virtual void UnlockFrameSurface() = 0;
  // Copy of the displayed frame, row by row, ARGB.
  virtual std::vector<uint32_t> CaptureFrame() const = 0;

  // Targets, viewport and clears.
  // A null colour target keeps the current one; a null depth surface unbinds
  // depth.
  virtual void SetRenderTarget(ResourceHandle colour, ResourceHandle depth) = 0;
  virtual void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float min_z,
                           float max_z) = 0;
  // Clears the viewport of the current targets: the colour channels that the
  // flags name, depth to `z`, stencil to `stencil`.
  virtual void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
  void ClearColor(uint32_t argb) { Clear(kClearColour, argb, 1.0f, 0); }
  void ClearDepthStencil() { Clear(kClearDepth | kClearStencil, 0, 1.0f, 0); }

  // States, textures and transforms.
  virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
  // `view` 0 samples the texture as stored; 1 reads a depth surface's memory
  // as colour (ColourViewFormat).
  virtual void SetTexture(uint32_t stage, ResourceHandle texture, uint32_t view) = 0;
  // The palette of stage 0; a null handle unbinds it.
  virtual void SetPalette(ResourceHandle palette) = 0;
  virtual void SetTransform(TransformSlot slot, const float matrix[16]) = 0;
  virtual void SetMaterial(const FixedMaterial& material) = 0;

  // Programs and constants.
  virtual void SetConstantMode(ConstantMode mode) = 0;
  // Loads a program into program memory at `address` (instruction slots).
  virtual void LoadVertexProgram(const ProgramDesc& program, uint32_t address) = 0;
  // Draws with the program loaded at `address`, fed as `layout` says.
  virtual void SelectVertexProgram(uint32_t address, const VertexLayout& layout) = 0;
  // Draws with the fixed-function pipeline and this vertex format code
  // (kFixedShortTexCoords added: 16-bit texture coordinates).
  virtual void SelectFixedFunction(uint32_t vertex_format) = 0;
  virtual void SetVertexConstants(uint32_t load_slot, const float* values, uint32_t count) = 0;
  // Null selects the fixed-function pixel stage.
  virtual void SetPixelShader(const PixelDefinition* definition) = 0;
  // The feature-flag word of the material shader whose programs the next
  // draws use (0 outside material shaders). A backend that has no program of
  // its own for the selected pair builds one from this word.
  virtual void SetShaderFeatures(uint32_t word) = 0;
  // Builds ahead of the draws the programs of these feature words (the words
  // a level's materials composed); false with `error` naming the word and
  // the compiler's message when one cannot be built.
  virtual bool PrepareShaderFeatures(const uint32_t* words, uint32_t count, std::string* error) = 0;
  // The bits of a feature word this backend draws without (0: it draws the
  // whole word, or builds no programs from words).
  virtual uint32_t UndrawnFeatureBits(uint32_t word) const = 0;
  virtual void SetPixelConstant(uint32_t reg, const float value[4]) = 0;
  // Four floats for an input register, written straight into the command
  // stream (used in place of a stream attribute).
  virtual void SetVertexData4f(uint32_t reg, float x, float y, float z, float w) = 0;

  // Geometry and draws.
  virtual void SetStreamSource(uint32_t stream, ResourceHandle buffer, uint32_t offset, uint32_t stride) = 0;
  virtual void DrawVertices(Primitive type, uint32_t start, uint32_t count) = 0;
  virtual void DrawIndexedVertices(Primitive type, uint32_t count, const uint16_t* indices) = 0;
  // Vertices taken from CPU memory at the call.
  virtual void DrawVerticesUp(Primitive type, uint32_t count, const void* vertices, uint32_t stride) = 0;

  // Visibility tests: the pixels drawn between Begin and End are counted
  // under `index`. A result never blocks: false means not ready yet.
  virtual void BeginVisibilityTest() = 0;
  virtual void EndVisibilityTest(uint32_t index) = 0;
  virtual bool GetVisibilityTestResult(uint32_t index, uint32_t* pixels) = 0;

  // Synchronisation.
  virtual void KickPushBuffer() = 0;
  virtual uint32_t InsertFence() = 0;
  virtual bool IsFencePending(uint32_t fence) = 0;
  virtual void BlockOnFence(uint32_t fence) = 0;
  virtual void BlockUntilIdle() = 0;
  virtual void BlockUntilNotBusy(ResourceHandle resource) = 0;
  // The processor wrote device memory without a lock (a cache flush): the
  // device picks the bytes up before it next reads them.
  virtual void FlushCpuWrites(const void* address, size_t bytes) = 0;

  // Resources. A texture over `memory` (`bytes` long) uses that memory, which
  // its owner keeps; without memory the device allocates it, zeroed.
  virtual ResourceHandle CreateTexture(const TextureDesc& desc, uint8_t* memory, size_t bytes) = 0;
  virtual ResourceHandle CreateVertexBuffer(size_t bytes, uint8_t* memory) = 0;
  // The buffer's bytes are in place and change only where the processor
  // then says so (FlushCpuWrites): a device may copy them once beside its
  // draws and refresh the copy only on such a notice. A buffer never kept
  // is read from its memory at each draw.
  virtual void KeepVertexBuffer(ResourceHandle buffer) = 0;
  // 256 ARGB entries, all 0.
  virtual ResourceHandle CreatePalette() = 0;
  virtual void AddRef(ResourceHandle resource) = 0;
  // Drops one reference; the resource dies with the last. Returns the count
  // left.
  virtual uint32_t Release(ResourceHandle resource) = 0;
  // The memory of a live texture, buffer or palette (entries as 32-bit ARGB),
  // for CPU writes without a lock; null otherwise.
  virtual uint8_t* ResourceMemory(ResourceHandle resource) = 0;
  virtual size_t ResourceBytes(ResourceHandle resource) = 0;
  // The desc of a live texture; false otherwise.
  virtual bool GetTextureDesc(ResourceHandle texture, TextureDesc* desc) = 0;
  virtual LockedBox LockTexture(ResourceHandle texture, uint32_t level, uint32_t face, uint32_t flags) = 0;
  virtual void UnlockTexture(ResourceHandle texture, uint32_t level, uint32_t face) = 0;
  // Whether draws read what textures hold. A device that records draws
  // without rasterising them answers false: bytes the processor writes into
  // a texture only to be drawn are then never seen, and need not be made.
  virtual bool ReadsTextureMemory() const = 0;
};

// The installed backend (null while the headless default serves).
extern IGraphicsDevice* g_installedGraphicsDevice;
IGraphicsDevice& DefaultGraphicsDevice();
// The installed backend, else the headless default.
inline IGraphicsDevice& GraphicsDevice() {
  return g_installedGraphicsDevice != nullptr ? *g_installedGraphicsDevice : DefaultGraphicsDevice();
}
// Installs `backend` (nullptr restores the headless default) and returns the
// previous one (nullptr when that was the default). The default is made only
// when the device is asked for while none is installed.
IGraphicsDevice* SetGraphicsDevice(IGraphicsDevice* backend);

// One line about the device for the log: backend, size, frame-buffer formats
// and the number of texture formats it takes.
std::string DescribeGraphicsDevice(const IGraphicsDevice& device);

// Writes ARGB pixels as an 8-bit RGB PNG. False with `error` set on failure.
bool WritePng(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height,
              std::string* error);

}  // namespace platform
