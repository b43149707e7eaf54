// Particle templates: the data tool's source compiled into a template
// section, read back into native records, bound to renderers and found by
// id; damaged sections and records refused by offset; placed-effect records.
#include "effects/particles/particle_template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "content/package_writer.h"
#include "content/particle_template_source.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "effects/particle_test_support.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_renderer.h"
#include "foundation/level/package_format.h"

namespace {

// The tests compile short text sources into a package image in memory, view it and read its
// section into a ParticleTemplateSet, whose records link to one another by native pointers. Tests
// of damage patch raw words of the compiled image before the view is made, so the reader meets
// them as it would meet a bad package. The registration test goes through the
// CParticleEffectManager singleton instead, which also binds renderers and looks templates up by
// id. The last two tests cover the source compiler's error messages and the fixed-size record of a
// placed effect.
class ParticleTemplateTest : public ParticleTest {};

// Several tests rely on the order here: head, tail, spark and shadow become records 0 to 3, and
// the damage test finds tail one record size past the section's start. Adding or moving a template
// changes the expected counts, indices and offsets.
const char* const kChainSource = R"(# a chain of two with a child, and a second record with the head's id
template head
  count 3 1
  period 0.1
  duration 7
  delay 0.5
  size 0.5 0.25
  colour 10 20 30 40 1 2 3 4
  orientation 4
  blend 1
  texture default
  next tail
  child spark
  stage
    mode 2
    duration 1.5 0.5
    velocity 0 1 0 0 2 0
  stage
    mode 3
    duration 0.5 0
    factor 0.5 0.25
template tail
  period 0.2
  model crate_supply
  stage
    duration 2 0
template spark
  period 0.05
  heat
  blend 7
template shadow
  id head
  period 0.3
)";

TEST_F(ParticleTemplateTest, TheSourceReadsBackIntoLinkedNativeRecords) {
  CompiledParticleTemplates image = CompileParticleImage(kChainSource);
  ASSERT_EQ(image.count, 4);
  PackageImage view;
  ASSERT_TRUE(ViewParticleImage(image, &view));
  ParticleTemplateSet set;
  ASSERT_TRUE(ReadParticleTemplates(view, image.section, image.count, "test", &set));
  ASSERT_EQ(set.templates.size(), 4u);
  // Head brings two stages and tail one; spark and shadow have none.
  EXPECT_EQ(set.stages.size(), 3u);
  const ParticleTemplate& head = set.templates[0];
  EXPECT_EQ(head.id, CrcString(0, "head"));
  EXPECT_EQ(head.countBase, 3.0f);
  EXPECT_EQ(head.countRange, 1.0f);
  EXPECT_EQ(head.period, 0.1f);
  EXPECT_EQ(head.emissionDuration, 7.0f);
  EXPECT_EQ(head.delay, 0.5f);
  EXPECT_EQ(head.colourRange[3], 4.0f);
  EXPECT_EQ(head.orientation, 4u);
  EXPECT_EQ(head.blend, 1u);
  EXPECT_EQ(head.textureHash, CrcString(0, "default"));
  EXPECT_EQ(head.fileKind, 1u);
  // Links point at elements of the set's own vector, so they hold only while that vector keeps its
  // storage.
  EXPECT_EQ(head.next, &set.templates[1]);
  EXPECT_EQ(head.child, &set.templates[2]);
  ASSERT_NE(head.stages, nullptr);
  EXPECT_EQ(head.stages->mode, 2);
  EXPECT_EQ(head.stages->velocityRange[1], 2.0f);
  ASSERT_NE(head.stages->next, nullptr);
  EXPECT_EQ(head.stages->next->factorRange, 0.25f);
  EXPECT_EQ(head.stages->next->next, nullptr);
  // 1.5 + 0.5 = 2.0; with the first stage's range of 0.5 it would be 2.5.
  EXPECT_EQ(StageChainDuration(head.stages), 2.0f);  // the ranges are left out
  // The length counts head and tail along the next links; the child spark is not part of it.
  EXPECT_EQ(TemplateChainLength(&head), 2);
  // Tail names a model and gets kind 0, where head's texture gave kind 1.
  EXPECT_EQ(set.templates[1].fileKind, 0u);
  EXPECT_EQ(set.templates[2].textureHash, kHeatTextureHash);
  // The reader keeps both records of a repeated id; which one wins is settled only at lookup.
  EXPECT_EQ(set.templates[3].id, head.id);
}

