// Render modes, staged constants, programs, light sets, sort keys, sorting
// and the queued playback with the shadow pass, on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix_ops.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/shader_manager.h"
#include "render/vorn_mesh.h"
#include "subset_node.h"

namespace {

class RenderModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recording device goes in before the renderer is made and stays until the renderer is
    // gone, so both its set-up and its release run against this device.
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    renderer_->MakeShadowBlocks();
    device_.SetRecordCalls(true);
    // Starts each test with an empty log, which the first test needs to show that entering mode 0
    // sends nothing.
    device_.ClearCalls();
  }
  void TearDown() override {
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    // The device is a member of the fixture and dies with it, so the globals must point back to
    // the previous pair before the test object goes.
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  // The render states sent, by device number, in order.
  std::vector<std::string> Lines(platform::DeviceOp op) const {
    // Keeps the order in which the calls were made; the tests below use only the number of lines,
    // as a count of draws.
    std::vector<std::string> out;
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == op) out.push_back(platform::FormatDeviceCall(call));
    return out;
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};

TEST_F(RenderModesTest, ModesLockAndUnlockTheirStatesAndSetTheirFlags) {
  renderer_->SetRenderMode(0);
  EXPECT_TRUE(device_.Calls().empty());
  renderer_->SetRenderMode(2);
  for (uint32_t s : {13u, 14u, 15u, 16u, 9u, 54u, 7u}) EXPECT_TRUE(renderer_->StateLocked(s)) << s;
  EXPECT_EQ(device_.RenderState(0x43), 0x10101u);
  // Mode 2 gives 6 (bits 1 and 2) and mode 0 gives 10 (bits 1 and 3), so the two modes differ in
  // bits 2 and 3 of this word.
  EXPECT_EQ(renderer_->RenderFlagWord(4), 6u);
  renderer_->SetRenderMode(0);
  for (uint32_t s = 1; s <= 64; ++s) EXPECT_FALSE(renderer_->StateLocked(s)) << s;
  EXPECT_EQ(renderer_->RenderFlagWord(4), 10u);
  renderer_->SetRenderMode(6);
  for (uint32_t s : {9u, 7u, 13u, 14u, 15u}) EXPECT_TRUE(renderer_->StateLocked(s)) << s;
  // Goes from mode 6 to mode 3 without mode 0 between them: states 14 and 15, which mode 6 had
  // locked, must still end up with mode 3's values, and the later return to mode 0 must leave no
  // lock from either.
  renderer_->SetRenderMode(3);
  EXPECT_EQ(renderer_->StateValue(14), 0x306u);
  EXPECT_EQ(renderer_->StateValue(15), 0x300u);
  renderer_->SetRenderMode(0);
  for (uint32_t s = 1; s <= 64; ++s) EXPECT_FALSE(renderer_->StateLocked(s)) << s;
}

TEST_F(RenderModesTest, TheShadowBlocksAndTheBlockThatEndsThePass) {
  ASSERT_NE(renderer_->ShadowBlock(2), nullptr);
  EXPECT_EQ(renderer_->ShadowBlock(2)->render, kEmptyRenderDescription);
  // The word belongs to the class and not to one renderer, so its value outlasts a test; it is set
  // here rather than assumed.
  CRenderer::ShadowModeWord() = 0;
  renderer_->SetRenderMode(5);
  EXPECT_EQ(device_.RenderState(0x4A), 0xF006u);
  EXPECT_EQ(device_.RenderState(0x9B), 2u);
  renderer_->SetRenderMode(0);
  // The default block is applied after mode 0 has ended the pass, and must bring back the values
  // that mode 5 changed, such as 0x4A from 0xF006 to 0x8006.
  renderer_->ApplyStateBlock(renderer_->DefaultBlock());
  EXPECT_EQ(device_.RenderState(0x4A), 0x8006u);
  EXPECT_EQ(device_.RenderState(0x9B), 0u);
  EXPECT_EQ(device_.RenderState(0x93), 0x900u);
}

TEST_F(RenderModesTest, StagingAndItsLimit) {
  Matrix44 m[33];
  for (int i = 0; i < 33; ++i) {
    m[i] = *Mat4Identity();
    m[i].m[4] = static_cast<float>(i);  // row 1, column 0
    m[i].m[13] = 10.0f + i;             // translation y
  }
  ASSERT_TRUE(renderer_->PushMatrixConstants(m, 5));
  // Three registers are staged for each matrix, one per column, so five matrices take 15; the
  // fourth column is not staged.
  EXPECT_EQ(renderer_->StagedCount(), 15);
  // Register 3 x 4 + 1 is column 1 of matrix 4.
  EXPECT_EQ(renderer_->StagedRegister(13)[3], 14.0f);
  // Register 12 is column 0 of matrix 4, and its element 1 is row 1 of that column, m[4], set to 4
  // above.
  EXPECT_EQ(renderer_->StagedRegister(12)[1], 4.0f);
  // At three registers each, 33 matrices would need 99. The push is refused as a whole, and the
  // count stays at 15.
  EXPECT_FALSE(renderer_->PushMatrixConstants(m, 33));
  EXPECT_EQ(renderer_->StagedCount(), 15);
}

