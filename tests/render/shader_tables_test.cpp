/*
 * Checks the shader tables and lists that Init builds against counts, empty slots and sample rows
 * written out here. The suite shares one manager, built once before the first test, and the tests
 * leave its contents as they are; those that change constants or create more shaders make a
 * manager of their own. Look-ups go through the flags word or through a vertex and pixel slot
 * pair, while walks over the lists check order and flag rules. Many totals depend on each other,
 * so one changed table row can break several expectations at once.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/graphics/shader_program_ids.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/shader_table_rows.h"

namespace {

class ShaderTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    manager_ = new CShaderManager;
    manager_->Init();
  }
  static void TearDownTestSuite() {
    delete manager_;
    manager_ = nullptr;
  }
  static std::vector<CShader*> All() {
    std::vector<CShader*> all;
    for (int type = 0; type < 8; ++type)
      for (int i = 0; i < manager_->ListCount(type); ++i) all.push_back(manager_->ListAt(type, i));
    return all;
  }
  // Gives (-1, -1) when no shader has exactly these flags, so a failed look-up shows as a mismatch
  // instead of a null access.
  static std::pair<int32_t, int32_t> Slots(uint32_t flags) {
    const CShader* s = manager_->FindShaderByFlags(flags);
    return s ? std::make_pair(s->vertex_slot, s->pixel_slot) : std::make_pair(-1, -1);
  }
  static CShaderManager* manager_;
};
CShaderManager* ShaderTablesTest::manager_ = nullptr;

// Both ends are included: {40, 42} gives 40, 41 and 42, and {486, 486} gives one slot.
std::set<int> Range(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> out;
  for (auto [a, b] : ranges)
    for (int i = a; i <= b; ++i) out.insert(i);
  return out;
}

TEST_F(ShaderTablesTest, InitFillsTheTablesAndTheListsToTheirCounts) {
  const int expected[8] = {886, 107, 26, 117, 5, 3, 0, 0};
  for (int type = 0; type < 8; ++type) EXPECT_EQ(manager_->ListCount(type), expected[type]) << type;
  // 487 vertex slots less the 41 that stay empty, and 134 pixel slots less 14; the two tests below
  // list the empty ones.
  EXPECT_EQ(manager_->VertexProgramCount(), 446);
  EXPECT_EQ(manager_->PixelDefinitionCount(), 120);
  EXPECT_EQ(manager_->Summary(),
            "446 vertex programs, 120 pixel definitions, 1144 shaders (886/107/26/117/5/3)");
  // The capacity is a multiple of 128: six blocks hold 768, too few for 886 shaders, and seven
  // hold 896.
  EXPECT_EQ(manager_->ListCapacity(0), 896);
  // A second Init changes nothing.
  manager_->Init();
  EXPECT_EQ(manager_->ListCount(0), 886);
}

TEST_F(ShaderTablesTest, TheVertexTableLeavesItsStatedSlotsEmpty) {
  const std::set<int> empty = Range(
      {{40, 42}, {51, 54}, {57, 58}, {111, 118}, {167, 171}, {183, 187}, {254, 263}, {384, 386}, {486, 486}});
  std::map<uint32_t, int> requirements;
  for (int slot = 0; slot < CShaderManager::kVertexSlots; ++slot) {
    const VertexProgramEntry& e = *manager_->VertexEntry(slot);
    // Holds for filled and empty slots alike, since Init fills in the entries without making any
    // program resident.
    EXPECT_EQ(e.load_address, VertexProgramEntry::kNotResident) << slot;
    if (empty.count(slot)) {
      EXPECT_EQ(e.program_id, 0u) << slot;
      EXPECT_EQ(e.requirement_word, 0x10000u) << slot;
      continue;
    }
    EXPECT_EQ(e.program_id, shader_program::VertexTableProgram(static_cast<uint32_t>(slot)));
    EXPECT_GE(e.instruction_count, 3u);
    EXPECT_LE(e.instruction_count, 85u);
    ++requirements[e.requirement_word];
  }
  // The 446 filled slots split into 343 with word 0, one with 0x20000 (slot 3) and 102 spread over
  // the 22 words below.
  EXPECT_EQ(requirements[0], 343);
  EXPECT_EQ(manager_->VertexEntry(3)->requirement_word, 0x00020000u);
  const std::set<uint32_t> others = {0x1,   0x4,   0x10,  0x14,  0x20,  0x100, 0x101, 0x104,
                                     0x110, 0x114, 0x120, 0x200, 0x201, 0x204, 0x210, 0x211,
                                     0x214, 0x300, 0x301, 0x304, 0x400, 0x401};
  std::set<uint32_t> found;
  for (auto [word, count] : requirements)
    if (word != 0 && word != 0x20000) found.insert(word);
  EXPECT_EQ(found, others);
  EXPECT_EQ(requirements[0x20000], 1);
}

TEST_F(ShaderTablesTest, ThePixelTableLeavesItsStatedSlotsEmpty) {
  const std::set<int> empty = Range({{23, 24}, {40, 41}, {43, 44}, {52, 55}, {81, 83}, {133, 133}});
  for (int slot = 0; slot < CShaderManager::kPixelSlots; ++slot) {
    const PixelDefinition& d = *manager_->PixelDefinitionAt(slot);
    if (empty.count(slot)) {
      for (uint32_t w : d.words) EXPECT_EQ(w, 0u) << slot;
      EXPECT_EQ(d.program_id, 0u);
    } else {
      EXPECT_EQ(d.program_id, shader_program::PixelTableProgram(static_cast<uint32_t>(slot)));
    }
  }
}

TEST_F(ShaderTablesTest, TellingRowsAreFoundByTheirWords) {
  struct Row {
    uint32_t flags;
    int32_t vertex, pixel;
  };
  // The first hex digit gives the list, so 0x58000010 is in list 5. Bits 16 to 18 hold the light
  // count: 0x00200010 to 0x00240010 are one family with counts 0 to 4, on vertex slots 244 to 248.
  const Row rows[] = {
      {0x10000006, 18, 3},
      {0x10000002, 19, 3},
      {0x40000000, 0, 0},
      {0x40000004, 1, 0},
      {0x40000003, 2, 14},
      {0x40000007, 3, 14},
      {0x40000040, 20, 4},
      {0x50000000, 31, 14},
      {0x50000010, 32, 15},
      {0x58000010, 33, 16},
      {0x00200010, 244, 48},
      {0x00210010, 245, 50},
      {0x00220010, 246, 50},
      {0x00230010, 247, 50},
      {0x00240010, 248, 50},
      {0x20010000, 358, 74},
      {0x20020000, 359, 75},
      {0x20030000, 360, 76},
      {0x20040000, 361, 77},
      {0x04004000, 481, 128},
      {0x04004004, 482, 128},
      {0x00002000, 483, 131},
      {0x00002008, 484, 132},
      {0x00002004, 485, 14},
      // Duplicate words: the lower pixel slot (then vertex slot) is found.
      {0x08040312, 306, 59},
      {0x01500024, 434, 89},
      {0x04000042, 477, 125},
      {0x04000040, 479, 127},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Slots(r.flags), std::make_pair(r.vertex, r.pixel)) << std::hex << r.flags;
  // The other shader of a duplicate word is reachable by its slots.
  for (auto [v, p] : {std::pair{306, 70}, {434, 90}, {478, 129}, {480, 130}}) {
    // Flags alone reach only the first match in list order, so the second shader of a shared word,
    // such as 0x08040312 at (306, 70), needs its slot pair.
    const CShader* s = manager_->FindShader(v, p);
    ASSERT_NE(s, nullptr) << v << "," << p;
  }
  EXPECT_EQ(manager_->FindShader(306, 70)->flags, 0x08040312u);
  // Lists of types 1 to 5 keep creation order.
  EXPECT_EQ(manager_->ListAt(1, 0)->flags, 0x10000006u);
  EXPECT_EQ(manager_->ListAt(1, 1)->flags, 0x10000002u);
  EXPECT_EQ(manager_->ListAt(4, 4)->flags, 0x40000040u);
  EXPECT_EQ(manager_->ListAt(5, 2)->flags, 0x58000010u);
}

TEST_F(ShaderTablesTest, EqualShadersOfOneWordAreFoundAtTheLaterCreated) {
  for (uint32_t flags : {0x01680020u, 0x01688020u}) {
    std::vector<CShader*> same;
    for (int i = 0; i < manager_->ListCount(0); ++i)
      if (manager_->ListAt(0, i)->flags == flags) same.push_back(manager_->ListAt(0, i));
    ASSERT_EQ(same.size(), 2u) << std::hex << flags;
    EXPECT_EQ(same[0]->vertex_slot, same[1]->vertex_slot);
    EXPECT_EQ(same[0]->pixel_slot, same[1]->pixel_slot);
    EXPECT_EQ(same[0]->pixel_slot, 90);
    // The later-created one went in front of the earlier.
    EXPECT_EQ(same[1]->list_index, same[0]->list_index + 1);
    EXPECT_EQ(manager_->FindShaderByFlags(flags), same[0]);
  }
  EXPECT_EQ(Slots(0x01680020u).first, 437);
  EXPECT_EQ(Slots(0x01688020u).first, 476);
}

TEST_F(ShaderTablesTest, TheListsKeepTheirRules) {
  std::map<uint32_t, int> type0;
  for (int type = 0; type < 8; ++type)
    for (int i = 0; i < manager_->ListCount(type); ++i) {
      const CShader* s = manager_->ListAt(type, i);
      ASSERT_EQ(s->list_index, i);
      ASSERT_EQ(static_cast<int>(s->Type()), type);
      if (type == 0 && i > 0) {
        const CShader* before = manager_->ListAt(0, i - 1);
        // Equal vertex slots are allowed, because a pair can be created twice; the pixel slot may
        // never fall.
        ASSERT_TRUE(before->pixel_slot < s->pixel_slot ||
                    (before->pixel_slot == s->pixel_slot && before->vertex_slot <= s->vertex_slot));
      }
      if (type == 0) ++type0[s->flags];
    }
  // 857 words of type 0, 29 of them made twice; 51 families of counts 0 to 4,
  // one of counts 0 to 3, and 598 words with count 0 only.
  EXPECT_EQ(type0.size(), 857u);
  int twice = 0, families = 0, short_families = 0, alone = 0;
  for (auto [flags, count] : type0) {
    // Tallied before the skip below, so it covers words of every light count.
    twice += count == 2;
    // Only the word with count 0 starts a family, so each family is counted once. From 0x00200010
    // the loop tries 0x00210010 to 0x00240010, would stop at the first missing count, and here
    // ends with counts = 5.
    if (flags & 0x70000u) continue;
    int counts = 1;
    while (counts < 5 && type0.count(flags | static_cast<uint32_t>(counts) << 16)) ++counts;
    families += counts == 5;
    short_families += counts == 4;
    alone += counts == 1;
  }
  EXPECT_EQ(twice, 29);
  EXPECT_EQ(families, 51);
  EXPECT_EQ(short_families, 1);
  EXPECT_EQ(alone, 598);
  // A type-2 word with light count 0 is never found; every type-3 word is
  // textured.
  for (int i = 0; i < manager_->ListCount(2); ++i) {
    const uint32_t flags = manager_->ListAt(2, i)->flags;
    EXPECT_NE(flags & 0x70000u, 0u);
    // The look-up matches the whole word and does not fall back to a shader with another light
    // count.
    EXPECT_EQ(manager_->FindShaderByFlags(flags & ~0x70000u), nullptr);
  }
  for (int i = 0; i < manager_->ListCount(3); ++i) EXPECT_NE(manager_->ListAt(3, i)->flags & 0x10u, 0u);
}

TEST_F(ShaderTablesTest, EveryPreCreatedShaderHasAProgramAndADefinition) {
  std::set<int32_t> vertex, pixel;
  for (const CShader* s : All()) {
    vertex.insert(s->vertex_slot);
    pixel.insert(s->pixel_slot);
    ASSERT_NE(s->vertex_entry, nullptr);
    EXPECT_NE(s->vertex_entry->program_id, 0u) << std::hex << s->flags;
    EXPECT_NE(s->pixel_definition->program_id, 0u) << std::hex << s->flags;
  }
  EXPECT_EQ(vertex.size(), 436u);
  EXPECT_EQ(pixel.size(), 118u);
  // The ten words that name empty vertex slots draw with programs of their own.
  const std::pair<uint32_t, int32_t> ten[] = {
      {0x10080001, 57},  {0x10080112, 58},  {0x10408281, 117}, {0x10408381, 115}, {0x10408481, 113},
      {0x10408581, 111}, {0x10408282, 118}, {0x10408382, 116}, {0x10408482, 114}, {0x10408582, 112}};
  for (auto [flags, slot] : ten) {
    const CShader* s = manager_->FindShaderByFlags(flags);
    ASSERT_NE(s, nullptr) << std::hex << flags;
    EXPECT_EQ(s->vertex_slot, slot);
    EXPECT_EQ(s->ProgramId(), shader_program::VertexExtraProgram(static_cast<uint32_t>(slot)));
    // The table entry stays empty; the shader's vertex_entry is a separate record that carries the
    // extra program.
    EXPECT_EQ(manager_->VertexEntry(slot)->program_id, 0u);
  }
}

TEST_F(ShaderTablesTest, TheAmbientAndSunColoursReachEveryRoutedDefinition) {
  // A manager of its own, so the suite's shared one keeps its constants.
  CShaderManager manager;
  manager.Init();
  const CShader* lit = manager.FindShaderByFlags(0x00200010u);
  const CShader* fixed = manager.FindShaderByFlags(0x40000000u);
  ASSERT_NE(lit, nullptr);
  ASSERT_NE(fixed, nullptr);
  // Made with the renderer's ambient colour (the default when there is none).
  const float* ambient = GetRenderer() ? GetRenderer()->AmbientColour() : CRenderer::kDefaultAmbientColour;
  EXPECT_EQ(lit->pixel_definition->words[PixelDefinition::kStageConstant0], PackShaderColour(ambient));
  // A copy by value, because pixel_definition points at the live record that the setter writes.
  const PixelDefinition fixed_before = *fixed->pixel_definition;
  manager.SetPixelConstantAll(0, 0xFF102030u);
  manager.SetPixelConstantAll(2, 0xFFA0B0C0u);
  manager.SetPixelConstantAll(3, 0x007F7FFFu);
  // This definition routes register 0 to constant 0 of stage 0, register 2 to constant 0 of stage
  // 1 and register 3 to constant 1 of stage 1.
  EXPECT_EQ(lit->pixel_definition->words[PixelDefinition::kStageConstant0], 0xFF102030u);
  EXPECT_EQ(lit->pixel_definition->words[PixelDefinition::kStageConstant0 + 1], 0xFFA0B0C0u);
  EXPECT_EQ(lit->pixel_definition->words[PixelDefinition::kStageConstant1 + 1], 0x007F7FFFu);
  // Type 4 is within the lists the setter reaches, so this record stays the same because it routes
  // none of registers 0, 2 and 3.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(fixed->pixel_definition->words[i], fixed_before.words[i]) << i;
}

TEST_F(ShaderTablesTest, TheOnDemandPairsAreMadeOnce) {
  CShaderManager manager;
  manager.Init();
  manager.PrecreateOnDemandShaders();
  // The second call finds both pairs already present and adds nothing, so list 6, empty after
  // Init, ends with 2 shaders and not 4.
  manager.PrecreateOnDemandShaders();
  EXPECT_EQ(manager.ListCount(6), 2);
  const CShader* m1 = manager.FindShader(6, 14);
  const CShader* button = manager.FindShader(9, 15);
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(button, nullptr);
  // The look-up goes by slots only, so the flags confirm that the shader found is the one in list
  // 6.
  EXPECT_EQ(m1->flags, 0x60000000u);
  EXPECT_EQ(button->Type(), 6u);
}

}  // namespace
