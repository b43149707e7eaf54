#pragma once
// The headless graphics device: every resource is CPU memory (locks,
// swizzled staging copies, palettes, the frame buffers), clears fill colour,
// depth and stencil, Present exchanges the back and front buffers' memory,
// draws are recorded but not rasterised, fences are always passed and
// visibility tests follow a policy. It checks every call as it records it;
// each fault it finds is kept as a violation and logged.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/device_call.h"
#include "platform/graphics/graphics_device.h"

namespace platform {

// Sets `count` pixels to `value`, at the processor's full store width.
void FillPixels(uint32_t* pixels, size_t count, uint32_t value);

// An allocator whose new elements are left unwritten, so that the pages of a
// large buffer stay untouched until something fills them.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <typename U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PixelBuffer = std::vector<uint32_t, UnfilledAllocator<uint32_t>>;

// What the headless device finds wrong with a call.
enum class DeviceViolation : uint8_t {
  kDeadResource,       // a handle that names no live resource
  kWrongResourceKind,  // a live resource of the wrong kind
  kBadResource,        // a resource that cannot be made as asked
  kReleaseUnderflow,   // a release of the device's own last reference
  kLockOutOfRange,     // a lock or unlock of a level or face the texture lacks
  kUnlockWithoutLock,
  kLocksAtPresent,        // a lock still held when the frame is presented
  kDrawFromLocked,        // a draw while a bound texture is locked
  kDrawOutOfRange,        // vertices beyond the memory of their stream
  kIndexOutOfRange,       // an index at or beyond the stream's vertex count
  kPrimitiveCount,        // a count that is not a whole number of primitives
  kNoStream,              // a draw without stream 0
  kNoProgram,             // a draw with neither a program nor a vertex format
  kStateOutOfTable,       // a render state, texture-stage state or stage outside its table
  kConstantOutOfTable,    // a constant, register, transform or stream number outside its table
  kPixelConstantRange,    // a pixel constant outside 0..1
  kProgramMemory,         // a program that does not fit, or an address without one
  kDepthTooSmall,         // a depth surface smaller than the colour target
  kTargetFormat,          // a colour target in a depth format or a depth surface in a colour one
  kVisibilityPairing,     // a test begun twice, or ended without a begin
  kVisibilityNeverEnded,  // a result asked for a test that never ended
};
const char* DeviceViolationName(DeviceViolation violation);

struct DeviceViolationRecord {
  DeviceViolation kind;
  uint32_t frame = 0;
  std::string text;
};

class HeadlessGraphicsDevice final : public IGraphicsDevice {
 public:
  HeadlessGraphicsDevice();
  ~HeadlessGraphicsDevice() override;

  const char* BackendName() const override { return "headless"; }
  bool Create(const PresentParams& params) override;
  bool Reset(const PresentParams& params) override;
  const PresentParams& Params() const override { return params_; }
  VideoMode GetVideoMode() const override { return video_mode_; }
  void Present() override;
  uint32_t PresentCount() const override { return presents_; }
  ResourceHandle GetFrameSurface(FrameBuffer which) override;
  void SetGammaRamp(const GammaRamp& ramp) override;
  GammaRamp GetGammaRamp() const override { return gamma_; }
  LockedSurface LockFrameSurface(uint32_t flags) override;
  void UnlockFrameSurface() override;
  std::vector<uint32_t> CaptureFrame() const override;

  void SetRenderTarget(ResourceHandle colour, ResourceHandle depth) override;
  void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float min_z,
                   float max_z) override;
  void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;

  void SetRenderState(uint32_t state, uint32_t value) override;
  void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
  void SetTexture(uint32_t stage, ResourceHandle texture, uint32_t view) override;
  void SetPalette(ResourceHandle palette) override;
  void SetTransform(TransformSlot slot, const float matrix[16]) override;
  void SetMaterial(const FixedMaterial& material) override;

  void SetConstantMode(ConstantMode mode) override;
  void LoadVertexProgram(const ProgramDesc& program, uint32_t address) override;
  void SelectVertexProgram(uint32_t address, const VertexLayout& layout) override;
  void SelectFixedFunction(uint32_t vertex_format) override;
  void SetVertexConstants(uint32_t load_slot, const float* values, uint32_t count) override;
  void SetPixelShader(const PixelDefinition* definition) override;
  void SetShaderFeatures(uint32_t word) override { shader_features_ = word; }
  uint32_t ShaderFeatures() const { return shader_features_; }
  bool PrepareShaderFeatures(const uint32_t*, uint32_t, std::string*) override { return true; }
  uint32_t UndrawnFeatureBits(uint32_t) const override { return 0; }
  // Draws are recorded, never rasterised: no texture is read.
  bool ReadsTextureMemory() const override { return false; }
  void SetPixelConstant(uint32_t reg, const float value[4]) override;
  void SetVertexData4f(uint32_t reg, float x, float y, float z, float w) override;

