#pragma once
// The renderer's own numbering of the device states it manages, with the
// device state number and the default value of each: render states 1 to 64
// and texture-stage states 1 to 26 (the same on the four stages). Index 0
// ends a state description and names no state. Float defaults are kept as
// their bit patterns.
#include <cstdint>

inline constexpr uint32_t kRenderStateIndices = 65;  // 0 (terminator) and 1..64
inline constexpr uint32_t kStageStateIndices = 27;   // 0 (terminator) and 1..26
inline constexpr uint32_t kStateStages = 4;
// An entry whose table row was never loaded.
inline constexpr uint32_t kUnloadedDeviceState = 0xDEADBEEFu;

struct StateTableRow {
  uint32_t index;
  uint32_t device;
  uint32_t defaultValue;
};

// 64 render-state rows and 26 texture-stage rows, in index order.
extern const StateTableRow kRenderStateTable[64];
extern const StateTableRow kStageStateTable[26];

// Render-state indices the renderer itself names.
namespace render_state {
inline constexpr uint32_t kCullMode = 2;
inline constexpr uint32_t kDepthTest = 6;
inline constexpr uint32_t kDepthWrite = 7;
inline constexpr uint32_t kDepthFunction = 8;
inline constexpr uint32_t kDepthBias = 9;
inline constexpr uint32_t kAlphaBlend = 13;
inline constexpr uint32_t kSourceBlend = 14;
inline constexpr uint32_t kDestinationBlend = 15;
inline constexpr uint32_t kBlendOperation = 16;
inline constexpr uint32_t kAlphaReference = 19;
inline constexpr uint32_t kFog = 20;
inline constexpr uint32_t kStencil = 27;
inline constexpr uint32_t kStencilFail = 28;
inline constexpr uint32_t kStencilDepthFail = 29;
inline constexpr uint32_t kStencilPass = 30;
inline constexpr uint32_t kStencilFunction = 31;
inline constexpr uint32_t kStencilReference = 32;
inline constexpr uint32_t kTextureFactor = 35;
inline constexpr uint32_t kSpecular = 39;
inline constexpr uint32_t kColourWrite = 54;
inline constexpr uint32_t kTwoSidedLighting = 59;
inline constexpr uint32_t kDepthClip = 61;
inline constexpr uint32_t kBackBufferMultisample = 63;
inline constexpr uint32_t kTargetMultisample = 64;
}  // namespace render_state

namespace stage_state {
inline constexpr uint32_t kColourOperation = 1;
inline constexpr uint32_t kColourArgument1 = 2;
inline constexpr uint32_t kColourArgument2 = 3;
inline constexpr uint32_t kAlphaOperation = 4;
inline constexpr uint32_t kAlphaArgument1 = 5;
inline constexpr uint32_t kAlphaArgument2 = 6;
inline constexpr uint32_t kCoordinateIndex = 12;
}  // namespace stage_state

// The default of a texture-stage state on a stage (index 12 defaults to the
// stage's own number).
inline uint32_t StageStateDefault(uint32_t stage, uint32_t index) {
  if (index == stage_state::kCoordinateIndex) return stage;
  return index >= 1 && index <= 26 ? kStageStateTable[index - 1].defaultValue : 0;
}
inline uint32_t RenderStateDefault(uint32_t index) {
  return index >= 1 && index <= 64 ? kRenderStateTable[index - 1].defaultValue : 0;
}
