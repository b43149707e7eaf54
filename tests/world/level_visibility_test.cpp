// The level render's visibility pass on the recording device with scripted
// test counts: the pixel threshold, the camera inside a box, the per-node
// records near the camera, the frustum pass, the reset sequence, the
// bounded read, the camera history (paused in the script's view or not) and
// the boxes written into each frame's geometry memory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cinematics/camera_system.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "platform/clock/clock.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/level_render.h"
#include "render/geometry_buffer.h"
#include "render/index_heap.h"
#include "render/render_primitive.h"
#include "render/vertex_heap.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_camera.h"
#include "render/vorn_mesh.h"
#include "render/water_effect.h"

namespace {



class LevelVisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_clock_ = platform::SetClock(&clock_);
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    camera_ = renderer_->CreateCamera(1.2f, 0.5f, 1000.0f, 1.0f);
    renderer_->SetMainCamera(camera_);
    PlaceCamera(0.0f);
    Level().Unload();
    Level().Reset();
    Level().Init();
  }
  void TearDown() override {
    CClock::GetGameClock().SetPaused(false);
    CCameraSystem::Get().slots[6] = 0;
    CCameraSystem::Get().SelectActiveCamera();
    Level().Unload();
    Level().Reset();
    for (VornObject* node : made_) node->Release();
    CWater::Get().Reset();
    renderer_->SetMainCamera(nullptr);
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
    platform::SetClock(previous_clock_);
  }
  static CLevelRender& Level() { return CLevelRender::Get(); }

  // The camera at (x, 0, z) looking along +x.
  void PlaceCamera(float x, float z = 0.0f) {
    Matrix44& local = camera_->Local();
    std::memset(local.m, 0, sizeof local.m);
    local.m[0] = local.m[5] = local.m[10] = local.m[15] = 1.0f;
    local.m[12] = x;
    local.m[14] = z;
    camera_->UpdateView();
  }
  // An object with a box of half extents `half` at `at`, entered with a
  // group record (and, with `node_record`, one drawable node of its own
  // record).
  VornObject* Box(const char* name, const float at[3], float half, uint32_t entry_flags = 0x2) {
    auto* node = new VornObject(CrcString(0, name));
    made_.push_back(node);
    node->SetLocalBounds(Vector3{half, half, half}, Vector3{-half, -half, -half});
    node->Local().m[12] = at[0];
    node->Local().m[13] = at[1];
    node->Local().m[14] = at[2];
    node->UpdateWorldMatrix(true);
    EXPECT_TRUE(Level().AddObject(node, entry_flags));
    return node;
  }
  // A drawable node (its own render walk leaves its mesh out) under `parent`.
  VornObject* DrawableNode(const char* name, VornObject* parent, float half) {
    auto* node = new VornObject(CrcString(0, name));
    made_.push_back(node);
    node->AttachTo(parent);
    auto* mesh = new VornMesh;
    mesh->flags = VornMesh::kFlagDisabled;
    node->SetRenderable(mesh);
    mesh->Release();
    node->SetLocalBounds(Vector3{half, half, half}, Vector3{-half, -half, -half});
    return node;
  }
  // An object at `at` with one drawable node of half extents `half`,
  // entered without a group record: the node gets a per-node record.
  VornObject* ObjectWithNode(const char* name, const float at[3], float half) {
    auto* object = new VornObject(CrcString(0, name));
    made_.push_back(object);
    object->Local().m[12] = at[0];
    object->Local().m[13] = at[1];
    object->Local().m[14] = at[2];
    VornObject* node = DrawableNode("wall", object, half);
    object->UpdateWorldMatrix(true);
    EXPECT_TRUE(Level().AddObject(object, 0x0));
    return node;
  }
  // One drawn frame's visibility steps as the game frame runs them.
  void Frame() {
    Level().CollectVisibilityResults();
    Level().UpdateVisibility();
    Level().RestoreLiveCamera();
  }
  static bool Culled(const VornObject* node) { return (node->flags & VornObject::kFlagExcluded) != 0; }
  size_t Calls(platform::DeviceOp op) const {
    size_t n = 0;
    for (const platform::DeviceCall& call : device_.Calls()) n += call.op == op ? 1 : 0;
    return n;
  }

  platform::ManualClock clock_;
  platform::IClock* previous_clock_ = nullptr;
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  VornCamera* camera_ = nullptr;
  std::vector<VornObject*> made_;
};

