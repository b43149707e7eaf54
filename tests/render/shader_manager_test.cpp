/*
 * Exercises the shader manager on small hand-made inputs: empty tables, creation, list order,
 * look-ups, refused slots and pixel constants. A shader ties a vertex program entry to a pixel
 * definition and sits in one of eight lists picked by the top bits of its flags. It keeps the
 * caller's definition by pointer, so colour registers are written straight into the record the
 * test holds, at the places its mapping words name. Each test builds its own manager, so no lists
 * carry over from one to the next.
 */
#include "render/shader_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/renderer.h"

namespace {

// A pixel definition routing `reg` to stage 0's constant 0 and to final
// constant 1; every other place keeps its own value.
PixelDefinition RoutingDefinition(uint32_t reg) {
  PixelDefinition d;
  // Each hex digit of a map word names the register for one place, lowest digit first, and F means
  // none. With reg 5 this word is 0xFFFFFFF5 and the final map is 0x5F, whose second digit belongs
  // to final constant 1.
  d.words[PixelDefinition::kConstant0Map] = 0xFFFFFFF0u | reg;
  d.words[PixelDefinition::kConstant1Map] = 0xFFFFFFFFu;
  d.words[PixelDefinition::kFinalConstantMap] = 0x0Fu | reg << 4;
  // Every word gets its own value, 0x0A0A0A0A in word 10 and 0x0B0B0B0B in word 11, so a colour
  // written to the wrong place shows up.
  for (uint32_t w = 10; w < 26; ++w) d.words[w] = 0x01010101u * w;
  return d;
}

// The level render's filter definition: its constant-0 map 0xFFF6F766 routes
// register 6 to stages 0, 1 and 4 and register 7 to stage 2.
PixelDefinition FilterDefinition() {
  const uint32_t words[60] = {
      0xD8D9DADB, 0xDCDD1010, 0xDC30D130, 0x3030D030, 0xDC31D03C, 0,          0, 0,          0xC200000,
      0x1C80,     0x991A1A1A, 0x991A1A1A, 0x66666666, 0,          0x991A1A1A, 0, 0,          0,
      0,          0,          0,          0,          0,          0,          0, 0,          0xCD,
      0xC0,       0xC00,      0x4C00,     0xC00,      0,          0,          0, 0xC8C1C9C1, 0xCAC1CBC1,
      0,          0,          0xCCDCCDDC, 0,          0,          0,          0, 0,          0,
      0xC00,      0xD00,      0,          0,          0xC00,      0,          0, 0,          0x11105,
      0x8421,     0,          0,          0xFFF6F766, 0xFFFFFFFF, 0x1FF};
  PixelDefinition d;
  for (int i = 0; i < 60; ++i) d.words[i] = words[i];
  return d;
}

TEST(ShaderManagerTest, AFreshManagerHasEmptyTablesAndLists) {
  CShaderManager manager;
  for (int slot = 0; slot < CShaderManager::kVertexSlots; ++slot) {
    const VertexProgramEntry* e = manager.VertexEntry(slot);
    ASSERT_EQ(e->program_id, 0u);
    ASSERT_EQ(e->instruction_count, 0u);
    ASSERT_EQ(e->load_address, 0xFFFFFFFFu);
    ASSERT_EQ(e->requirement_word, 0x10000u);
  }
  for (int slot = 0; slot < CShaderManager::kPixelSlots; ++slot)
    for (uint32_t w : manager.PixelDefinitionAt(slot)->words) ASSERT_EQ(w, 0u);
  for (int type = 0; type < 8; ++type) EXPECT_EQ(manager.ListCount(type), 0);
  EXPECT_EQ(manager.VertexEntry(487), nullptr);
  EXPECT_EQ(manager.PixelDefinitionAt(-1), nullptr);
  EXPECT_EQ(manager.FindShaderByFlags(0x40000000u), nullptr);
}

TEST(ShaderManagerTest, ShadersHoldWhatTheyAreGivenAndTakeTheAmbientColour) {
  CShaderManager manager;
  PixelDefinition definition = RoutingDefinition(0);
  VertexProgramEntry* entry = manager.AllocateVertexEntry({0x00100001u, 12, 0xFFFFFFFFu, 0});
  CShader* shader = manager.CreateShader(0x60000000u, 486, 133, entry, &definition);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->RefCount(), 1);
  EXPECT_EQ(shader->NameHash(), 0u);
  EXPECT_EQ(shader->reserved_word, 0u);
  EXPECT_EQ(shader->list_index, 0);
  EXPECT_EQ(shader->Type(), 6u);
  EXPECT_EQ(shader->vertex_entry, entry);
  // Without a renderer the ambient colour is the default (0.2, 0.2, 0.2, 1).
  CRenderer* renderer = SetRenderer(nullptr);
  CShader* second = manager.CreateShader(0x60000000u, 486, 133, entry, &definition);
  SetRenderer(renderer);
  ASSERT_NE(second, nullptr);
  // Creation writes the ambient colour through register 0, which this definition routes to word 10
  // and final constant 1. 0.2 * 255 = 51 = 0x33 and alpha 1 gives 0xFF; word 11 is not routed and
  // keeps its value.
  EXPECT_EQ(definition.words[10], 0xFF333333u);
  EXPECT_EQ(definition.words[PixelDefinition::kFinalConstant1], 0xFF333333u);
  EXPECT_EQ(definition.words[11], 0x01010101u * 11);
  shader->reserved_word = 9;
  shader->ClearWord();
  EXPECT_EQ(shader->reserved_word, 0u);
  // The manager owns its shaders: a release never frees one.
  shader->AddRef();
  shader->Release();
  // The count goes 1, 2, 1, 0 here, yet the shader stays in its list.
  shader->Release();
  EXPECT_EQ(manager.ListAt(6, 0), shader);
  EXPECT_EQ(PackShaderColour(CRenderer::kDefaultAmbientColour), 0xFF333333u);
  const float odd[4] = {-1.0f, 2.0f, 0.5f, 0.999f};
  // Components are clamped to 0..1, scaled by 255 and truncated, then packed alpha first: 0.999
  // gives 254 = FE, -1 gives 00, 2 gives FF and 0.5 gives 127 = 7F.
  EXPECT_EQ(PackShaderColour(odd), 0xFE00FF7Fu);
}