TEST_F(RenderModesTest, AProgramThatDoesNotFitEvictsEveryResidentOne) {
  VertexProgramEntry a{1, 100}, b{2, 30}, c{3, 20};
  renderer_->LoadVertexProgram(&a, nullptr);
  renderer_->LoadVertexProgram(&b, nullptr);
  EXPECT_EQ(b.load_address, 100u);
  // Programs a and b fill 130 slots, and 20 more do not fit. Evicting a alone would free 100, yet
  // both go and c is placed from address 0.
  renderer_->LoadVertexProgram(&c, nullptr);
  EXPECT_EQ(a.load_address, VertexProgramEntry::kNotResident);
  EXPECT_EQ(b.load_address, VertexProgramEntry::kNotResident);
  EXPECT_EQ(c.load_address, 0u);
  // One program of 137 is too large even for an empty store, so it must stay not resident and
  // cause no device violation.
  VertexProgramEntry tooBig{4, 137};
  renderer_->LoadVertexProgram(&tooBig, nullptr);
  EXPECT_EQ(tooBig.load_address, VertexProgramEntry::kNotResident);
  EXPECT_EQ(device_.ViolationCount(), 0u);
}

TEST_F(RenderModesTest, LightSetsStopAt511AndKeepTheFixedSets) {
  renderer_->ResetLightSets();
  EXPECT_EQ(renderer_->LightSetIndex(), 3);
  const LightRecord* none[4] = {};
  // Counting up by one from 3, the index reaches 511 after 508 additions; the other 92 must
  // neither move it nor wrap round onto the fixed sets, whose counts are read below.
  for (int i = 0; i < 600; ++i) renderer_->AddLightSet(none);
  EXPECT_EQ(renderer_->LightSetIndex(), 511);
  EXPECT_EQ(renderer_->GetLightSet(1).count, 0u);
  EXPECT_EQ(renderer_->GetLightSet(3).count, 4u);
}

TEST_F(RenderModesTest, DistanceKeysFromNearToBehindTheEye) {
  // z' = z, w = z: on the near plane z = w gives d = 0; a projection with
  // z' = 0 gives the nearest key.
  Matrix44 projection = *Mat4Identity();
  projection.m[10] = 0.0f;  // z' = 0
  projection.m[11] = 1.0f;  // w = z
  // With m[14] still 0 from the identity, w is now z alone: 5, -5 and 0 for the three points
  // below.
  projection.m[15] = 0.0f;
  renderer_->SetProjectionMatrix(projection);
  renderer_->SetViewMatrix(*Mat4Identity());
  EXPECT_EQ(renderer_->DistanceKey(Vector4{0, 0, 5, 1}), 0xFFF97200u);
  // Points with w below or equal to zero get key 0 instead of a divided depth. Lists sort
  // ascending, so such a node plays first, while the large key of the near point plays late.
  EXPECT_EQ(renderer_->DistanceKey(Vector4{0, 0, -5, 1}), 0u);
  EXPECT_EQ(renderer_->DistanceKey(Vector4{0, 0, 0, 1}), 0u);
}

// A node with a one-subset mesh whose fixed-function material queues in
// list 2 with a given key.
CRenderPrimitive* EmptyFan(uint32_t vertices) {
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x11;
  primitive->type = CRenderPrimitive::kTriangleFan;
  primitive->SetVertexCount(vertices);
  RenderItem item;
  // The vertices are locked and unlocked without being written: these tests read calls and list
  // entries, so the contents do not matter.
  primitive->Lock(CRenderPrimitive::kLockNew, &item);
  primitive->Unlock();
  return primitive;
}
// Each call makes another material under the same name, so every queued node gets one of its own.
CMaterial* TestFanMaterial() {
  MaterialDescription description;
  description.name = "TestFanMtl";
  return CMaterial::Make(description);
}
// Both arguments are uint32_t, key first and vertex count second, so swapping them would still
// compile.
struct QueuedNode : SubsetNode {
  QueuedNode(uint32_t key, uint32_t vertices) : SubsetNode(EmptyFan(vertices), TestFanMaterial(), 2, key) {}
};

