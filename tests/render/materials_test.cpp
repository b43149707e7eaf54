// Materials: the base and device material, the shared set-up by feature
// word, the built-in kinds, the renderer's creation, transform and 2-D slots,
// the screen quad, and the water and volume tables, on the recording device
// with the render targets made as start-up makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/material_texture_setter.h"
#include "render/random_signed_vector.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"
#include "render/vorn_mesh.h"
#include "render/water_effect.h"

namespace {

class MaterialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    ClearLevelLightMapSet();
  }
  void TearDown() override {
    CWater::Get().Reset();
    CVoxelEffect::Get().Reset();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  CTexture* Tex() const { return renderer_->TempTexture(); }
  CTexture* Norm() const { return renderer_->NormalizerCube(); }
  // A material of a type with `count` copies of the temporary texture.
  CMaterial* Make(uint32_t type, uint32_t flagsLow = 0, uint32_t options = 0, int count = 1, uint32_t byte2 = 0,
                  uint32_t byte3 = 0) {
    MaterialDesc d;
    d.nameHash = CrcStringConst("test");
    d.flags = flagsLow | type << 8 | byte2 << 16 | byte3 << 24;
    d.options = options;
    d.count = count;
    for (int i = 0; i < count; ++i) d.textures[i] = Tex();
    return renderer_->CreateMaterial(d);
  }
  static uint32_t RenderValue(const StateBlock* block, uint32_t index, uint32_t absent) {
    if (!block) return absent;
    for (const StatePair* p = block->render; p->index != 0; ++p)
      if (p->index == index) return p->value;
    return absent;
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};

TEST_F(MaterialsTest, TheSortKeyPacksBlockSetAndShaderIds) {
  DeviceMaterial m;
  StateBlock block{5, kEmptyRenderDescription, {}};
  TextureSet set;
  set.index = 0x123;
  CShader shader;
  shader.list_index = 0x1A7;
  m.stateBlocks[0] = &block;
  m.textureSets[0] = &set;
  m.shaders[ShaderSlotMap[0][0]] = &shader;
  m.UpdateSortKey(3);
  EXPECT_EQ(m.sortKey, 0xA70048C5u);
  EXPECT_EQ(m.drawList, 3);
  // Lists 0 and 1 take row 3's shader: none here, so the top byte is 0.
  m.UpdateSortKey(1);
  EXPECT_EQ(m.sortKey, 0x000048C5u);

  // Per-object byte: the object's serial; a faded draw goes to list 7.
  VornObject object;
  m.UpdateSortKey(3);
  m.materialFlags = CMaterial::kPerObjectKey;
  int list = -1;
  EXPECT_EQ(m.GetSortKey(&object, &list), 0xA70048C5u | (object.serial & 0xFFu) << 16);
  EXPECT_EQ(list, 3);
  renderer_->SetTintColour(0x80FFFFFFu);
  EXPECT_EQ(m.GetSortKey(&object, &list), 0xA70048C5u);
  EXPECT_EQ(list, 7);
  renderer_->SetTintColour(0xFFFFFFFFu);
  m.shaders[ShaderSlotMap[0][0]] = nullptr;
  m.stateBlocks[0] = nullptr;
  m.textureSets[0] = nullptr;
}

TEST_F(MaterialsTest, SupportsComparesTheRequirementWithTheCapability) {
  struct Case {
    uint32_t requirement, capability;
    bool supported;
  };
  const Case cases[] = {{0, 0, true},          {0x40, 0x80, false},     {0x300, 0x200, false},
                        {0x280, 0x380, true},  {0x40, 0xC0, true},      {0x10000, 0x10000, true},
                        {0x10000, 0, false}};
  DeviceMaterial m;
  for (const Case& c : cases) {
    m.requirements = c.requirement;
    EXPECT_EQ(m.Supports(c.capability), c.supported) << std::hex << c.requirement << " " << c.capability;
  }
}

TEST_F(MaterialsTest, CreateMaterialPicksTheKindByTypeByte) {
  struct Case {
    uint32_t type;
    const char* kind;
  };
  const Case cases[] = {{0, "DeviceFixedFunctionMaterial"}, {1, nullptr}, {2, "DeviceSurfaceMaterial"},
                        {3, "DeviceSurfaceMaterial"},       {4, nullptr}, {5, "DeviceCutoutMaterial"},
                        {8, "DeviceObjectMaterial"},        {9, "DeviceLayerMaterial"},
                        {10, "DeviceTranslucentMaterial"},  {11, "DevicePresetShaderMaterial"},
                        {13, "DeviceFlipbookMaterial"},     {17, "DeviceExtraLayerMaterial"},
                        {18, "DeviceCustomMaterial"},       {20, "DeviceProjectedMaterial"},
                        {21, "DeviceReorderMaterial"},      {26, "DeviceSelfDrawMaterial"},
                        {27, nullptr},                      {32, "DeviceWaterMaterial"},
                        {33, nullptr},                      {200, nullptr}};
  for (const Case& c : cases) {
    CMaterial* m = Make(c.type);
    if (!c.kind) {
      EXPECT_EQ(m, nullptr) << c.type;
      continue;
    }
    ASSERT_NE(m, nullptr) << c.type;
    EXPECT_STREQ(MaterialKindName(m), c.kind) << c.type;
    EXPECT_TRUE(m->IsType(kTypeDeviceMaterial));
    EXPECT_EQ(m->GetType(), CrcStringConst("DeviceMaterial"));
    m->Release();
  }
}

TEST_F(MaterialsTest, AnObjectMaterialBuildsTheWordsOfItsFeatures) {
  CMaterial* m = Make(8);
  ASSERT_NE(m, nullptr);
  auto* d = static_cast<DeviceMaterial*>(m);
  EXPECT_EQ(d->words[0], 0x17u);
  EXPECT_EQ(d->words[1], 0x10000004u);
  EXPECT_EQ(d->words[2], 0x20000004u);
  EXPECT_EQ(d->words[3], 0x17u);
  EXPECT_EQ(d->words[4], 0x40000004u);
  EXPECT_EQ(d->drawList, 3);
  EXPECT_NE(m->options & CMaterial::kOptionMasked, 0u);
  EXPECT_NE(m->materialFlags & CMaterial::kPerObjectKey, 0u);
  // Lighting mode 0: the blocks are the base block but slot 5's, which
  // binds the level's light-map set with clamping; rows 2 and 3 empty.
  for (int k = 1; k < 8; ++k)
    if (k != 5) {
      EXPECT_EQ(m->stateBlocks[k], m->stateBlocks[0]) << k;
    }
  EXPECT_EQ(m->textureSets[5], LevelLightMapSet);
  EXPECT_EQ(d->GetShaderAt(2, 0), nullptr);
  EXPECT_EQ(d->GetShaderAt(3, 0), nullptr);
  m->Release();

  // Option 26: W0 is 0x4000000 whatever else, in list 9.
  m = Make(8, 0, 1u << 26 | 1u << 5 | 1u << 3, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<DeviceMaterial*>(m)->words[0], 0x4000000u);
  EXPECT_EQ(static_cast<DeviceMaterial*>(m)->drawList, 9);
  m->Release();

  // Without arg5, W3 never holds map C.
  m = Make(9, 1, 1u << 7, 2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<DeviceMaterial*>(m)->words[3] & 0x400000u, 0u);
  m->Release();
}

TEST_F(MaterialsTest, LightingModeOneBindsTheNormaliserAfterTheTextures) {
  CMaterial* m = Make(9, 1, 0, 1);
  ASSERT_NE(m, nullptr);
  const TextureSet* set = m->textureSets[0];
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->count, 2);
  EXPECT_EQ(set->textures[0], Tex());
  EXPECT_EQ(set->textures[1], Norm());
  const StateBlock* block = m->stateBlocks[0];
  ASSERT_NE(block, nullptr);
  // Stage 1 clamps (address mode 3).
  bool clamp = false;
  for (const StatePair* p = block->stages[1]; p->index != 0; ++p) clamp = clamp || (p->index == 13 && p->value == 3);
  EXPECT_TRUE(clamp);
  m->Release();
}

