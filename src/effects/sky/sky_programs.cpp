#include "effects/sky/sky_programs.h"

#include <deque>

#include "core/text/crc_string.h"
#include "render/material.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"
#include "render/state_tables.h"

CShader* SkyProgramShader(uint32_t vertex_program, uint32_t instructions, uint32_t requirement_word,
                          uint32_t pixel_program) {
  // Definitions live as long as the shaders that point at them: the run.
  static std::deque<PixelDefinition> definitions;
  CShaderManager& shaders = CShaderManager::Get();
  PixelDefinition* definition = nullptr;
  if (pixel_program != 0) {
    for (PixelDefinition& d : definitions)
      if (d.program_id == pixel_program) definition = &d;
    if (definition == nullptr) {
      definitions.emplace_back();
      definition = &definitions.back();
      definition->program_id = pixel_program;
      // The sky's pixel programs read the constants their draws set on the
      // device just before: the definition routes none of its own (nibble 15
      // names no register), so neither selecting it nor the renderer's
      // shared constants (the ambient colour in c0, ...) overwrite them.
      definition->words[PixelDefinition::kConstant0Map] = 0xFFFFFFFFu;
      definition->words[PixelDefinition::kConstant1Map] = 0xFFFFFFFFu;
      definition->words[PixelDefinition::kFinalConstantMap] = 0xFFu;
    }
  }
  if (CShader* found = shaders.FindCustomShader(vertex_program, definition)) return found;
  VertexProgramEntry entry;
  entry.program_id = vertex_program;
  entry.instruction_count = instructions;
  entry.requirement_word = requirement_word;
  return shaders.CreateShader(CShader::kDefaultFlags, CShaderManager::kCustomVertexSlot,
                              CShaderManager::kCustomPixelSlot, shaders.AllocateVertexEntry(entry), definition);
}

namespace {

// Texture-stage state indices of the renderer beyond the operations:
// addressing in u and v, the magnifying and minifying filters.
constexpr uint32_t kAddressU = 13;
constexpr uint32_t kAddressV = 14;
constexpr uint32_t kMagFilter = 17;
constexpr uint32_t kMinFilter = 18;
constexpr uint32_t kWrap = 1;
constexpr uint32_t kClamp = 3;
constexpr uint32_t kLinear = 2;
// Operations and arguments.
constexpr uint32_t kDisable = 1;
constexpr uint32_t kSelectFirst = 2;
constexpr uint32_t kModulate = 4;
constexpr uint32_t kDiffuse = 0;
constexpr uint32_t kCurrent = 1;
constexpr uint32_t kTexture = 2;

}  // namespace

SkyStage SkyModulateStage(uint32_t stage, bool clamp_v) {
  // Stage 0's "current" is the diffuse colour.
  const uint32_t before = stage == 0 ? kDiffuse : kCurrent;
  return {{{stage_state::kColourOperation, kModulate},
           {stage_state::kColourArgument1, kTexture},
           {stage_state::kColourArgument2, before},
           {stage_state::kAlphaOperation, kSelectFirst},
           {stage_state::kAlphaArgument1, before},
           {kAddressU, kWrap},
           {kAddressV, clamp_v ? kClamp : kWrap},
           {kMagFilter, kLinear},
           {kMinFilter, kLinear},
           {0, 0}}};
}

SkyStage SkyDiffuseStage() {
  return {{{stage_state::kColourOperation, kSelectFirst},
           {stage_state::kColourArgument1, kDiffuse},
           {stage_state::kAlphaOperation, kSelectFirst},
           {stage_state::kAlphaArgument1, kDiffuse},
           {0, 0}}};
}

SkyStage SkyOffStage() {
  return {{{stage_state::kColourOperation, kDisable}, {stage_state::kAlphaOperation, kDisable}, {0, 0}}};
}

CMaterial* MakeSkyMaterial(CRenderer& renderer, const char* name, CTexture* const* textures, int count,
                           uint8_t block_flags, const StatePair* render_states, const StatePair* const* stages,
                           CShader* shader) {
  constexpr uint32_t kSkyMaterialFlags = 0x1208;
  MaterialDesc desc;
  MakeDescriptor8(count, &desc, CrcString(0, name), kSkyMaterialFlags, 0, textures);
  CMaterial* material = renderer.CreateMaterial(desc);
  if (material == nullptr) return nullptr;
  const StateBlock* block = renderer.FindStateBlock(block_flags, render_states, stages);
  for (const StateBlock*& b : material->stateBlocks) b = block;
  if (auto* device = dynamic_cast<DeviceMaterial*>(material))
    for (int column = 0; column < 5; ++column) device->SetShaderAt(0, column, shader);
  return material;
}
