#pragma once
// The OpenGL backend of the graphics device: one OpenGL 3.3 core code base
// behind two hosts (headless EGL, or an SDL2 window).
//
// Every call first goes to an embedded headless device, which keeps the
// contract's bookkeeping exactly as the headless backend does: handles and
// reference counts, the CPU memory of every resource, locks with their
// swizzled staging copies, the call log and every rule it checks. A call
// that breaks a rule is not carried out in OpenGL. What the headless device
// only records, this backend also draws: frames are rendered into a 640 x 480
// framebuffer object pair (back and front), textures are uploaded from their
// device memory when the processor has written it (creation, unlock,
// FlushCpuWrites), and what was drawn into a target is read back into its
// memory when the processor next reads it (locks, the frame-surface lock,
// captures).
//
// The conventions every part keeps (origin, depth range, pixel centres,
// texel-addressed formats, uploads, constants, fixed-function state) are in
// conventions.md beside this file.
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/gl/gl_api.h"
#include "platform/graphics/gl/gl_host.h"
#include "platform/graphics/gl/gl_shader_source.h"
#include "platform/graphics/gl/gl_state_cache.h"
#include "platform/graphics/headless_graphics_device.h"

namespace platform {

// How a draw's fog meets its blend. A pass that replaces or mixes fogs toward
// the fog colour; one added onto the picture fades toward black; one that
// multiplies the picture (by its colour, or doubled) carries the fog of the
// whole pixel: the picture below is drawn without fog, so the pass scales it
// by its colour times the fog's remaining fraction and adds the fog colour
// for the rest (a second, per-pixel blend factor).
// The lowest and the highest of `count` indices (both 0 for none): the
// vertices an indexed draw copies.
struct IndexRange {
  uint32_t lowest = 0;
  uint32_t highest = 0;
};
IndexRange IndexRangeOf(const uint16_t* indices, uint32_t count);

enum class GlFogBlend { kFogColour, kTowardBlack, kCarryMultiply, kCarryDoubledMultiply };
GlFogBlend ClassifyFogBlend(GLenum source, GLenum destination, GLenum equation);

class GlGraphicsDevice final : public IGraphicsDevice {
 public:
  // Takes the host (its context current), checks for OpenGL 3.3 and compiles
  // every program of the library; null with `error` naming the failing
  // program and the compiler's log, or what the context lacks.
  static std::unique_ptr<GlGraphicsDevice> Make(std::unique_ptr<GlHost> host, std::string* error);
  ~GlGraphicsDevice() override;

  const char* BackendName() const override { return "opengl"; }
  bool Create(const PresentParams& params) override;
  bool Reset(const PresentParams& params) override;
  const PresentParams& Params() const override { return recorder_.Params(); }
  VideoMode GetVideoMode() const override { return recorder_.GetVideoMode(); }
  void Present() override;
  uint32_t PresentCount() const override { return recorder_.PresentCount(); }
  ResourceHandle GetFrameSurface(FrameBuffer which) override { return recorder_.GetFrameSurface(which); }
  void SetGammaRamp(const GammaRamp& ramp) override;
  GammaRamp GetGammaRamp() const override { return recorder_.GetGammaRamp(); }
  LockedSurface LockFrameSurface(uint32_t flags) override;
  void UnlockFrameSurface() override;
  std::vector<uint32_t> CaptureFrame() const override;

  void SetRenderTarget(ResourceHandle colour, ResourceHandle depth) override;
  void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float min_z, float max_z) override;
  void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;

  void SetRenderState(uint32_t state, uint32_t value) override;
  void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
  void SetTexture(uint32_t stage, ResourceHandle texture, uint32_t view) override;
  void SetPalette(ResourceHandle palette) override;
  void SetTransform(TransformSlot slot, const float matrix[16]) override;
  void SetMaterial(const FixedMaterial& material) override { recorder_.SetMaterial(material); }

  void SetConstantMode(ConstantMode mode) override { recorder_.SetConstantMode(mode); }
  void LoadVertexProgram(const ProgramDesc& program, uint32_t address) override;
  void SelectVertexProgram(uint32_t address, const VertexLayout& layout) override;
  void SelectFixedFunction(uint32_t vertex_format) override;
  void SetVertexConstants(uint32_t load_slot, const float* values, uint32_t count) override;
  void SetPixelShader(const PixelDefinition* definition) override;
  void SetShaderFeatures(uint32_t word) override;
  bool PrepareShaderFeatures(const uint32_t* words, uint32_t count, std::string* error) override;
  uint32_t UndrawnFeatureBits(uint32_t word) const override;
  // Textures are uploaded from their memory for the draws that sample them.
  bool ReadsTextureMemory() const override { return true; }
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
  ResourceHandle CreateVertexBuffer(size_t bytes, uint8_t* memory) override {
    return recorder_.CreateVertexBuffer(bytes, memory);
  }
  void KeepVertexBuffer(ResourceHandle buffer) override;
  ResourceHandle CreatePalette() override { return recorder_.CreatePalette(); }
  void AddRef(ResourceHandle resource) override { recorder_.AddRef(resource); }
  uint32_t Release(ResourceHandle resource) override;
  uint8_t* ResourceMemory(ResourceHandle resource) override;
  size_t ResourceBytes(ResourceHandle resource) override { return recorder_.ResourceBytes(resource); }
  bool GetTextureDesc(ResourceHandle texture, TextureDesc* desc) override {
    return recorder_.GetTextureDesc(texture, desc);
  }
  LockedBox LockTexture(ResourceHandle texture, uint32_t level, uint32_t face, uint32_t flags) override;
  void UnlockTexture(ResourceHandle texture, uint32_t level, uint32_t face) override;

