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

CMaterial* MakeSkyMaterial(CRenderer& renderer, const char* name, CTexture* const* textures, int count,
                           uint8_t block_flags, const StatePair* render_states, CShader* shader) {
  constexpr uint32_t kSkyMaterialFlags = 0x1208;
  MaterialDesc desc;
  MakeDescriptor8(count, &desc, CrcString(0, name), kSkyMaterialFlags, 0, textures);
  CMaterial* material = renderer.CreateMaterial(desc);
  if (material == nullptr) return nullptr;
  const StatePair* stages[kStateStages] = {nullptr, nullptr, nullptr, nullptr};
  const StateBlock* block = renderer.FindStateBlock(block_flags, render_states, stages);
  for (const StateBlock*& b : material->stateBlocks) b = block;
  if (auto* device = dynamic_cast<DeviceMaterial*>(material))
    for (int column = 0; column < 5; ++column) device->SetShaderAt(0, column, shader);
  return material;
}