TEST(ShaderManagerTest, TypeZeroShadersStaySortedAndAnEqualPairGoesBeforeTheOld) {
  CShaderManager manager;
  manager.FillVertexProgramTable();
  manager.FillPixelDefinitionTable();
  CShader* a = manager.CreateTableShader(5, 7, 0x00000001u);
  CShader* b = manager.CreateTableShader(3, 7, 0x00000002u);
  CShader* c = manager.CreateTableShader(9, 2, 0x00000003u);
  CShader* d = manager.CreateTableShader(5, 7, 0x00000001u);  // the same pair as a
  // The pixel slot sorts first, then the vertex slot: c has pixel slot 2, b is (3, 7), and the two
  // (5, 7) shaders end the list with the newer one ahead.
  const std::vector<CShader*> expected = {c, b, d, a};
  ASSERT_EQ(manager.ListCount(0), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(manager.ListAt(0, i), expected[static_cast<size_t>(i)]) << i;
    // Indices are renumbered on insertion: a starts at 0 and is pushed to 3 by the later three.
    EXPECT_EQ(expected[static_cast<size_t>(i)]->list_index, i) << i;
  }
  EXPECT_EQ(manager.FindShaderByFlags(0x00000001u), d);  // the later-created
  EXPECT_EQ(manager.FindShader(5, 7), d);
  // Other types keep creation order.
  CShader* e = manager.CreateTableShader(9, 2, 0x10000001u);
  CShader* g = manager.CreateTableShader(3, 7, 0x10000000u);
  EXPECT_EQ(e->list_index, 0);
  EXPECT_EQ(g->list_index, 1);
  EXPECT_EQ(manager.FindShaderByFlags(0x20000000u), nullptr);  // an empty type list
  EXPECT_EQ(manager.FindShader(9, 2), c);                      // list 0 before list 1
  EXPECT_EQ(manager.ListCapacity(0), 128);
}

TEST(ShaderManagerTest, LookUpsByDefinitionAndByProgramCompareIdsNotEntries) {
  CShaderManager manager;
  PixelDefinition own = RoutingDefinition(5);
  VertexProgramEntry* first = manager.AllocateVertexEntry({0x00100007u, 5, 0xFFFFFFFFu, 0x211});
  // An equal entry at another address. Look-ups take a program id, so which of the two entries a
  // caller holds makes no difference.
  VertexProgramEntry* copy = manager.AllocateVertexEntry(*first);
  CShader* s = manager.CreateShader(0x60000000u, 486, 133, first, &own);
  EXPECT_EQ(manager.FindCustomShader(0x00100007u, &own), s);
  EXPECT_EQ(manager.FindCustomShaderByPixelSlot(0x00100007u, 133), s);
  EXPECT_EQ(manager.FindShaderByPixelDefinition(486, &own), s);
  EXPECT_EQ(manager.FindCustomShader(0x00100008u, &own), nullptr);
  EXPECT_EQ(manager.FindShaderByPixelDefinition(485, &own), nullptr);
  // A second entry with the same program finds the same shader.
  EXPECT_NE(copy, first);
  EXPECT_EQ(copy->program_id, s->ProgramId());
}