TEST_F(LevelVisibilityTest, ResetShowsEverythingThenCullsThePendingThenAppliesResults) {
  const float ahead[3] = {20, 0, 0};
  VornObject* box = Box("crate", ahead, 1.0f, 0x2 | 0x40);
  const VisibilityTestRecord* record = Level().FindVisibilityRecord(box);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(CLevelRender::VisibilityResetPending());
  const uint32_t before = clock_.TickCount();
  device_.SetRecordCalls(true);
  device_.ClearCalls();
  Frame();  // the reset: shown, after the device finished its work
  EXPECT_FALSE(CLevelRender::VisibilityResetPending());
  EXPECT_FALSE(Culled(box));
  EXPECT_EQ(Calls(platform::DeviceOp::kBlockUntilIdle), 1u);
  EXPECT_EQ(clock_.TickCount(), before) << "the game's clock does not see the pause";
  device_.SetRecordCalls(false);
  device_.ScriptVisibilityResult(record->test_index, 0, 0);
  Frame();  // still pending: culled without reading a result
  EXPECT_TRUE(Culled(box));
  device_.ScriptVisibilityResult(record->test_index, 500, 0);
  Frame();  // the result of the frame before applies
  EXPECT_FALSE(Culled(box));
  EXPECT_EQ(record->visible_pixels, 500u);
}

TEST_F(LevelVisibilityTest, TheThresholdAndTheCameraInsideTheBox) {
  struct Case {
    uint32_t pixels;
    float camera_x;  // the box spans 19..21 on x
    bool culled;
  };
  const Case cases[] = {
      {10, 0.0f, true},     // at the threshold: hidden
      {11, 0.0f, false},    // one more: visible
      {0, 18.95f, false},   // the camera within 0.1 of the box: visible without pixels
      {0, 18.85f, true},    // farther: hidden
  };
  const float ahead[3] = {20, 0, 0};
  VornObject* box = Box("crate", ahead, 1.0f, 0x2 | 0x40);
  const VisibilityTestRecord* record = Level().FindVisibilityRecord(box);
  ASSERT_NE(record, nullptr);
  Frame();
  Frame();
  for (const Case& c : cases) {
    PlaceCamera(c.camera_x);
    Frame();  // the test is issued from this camera
    device_.ScriptVisibilityResult(record->test_index, c.pixels, 0);
    Frame();  // and read here
    EXPECT_EQ(Culled(box), c.culled) << c.pixels << " pixels, camera at " << c.camera_x;
  }
}

// A level object read without bounds of its own (its stored radius 0, as
// the level's ground and walls come from the package) is tested with the
// box of the meshes under it: neither culled every frame nor drawn untested.
TEST_F(LevelVisibilityTest, AnObjectWithoutStoredBoundsIsTestedWithTheBoxOfItsMeshes) {
  struct Case {
    const char* what;
    float mesh_half;  // the child's mesh: half extents; < 0: no mesh at all
    float camera[2];  // x and z
    uint32_t pixels;
    bool tested;
    bool culled;
  };
  // The object stands at (20, 0, 0); its only child, 5 along z, holds the
  // mesh: the measured box spans 19..21 on x and 4..6 on z.
  const Case cases[] = {
      {"hidden by its result", 1.0f, {0.0f, 0.0f}, 0, true, true},
      {"seen by its result", 1.0f, {0.0f, 0.0f}, 500, true, false},
      {"the camera inside the measured box", 1.0f, {19.5f, 5.0f}, 0, true, false},
      {"the camera at the object's origin, outside the box", 1.0f, {19.5f, 0.0f}, 0, false, true},
      {"the measured box behind the camera", 1.0f, {30.0f, 5.0f}, 500, false, true},
      // No box to test: shown untested (a tree's foliage, drawn from such an
      // object, follows its culled bit).
      {"nothing under the object with a size", -1.0f, {0.0f, 0.0f}, 0, false, false},
      {"a mesh that states no size", 0.0f, {0.0f, 0.0f}, 0, false, false},
  };
  for (const Case& c : cases) {
    Level().Unload();
    Level().Reset();
    Level().Init();
    auto* object = new VornObject(CrcString(0, "ground"));
    made_.push_back(object);
    object->Local().m[12] = 20.0f;
    auto* child = new VornObject(CrcString(0, "ground_mesh"));
    made_.push_back(child);
    child->AttachTo(object);
    child->Local().m[14] = 5.0f;
    if (c.mesh_half >= 0.0f) {
      auto* mesh = new VornMesh;
      mesh->halfExtents = Vector3{c.mesh_half, c.mesh_half, c.mesh_half};
      child->SetRenderable(mesh);
      mesh->Release();
    }
    object->UpdateWorldMatrix(true);
    ASSERT_TRUE(Level().AddObject(object, 0x2 | 0x40));
    const VisibilityTestRecord* record = Level().FindVisibilityRecord(object);
    ASSERT_NE(record, nullptr);
    PlaceCamera(c.camera[0], c.camera[1]);
    Frame();
    Frame();
    device_.SetRecordCalls(true);
    device_.ClearCalls();
    Frame();  // the test is issued from this camera
    EXPECT_EQ(Calls(platform::DeviceOp::kEndVisibilityTest), c.tested ? 1u : 0u) << c.what;
    device_.SetRecordCalls(false);
    device_.ScriptVisibilityResult(record->test_index, c.pixels, 0);
    Frame();  // and read here
    EXPECT_EQ(Culled(object), c.culled) << c.what;
    EXPECT_EQ(object->box.radius, 0.0f) << c.what << ": the stored bounds the game reads stay as read";
  }
}