  // ---- OpenGL only ----

  // The renderer and version strings of the context ("llvmpipe (LLVM ...)",
  // "4.5 (Core Profile) Mesa ...").
  const std::string& RendererName() const { return renderer_; }
  const std::string& VersionName() const { return version_; }
  GlHost& Host() { return *host_; }
  // The bookkeeping device: its call log, violations and state.
  HeadlessGraphicsDevice& Recorder() { return recorder_; }
  const HeadlessGraphicsDevice& Recorder() const { return recorder_; }
  // The fixed-function states set in OpenGL and those found in place.
  const GlStateCache& StateCache() const { return gl_state_; }
  // Presentation waits like the headless device's (see SetPaced there).
  void SetPaced(bool paced) { recorder_.SetPaced(paced); }
  // Textures that could not be uploaded, each named once in the log and
  // drawn as the backend's one-texel placeholder.
  uint32_t UploadFailures() const { return upload_failures_; }
  // Programs linked so far (library and fixed-function pairs).
  size_t LinkedProgramCount() const { return programs_.size(); }
  // Programs generated from material feature words so far, and the words
  // named in the log (bits the generator does not know), each once.
  size_t GeneratedProgramCount() const { return generated_programs_; }
  const std::unordered_set<uint32_t>& NamedFeatureWords() const { return unknown_words_; }
  // Vertex buffers kept in OpenGL buffer objects (KeepVertexBuffer) and
  // alive, and the uploads made into them so far (whole or a written range).
  size_t KeptVertexBufferCount() const { return kept_buffers_.size(); }
  uint32_t KeptVertexBufferUploads() const { return kept_uploads_; }

 private:
  struct Texture {
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    bool depth = false;
    bool cpu_dirty = true;   // memory written since the last upload
    bool gpu_newer = false;  // drawn into since memory last had its pixels
    bool placeholder = false;
    bool failed = false;     // named in the log already
    uint32_t palette_id = 0;        // palette texels were expanded through
    uint64_t palette_hash = 0;
  };
  struct Program {
    GLuint name = 0;
    GLint viewport = -1, depth_range = -1, short_inputs = -1, world_view_projection = -1, texture_matrix = -1;
    GLint pixel_constants = -1, tex_scale = -1, tfactor = -1, alpha_kill = -1, alpha_func = -1, alpha_ref = -1,
          fog_mode = -1, fog = -1, fog_colour = -1, fog_carry = -1, signed_add = -1;
    // The sky's programs: how positions and normals are stored, and which
    // stages hold a texture.
    GLint packed_inputs = -1, bound_stages = -1;
  };
  struct ProgramKey {
    GlVertexKey vertex;
    GlFragmentKey fragment;
    bool operator==(const ProgramKey&) const = default;
  };
  struct ProgramKeyHash {
    size_t operator()(const ProgramKey& k) const {
      return HashGlVertexKey(k.vertex) * 31 + HashGlFragmentKey(k.fragment);
    }
  };
  // A vertex buffer copied once into an OpenGL buffer, and the byte range
  // the processor wrote since (empty when begin >= end).
  struct KeptBuffer {
    GLuint name = 0;
    size_t dirty_begin = 0, dirty_end = 0;
  };
  struct Stream {
    ResourceHandle buffer;
    uint32_t offset = 0;
    uint32_t stride = 0;
  };

  explicit GlGraphicsDevice(std::unique_ptr<GlHost> host);
  bool Start(std::string* error);
  bool CompileLibrary(std::string* error);
  void BuildFrameTextures();
  void ResetDefaultStates();

  bool Broke(uint32_t before) const { return recorder_.ViolationCount() != before; }
  Texture* Find(ResourceHandle handle);
  Texture& Mirror(ResourceHandle handle);
  void FreeTexture(uint32_t id);
  // Brings the OpenGL texture up to date with its memory.
  void Upload(uint32_t id, Texture& t);
  // Brings the memory up to date with what was drawn into the texture.
  void ReadBack(uint32_t id, Texture& t) const;
  void ShowFront();
  // Forgets the OpenGL state the device set when the host has drawn since.
  void SyncWithHost();
  GLuint BindTargets();
  void MarkDrawn();