TEST_F(RenderModesTest, QueuedSubsetsSortByKeyEqualKeysInOrder) {
  renderer_->ResetLightSets();
  const uint32_t keys[5] = {0x300, 0x100, 0x300, 0x200, 0x100};
  // A list entry keeps the address of its node, so each node is allocated on its own: growth of
  // the vector then moves only the pointers.
  std::vector<std::unique_ptr<QueuedNode>> nodes;
  for (uint32_t key : keys) {
    nodes.push_back(std::make_unique<QueuedNode>(key, 4));
    renderer_->QueueMeshSubset(&nodes.back()->node, 0);
  }
  ASSERT_EQ(renderer_->GetDrawList(2).count, 5);
  EXPECT_EQ(nodes[0]->mesh->GetPrimitive(0)->LightSetField(), 1u);
  // The entry carries 3, the index that ResetLightSets leaves, and not the 1 held in the
  // primitive's own field.
  EXPECT_EQ(renderer_->ListEntry(2, 0)->lightSet, 3);
  renderer_->SortDrawList(2);
  const VornObject* order[5];
  // The nodes tell equal keys apart: 0x100 was queued by nodes 1 and 4 and 0x300 by nodes 0 and 2,
  // so a stable sort gives 1, 4, 3, 0, 2.
  for (int i = 0; i < 5; ++i) order[i] = renderer_->ListEntry(2, i)->node;
  EXPECT_EQ(order[0], &nodes[1]->node);
  EXPECT_EQ(order[1], &nodes[4]->node);
  EXPECT_EQ(order[2], &nodes[3]->node);
  EXPECT_EQ(order[3], &nodes[0]->node);
  EXPECT_EQ(order[4], &nodes[2]->node);

  // Playing the list draws each fan through the fixed-function pipeline;
  // flag 0x04 then empties every list.
  device_.ClearCalls();
  renderer_->DrawList(2, 0x04);
  EXPECT_EQ(Lines(platform::DeviceOp::kDrawVertices).size(), 5u);
  EXPECT_EQ(renderer_->GetDrawList(2).count, 0);
  EXPECT_EQ(renderer_->EntryPool().count, 0);
  EXPECT_EQ(device_.ViolationCount(), 0u);
}

TEST_F(RenderModesTest, ManyItemsSortAscending) {
  std::vector<std::unique_ptr<QueuedNode>> nodes;
  nodes.push_back(std::make_unique<QueuedNode>(0, 4));
  for (uint32_t i = 0; i < 1000; ++i) {
    // Sends the entries to list 9 in place of the node's own list 2, so one node can fill a long
    // list.
    renderer_->SetForcedList(true, 9);
    renderer_->QueueMeshSubset(&nodes[0]->node, 0);
  }
  renderer_->SetForcedList(false, 0);
  ASSERT_EQ(renderer_->GetDrawList(9).count, 1000);
  ::DrawList& list = const_cast<::DrawList&>(renderer_->GetDrawList(9));
  uint32_t x = 12345;
  for (int i = 0; i < list.count; ++i) {
    // Every entry was queued with key 0, so the keys are replaced by a repeatable sequence.
    // Unsigned arithmetic wraps by definition, and the shift drops the low bits, which vary least
    // in such a generator: the first x is 3554416254, giving key 13884438.
    x = x * 1103515245u + 12345u;
    list.items[i].key = x >> 8;
  }
  renderer_->SortDrawList(9);
  for (int i = 1; i < list.count; ++i) ASSERT_LE(list.items[i - 1].key, list.items[i].key);
}

TEST_F(RenderModesTest, TheShadowPassLocksDrawsEachVolumeTwiceAndUnlocks) {
  renderer_->ResetLightSets();
  QueuedNode a(0, 6), b(0, 6);
  a.node.world.m[13] = 5.0f;
  renderer_->QueueMeshSubset(&a.node, 0);
  renderer_->QueueMeshSubset(&b.node, 0);
  CRenderer::ShadowModeWord() = 1;
  renderer_->SetRenderMode(5);
  device_.ClearCalls();
  renderer_->DrawList(2, 0);
  EXPECT_EQ(Lines(platform::DeviceOp::kDrawVertices).size(), 4u);
  // Mode 5 is still set here, so it is the playback itself that has to release the locks; state 20
  // is exempt from the check.
  for (uint32_t s = 1; s <= 64; ++s) {
    if (s != 20) {
      EXPECT_FALSE(renderer_->StateLocked(s)) << s;
    }
  }
  // Stencil depth-fail: increment, then decrement, per volume.
  std::vector<uint32_t> depthFail;
  for (const platform::DeviceCall& call : device_.Calls())
    if (call.op == platform::DeviceOp::kSetRenderState && call.args[0] == 0x44) depthFail.push_back(call.args[1]);
  // The pairs alternate, so one volume is finished before the next begins, instead of all
  // increments coming before all decrements.
  EXPECT_EQ(depthFail, (std::vector<uint32_t>{0x1E02, 0x1E03, 0x1E02, 0x1E03}));
  renderer_->SetRenderMode(0);
  CRenderer::ShadowModeWord() = 0;
  // The first playback had no flags and left the entries queued; flag 0x04 empties the lists while
  // a and b, which they point to, are still alive.
  renderer_->DrawList(2, 0x04);
}

}  // namespace