TEST_F(ParticleTemplateTest, RegistrationBindsRenderersAndTheFirstRecordOfAnIdWins) {
  Register(std::string(kChainSource) + "template plain\n period 1\n unbound\n");
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  const ParticleTemplate* head = manager.FindTemplate(CrcString(0, "head"));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->period, 0.1f);  // not the later "shadow"
  ASSERT_NE(head->renderer, nullptr);
  EXPECT_EQ(head->renderer->GetKind(), CParticleRenderer::kQuad);
  EXPECT_EQ(head->renderer->Blend(), 1u);
  EXPECT_EQ(head->renderer->Orientation(), 4u);
  EXPECT_EQ(head->next->renderer->GetKind(), CParticleRenderer::kModel);
  // "heat" chooses the heat renderer whatever the blend says.
  EXPECT_EQ(head->child->renderer->GetKind(), CParticleRenderer::kHeat);
  // Hash 0: no renderer (simulated, never drawn).
  EXPECT_EQ(manager.FindTemplate(CrcString(0, "plain"))->renderer, nullptr);
  EXPECT_EQ(manager.FindTemplate(CrcString(0, "missing")), nullptr);
  // Four records from the shared source and plain make five: the shadowed duplicate still counts.
  EXPECT_EQ(manager.TemplateCount(), 5);
  // Reset empties the template set, so head must not be followed after this call.
  manager.Reset();
  EXPECT_EQ(manager.TemplateCount(), 0);
  EXPECT_EQ(manager.FindTemplate(CrcString(0, "head")), nullptr);
  EXPECT_EQ(ParticleRendererCount(), 0);  // the sweep deleted the unheld renderers
}

// Damaged records: each is refused alone, naming the package, section 24
// and the record's offset; the others stay and links to a refused record are
// cut.
void PutWord(CompiledParticleTemplates& image, uint32_t offset, uint32_t value) {
  // The offset counts from the start of the image, not of the section, and is not checked against
  // the image's size. Copying bytes avoids any need for alignment.
  std::memcpy(image.image.data() + offset, &value, 4);
}
uint32_t Word(const CompiledParticleTemplates& image, uint32_t offset) {
  uint32_t value;
  std::memcpy(&value, image.image.data() + offset, 4);
  return value;
}
// Keeps the exact bit pattern, so a NaN can be written into the image as a plain word.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