TEST_F(LevelVisibilityTest, PerNodeRecordsNearTheCameraAreShownOrTestedByTheirNodeAndRadius) {
  struct Case {
    float half;      // radius = half x sqrt(3)
    bool culled_before;
    bool tested;
  };
  const Case cases[] = {
      {1.0f, false, false},   // drawn: shown without a test
      {1.0f, true, true},     // culled, small: tested
      {40.0f, true, false},   // culled, radius above 50: shown without a test
  };
  for (const Case& c : cases) {
    Level().Unload();
    Level().Reset();
    Level().Init();
    const float ahead[3] = {10, 0, 0};
    VornObject* node = ObjectWithNode("shed", ahead, c.half);
    const VisibilityTestRecord* record = Level().FindVisibilityRecord(node);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->IsPerNode());
    Frame();  // reset frame
    if (c.culled_before) node->flags |= VornObject::kFlagExcluded;
    device_.SetRecordCalls(true);
    device_.ClearCalls();
    Level().UpdateVisibility();
    Level().RestoreLiveCamera();
    EXPECT_EQ(Calls(platform::DeviceOp::kEndVisibilityTest), c.tested ? 1u : 0u) << c.half;
    EXPECT_EQ((record->flags & VisibilityTestRecord::kAlwaysVisible) != 0, !c.tested) << c.half;
    device_.SetRecordCalls(false);
  }
}

TEST_F(LevelVisibilityTest, RecordsBehindOrBesideTheCameraAreCulledWithoutATest) {
  const float behind[3] = {-20, 0, 0}, beside[3] = {1, 0, 30}, ahead[3] = {20, 0, 0};
  VornObject* back = Box("back", behind, 1.0f, 0x2 | 0x40);
  VornObject* side = Box("side", beside, 1.0f, 0x2 | 0x40);
  VornObject* front = Box("front", ahead, 1.0f, 0x2 | 0x40);
  Frame();
  device_.SetRecordCalls(true);
  device_.ClearCalls();
  Frame();
  EXPECT_EQ(Calls(platform::DeviceOp::kEndVisibilityTest), 1u);
  Frame();
  EXPECT_TRUE(Culled(back));
  EXPECT_TRUE(Culled(side));
  EXPECT_FALSE(Culled(front));
}

TEST_F(LevelVisibilityTest, AVisibleRunSkipsTestsForTenFramesThenTestsAgain) {
  const float ahead[3] = {20, 0, 0};
  VornObject* box = Box("crate", ahead, 1.0f, 0x2);  // holds its visible runs
  Frame();
  Frame();
  device_.SetRecordCalls(true);
  std::vector<size_t> tests;
  for (int i = 0; i < 13; ++i) {
    device_.ClearCalls();
    Frame();
    tests.push_back(Calls(platform::DeviceOp::kEndVisibilityTest));
    EXPECT_FALSE(Culled(box)) << i;
  }
  // The first frame reads the first result (run 1): ten frames go without
  // a test, the eleventh tests again.
  const std::vector<size_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(tests, expected);
}

