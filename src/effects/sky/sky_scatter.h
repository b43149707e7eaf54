#pragma once
// The pure parts of the sky's scattering: the constant block from the
// settings, and which program and render pass a scenery material takes.
#include <cstdint>

#include "effects/sky/sky.h"

// K0..K10, four floats each, computed in float arithmetic.
void ComputeScatterConstants(const ScatterSettings& settings, float k[CSky::kScatterConstantCount][4]);

struct ScatterShaderChoice {
  bool accepted = false;          // false: the walk over the mesh's materials ends here
  uint32_t pass = 0;              // render pass 13 (kind 1) or 14 (kinds 0 and 5)
  uint32_t blend_mode = 0;        // the blend word's low two bits
  bool alpha = false;             // flag 0x200 or kind 5
  bool spread_first_slots = false;  // kind 0, blend mode 3: first block and set into all eight
  uint32_t program = 0;
  uint32_t instructions = 0;
};
// A material of `kind` (its draw list), material flags and blend-mode word.
ScatterShaderChoice ChooseScatterShader(int32_t kind, uint32_t material_flags, uint32_t blend_word);