  // Draws.
  bool PrepareDraw(const char* what, uint32_t up_stride);
  const Program* UseProgram();
  void ApplyRenderStates();
  // The fixed-function settings through the state cache.
  void SetCapability(GlStateSlot slot, GLenum capability, bool on);
  void SetColourMask(bool red, bool green, bool blue, bool alpha);
  void SetDepthMask(bool write);
  void SetStencilMask(uint32_t mask);
  void BindTextures(const Program& program);
  void UploadConstants(const Program& program);
  // The OpenGL buffer of a kept vertex buffer, its written range uploaded
  // first; 0 for a buffer not kept.
  GLuint KeptBufferName(ResourceHandle buffer);
  void FreeKeptBuffer(uint32_t id);
  void BindStreams(uint32_t first_vertex, uint32_t vertex_count, const uint8_t* up_data, uint32_t up_stride);
  // A draw named `what` in the log; over 17-bit counts (or a quad list over
  // 16-bit indices) it is refused with one line.
  void Draw(const char* what, Primitive type, uint32_t count, const uint16_t* indices, uint32_t first,
            const void* up_data, uint32_t up_stride);

  std::unique_ptr<GlHost> host_;
  mutable HeadlessGraphicsDevice recorder_;
  std::string renderer_, version_;

  // Frame buffers: the handles of the embedded device and their OpenGL
  // textures (exchanged with the memory at each present).
  ResourceHandle back_, front_, depth_;
  mutable std::unordered_map<uint32_t, Texture> textures_;
  GLuint placeholder_ = 0;  // one opaque magenta texel
  GLuint gamma_texture_ = 0;
  GLuint scratch_ = 0;      // copy of a target a draw also samples
  uint32_t scratch_width_ = 0, scratch_height_ = 0;
  std::unordered_map<uint64_t, GLuint> framebuffers_;  // by (colour, depth) texture names
  GLuint read_framebuffer_ = 0;
  mutable GLuint readback_framebuffer_ = 0;
  uint32_t upload_failures_ = 0;
  uint32_t host_draws_ = 0;

  // State as the device holds it.
  ResourceHandle colour_target_, depth_target_;
  uint32_t viewport_[4] = {0, 0, kDisplayWidth, kDisplayHeight};
  float depth_range_[2] = {0.0f, 1.0f};
  uint32_t render_states_[kRenderStateCount] = {};
  uint32_t stage_states_[kTextureStages][kTextureStageStateCount] = {};
  bool states_dirty_ = true;
  bool samplers_dirty_ = true;
  // What the context's fixed-function state holds (set only what differs).
  GlStateCache gl_state_;
  ResourceHandle stage_textures_[kTextureStages];
  ResourceHandle palette_;
  float transforms_[kTransformSlotCount][16] = {};
  float vertex_constants_[kVertexConstantSlots][4] = {};
  bool constants_dirty_ = true;
  float pixel_constants_[kPixelConstantRegisters][4] = {};
  bool program_selected_ = false;
  uint32_t selected_program_ = 0;
  VertexLayout layout_;
  uint32_t vertex_format_ = 0;
  bool has_pixel_shader_ = false;
  uint32_t pixel_program_ = 0;
  uint32_t shader_features_ = 0;
  // Registers of the last upload at load slot 0 (the staged matrices).
  uint32_t staged_rows_ = 0;
  size_t generated_programs_ = 0;
  std::unordered_set<uint32_t> unknown_words_;
  float vertex_data_[kVertexInputRegisters][4] = {};
  Stream streams_[kVertexStreams];

  // OpenGL objects of the draws.
  std::unordered_map<ProgramKey, Program, ProgramKeyHash> programs_;
  std::unordered_map<uint32_t, GLuint> vertex_shaders_;  // library programs, by id
  std::unordered_map<uint32_t, GLuint> pixel_shaders_;
  GLuint vertex_array_ = 0;
  GLuint vertex_buffers_[kVertexStreams] = {};
  GLuint index_buffer_ = 0;
  std::unordered_map<uint32_t, KeptBuffer> kept_buffers_;  // by handle id
  uint32_t kept_uploads_ = 0;
  GLuint constant_buffer_ = 0;
  GLuint samplers_[kTextureStages] = {};
  const Program* current_program_ = nullptr;
  std::vector<uint16_t> quad_indices_;
  std::vector<uint8_t> staging_;

  // Visibility tests and fences.
  GLuint open_query_ = 0;
  std::unordered_map<uint32_t, GLuint> queries_;  // ended tests by index
  std::vector<GLuint> spare_queries_;
  std::unordered_map<uint32_t, GLsync> fences_;
};

}  // namespace platform
