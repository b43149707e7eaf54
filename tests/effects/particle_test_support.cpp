#include "effects/particle_test_support.h"

#include <cstdio>

#include "app/level/package_format.h"
#include "app/level/package_writer.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"
#include "effects/particles/particle_template_source.h"

bool ParticleImage::View(PackageImage* view) {
  view->Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::string error;
  return view->LoadRelocations(relocationTable, relocationCount, &error);
}

ParticleImage CompileParticleImage(const std::string& source) {
  LevelPackageWriter writer;
  std::string error;
  EXPECT_TRUE(CompileParticleTemplates(source, "test.txt", writer, &error)) << error;
  const std::vector<uint8_t> file = writer.Build(false);
  const LevelPackageHeader& header = writer.BuiltHeader();
  ParticleImage image;
  image.bytes.assign(file.begin() + kPackageSectorSize,
                     file.begin() + kPackageSectorSize + header.ImageSize());
  image.section = header.SectionOffset(package_section::kEffectTemplates);
  image.count = header.SectionCount(package_section::kEffectTemplates);
  image.relocationTable = header.RelocationTable();
  image.relocationCount = header.RelocationCount();
  return image;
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
  ParticleImage image = CompileParticleImage(source);
  PackageImage view;
  ASSERT_TRUE(image.View(&view));
  CParticleEffectManager::Get().RegisterTemplates(view, image.section, image.count, "test");
}

std::string BurstSource(const char* label, float count, float period, float stageSeconds, float duration) {
  char text[512];
  std::snprintf(text, sizeof text,
                "template %s\n count %g 0\n period %g\n duration %g\n size 1 0\n speed 1 0\n"
                " direction 0 1 0 0 0 0\n texture default\n stage\n  duration %g 0\n  size 1 0\n",
                label, static_cast<double>(count), static_cast<double>(period), static_cast<double>(duration),
                static_cast<double>(stageSeconds));
  return text;
}