TEST(ShaderManagerTest, SlotsOutsideTheTablesAreRefusedAndLogged) {
  CShaderManager manager;
  std::vector<std::string> lines;
  SetLogSink([&](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  EXPECT_EQ(manager.CreateTableShader(487, 0, 0x60000000u), nullptr);
  EXPECT_EQ(manager.CreateTableShader(-1, 0, 0x60000000u), nullptr);
  EXPECT_EQ(manager.CreateTableShader(0, 134, 0x60000000u), nullptr);
  // The sink captures the local vector by reference, so it is removed before the ASSERT below can
  // leave the test.
  SetLogSink(nullptr);
  EXPECT_EQ(manager.ListCount(6), 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("(487, 0) are outside the tables"), std::string::npos) << lines[0];
  // The custom slots are inside the tables.
  EXPECT_NE(manager.CreateTableShader(486, 133, 0x60000000u), nullptr);
}

TEST(ShaderManagerTest, PixelConstantsFollowTheMappingWords) {
  CShaderManager manager;
  PixelDefinition filter = FilterDefinition();
  const PixelDefinition stored = filter;
  CShader* s = manager.CreateShader(0x60000000u, 35, 133, manager.VertexEntry(35), &filter);
  // Register 0 routes nowhere: creation leaves the record as stored.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(filter.words[i], stored.words[i]) << i;
  s->SetPixelConstant(6, 0x12345678u);
  s->SetPixelConstant(7, 0x9ABCDEF0u);
  for (int i = 0; i < 60; ++i) {
    // From the lowest digit, 0xFFF6F766 reads 6, 6, 7, F, 6: stages 0, 1 and 4 take register 6 in
    // words 10, 11 and 14, and stage 2 takes register 7 in word 12.
    const uint32_t want = (i == 10 || i == 11 || i == 14) ? 0x12345678u
                          : i == 12                       ? 0x9ABCDEF0u
                                                          : stored.words[i];
    EXPECT_EQ(filter.words[i], want) << i;
  }
  const PixelDefinition after = filter;
  s->SetPixelConstant(0, 0xFFFFFFFFu);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(filter.words[i], after.words[i]) << i;
}

TEST(ShaderManagerTest, TheConstantSetterReachesTypesZeroToSixOnlyAndSkipsShadersWithoutADefinition) {
  CShaderManager manager;
  // The shaders keep pointers into this vector, so it gets its full size at once; growing it later
  // could move the records.
  std::vector<PixelDefinition> definitions(8, RoutingDefinition(2));
  PixelDefinition unrouted = RoutingDefinition(9);
  for (uint32_t type = 0; type < 8; ++type)
    manager.CreateShader(type << 28, 486, 133, nullptr, &definitions[type]);
  // Sits in list 0, which the setter does visit, but routes register 9 only, so a write to
  // register 2 must leave it alone.
  manager.CreateShader(0x00000010u, 486, 133, nullptr, &unrouted);
  manager.CreateShader(0x60000000u, 486, 133, nullptr, nullptr);  // no definition: no colours
  const PixelDefinition before7 = definitions[7];
  const PixelDefinition before_unrouted = unrouted;
  manager.SetPixelConstantAll(2, 0xFF804020u);
  for (uint32_t type = 0; type < 7; ++type) {
    EXPECT_EQ(definitions[type].words[10], 0xFF804020u) << type;
    EXPECT_EQ(definitions[type].words[PixelDefinition::kFinalConstant1], 0xFF804020u) << type;
  }
  for (int i = 0; i < 60; ++i) {
    // Type 7 routes register 2 as well; it is unchanged only because the setter does not visit its
    // list.
    EXPECT_EQ(definitions[7].words[i], before7.words[i]) << i;
    EXPECT_EQ(unrouted.words[i], before_unrouted.words[i]) << i;
  }
}

}  // namespace