TEST_F(MaterialsTest, LightMappedMaterialsShareTheFirstOnesLightMapUntilCleared) {
  MaterialDesc d;
  d.flags = 3u | 9u << 8;
  d.count = 2;
  d.textures[0] = Tex();
  d.textures[1] = Norm();
  CMaterial* first = renderer_->CreateMaterial(d);
  ASSERT_NE(LevelLightMapSet, nullptr);
  EXPECT_EQ(LevelLightMapSet->textures[0], Norm());
  d.textures[1] = renderer_->BlurTexture();
  CMaterial* second = renderer_->CreateMaterial(d);
  EXPECT_EQ(LevelLightMapSet->textures[0], Norm());
  // A new level: the next light-mapped material supplies its own.
  renderer_->ReleaseLevel();
  EXPECT_EQ(LevelLightMapSet, nullptr);
  CMaterial* third = renderer_->CreateMaterial(d);
  ASSERT_NE(LevelLightMapSet, nullptr);
  EXPECT_EQ(LevelLightMapSet->textures[0], renderer_->BlurTexture());
  for (CMaterial* m : {first, second, third}) m->Release();

  // A light-mapped description without textures leaves the set empty.
  ClearLevelLightMapSet();
  MaterialDesc none;
  none.flags = 3u | 9u << 8;
  CMaterial* bare = renderer_->CreateMaterial(none);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(LevelLightMapSet, nullptr);
  bare->Release();
}