  void SetStreamSource(uint32_t stream, ResourceHandle buffer, uint32_t offset, uint32_t stride) override;
  void DrawVertices(Primitive type, uint32_t start, uint32_t count) override;
  void DrawIndexedVertices(Primitive type, uint32_t count, const uint16_t* indices) override;
  void DrawVerticesUp(Primitive type, uint32_t count, const void* vertices, uint32_t stride) override;

  void BeginVisibilityTest() override;
  void EndVisibilityTest(uint32_t index) override;
  bool GetVisibilityTestResult(uint32_t index, uint32_t* pixels) override;

  void KickPushBuffer() override;
  uint32_t InsertFence() override;
  bool IsFencePending(uint32_t fence) override;
  void BlockOnFence(uint32_t fence) override;
  void BlockUntilIdle() override;
  void BlockUntilNotBusy(ResourceHandle resource) override;
  void FlushCpuWrites(const void* address, size_t bytes) override;

  ResourceHandle CreateTexture(const TextureDesc& desc, uint8_t* memory, size_t bytes) override;
  ResourceHandle CreateVertexBuffer(size_t bytes, uint8_t* memory) override;
  // Nothing to keep: the device reads the memory itself (not in the call log).
  void KeepVertexBuffer(ResourceHandle) override {}
  ResourceHandle CreatePalette() override;
  void AddRef(ResourceHandle resource) override;
  uint32_t Release(ResourceHandle resource) override;
  uint8_t* ResourceMemory(ResourceHandle resource) override;
  size_t ResourceBytes(ResourceHandle resource) override;
  bool GetTextureDesc(ResourceHandle texture, TextureDesc* desc) override;
  LockedBox LockTexture(ResourceHandle texture, uint32_t level, uint32_t face, uint32_t flags) override;
  void UnlockTexture(ResourceHandle texture, uint32_t level, uint32_t face) override;

  // ---- Headless only ----

  // Presentation waits until 33 ms have passed since the previous one, as a
  // display presenting every second vertical blank would. Off by default.
  void SetPaced(bool paced) { paced_ = paced; }
  bool IsLocked() const { return frame_locked_; }
  void SetVideoMode(const VideoMode& mode) { video_mode_ = mode; }

  // Keeps every call in memory (off by default); Calls() returns them.
  void SetRecordCalls(bool on) { record_calls_ = on; }
  const std::vector<DeviceCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Writes every call to `file` as it happens, one a line, each frame headed
  // by a "frame N" line (null stops). The caller keeps the file.
  void SetCallLog(std::FILE* file);
  // Violations found so far (the first 4096 are kept; all are counted).
  const std::vector<DeviceViolationRecord>& Violations() const { return violations_; }
  uint32_t ViolationCount() const { return violation_count_; }
  size_t CountViolations(DeviceViolation kind) const;
  void ClearViolations();

  // Visibility tests: every ended test reads as `pixels` (the default policy,
  // the whole display), or per index as scripted: answer "not ready" `polls`
  // times, then `pixels`.
  void SetVisiblePixels(uint32_t pixels) { visible_pixels_ = pixels; }
  void ScriptVisibilityResult(uint32_t index, uint32_t pixels, uint32_t polls);

  // The values last set, as the device holds them.
  uint32_t RenderState(uint32_t state) const { return state < kRenderStateCount ? render_states_[state] : 0; }
  uint32_t TextureStageState(uint32_t stage, uint32_t state) const;
  ResourceHandle BoundTexture(uint32_t stage) const {
    return stage < kTextureStages ? textures_[stage] : ResourceHandle{};
  }
  ResourceHandle BoundPalette() const { return palette_; }
  ResourceHandle RenderTarget() const { return colour_target_; }
  ResourceHandle DepthSurface() const { return depth_target_; }
  const float* VertexConstant(uint32_t load_slot) const;
  const float* PixelConstant(uint32_t reg) const;
  // The pixel definition last set, null for the fixed-function stage.
  const PixelDefinition* PixelShader() const { return has_pixel_shader_ ? &pixel_shader_ : nullptr; }
  // Program id loaded at an address of program memory, 0 when none starts
  // there.
  uint32_t ProgramAt(uint32_t address) const;
  uint32_t LiveResourceCount() const { return live_resources_; }
  uint32_t CurrentFrame() const { return presents_; }

 private:
  enum class Kind : uint8_t { kTexture, kBuffer, kPalette };
  struct Lock {
    uint32_t count = 0;
    std::vector<uint8_t> staging;  // unswizzled copy of a swizzled level
    LockedBox box;
  };
  struct Resource {
    Kind kind = Kind::kTexture;
    bool alive = false;
    bool frame_buffer = false;
    // A whole-surface clear waits here until the memory is next read or
    // written: most frames clear targets nobody reads back.
    bool fill_pending = false;
    // Pages of the memory may have been written since they were last given
    // back: the next whole-surface clear gives them back to the host (the fill
    // stands for them), so a target nobody reads keeps no memory. A frame
    // buffer's are the front buffer's after a lock of the frame surface, so a
    // loading screen's drawing does not keep a screen's memory all game.
    bool lock_wrote = false;
    // The memory overlaps another live resource's, which reads it without
    // this one's pending fill: its clears are written at once.
    bool shared = false;
    uint32_t fill_value = 0;
    uint32_t refs = 0;
    TextureDesc desc;
    uint8_t* memory = nullptr;
    size_t bytes = 0;
    // The bytes of the memory the resource uses (a texture's levels and
    // faces; a foreign texture's memory may run on past them).
    size_t extent = 0;
    std::vector<uint8_t> owned;
    std::map<uint32_t, Lock> locks;  // by face * 256 + level
  };
  struct VisibilityTest {
    bool ended = false;
    bool scripted = false;
    uint32_t pixels = 0;
    uint32_t polls = 0;
  };