TEST_F(ParticleTemplateTest, DamagedRecordsAreRefusedByOffset) {
  std::vector<std::string> lines;
  // The sink holds a reference to the local lines, so it has to be taken out before the test
  // returns.
  SetLogSink([&](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  const uint32_t head = 0, tail = kParticleTemplateSize;
  // The value member is an index into the values array built for each case, not the word that is
  // written.
  const struct Case {
    const char* name;
    uint32_t record;  // offset within the section
    uint32_t field;
    int value;  // 0: float 0, 1: NaN, 2: the record's own stage, 3: near the image's end
    const char* reason;
  } cases[] = {
      {"period 0", tail, 0x0C, 0, "emission period"},
      {"period NaN", tail, 0x0C, 1, "emission period"},
      {"next link into a stage", head, 0xA8, 2, "next link leaves the section"},
      {"child link into a stage", head, 0xAC, 2, "child link leaves the section"},
      {"stage past the image", head, 0xB0, 3, "stage passes the end of the image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    // A fresh image for each case keeps one case's damage out of the next.
    CompiledParticleTemplates image = CompileParticleImage(kChainSource);
    const uint32_t at = image.section + c.record;
    // The stage link is a good pointer within the image but outside the template records, so only
    // a check against the section can refuse it as a next or child link. The last value leaves 8
    // bytes before the image's end, too few for a stage, whose own next link already sits at 0x70.
    const uint32_t values[] = {FloatBits(0.0f), FloatBits(std::numeric_limits<float>::quiet_NaN()),
                               Word(image, at + 0xB0), static_cast<uint32_t>(image.image.size() - 8)};
    PutWord(image, at + c.field, values[c.value]);
    PackageImage view;
    ASSERT_TRUE(ViewParticleImage(image, &view));
    ParticleTemplateSet set;
    // One bad record does not fail the read: the call still returns true and counts the record in
    // refused.
    ASSERT_TRUE(ReadParticleTemplates(view, image.section, image.count, "outpost", &set));
    EXPECT_EQ(set.refused, 1);
    ASSERT_EQ(set.templates.size(), 3u);
    // The surviving records close up. Without tail, head stays at index 0 with its link cut;
    // without head, tail moves down to index 0.
    if (c.record == tail) {
      EXPECT_EQ(set.templates[0].next, nullptr);  // the link to the refused record is cut
    } else {
      EXPECT_EQ(set.templates[0].id, CrcString(0, "tail"));
    }
    ASSERT_FALSE(lines.empty());
    const std::string& line = lines.back();
    EXPECT_NE(line.find("outpost"), std::string::npos) << line;
    EXPECT_NE(line.find("section 24"), std::string::npos) << line;
    char offset[32];
    // The reported offset is the record's place in the whole image, so it includes the section's
    // start.
    std::snprintf(offset, sizeof offset, "offset 0x%X", at);
    EXPECT_NE(line.find(offset), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
  }
  SetLogSink(nullptr);
}

TEST_F(ParticleTemplateTest, ASectionPastTheImageIsRefusedWhole) {
  CompiledParticleTemplates image = CompileParticleImage(kChainSource);
  PackageImage view;
  ASSERT_TRUE(ViewParticleImage(image, &view));
  ParticleTemplateSet set;
  // The division gives the whole records that fit between the section and the image's end; one
  // more must run past it, whatever remainder is left.
  const auto past = static_cast<int32_t>((image.image.size() - image.section) / kParticleTemplateSize + 1);
  EXPECT_FALSE(ReadParticleTemplates(view, image.section, past, "test", &set));
  EXPECT_TRUE(set.templates.empty());
  // This count times the record size overflows 32 bits, so a bounds check done in 32-bit
  // arithmetic could wrap and pass.
  EXPECT_FALSE(ReadParticleTemplates(view, image.section, 0x7FFFFFFF, "test", &set));
  // A count of zero is a valid, empty section, not an error.
  EXPECT_TRUE(ReadParticleTemplates(view, image.section, 0, "test", &set));
  EXPECT_TRUE(set.templates.empty());
}

TEST_F(ParticleTemplateTest, ChainsThatCloseACycleAreCut) {
  // a -> b -> a, and b's second stage leads back to its first.
  CompiledParticleTemplates image = CompileParticleImage(
      "template a\n period 1\n next b\n stage\n  duration 1 0\n"
      "template b\n period 1\n next a\n stage\n  duration 2 0\n stage\n  duration 3 0\n");
  PackageImage probe;
  ASSERT_TRUE(ViewParticleImage(image, &probe));
  const uint32_t b = image.section + kParticleTemplateSize;
  // Within a template the stage link lies at 0xB0; within a stage the next link lies at 0x70.
  const uint32_t first = probe.PointerAt(b + 0xB0);
  const uint32_t second = probe.PointerAt(first + 0x70);
  ASSERT_NE(second, kNullImageOffset);
  // The last stage's next word is no listed pointer yet: list it, aimed at
  // the first stage.
  std::vector<uint8_t> table(image.image.begin() + image.relocationTable,
                             image.image.begin() + image.relocationTable + 4 * image.relocationCount);
  // Rounds the size up to a multiple of 4, 10 to 12 for instance, so that the moved table starts
  // aligned.
  image.image.resize((image.image.size() + 3) / 4 * 4);
  const auto moved = static_cast<uint32_t>(image.image.size());
  image.image.insert(image.image.end(), table.begin(), table.end());
  const uint32_t field = second + 0x70;
  // Each table entry is the image offset of a word that holds a pointer. The table is copied to
  // the end of the image because one more entry has to follow the existing ones.
  image.image.insert(image.image.end(), reinterpret_cast<const uint8_t*>(&field),
                     reinterpret_cast<const uint8_t*>(&field) + 4);
  image.relocationTable = moved;
  ++image.relocationCount;
  // Closes the stage loop. The view is made only after this, so that it sees the moved table and
  // the new link.
  PutWord(image, field, first);
  PackageImage view;
  ASSERT_TRUE(ViewParticleImage(image, &view));
  ParticleTemplateSet set;
  ASSERT_TRUE(ReadParticleTemplates(view, image.section, image.count, "test", &set));
  ASSERT_EQ(set.templates.size(), 2u);
  // From a the chain runs a, b and stops, since b's link back to a is the one cut; from b it is
  // therefore 1.
  EXPECT_EQ(TemplateChainLength(&set.templates[0]), 2);
  EXPECT_EQ(TemplateChainLength(&set.templates[1]), 1);
  // 2 + 3 = 5: both stages are kept and only the link back to the first is dropped.
  EXPECT_EQ(StageChainDuration(set.templates[1].stages), 5.0f);
}

TEST_F(ParticleTemplateTest, TheDataToolRefusesBadSourcesByFileAndLine) {
  // Messages are compared whole, line number included. A missing period is reported at the
  // template's own line, an unknown name at the line that refers to it.
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"template a\n period 0\n", "test.txt:2: the period must be above 0"},
      {"template a\n period -1\n", "test.txt:2: the period must be above 0"},
      {"template a\n count 3 0\n", "test.txt:1: template a has no period above 0"},
      {"template a\n period 1\n next b\n", "test.txt:3: no template 'b'"},
      {"template a\n period 1\n child b\n", "test.txt:3: no template 'b'"},
      {"template a\n period 1\n glow 3\n", "test.txt:3: unknown instruction 'glow'"},
      {"period 1\n", "test.txt:1: 'period' before any template"},
      {"template a\n size 1\n", "test.txt:2: size wants 2 numbers"},
  };
  for (const auto& c : cases) {
    LevelPackageWriter writer;
    std::string error;
    EXPECT_FALSE(CompileParticleTemplates(c.source, "test.txt", writer, &error)) << c.source;
    EXPECT_EQ(error, c.message);
  }
}

TEST_F(ParticleTemplateTest, PlacedEffectRecordsAreReadFieldByField) {
  PlacedEffectRecord record;
  // Sixteen different values, all exact in binary, so a swapped or skipped element shows up in the
  // byte comparison below.
  for (int i = 0; i < 16; ++i) record.matrix.m[i] = static_cast<float>(i) * 0.5f;
  record.nameHash = 0x11223344u;
  record.templateId = CrcString(0, "campfire");
  record.collisionMode = 2;
  record.separation = 0.75f;
  record.forceScale = 0.1f;
  record.forceMask = 0xF0F0F0F0u;
  std::vector<uint8_t> bytes = WritePlacedEffectRecord(record);
  // 64 bytes of matrix and six 4-byte fields make 88.
  ASSERT_EQ(bytes.size(), 88u);
  // 0x44 is 68: the matrix takes 64 bytes and the name hash 4, so the template id starts here.
  EXPECT_EQ(bytes[0x44], CrcString(0, "campfire") & 0xFF);  // little-endian
  PlacedEffectRecord back;
  std::string error;
  ASSERT_TRUE(ReadPlacedEffectRecord(bytes.data(), 88, &back, &error));
  EXPECT_EQ(std::memcmp(back.matrix.m, record.matrix.m, 64), 0);
  EXPECT_EQ(back.nameHash, record.nameHash);
  EXPECT_EQ(back.templateId, record.templateId);
  EXPECT_EQ(back.collisionMode, 2);
  EXPECT_EQ(back.separation, 0.75f);
  EXPECT_EQ(back.forceScale, 0.1f);
  EXPECT_EQ(back.forceMask, 0xF0F0F0F0u);
  // One byte short is enough to be refused, and the error gives the size received.
  EXPECT_FALSE(ReadPlacedEffectRecord(bytes.data(), 87, &back, &error));
  EXPECT_NE(error.find("\"PRTC\" chunk of 87 bytes"), std::string::npos) << error;
  EXPECT_FALSE(ReadPlacedEffectRecord(nullptr, 88, &back, &error));
}

}  // namespace