TEST_F(MaterialsTest, FillShaderRowFallsBackColumnByColumn) {
  DeviceMaterial m;
  CShader base;
  m.FillShaderRow(0x7FFFFFF0u, 4, &base);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(m.GetShaderAt(4, c), &base) << c;
  // A missing main shader asks for capability bit 16.
  CMaterial* fixed = Make(26, 0, 0, 0);
  ASSERT_NE(fixed, nullptr);
  if (!static_cast<DeviceMaterial*>(fixed)->GetShaderAt(0, 0)) {
    EXPECT_EQ(fixed->requirements, 0x10000u);
  }
  fixed->Release();
}

TEST_F(MaterialsTest, CutoutAlphaReferenceFollowsByteTwo) {
  CMaterial* ea = Make(5, 0, 0, 1, 0xEA);
  CMaterial* other = Make(5, 0, 0, 1, 0x01);
  ASSERT_NE(ea, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(RenderValue(ea->stateBlocks[0], 19, 0xF0), 0u);
  EXPECT_EQ(RenderValue(other->stateBlocks[0], 19, 0xF0), 10u);
  EXPECT_EQ(static_cast<DeviceMaterial*>(ea)->drawList, 6);
  ea->Release();
  other->Release();
}

TEST_F(MaterialsTest, FlipbookAndSurfaceAnimationFollowTheClock) {
  CMaterial* m = Make(13, 0, 0, 1, 16, 4);
  auto* flip = dynamic_cast<DeviceFlipbookMaterial*>(m);
  ASSERT_NE(flip, nullptr);
  float offset = -1.0f;
  ASSERT_TRUE(flip->FrameOffset(10.0f, &offset));
  EXPECT_FLOAT_EQ(offset, 0.5f);
  m->Release();
  // Frame count 0: drawn without the frame offset.
  m = Make(13, 0, 0, 1, 16, 0);
  flip = dynamic_cast<DeviceFlipbookMaterial*>(m);
  ASSERT_NE(flip, nullptr);
  EXPECT_FALSE(flip->FrameOffset(10.0f, &offset));
  m->Release();

  // Surface: animated fields without speeds stay drawn by the renderer.
  DeviceSurfaceMaterial surface;
  surface.animation = 0x3;
  MaterialDesc d;
  d.flags = 2u << 8;
  d.count = 1;
  d.textures[0] = Tex();
  surface.SetDescription(d);
  EXPECT_EQ(surface.materialFlags & CMaterial::kDrawsItself, 0u);
  surface.speed[0] = 0xFF000000u;
  surface.SetDescription(d);
  EXPECT_NE(surface.materialFlags & CMaterial::kDrawsItself, 0u);
  float v1[4], v2[4];
  surface.AnimationVectors(1.0f, v1, v2);
  EXPECT_FLOAT_EQ(v1[0], 4.0f);
  EXPECT_FLOAT_EQ(v1[1], 0.0f);
}

TEST_F(MaterialsTest, ATranslucentMaterialKeepsItsKey) {
  CMaterial* m = Make(10, 0, 0, 1, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->materialFlags & CMaterial::kFixedKey, 0u);
  auto* d = static_cast<DeviceMaterial*>(m);
  EXPECT_EQ(d->sortKey >> 24, 3u);
  const uint32_t key = d->sortKey;
  VornObject object;
  int list = -1;
  EXPECT_EQ(m->GetSortKey(&object, &list), key);
  EXPECT_EQ(list, d->drawList);
  EXPECT_EQ(d->sortKey, key);
  m->Release();
}

TEST_F(MaterialsTest, ClonesOwnTheirTextureMatrices) {
  CMaterial* m = Make(0);
  ASSERT_NE(m, nullptr);
  m->AllocTextureMatrix(0);
  ASSERT_NE(m->textureMatrices[0], nullptr);
  m->textureMatrices[0][5] = 2.5f;
  float borrowed[16] = {};
  m->SetTextureMatrix(1, borrowed);
  auto* copy = static_cast<CMaterial*>(m->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->textureMatrices[0], m->textureMatrices[0]);
  EXPECT_EQ(copy->textureMatrices[0][5], 2.5f);
  EXPECT_EQ(copy->textureMatrices[1], borrowed);
  EXPECT_NE(copy->ownMask & 0x10u, 0u);
  EXPECT_EQ(copy->ownMask & 0x20u, 0u);
  m->Release();  // frees its own block only
  EXPECT_EQ(copy->textureMatrices[0][5], 2.5f);
  copy->Release();
}

TEST_F(MaterialsTest, DescriptionsAndTextureReplacement) {
  MaterialDesc d;
  d.flags = 0;
  d.count = 2;
  d.textures[0] = Tex();
  d.textures[1] = Norm();
  CMaterial* m = renderer_->CreateMaterial(d);
  ASSERT_NE(m, nullptr);
  MaterialDesc out;
  m->GetDescription(&out);
  EXPECT_EQ(out.count, 2);
  m->ReplaceTexture(Norm()->NameHash(), renderer_->BlurTexture());
  EXPECT_EQ(m->textureSets[0]->textures[1], renderer_->BlurTexture());
  m->Release();
  MaterialDesc empty;
  CMaterial* bare = renderer_->CreateMaterial(empty);
  bare->GetDescription(&out);
  EXPECT_EQ(out.count, 0);
  bare->Release();
  // A projected light-mapped description without textures is refused.
  MaterialDesc projected;
  projected.flags = 3u | 20u << 8;
  EXPECT_EQ(renderer_->CreateMaterial(projected), nullptr);
}

// A mesh swaps a texture by name in its own materials; a material another
// mesh also uses is copied first, so the other mesh keeps the old texture,
// and every subset of the first mesh that drew with it takes the one copy.
TEST_F(MaterialsTest, AMeshReplacesATextureInACopyOfASharedMaterial) {
  MaterialDesc d;
  d.count = 2;
  d.textures[0] = Tex();
  d.textures[1] = Norm();
  CMaterial* shared = renderer_->CreateMaterial(d);
  ASSERT_NE(shared, nullptr);
  MaterialDesc plain;
  plain.count = 1;
  plain.textures[0] = Tex();
  CMaterial* own = renderer_->CreateMaterial(plain);
  ASSERT_NE(own, nullptr);
  VornMesh first, second;
  first.AddSubset(nullptr, shared);
  first.AddSubset(nullptr, own);
  first.AddSubset(nullptr, shared);
  second.AddSubset(nullptr, shared);
  const uint32_t norm = Norm()->NameHash();
  EXPECT_TRUE(first.UsesTexture(norm));
  EXPECT_FALSE(first.UsesTexture(renderer_->BlurTexture()->NameHash()));
  EXPECT_TRUE(second.UsesTexture(norm));

  first.ReplaceTexture(norm, renderer_->BlurTexture());
  CMaterial* copy = first.GetMaterial(0);
  ASSERT_NE(copy, shared);
  EXPECT_EQ(first.GetMaterial(2), copy);
  EXPECT_EQ(copy->RefCount(), 2);
  EXPECT_EQ(first.GetMaterial(1), own);  // no texture of that name: untouched
  EXPECT_EQ(copy->textureSets[0]->textures[1], renderer_->BlurTexture());
  EXPECT_FALSE(first.UsesTexture(norm));
  // The other mesh still draws the old texture through the original.
  EXPECT_EQ(second.GetMaterial(0), shared);
  EXPECT_EQ(shared->RefCount(), 2);  // the second mesh's and ours
  EXPECT_EQ(shared->textureSets[0]->textures[1], Norm());
  EXPECT_TRUE(second.UsesTexture(norm));

  // A material this mesh alone holds is changed in place.
  shared->Release();
  own->Release();
  ASSERT_EQ(shared->RefCount(), 1);
  second.ReplaceTexture(norm, renderer_->BlurTexture());
  EXPECT_EQ(second.GetMaterial(0), shared);
  EXPECT_EQ(shared->textureSets[0]->textures[1], renderer_->BlurTexture());
}

// The material texture setter by material name: on a node's subtree every
// material of that name takes the texture in place of its first; the
// subtree's meshes and materials that other nodes share are copied first, so
// a second character keeps its own. Other materials are left alone.
TEST_F(MaterialsTest, AMaterialOfANameTakesATextureOnOneNodesSubtreeOnly) {
  MaterialDesc skinDesc;
  skinDesc.nameHash = CrcStringConst("skin");
  skinDesc.count = 1;
  skinDesc.textures[0] = Tex();
  CMaterial* skin = renderer_->CreateMaterial(skinDesc);
  ASSERT_NE(skin, nullptr);
  MaterialDesc otherDesc;
  otherDesc.nameHash = CrcStringConst("boots");
  otherDesc.count = 1;
  otherDesc.textures[0] = Tex();
  CMaterial* boots = renderer_->CreateMaterial(otherDesc);
  ASSERT_NE(boots, nullptr);
  auto* mesh = new VornMesh;
  mesh->AddSubset(nullptr, skin);
  mesh->AddSubset(nullptr, boots);
  // Two bodies whose child nodes share the one mesh.
  VornObject first(CrcStringConst("first")), second(CrcStringConst("second"));
  auto* firstPart = new VornObject(CrcStringConst("part"));
  auto* secondPart = new VornObject(CrcStringConst("part"));
  firstPart->SetRenderable(mesh);
  secondPart->SetRenderable(mesh);
  firstPart->AttachTo(&first);
  secondPart->AttachTo(&second);
  firstPart->Release();
  secondPart->Release();

  EXPECT_TRUE(SetMaterialTexture(first, CrcStringConst("skin"), renderer_->BlurTexture()));
  VornMesh* own = firstPart->Renderable();
  ASSERT_NE(own, mesh);
  EXPECT_NE(own->GetMaterial(0), skin);
  EXPECT_EQ(own->GetMaterial(0)->textureSets[0]->textures[0], renderer_->BlurTexture());
  EXPECT_EQ(own->GetMaterial(1), boots);  // another name: untouched
  EXPECT_EQ(secondPart->Renderable(), mesh);
  EXPECT_EQ(mesh->GetMaterial(0), skin);
  EXPECT_EQ(skin->textureSets[0]->textures[0], Tex());
  EXPECT_FALSE(SetMaterialTexture(second, CrcStringConst("face"), renderer_->BlurTexture()));
  EXPECT_EQ(skin->textureSets[0]->textures[0], Tex());
  mesh->Release();
  skin->Release();
  boots->Release();
}

// The channel mask from four channel values: 0 to 255 replaces the channel
// by value / 255, 0xFFFF keeps it.
TEST_F(MaterialsTest, TheChannelMaskSelectsKeptChannelsAndScalesTheValues) {
  renderer_->SetChannelMask(255, 0, 51, 128);
  const float replaced[4] = {1.0f, 0.0f, 0.2f, 128.0f / 255.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(renderer_->ChannelMaskSelect()[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(renderer_->ChannelMaskValue()[i], replaced[i]) << i;
  }
  constexpr uint32_t kKept = CRenderer::kChannelKept;
  renderer_->SetChannelMask(kKept, 7, kKept, kKept);
  const float select[4] = {1, 0, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(renderer_->ChannelMaskSelect()[i], select[i]) << i;
  EXPECT_FLOAT_EQ(renderer_->ChannelMaskValue()[1], 7.0f / 255.0f);
  const uint8_t order[4] = {3, 2, 1, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(renderer_->ChannelMaskOrder()[i], order[i]) << i;
}

// A signed vector from a random state: three steps of the game's generator,
// the last state kept; x from the third, z from the first.
TEST(RandomSignedVectorTest, ThreeStepsGiveZYXAndTheLastStateIsKept) {
  struct Case {
    uint32_t state;
  } const cases[] = {{0u}, {1u}, {0x89ABCDEFu}, {0xFFFFFFFFu}};
  for (const Case& c : cases) {
    uint32_t s[4] = {c.state};
    for (int i = 1; i < 4; ++i) s[i] = static_cast<uint32_t>(uint64_t{s[i - 1]} * 1664525u + 1013904223u);
    auto expected = [](uint32_t v) { return 2.0f * static_cast<float>(v) / 4294967296.0f - 1.0f; };
    uint32_t state = c.state;
    Vector3 v{};
    RandomSignedVector(&v, &state);
    EXPECT_EQ(state, s[3]) << c.state;
    EXPECT_FLOAT_EQ(v.x, expected(s[3])) << c.state;
    EXPECT_FLOAT_EQ(v.y, expected(s[2])) << c.state;
    EXPECT_FLOAT_EQ(v.z, expected(s[1])) << c.state;
    for (float f : {v.x, v.y, v.z}) {
      EXPECT_GE(f, -1.0f);
      EXPECT_LE(f, 1.0f);
    }
  }
  // From state 0 the first step is the increment itself.
  uint32_t state = 0;
  Vector3 v{};
  RandomSignedVector(&v, &state);
  EXPECT_FLOAT_EQ(v.z, 2.0f * 1013904223.0f / 4294967296.0f - 1.0f);
  EXPECT_NEAR(v.z, -0.527864f, 1e-6f);
}

// The format descriptions of codes 0 to 7: masks, shifts and losses for at
// most the count asked, the bits word left alone; the answer is always 8.
TEST_F(MaterialsTest, FormatDescriptionsFillAtMostTheCountAskedAndAnswerEight) {
  PixelFormatDescription out[10];
  for (PixelFormatDescription& d : out) d.bits = -7;
  EXPECT_EQ(renderer_->GetFormatDescriptions(out, 3), 8);
  for (int i = 0; i < 3; ++i) {
    const PixelFormatDescription want = DescribeFormatCode(static_cast<uint32_t>(i));
    EXPECT_EQ(out[i].bits, -7) << i;
    EXPECT_EQ(out[i].red.mask, want.red.mask) << i;
    EXPECT_EQ(out[i].green.shift, want.green.shift) << i;
    EXPECT_EQ(out[i].alpha.loss, want.alpha.loss) << i;
  }
  EXPECT_EQ(out[0].red.mask, 0x00FF0000u);  // code 0: 32-bit ARGB
  EXPECT_EQ(out[0].red.shift, 16);
  EXPECT_EQ(out[0].red.loss, 0);
  EXPECT_EQ(out[3].red.mask, 0u);  // past the count: untouched
  EXPECT_EQ(renderer_->GetFormatDescriptions(out, 10), 8);
  EXPECT_EQ(out[8].red.mask, 0u);  // only eight records exist
}

// The Minnaert look-up fills only a texture of that name: without one the
// default texture the look-up falls back to is left alone.
TEST_F(MaterialsTest, TheMinnaertLookupFillsOnlyATextureOfThatName) {
  CRenderSurface* fallback = renderer_->TempTexture();
  renderer_->RegisterTexture(fallback->NameHash(), fallback);
  renderer_->SetDefaultTexture(fallback->NameHash());
  CTexture* answered = renderer_->FindTexture(CrcStringConst("Minnaert"));
  ASSERT_EQ(answered, fallback);  // the look-up's fallback
  answered->Release();
  uint8_t* before = fallback->Lock(0);
  ASSERT_NE(before, nullptr);
  std::vector<uint8_t> kept(before, before + fallback->LockedPitch() * static_cast<size_t>(fallback->height));
  fallback->Unlock(0);
  renderer_->FillMinnaertTexture(0.5f);
  uint8_t* after = fallback->Lock(0);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), after));
  fallback->Unlock(0);
  renderer_->SetDefaultTexture(0);
  renderer_->UnregisterTexture(fallback->NameHash(), fallback);

  CRenderSurface* minnaert = renderer_->CreateNamedTarget("Minnaert", 16);
  ASSERT_NE(minnaert, nullptr);
  renderer_->RegisterTexture(minnaert->NameHash(), minnaert);
  renderer_->FillMinnaertTexture(0.5f);
  uint8_t* texels = minnaert->Lock(0);
  ASSERT_NE(texels, nullptr);
  auto at = [&](int u, int v) { return texels[static_cast<size_t>(v) * minnaert->LockedPitch() + u]; };
  EXPECT_EQ(at(0, 0), 0);  // u = 0
  // u = 8, v = 0: 255 x 0.5^0.5 x 1^0.5.
  EXPECT_EQ(at(8, 0), static_cast<uint8_t>(255.0f * std::pow(0.5f, 0.5f)));
  // u = 15, v = 12: 255 x (15/16)^0.5 x (1/4)^0.5.
  EXPECT_EQ(at(15, 12), static_cast<uint8_t>(255.0f * std::pow(15.0f / 16.0f, 0.5f) * std::pow(0.25f, 0.5f)));
  minnaert->Unlock(0);
  renderer_->UnregisterTexture(minnaert->NameHash(), minnaert);
  minnaert->Release();
}

// A mesh's subsets from two lists (the shorter one's count) or a single
// pair; entries kept across the change keep their references.
TEST_F(MaterialsTest, AMeshTakesItsSubsetsFromListsOrASinglePair) {
  CMaterial* a = Make(0);
  CMaterial* b = Make(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto* p = new CRenderPrimitive;
  auto* q = new CRenderPrimitive;
  {
    VornMesh mesh;
    CMaterial* materials[3] = {a, nullptr, b};
    CRenderPrimitive* primitives[2] = {p, q};
    mesh.SetFromLists(materials, 3, primitives, 2);
    ASSERT_EQ(mesh.PrimitiveCount(), 2);
    EXPECT_EQ(mesh.GetMaterial(0), a);
    EXPECT_EQ(mesh.GetMaterial(1), nullptr);
    EXPECT_EQ(mesh.GetPrimitive(1), q);
    EXPECT_EQ(a->RefCount(), 2);
    mesh.SetSingle(a, p);
    ASSERT_EQ(mesh.PrimitiveCount(), 1);
    EXPECT_EQ(mesh.GetMaterial(0), a);
    EXPECT_EQ(a->RefCount(), 2);  // kept through the change
    EXPECT_EQ(q->RefCount(), 1);  // let go
  }
  EXPECT_EQ(a->RefCount(), 1);
  a->Release();
  b->Release();
  p->Release();
  q->Release();
}

TEST_F(MaterialsTest, PointTransformsLandOnPixelCentres) {
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  float screen[4];
  renderer_->WorldToScreen(screen, origin);
  EXPECT_FLOAT_EQ(screen[0], 320.53125f);
  EXPECT_FLOAT_EQ(screen[1], 240.53125f);
  float device[3];
  const float right[3] = {1.0f, -1.0f, 0.5f};
  renderer_->WorldToDevice(device, right);
  EXPECT_FLOAT_EQ(device[0], 1.0f);
  EXPECT_FLOAT_EQ(device[1], -1.0f);
  renderer_->ViewToScreen(device, right);
  EXPECT_FLOAT_EQ(device[0], 640.53125f);
  EXPECT_FLOAT_EQ(device[1], 480.53125f);
  EXPECT_FLOAT_EQ(device[2], 0.5f * 16777215.0f);
  const float colour[4] = {1, 1, 1, 1};
  const float down[3] = {0.0f, -1.0f, 0.0f};
  renderer_->SetFillLight(colour, down);
  EXPECT_FLOAT_EQ(renderer_->FillMapped()[1], 1.0f);
}

TEST_F(MaterialsTest, TheCopyMaterialsDrawTheTwoDimensionalSlots) {
  ASSERT_NE(renderer_->CopyMaterial(), nullptr);
  ASSERT_NE(renderer_->CopyMaterialT0(), nullptr);
  EXPECT_EQ(renderer_->CopyMaterial()->NameHash(), CrcStringConst("CopyMtl"));
  EXPECT_NE(static_cast<DeviceMaterial*>(renderer_->CopyMaterial())->GetShaderAt(0, 0), nullptr);
  device_.SetRecordCalls(true);
  device_.ClearCalls();
  renderer_->CopySurface(renderer_->GetBackBuffer(), renderer_->GetBlurTexture(), 0.5f, 0);
  EXPECT_EQ(renderer_->ObjectAlpha(), 127);
  EXPECT_EQ(renderer_->CopiesDrawn(), 1u);
  bool drew = false;
  for (const platform::DeviceCall& call : device_.Calls())
    drew = drew || call.op == platform::DeviceOp::kDrawVertices;
  EXPECT_TRUE(drew);
  // The material's passes are back on the empty set, the target restored.
  for (const TextureSet* set : renderer_->CopyMaterial()->textureSets) EXPECT_EQ(set, renderer_->EmptyTextureSet());
  EXPECT_EQ(renderer_->CurrentTarget(), renderer_->BackBuffer());
  renderer_->DrawSurfaceRegion(renderer_->BlurTexture(), renderer_->BackBuffer(), 0.5f, 0, 1, 1, 10, 10, 64, 64,
                               1.0f, 1);
  renderer_->FillRect(renderer_->BackBuffer(), 0x80FF0000u, 0.25f, 0.25f, 32, 32, 0.25f, 0);
  EXPECT_EQ(renderer_->ObjectAlpha(), 63);
  EXPECT_EQ(renderer_->CopiesDrawn(), 3u);
  // The screen quad makes its material once a level and draws it.
  const uint32_t red = 0xFFFF0000u;
  renderer_->DrawScreenQuad(0, 0, 10, 10, &red);
  ASSERT_NE(renderer_->ScreenQuadMaterial(), nullptr);
  EXPECT_EQ(renderer_->ScreenQuadMaterial()->NameHash(), CrcStringConst("EasyScreenMtl"));
  renderer_->ReleaseLevel();
  EXPECT_EQ(renderer_->ScreenQuadMaterial(), nullptr);
}

TEST_F(MaterialsTest, WaterAndVolumeTablesKeepTheirLimits) {
  CWater& water = CWater::Get();
  CVoxelEffect& voxel = CVoxelEffect::Get();
  water.Reset();
  voxel.Reset();
  for (int i = 0; i < 32; ++i) water.RegisterMaterial(nullptr);
  EXPECT_EQ(water.Count(), 31);
  for (int i = 0; i < 33; ++i) voxel.RegisterMaterial(nullptr);
  EXPECT_EQ(voxel.Count(), 32);
  EXPECT_EQ(water.Entry(0).mode, 3u);
  EXPECT_EQ(water.Entry(0).upload, 0);
  EXPECT_FLOAT_EQ(voxel.Entry(0).baseAlpha, 190.0f);
  water.enabled = 0;
  EXPECT_EQ(water.ShaderWord(0x2), 0x04000000u);
  water.enabled = 1;
  EXPECT_EQ(water.ShaderWord(3), 0x04000002u);
  EXPECT_EQ(water.ShaderWord(0x4), 0x04000040u);
  // Names are copied bounded.
  const std::string longName(80, 'w');
  CopyEntryName(water.Entry(0).name, longName.c_str());
  EXPECT_EQ(std::strlen(water.Entry(0).name), 31u);
  // The particle volume's generator.
  EXPECT_EQ(CountLitParticleVoxels(1), 0u);
  EXPECT_EQ(CountLitParticleVoxels(262144), 6590u);
  water.Reset();
  voxel.Reset();

  // A water material registers itself and its draw uploads once marked.
  CMaterial* pond = Make(32, 0, 0, 4);
  ASSERT_NE(pond, nullptr);
  ASSERT_EQ(water.Count(), 1);
  EXPECT_EQ(water.FindByMaterial(pond), &water.Entry(0));
  EXPECT_EQ(water.FindByMaterialName(CrcStringConst("test")), &water.Entry(0));
  water.CreateTargets();
  ASSERT_NE(pond->textureSets[0], nullptr);
  EXPECT_EQ(pond->textureSets[0]->textures[1], Norm());
  water.Entry(0).upload = 1;
  device_.SetRecordCalls(true);
  device_.ClearCalls();
  water.SetupEntryConstants(water.FindByMaterial(pond));
  EXPECT_EQ(water.Entry(0).upload, 0);
  EXPECT_FALSE(device_.Calls().empty());
  device_.ClearCalls();
  water.SetupEntryConstants(water.FindByMaterial(pond));
  EXPECT_TRUE(device_.Calls().empty());
  pond->Release();
}

TEST_F(MaterialsTest, CustomMaterialsTakeTheirCallersShaders) {
  CMaterial* m = Make(18, 0, 0, 0);
  auto* custom = dynamic_cast<DeviceCustomMaterial*>(m);
  ASSERT_NE(custom, nullptr);
  EXPECT_TRUE(custom->FixedFunction());
  // The manager keeps its shaders (and their definitions' addresses) for
  // the run.
  static platform::PixelDefinition definition;
  custom->SetProgramShader(0xC0FFEEu, &definition, 64, 0x40);
  CShader* shader = custom->GetShaderAt(0, 0);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->flags, 0x60000000u);
  EXPECT_EQ(shader->vertex_slot, 486);
  EXPECT_EQ(shader->pixel_slot, 133);
  ASSERT_NE(shader->vertex_entry, nullptr);
  EXPECT_EQ(shader->vertex_entry->program_id, 0xC0FFEEu);
  EXPECT_EQ(shader->vertex_entry->instruction_count, 4u);
  EXPECT_EQ(shader->vertex_entry->requirement_word, 0x40u);
  EXPECT_EQ(custom->drawList, 1);
  EXPECT_FALSE(custom->FixedFunction());
  // The same pair finds the same shader.
  CMaterial* again = Make(18, 0, 0, 0);
  static_cast<DeviceCustomMaterial*>(again)->SetProgramShader(0xC0FFEEu, &definition, 64, 0x40);
  EXPECT_EQ(static_cast<DeviceMaterial*>(again)->GetShaderAt(0, 0), shader);
  again->Release();
  m->Release();
  // The renderer's custom material: one block of the given lists on all
  // passes.
  static constexpr StatePair kNoDepth[] = {{6, 0}, {0, 0}};
  DeviceCustomMaterial* made = renderer_->CreateCustomMaterial(kNoDepth, material_stage::kClamp, nullptr, nullptr,
                                                               nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->NameHash(), CrcStringConst("custom"));
  for (const StateBlock* block : made->stateBlocks) EXPECT_EQ(block, made->stateBlocks[0]);
  EXPECT_EQ(RenderValue(made->stateBlocks[0], 6, 1), 0u);
  made->Release();
}

}  // namespace
