#pragma once
// Materials, as far as drawing needs them so far: a counted object with a
// state block and a texture set for each of its eight pass slots, a shader
// for each render mode and light count, a colour word, draw flags, an
// options word, and the draw list and sort key it queues under. The
// built-in kinds and their set-up from level data are not built yet; the
// kind made here draws with the fixed-function pipeline.
#include <cstdint>

class CRenderer;
class CRenderPrimitive;
class CShader;
struct StateBlock;
struct TextureSet;

// What a material is made from.
struct MaterialDescription {
  const char* name = "";
  bool depth_test = true;
};

class CMaterial {
 public:
  static constexpr int kPassSlots = 8;
  static constexpr int kModes = 7;
  static constexpr int kLightCounts = 5;
  // Draw flags: the material draws its items itself.
  static constexpr uint32_t kDrawsItself = 0x4;
  // Options: drawn by the masked and clipped drawers.
  static constexpr uint32_t kOptionMasked = 0x2000000u;

  // A fixed-function material of the description, with one reference;
  // null when there is no memory.
  static CMaterial* Make(const MaterialDescription& description);
  virtual ~CMaterial() = default;

  void AddRef() { ++references_; }
  // The references left; the last release deletes the material.
  uint32_t Release();
  uint32_t References() const { return references_; }
  uint32_t NameHash() const { return name_hash_; }
  bool DepthTest() const { return depth_test_; }

  // The sort key, and the draw list it goes to in *list.
  virtual uint32_t GetSortKey(int* list) const;
  // The shader for a render mode and a light count, null when it has none.
  virtual CShader* GetShader(uint32_t mode, uint32_t lights) const;
  // True for a material drawn by the fixed-function pipeline (it needs no
  // shader).
  virtual bool FixedFunction() const { return fixed_function_; }
  // Draws an item whose constants are set (draw flag 0x4).
  virtual void DrawItem(CRenderer& renderer, CRenderPrimitive& item);

  void SetShader(uint32_t mode, uint32_t lights, CShader* shader);
  void SetPassSlots(const StateBlock* block, const TextureSet* textures);

  const StateBlock* blocks[kPassSlots] = {};
  const TextureSet* textureSets[kPassSlots] = {};
  uint32_t colourWord = 0xFFFFFFFFu;
  uint32_t drawFlags = kDrawsItself;
  uint32_t options = 0;
  int drawList = 0;
  // Bits 8-31 of the sort key (bits 0-5 are the block number).
  uint32_t sortKey = 0;

 protected:
  CMaterial() = default;
  uint32_t name_hash_ = 0;
  bool depth_test_ = true;
  bool fixed_function_ = true;
  uint32_t references_ = 1;
  CShader* shaders_[kModes][kLightCounts] = {};

 private:
  friend class CRenderer;
};
