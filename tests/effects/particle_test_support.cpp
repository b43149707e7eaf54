/*
 * Compiles template source text into a package image in memory and gives tests two ways on from
 * there: a view of the image with its relocation table loaded, or registration with the particle
 * manager. The fixture saves the random generators' words and sets fixed ones before a test, so
 * that draws repeat, and puts the saved words back afterwards.
 */
#include "effects/particle_test_support.h"

#include <cstdio>

#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"

bool ViewParticleImage(CompiledParticleTemplates& compiled, PackageImage* view) {
  view->Attach(compiled.image.data(), static_cast<uint32_t>(compiled.image.size()));
  std::string error;
  return view->LoadRelocations(compiled.relocationTable, compiled.relocationCount, &error);
}

CompiledParticleTemplates CompileParticleImage(const std::string& source) {
  CompiledParticleTemplates compiled;
  std::string error;
  // EXPECT is used because ASSERT cannot leave a function that returns a value. After a failure
  // the result is still returned, and the test goes on with it.
  EXPECT_TRUE(CompileParticleTemplateImage(source, "test.txt", &compiled, &error)) << error;
  return compiled;
}

void ParticleTest::SetUp() {
  savedRandom_ = CGameRandom::Get().GetRecordingWords();
  CGameRandom::Get().SetRecordingWords({11, 22, 33, 44, 55, 66, 77, 88});
  CParticleEffectManager::Get().ClearLists();
}

void ParticleTest::TearDown() {
  CParticleEffectManager::Get().ClearLists();
  CGameRandom::Get().SetRecordingWords(savedRandom_);
}

void ParticleTest::Register(const std::string& source) {
  CompiledParticleTemplates compiled = CompileParticleImage(source);
  // A failed ASSERT leaves Register only, not the test body that called it.
  ASSERT_TRUE(RegisterCompiledParticleTemplates(compiled, "test"));
}

std::string BurstSource(const char* label, float count, float period, float stageSeconds, float duration) {
  // The values are not printed in parameter order: duration goes into the template's own line,
  // before stageSeconds goes into the stage.
  char text[512];
  std::snprintf(text, sizeof text,
                "template %s\n count %g 0\n period %g\n duration %g\n size 1 0\n speed 1 0\n"
                " direction 0 1 0 0 0 0\n texture default\n stage\n  duration %g 0\n  size 1 0\n",
                label, static_cast<double>(count), static_cast<double>(period), static_cast<double>(duration),
                static_cast<double>(stageSeconds));
  return text;
}
