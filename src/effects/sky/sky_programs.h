#pragma once
// The sky's own shaders (dome, scattering, planet, flat layer, storm): a
// vertex program of ours, optionally with a pixel program of ours, made once
// through the shader manager and kept by it for the whole run (outside the
// engine heap).
#include <cstdint>

#include "render/state_cache.h"

class CMaterial;
class CRenderer;
class CShader;
class CTexture;

// The shader of the program pair, found again when it exists; `pixel_program`
// 0 pairs the vertex program with no pixel definition (the material's fixed
// state block combines the colours).
CShader* SkyProgramShader(uint32_t vertex_program, uint32_t instructions, uint32_t requirement_word,
                          uint32_t pixel_program);

// A sky material (description flags 0x1208: the kind whose shader its maker
// gives) named `name` over `count` textures, with the state block of the
// flags, render states and the four stages' states (`stages`, each list
// ending with index 0) on all eight passes and `shader` on its first row;
// one reference for the caller, null when none could be made. The stages
// name every operation the sky's draw relies on, so nothing is left as the
// previous draw set it.
CMaterial* MakeSkyMaterial(CRenderer& renderer, const char* name, CTexture* const* textures, int count,
                           uint8_t block_flags, const StatePair* render_states, const StatePair* const* stages,
                           CShader* shader);

// The stage states of the sky's materials: addressing (u wrapping, v
// wrapping or clamped) and linear filtering, with the colour operations
// given; a stage's list ends with index 0.
struct SkyStage {
  StatePair states[12];
};
// A textured stage: the texture times the colour before it, alpha kept.
SkyStage SkyModulateStage(uint32_t stage, bool clamp_v);
// The diffuse colour alone (a stage without its texture).
SkyStage SkyDiffuseStage();
// A stage, and every one after it, off.
SkyStage SkyOffStage();
