#pragma once
// The fifteen built-in material kinds, chosen by a description's type byte
// (byte 1 of its flags word), and the shared state blocks they pick from.
//
//   0               DeviceFixedFunctionMaterial  draws itself, fixed function
//   2, 3            DeviceSurfaceMaterial        texture animation
//   5, 6, 7, 15     DeviceCutoutMaterial
//   8, 19           DeviceObjectMaterial
//   9, 12           DeviceLayerMaterial
//   10, 16          DeviceTranslucentMaterial    fixed key
//   11              DevicePresetShaderMaterial   pixel constants
//   13, 14          DeviceFlipbookMaterial       frame offset
//   17              DeviceExtraLayerMaterial
//   18              DeviceCustomMaterial         shader given by its caller
//   20, 22-25       DeviceProjectedMaterial
//   21              DeviceReorderMaterial
//   26              DeviceSelfDrawMaterial
//   32              DeviceWaterMaterial          water constants
//   33              DeviceVolumeMaterial         volume constants (level data only)
//
// Types 1, 4, 27-31 and above 33 make no material.
#include <cstdint>

#include "platform/graphics/graphics_device.h"
#include "render/material.h"

class CRenderSurface;

// The renderer's generated textures that the set-up binds: the normaliser
// cube, the attenuation volume, the blur texture and the back buffer.
struct MaterialTextures {
  CTexture* norm = nullptr;
  CTexture* att = nullptr;
  CTexture* blur = nullptr;
  CTexture* screen = nullptr;
};
MaterialTextures CurrentMaterialTextures();

// Made with the render targets: the layer, surface, extra-layer, preset and
// flipbook blocks and the preset kind's shaders (and DeviceMaterial's shared
// states). Forgotten when the renderer goes.
void CreateMaterialSharedStates();
void ForgetMaterialSharedStates();

// True for the type bytes that make a kind through CreateMaterial (0..32),
// and with `converted` also type 33.
bool MaterialTypeMakesKind(uint32_t type, bool converted);
// Forgets what the kinds made for the level (the reorder and volume
// blocks, the water block) and drops the volume kind's "Noisemap"
// reference; run by every level release.
void ReleaseMaterialLevelState();
// Materials made while the engine starts (the mode flags clear) live on the
// runtime heap; later ones are engine memory of the state.
bool MaterialsResident();
template <class Kind>
Kind* NewMaterial() {
  return MaterialsResident() ? VornNewResident<Kind>() : VornNew<Kind>();
}
// A new material of the description's kind with one reference, set up; null
// for a type that makes none, a refused description or no memory.
CMaterial* CreateMaterialOfType(const MaterialDesc& desc, bool converted);
// Why a description is refused (null when it is not): a projected
// light-mapped description without textures.
const char* MaterialRefusal(const MaterialDesc& desc);

class DeviceFixedFunctionMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
  void Draw(CRenderPrimitive& primitive) override;
  bool FixedFunction() const override { return true; }
};

class DeviceSurfaceMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
  void Draw(CRenderPrimitive& primitive) override;
  // The two animation vectors at t seconds (scaled by the entry distance
  // when one is set and the distance-scaling flag is clear).
  void AnimationVectors(float t, float out1[4], float out2[4]) const;
  uint32_t animation = 0;  // eight 2-bit fields
  uint32_t speed[2] = {};  // four speed bytes each
};

class DeviceCutoutMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
};

class DeviceObjectMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
};

class DeviceLayerMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
};

class DeviceTranslucentMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
};

class DeviceCustomMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
  void Draw(CRenderPrimitive& primitive) override;
  // Without a shader the kind draws with the fixed-function pipeline.
  bool FixedFunction() const override { return shaders[0] == nullptr; }
  // Slot 10: a shader for the caller's vertex program (size in bytes) and a
  // pixel definition, found or made (type 6, slots 486 and 133).
  void SetProgramShader(uint32_t programId, platform::PixelDefinition* definition, uint32_t size, uint32_t requirement);
  // Slot 12: a table vertex program with a pixel definition.
  void SetTableVertexShader(int32_t vertexSlot, platform::PixelDefinition* definition);
  // Slot 13: the caller's program with a table pixel slot.
  void SetProgramAndPixelSlot(uint32_t programId, int32_t pixelSlot, uint32_t size, uint32_t requirement);
  // Slot 14: both from the tables.
  void SetTableShader(int32_t vertexSlot, int32_t pixelSlot);
  // Slot 16: row 0 column 0, the key for list 1, and the extra word.
  void SetShader(CShader* shader, uint32_t extraWord);
};

class DevicePresetShaderMaterial : public DeviceCustomMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
  void Draw(CRenderPrimitive& primitive) override;
  // Slot 17.
  bool IsNull(const void* p) const { return p == nullptr; }
  float intensity = 1.0f;
};

class DeviceFlipbookMaterial : public DeviceSurfaceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
  void Draw(CRenderPrimitive& primitive) override;
  // The frame offset at t seconds; false (no offset) when the frame count
  // (flags byte 3) is 0.
  bool FrameOffset(float t, float* offset) const;
};

class DeviceExtraLayerMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
};

class DeviceProjectedMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
};

class DeviceReorderMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
};

class DeviceSelfDrawMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
};

class DeviceWaterMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
  void Draw(CRenderPrimitive& primitive) override;
};

class DeviceVolumeMaterial : public DeviceMaterial {
 public:
  VornUnknown* Clone() const override;
  void SetDescription(const MaterialDesc& desc) override;
  void Draw(CRenderPrimitive& primitive) override;
};

// The kind's class name ("DeviceCutoutMaterial", ...), for the log and the
// console.
const char* MaterialKindName(const CMaterial* material);