  // Both cost a test when nothing keeps or logs the calls.
  void Record(DeviceOp op, std::initializer_list<uint32_t> args) {
    if (record_calls_ || log_) KeepCall(op, args, nullptr, 0);
  }
  void RecordValues(DeviceOp op, std::initializer_list<uint32_t> args, const float* values, size_t count) {
    if (record_calls_ || log_) KeepCall(op, args, values, count);
  }
  void KeepCall(DeviceOp op, std::initializer_list<uint32_t> args, const float* values, size_t count);
  void Violation(DeviceViolation kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void WriteFrameLine();
  void BuildFrameBuffers();
  // The live resource of that kind a handle names; else the violation is
  // kept (NotFound) and the answer is null.
  Resource* Find(ResourceHandle handle, Kind kind, const char* use) {
    if (handle.id != 0 && handle.id <= resources_.size()) {
      Resource& r = resources_[handle.id - 1];
      if (r.alive && r.kind == kind) return &r;
    }
    return NotFound(handle, kind, use);
  }
  Resource* NotFound(ResourceHandle handle, Kind kind, const char* use);
  ResourceHandle Add(Resource resource);
  void FreeResource(Resource& resource);
  void DropLocks(Resource& resource);
  bool CheckDraw(Primitive type, uint32_t count, const char* what);
  uint32_t StreamVertexCount(uint32_t stream);
  void RefreshFrameBufferMemory();
  // Writes a resource's waiting clear into its memory.
  static void ApplyPendingFill(Resource& resource);
  // A resource made over memory it does not own: any live one whose memory it
  // overlaps gets its pending fill, and both are marked shared.
  void MarkSharedMemory(Resource& fresh);
  // Memory the resource's user may read or write without a clear first.
  static void Exposed(Resource& resource) {
    ApplyPendingFill(resource);
    if (!resource.frame_buffer) resource.lock_wrote = true;
  }

  PresentParams params_;
  VideoMode video_mode_;
  GammaRamp gamma_;
  // The frame buffers; their first fill waits like a clear.
  PixelBuffer front_;
  PixelBuffer back_;
  PixelBuffer depth_;
  ResourceHandle back_handle_, front_handle_, depth_handle_;
  bool frame_locked_ = false;
  bool paced_ = false;
  uint32_t presents_ = 0;
  uint32_t last_present_ms_ = 0;

  static constexpr size_t kReservedResources = 4096;
  std::vector<Resource> resources_;  // handle id - 1; ids are never reused
  uint32_t held_locks_ = 0;          // levels locked at least once now
  uint32_t live_resources_ = 0;

  ResourceHandle colour_target_, depth_target_;
  uint32_t viewport_[4] = {0, 0, kDisplayWidth, kDisplayHeight};
  float viewport_z_[2] = {0.0f, 1.0f};
  uint32_t render_states_[kRenderStateCount] = {};
  uint32_t stage_states_[kTextureStages][kTextureStageStateCount] = {};
  ResourceHandle textures_[kTextureStages];
  ResourceHandle palette_;
  ConstantMode constant_mode_ = ConstantMode::k96;
  float vertex_constants_[kVertexConstantSlots][4] = {};
  float pixel_constants_[kPixelConstantRegisters][4] = {};
  uint32_t program_memory_[kVertexProgramMemory] = {};  // program id at its first slot
  uint32_t program_length_[kVertexProgramMemory] = {};
  uint32_t longest_program_ = 0;  // the most instructions any load has had
  uint64_t program_starts_[(kVertexProgramMemory + 63) / 64] = {};  // a bit for each address a program starts at
  bool program_selected_ = false;
  uint32_t shader_features_ = 0;
  uint32_t selected_address_ = 0;
  uint32_t selected_program_ = 0;
  uint32_t vertex_format_ = 0;
  PixelDefinition pixel_shader_;
  bool has_pixel_shader_ = false;
  struct Stream {
    ResourceHandle buffer;
    uint32_t offset = 0;
    uint32_t stride = 0;
  } streams_[kVertexStreams];

  bool test_open_ = false;
  uint32_t visible_pixels_ = kDisplayWidth * kDisplayHeight;
  std::unordered_map<uint32_t, VisibilityTest> tests_;
  uint32_t fence_ = 0;

  bool record_calls_ = false;
  std::vector<DeviceCall> calls_;
  std::FILE* log_ = nullptr;
  uint32_t logged_frame_ = 0xFFFFFFFFu;
  std::vector<DeviceViolationRecord> violations_;
  uint32_t violation_count_ = 0;
};

}  // namespace platform