TEST_F(LevelVisibilityTest, AResultThatNeverComesIsTakenAsVisibleAfterABoundedWait) {
  const float ahead[3] = {20, 0, 0};
  VornObject* box = Box("crate", ahead, 1.0f, 0x2 | 0x40);
  const VisibilityTestRecord* record = Level().FindVisibilityRecord(box);
  Frame();
  Frame();
  device_.ScriptVisibilityResult(record->test_index, 0, CLevelRender::kResultPolls + 10);
  const uint32_t timed_out = Level().visibility_stats.reads_timed_out;
  Frame();
  EXPECT_FALSE(Culled(box));
  EXPECT_EQ(Level().visibility_stats.reads_timed_out, timed_out + 1);
}

TEST_F(LevelVisibilityTest, TheLevelIsDrawnFromTheViewBeforeUnlessPausedInTheScriptView) {
  const float ahead[3] = {20, 0, 0};
  Box("crate", ahead, 1.0f, 0x2 | 0x40);
  Frame();  // reset frame: drawn from the current view
  PlaceCamera(1.0f);
  Level().CollectVisibilityResults();
  Level().UpdateVisibility();
  PlaceCamera(2.0f);
  Level().CollectVisibilityResults();
  Level().UpdateVisibility();
  // Drawn from the frame before; the camera's own view comes back after.
  EXPECT_FLOAT_EQ(camera_->Local().m[12], 1.0f);
  EXPECT_FLOAT_EQ(renderer_->ViewMatrix44().m[12], -1.0f);
  Level().RestoreLiveCamera();
  EXPECT_FLOAT_EQ(camera_->Local().m[12], 2.0f);
  EXPECT_FLOAT_EQ(renderer_->ViewMatrix44().m[12], -2.0f);
  // Paused in the script's fixed view the history holds: this frame's view.
  CClock::GetGameClock().SetPaused(true);
  CCameraSystem::Get().slots[6] = CCameraSystem::kScriptFixed;
  CCameraSystem::Get().SelectActiveCamera();
  PlaceCamera(3.0f);
  const uint32_t slot = Level().HistorySlot();
  Level().CollectVisibilityResults();
  Level().UpdateVisibility();
  EXPECT_EQ(Level().HistorySlot(), slot);
  EXPECT_FLOAT_EQ(camera_->Local().m[12], 3.0f);
  Level().RestoreLiveCamera();
}

TEST_F(LevelVisibilityTest, TheBoxesAreWrittenAgainEachFrameOverRecycledMemory) {
  const float ahead[3] = {20, 0, 0};
  Box("crate", ahead, 1.0f, 0x2 | 0x40);
  ObjectWithNode("shed", ahead, 1.0f);
  Frame();
  for (int frame = 0; frame < 3; ++frame) {
    // Another primitive takes the frame's memory and fills it with indices
    // far past the boxes' corners.
    renderer_->ResetFrameHeap();
    auto* other = new CRenderPrimitive;
    other->formatWord = 0x10;
    other->type = CRenderPrimitive::kTriangleList;
    other->SetVertexCount(64);
    other->indexCount = 600;
    RenderItem item;
    ASSERT_TRUE(other->Lock(CRenderPrimitive::kLockNew, &item));
    for (uint32_t i = 0; i < 600; ++i) item.indexBlock[i] = 0x7777;
    std::memset(item.vertexBlock, 0xFF, 64 * 16);
    other->Unlock();
    const size_t violations = device_.Violations().size();
    Frame();
    EXPECT_EQ(device_.Violations().size(), violations) << "frame " << frame;
    // The plain box's corners and strip are this frame's writes.
    const CRenderPrimitive* box = Level().TestBox(0);
    ASSERT_NE(box, nullptr);
    const CGeometryBuffer::Stream& stream = box->geometry->streams[0];
    ASSERT_NE(stream.block, nullptr);
    float first[3];
    std::memcpy(first, stream.block->Bytes() + stream.offset, sizeof first);
    EXPECT_EQ(first[0], 1.0f);
    EXPECT_EQ(first[1], 1.0f);
    EXPECT_EQ(first[2], 1.0f);
    ASSERT_NE(box->geometry->indexBlock, nullptr);
    const uint16_t* indices = box->geometry->indexBlock->data;
    // Indices are rebased onto the box's first vertex in the shared block.
    const uint32_t first_vertex = stream.offset / stream.stride;
    for (int i = 0; i < 14; ++i)
      EXPECT_LT(uint32_t{indices[i]} - first_vertex, 8u) << "frame " << frame << " index " << i;
    other->Release();
  }
}

}  // namespace
