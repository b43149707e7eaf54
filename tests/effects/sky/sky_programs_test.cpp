// The sky's own shaders: their pixel definitions route no constant of their
// own, so the constants a sky draw sets on the device just before it (the
// storm's depth scale in c0, ...) are neither seeded over when the shader is
// selected nor overwritten by the renderer's shared constants.
#include "effects/sky/sky_programs.h"

#include <gtest/gtest.h>

#include "platform/graphics/graphics_device.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/shader_manager.h"

namespace {

TEST(SkyProgramShaderTest, TheSkysDefinitionsRouteNoConstantOfTheirOwn) {
  CShader* storm = SkyProgramShader(shader_program::kStormVertexProgram, 6, 0, shader_program::kStormPixelProgram);
  ASSERT_NE(storm, nullptr);
  ASSERT_NE(storm->pixel_definition, nullptr);
  EXPECT_EQ(storm->pixel_definition->program_id, shader_program::kStormPixelProgram);
  // The ambient colour for every shader's c0, and a colour for this one's.
  CShaderManager::Get().SetPixelConstantAll(0, 0xFF808080u);
  for (uint32_t reg = 0; reg < 8; ++reg) storm->SetPixelConstant(reg, 0xFFFFFFFFu);
  const uint32_t* words = storm->pixel_definition->words;
  for (uint32_t s = 0; s < PixelDefinition::kStages; ++s) {
    EXPECT_EQ(words[PixelDefinition::kStageConstant0 + s], 0u) << s;
    EXPECT_EQ(words[PixelDefinition::kStageConstant1 + s], 0u) << s;
  }
  EXPECT_EQ(words[PixelDefinition::kFinalConstant0], 0u);
  EXPECT_EQ(words[PixelDefinition::kFinalConstant1], 0u);
  // The same shader is found again, with the same definition.
  EXPECT_EQ(SkyProgramShader(shader_program::kStormVertexProgram, 6, 0, shader_program::kStormPixelProgram), storm);
}

}  // namespace
