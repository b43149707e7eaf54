#include "effects/sky/sky_programs.h"

#include <deque>

#include "render/shader_manager.h"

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
