#pragma once
// Particle templates for tests: template source compiled by the data tool's
// compiler into a package image, and the manager set up from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/level/package_image.h"
#include "core/time/game_random.h"

// A package image holding a compiled template section.
struct ParticleImage {
  std::vector<uint8_t> bytes;
  uint32_t section = 0;
  int32_t count = 0;
  uint32_t relocationTable = 0;
  int32_t relocationCount = 0;
  // A view with the relocation table loaded (false on a damaged table).
  bool View(PackageImage* view);
};
ParticleImage CompileParticleImage(const std::string& source);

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
