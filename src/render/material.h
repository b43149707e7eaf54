#pragma once
// Materials: how a piece of geometry is drawn. CMaterial, the engine-neutral
// base, holds the textures, a state block and a texture set for each of the
// eight pass slots, the colour and the texture matrices. DeviceMaterial adds
// the shader table (19 entries addressed through ShaderSlotMap), the draw
// list and the sort key, and the shared set-up that every built-in kind runs
// at the end of its SetDescription (BuildPasses, material_passes.cpp). The
// kinds themselves are in material_kinds.h.
//
// A material is made from a MaterialDesc, shared by reference count and
// freed by its last Release through the allocator that served it.
#include <cstdint>

#include "render/vorn_unknown.h"

class CRenderer;
class CRenderPrimitive;
class CShader;
class CTexture;
class VornObject;
struct StateBlock;
struct StatePair;
struct TextureSet;

inline constexpr uint32_t kTypeDeviceMaterial = CrcStringConst("DeviceMaterial");

// The description a material is made from: a name hash, the flags word
// (byte 0 state flags with the lighting mode in bits 0-1, byte 1 the kind's
// type byte, byte 2 a kind parameter, byte 3 the vertex kind or a frame
// count), the options word and up to eight textures.
struct MaterialDesc {
  static constexpr int kTextures = 8;
  uint32_t nameHash = 0;
  uint32_t flags = 0;
  uint32_t options = 0;
  int32_t count = 0;
  CTexture* textures[kTextures] = {};

  uint8_t StateFlags() const { return static_cast<uint8_t>(flags); }
  uint8_t Type() const { return static_cast<uint8_t>(flags >> 8); }
  uint8_t Byte2() const { return static_cast<uint8_t>(flags >> 16); }
  uint8_t Byte3() const { return static_cast<uint8_t>(flags >> 24); }
};

// Copies the three words and the count, then `count` textures (0..8), and
// clears the other entries.
void CopyMaterialDesc(MaterialDesc* out, const MaterialDesc& in);
// A description from its parts: the first `n` textures (n taken within 0..8)
// and the rest cleared.
void MakeDescriptor8(int32_t n, MaterialDesc* out, uint32_t nameHash, uint32_t flags, uint32_t options,
                     CTexture* const* textures);

// A plain fixed-function material of a name, with or without the depth
// test (the debug and interface line drawers).
struct MaterialDescription {
  const char* name = "";
  bool depth_test = true;
};

// The texture-stage descriptions materials build their blocks from: wrap
// (address modes wrap, linear filters), clamp, border (colour 0x7F7F7F).
namespace material_stage {
extern const StatePair kWrap[];
extern const StatePair kClamp[];
extern const StatePair kBorder[];
}  // namespace material_stage

// (shader row, column) -> index of DeviceMaterial::shaders.
extern const uint8_t ShaderSlotMap[7][5];
// Draw list -> the row whose column-0 shader gives the sort key's top byte.
int ListShaderRow(int list);
// The pass slot a material draws with in a render mode with n lights.
int PassSlotFor(uint32_t mode, uint32_t lights);

class CMaterial : public VornUnknown {
 public:
  static constexpr int kPassSlots = 8;
  static constexpr int kStages = 8;
  // materialFlags bits.
  static constexpr uint32_t kPerObjectKey = 0x1;
  static constexpr uint32_t kFixedKey = 0x2;
  static constexpr uint32_t kDrawsItself = 0x4;
  // Option bit 25: the masked and clipped entry draws take the material.
  static constexpr uint32_t kOptionMasked = 0x2000000u;

  // A fixed-function material of the description through the renderer,
  // with one reference; null without a renderer.
  static CMaterial* Make(const MaterialDescription& description);

  CMaterial();
  // Copies every field but the owner and the count; owned texture matrices
  // are copied into blocks of the copy's own.
  CMaterial(const CMaterial& other);
  // Frees the owned texture matrices.
  ~CMaterial() override;

