#pragma once
// Particle templates for tests: template source compiled by the data tool's
// compiler into a package image, and the manager set up from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content/particle_template_source.h"
#include "core/time/game_random.h"
#include "foundation/level/package_image.h"

// A template section compiled by the data tool's compiler.
CompiledParticleTemplates CompileParticleImage(const std::string& source);
// A view of it with its relocation table loaded (false on a damaged table).
bool ViewParticleImage(CompiledParticleTemplates& compiled, PackageImage* view);

// Resets the manager, the pools and generators 1 to 8 around each test, and
// registers templates from source.
class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Register(const std::string& source);
  CGameRandom::RecordingWords savedRandom_{};
};

// One simple template: count, period and stage durations as given.
std::string BurstSource(const char* label, float count, float period, float stageSeconds,
                        float duration = 5.0f);