  // Name hash, flags, options, count and textures from the description;
  // every state block the default-flags block of the description's flags
  // byte with wrap stages; every texture set the description's (null for
  // more than four textures).
  virtual void SetDescription(const MaterialDesc& desc);
  // True when the requirement word is 0; else false when it has a bit
  // outside 0xF00 the capability word lacks, or bits 8-11 above the
  // capability's; else when (capability & 0xC0) >= (requirement & 0xC0).
  virtual bool Supports(uint32_t capability) const;
  // The sort key the object is queued under, and its list.
  virtual uint32_t GetSortKey(const VornObject* object, int* list);
  virtual int GetDrawList() const { return 0; }
  virtual int SetDrawList(int list) { return list; }
  // Hooks of the custom kinds (empty here).
  virtual void Hook10(const void*, const void*, uint32_t, uint32_t) {}
  virtual void Hook11(const void*, const void*) {}
  virtual void Hook12(int32_t, const void*) {}
  virtual void Hook13(const void*, int32_t, uint32_t, uint32_t) {}
  virtual void Hook14(int32_t, int32_t) {}
  // Draws a primitive itself (materialFlags bit 2).
  virtual void Draw(CRenderPrimitive& primitive);
  // The shader of a render mode (row) and light count (column); null when
  // the material is not drawn in that mode.
  virtual CShader* GetShader(uint32_t mode, uint32_t lights) const;
  // True for a kind drawn by the fixed-function pipeline without shaders.
  virtual bool FixedFunction() const { return false; }

  void AllocTextureMatrix(int stage);
  void SetTextureMatrix(int stage, float* matrix);
  // Name hash, flags, options, textures; count one past the last texture.
  void GetDescription(MaterialDesc* out) const;
  // Swaps every texture of this name hash in the eight texture sets.
  void ReplaceTexture(uint32_t nameHash, CTexture* texture);
  // True when a texture of this name hash is on a stage of one of the eight
  // texture sets.
  bool UsesTexture(uint32_t nameHash) const;

  uint8_t StateFlags() const { return static_cast<uint8_t>(flags); }
  uint8_t Type() const { return static_cast<uint8_t>(flags >> 8); }
  uint8_t LightingMode() const { return static_cast<uint8_t>(flags & 3u); }

  const StateBlock* stateBlocks[kPassSlots] = {};
  const TextureSet* textureSets[kPassSlots] = {};
  CTexture* textures[kStages] = {};
  float* textureMatrices[kStages] = {};
  uint32_t colour = 0xFFFFFFFFu;
  uint32_t ownMask = 0;
  uint32_t flags = 0;
  uint32_t options = 0;
  uint32_t requirements = 0;
  int32_t textureCount = 0;
  // Draw flags (DeviceMaterial's materialFlags live here so that the
  // renderer reads them on any material).
  uint32_t materialFlags = 0;
  // A serial in creation order: sort-key byte 2 for per-object keys.
  uint32_t serial = 0;

 protected:
  void FreeOwnedMatrix(int stage);
};

// The device material: the shader table, the draw list and the sort key.
class DeviceMaterial : public CMaterial {
 public:
  static constexpr int kShaders = 19;

  DeviceMaterial();
  DeviceMaterial(const DeviceMaterial& other) = default;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeDeviceMaterial || typeHash == kTypeVornUnknown;
  }
  uint32_t GetType() const override { return kTypeDeviceMaterial; }
  uint32_t GetSortKey(const VornObject* object, int* list) override;
  int GetDrawList() const override { return drawList; }
  int SetDrawList(int list) override { return drawList = list; }
  void Draw(CRenderPrimitive& primitive) override;
  CShader* GetShader(uint32_t mode, uint32_t lights) const override;

  // The shared set-up (material_passes.cpp): shaders by feature word, pass
  // slots, requirements, draw list and sort key.
  void BuildPasses(const StateBlock* base, bool depthSorted, bool arg4, bool arg5);
  void FillShaderRow(uint32_t word, int row, CShader* base);
  void UpdateSortKey(int list);
  // The shared sets and blocks of the set-up: {Norm, Att, Att, Att},
  // {Att x4}, the (border x4) block and the (wrap, border x3) block with
  // specular on; made with the render targets, forgotten with the renderer.
  static void CreateSharedStates();
  static void ForgetSharedStates();
  // The feature words the last BuildPasses looked up and did not find
  // (up to eight), for the load report.
  int MissingWordCount() const { return missing_count_; }
  uint32_t MissingWord(int i) const { return i >= 0 && i < missing_count_ ? missing_[i] : 0; }

  void SetShaderAt(int row, int column, CShader* shader);
  CShader* GetShaderAt(int row, int column) const;

  CShader* shaders[kShaders] = {};
  uint32_t extra = 0;
  uint32_t reserved[6] = {};
  uint32_t sortKey = 0;
  int32_t drawList = 0;
  // The words the last BuildPasses looked up: W0 to W4 and the row-6 word
  // (0 when none).
  uint32_t words[6] = {};

 protected:
  CShader* Find(uint32_t word);
  uint32_t missing_[8] = {};
  int missing_count_ = 0;
};

// The level's light map: a one-texture set made by the first light-mapped
// material set up after it was last cleared; cleared by every level
// teardown and the teardown between states.
extern const TextureSet* LevelLightMapSet;
void ClearLevelLightMapSet();
