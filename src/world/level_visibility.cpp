// The level render's visibility pass: the occluders drawn into depth early
// in the frame, a box per visibility-test record drawn as a test against
// that depth, the counts read back one frame later to cull or show each
// record's node, and the two-slot camera history that draws the level from
// the view the counts were measured from. The pass only decides what is
// drawn: nothing the game's logic reads depends on it.
#include <cmath>
#include <cstring>

#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "platform/clock/clock.h"
#include "platform/graphics/graphics_device.h"
#include "render/level_render.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"
#include "render/vorn_mesh.h"

namespace {

using Record = VisibilityTestRecord;

// Set at program start and at each level unload: the next update starts
// the records afresh.
bool g_visibility_reset = true;

// Render state 17: the blend colour.
constexpr uint32_t kBlendColourState = 17;
// Records within the distance limit whose node is culled are tested when
// their bounds radius is at most this.
constexpr float kPerNodeTestRadius = 50.0f;
// The per-node distance limit, in units of the camera's zoom.
constexpr float kPerNodeDistanceScale = 50.0f;
// The camera inside a box grown by this much keeps it visible.
constexpr float kInsideMargin = 0.1f;
// Records found visible may skip tests while their run is within 1..10.
constexpr uint32_t kMaxSkippedRun = 10;
constexpr uint32_t kKeptOnFrustum =
    Record::kRemoved | Record::kViewerInside | Record::kPerNode | Record::kCreated | Record::kVisibleRunHold;

// Fog off, culling off, the back buffer's multisample mode 2.
const StatePair kOccluderStates[] = {{render_state::kBackBufferMultisample, 2},
                                     {render_state::kFog, 0},
                                     {render_state::kCullMode, 0},
                                     {0, 0}};

uint32_t RunOf(uint32_t flags) { return flags >> Record::kRunShift; }
uint32_t WithRun(uint32_t flags, uint32_t run) { return (flags & 0xFFu) | (run << Record::kRunShift); }

// The node the record's bounds come from: its own, or for a per-node record
// with a partner the partner's node.
VornObject* BoundsNode(const Record& record) {
  if (record.IsPerNode() && record.partner != nullptr && record.partner->node != nullptr) return record.partner->node;
  return record.node;
}

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The box a record is tested with, in its bounds node's frame.
struct RecordBox {
  Vector3 centre;
  Vector3 half;
  float radius;
};

// The bounds node's stored bounds; where those are empty (a level object
// read from the package with no bounds of its own, such as the level's
// ground and walls), the box measured from the meshes under the node, once
// per record and node. The node's stored bounds are left as they are: the
// game's logic reads them, and this pass only decides what is drawn.
RecordBox BoxOf(Record& record, const VornObject& bounds) {
  if (bounds.box.radius != 0.0f) return RecordBox{bounds.box.centreOffset, bounds.box.halfExtents, bounds.box.radius};
  if (record.measured_node != &bounds) {
    bounds.MeasureBounds(&record.measured_centre, &record.measured_half, &record.measured_radius);
    record.measured_node = &bounds;
  }
  return RecordBox{record.measured_centre, record.measured_half, record.measured_radius};
}

// The box centre in the world.
Vector4 WorldCentre(const VornObject& node, const Vector3& c) {
  const float* m = node.world.m;
  return Vector4{c.x * m[0] + c.y * m[4] + c.z * m[8] + m[12], c.x * m[1] + c.y * m[5] + c.z * m[9] + m[13],
                 c.x * m[2] + c.y * m[6] + c.z * m[10] + m[14], 1.0f};
}

}  // namespace

void CLevelRender::RequestVisibilityReset() { g_visibility_reset = true; }
bool CLevelRender::VisibilityResetPending() { return g_visibility_reset; }

void SetNodeCulled(bool culled, VornObject* node) {
  if (node == nullptr) return;
  if (culled) node->flags |= VornObject::kFlagExcluded;
  else node->flags &= ~VornObject::kFlagExcluded;
}

// ---- Occluder depth -------------------------------------------------------------

CMaterial* CLevelRender::GetOccluderMaterial() {
  if (occluder_material_ != nullptr) return occluder_material_;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  auto* material = NewMaterial<DeviceCustomMaterial>();
  if (material == nullptr) return nullptr;
  MaterialDesc desc;
  desc.nameHash = CrcStringConst("Occluder");
  material->SetDescription(desc);
  const StatePair* stages[kStateStages] = {nullptr, nullptr, nullptr, nullptr};
  const StateBlock* block = renderer->FindStateBlock(block_flag::kOwnStates, kOccluderStates, stages);
  for (const StateBlock*& b : material->stateBlocks) b = block;
  // The depth-only program the visibility boxes use as well.
  material->SetTableShader(6, 14);
  occluder_material_ = material;
  return occluder_material_;
}

bool CLevelRender::DrawOccluderDepth() {
  TraceCall("CLevelRender::DrawOccluderDepth");
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  if (occluder_mesh_ == nullptr && occluder_nodes_.empty()) return false;
  const uint32_t tint = renderer->TintColour();
  renderer->SetTintColour(occluder_colour);
  renderer->LockState(kBlendColourState, occluder_colour);
  CMaterial* material = GetOccluderMaterial();
  if (material != nullptr) {
    if (occluder_mesh_ != nullptr && !occluder_data_.positions.empty()) {
      WriteOccluderMesh();
      renderer->PushMatrixConstants(Mat4Identity(), 1);
      renderer->DrawPrimitive(*occluder_mesh_, material);
    }
    for (VornObject* node : occluder_nodes_) {
      VornMesh* mesh = node->Renderable();
      if (mesh == nullptr) continue;
      const Matrix44& world = node->ComputeWorldMatrix();
      renderer->PushMatrixConstants(&world, 1);
      for (int i = 0; i < mesh->PrimitiveCount(); ++i)
        if (CRenderPrimitive* primitive = mesh->GetPrimitive(i)) renderer->DrawPrimitive(*primitive, material);
    }
  }
  renderer->UnlockState(kBlendColourState);
  renderer->SetTintColour(tint);
  return true;
}

// ---- Result collection ----------------------------------------------------------

void CLevelRender::CollectVisibilityResults() {
  TraceCall("CLevelRender::CollectVisibilityResults");
  if (g_visibility_reset) return;
  VisibilityStats& stats = visibility_stats;
  stats.culled = stats.shown = 0;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // The camera of the frame that issued the tests: the slot not about to
  // be written.
  const float* eye = &matrices_[(buffer_index_ ^ 1u) * 3 + 2][12];
  for (Record* r = records_head_; r != nullptr; r = r->next) {
    if (r->IsRemoved()) continue;
    VornObject* node = r->node;
    if (r->flags & Record::kAlwaysVisible) {
      r->flags = WithRun(r->flags, RunOf(r->flags) + 1);
      SetNodeCulled(false, node);
      ++stats.shown;
      continue;
    }
    if (r->flags & (Record::kLeftOut | Record::kPending)) {
      r->flags &= 0xFFu;
      SetNodeCulled(true, node);
      ++stats.culled;
      continue;
    }
    uint32_t pixels = 0;
    uint32_t polls = 0;
    bool ready = device.GetVisibilityTestResult(r->test_index, &pixels);
    while (!ready) {
      // The test may still sit in the commands not yet handed over: submit
      // them, then ask again. A result that never comes (a test never
      // begun, a lost device) is taken as visible after a bounded wait.
      if (++polls >= kResultPolls) {
        pixels = visible_threshold + 1;
        ++stats.reads_timed_out;
        LOG_WARN(logcat::kRender, "visibility: test %u gave no result after %u polls; taken as visible",
                 r->test_index, polls);
        break;
      }
      if (polls == 1) device.KickPushBuffer();
      ready = device.GetVisibilityTestResult(r->test_index, &pixels);
    }
    r->flags &= ~Record::kViewerInside;
    r->visible_pixels = pixels;
    VornObject* bounds = BoundsNode(*r);
    if (pixels <= visible_threshold && !r->IsPerNode() && bounds != nullptr) {
      const RecordBox box = BoxOf(*r, *bounds);
      if (PointInBox(bounds->world, box.centre, box.half, eye, kInsideMargin)) r->flags |= Record::kViewerInside;
    }
    if (pixels <= visible_threshold && (r->flags & Record::kViewerInside) == 0) {
      SetNodeCulled(true, node);
      r->flags &= 0xFFu;
      ++stats.culled;
    } else {
      SetNodeCulled(false, node);
      r->flags = WithRun(r->flags, RunOf(r->flags) + 1);
      ++stats.shown;
    }
  }
  stats.culled_this_second += stats.culled;
  const uint32_t now = platform::Clock().TickCount();
  if (now - stats.last_note_ms >= 1000u) {
    LOG_DEBUG(logcat::kRender, "visibility: %u records culled in the last second (%u tests last frame)",
              stats.culled_this_second, stats.tests_issued);
    stats.culled_this_second = 0;
    stats.last_note_ms = now;
  }
}

// ---- The update ---------------------------------------------------------------

bool CLevelRender::UpdateVisibility() {
  TraceCall("CLevelRender::UpdateVisibility");
  CRenderer* renderer = GetRenderer();
  VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (renderer == nullptr || camera == nullptr) return true;
  // 1. This frame's view into the slot to be written.
  const uint32_t slot = buffer_index_ & 1u;
  std::memcpy(matrices_[slot * 3 + 0], renderer->ProjectionMatrix44().m, sizeof(float) * 16);
  std::memcpy(matrices_[slot * 3 + 1], renderer->ViewMatrix44().m, sizeof(float) * 16);
  std::memcpy(matrices_[slot * 3 + 2], camera->Local().m, sizeof(float) * 16);
  vectors_[slot][0] = camera->field_of_view;
  vectors_[slot][1] = camera->near_plane;
  vectors_[slot][2] = camera->far_plane;
  vectors_[slot][3] = camera->zoom;
  live_slot_ = slot;
  // 2. The history flips, except while the game is paused in the script's
  // fixed view: that view is drawn as it is.
  const bool held =
      CClock::GetGameClock().IsPaused() && CCameraSystem::Get().ActiveController() == CCameraSystem::kScriptFixed;
  if (!held) buffer_index_ = slot ^ 1u;
  // 3.
  UpdateRecordFrustum();
  IssueVisibilityTests();
  // 4. A fresh start: every record pending and its node shown this frame.
  if (g_visibility_reset) {
    BeginVisibilityFrame();
    g_visibility_reset = false;
    camera_from_history_ = false;
    // The tests issued before the reset are let finish before any is read
    // again: the device is waited for, not the clock, so the pause never
    // stretches the game's real-time step.
    platform::GraphicsDevice().BlockUntilIdle();
    return true;
  }
  // 5. The level is drawn from the view the results belong to.
  camera_from_history_ = buffer_index_ != live_slot_;
  if (camera_from_history_) PutCameraFromSlot(buffer_index_);
  return true;
}

void CLevelRender::PutCameraFromSlot(uint32_t slot) {
  CRenderer* renderer = GetRenderer();
  VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (camera == nullptr) return;
  slot &= 1u;
  std::memcpy(camera->Local().m, matrices_[slot * 3 + 2], sizeof(float) * 16);
  camera->SetProjection(vectors_[slot][0], vectors_[slot][1], vectors_[slot][2], vectors_[slot][3]);
  camera->UpdateView();
  Matrix44 view, projection;
  std::memcpy(view.m, matrices_[slot * 3 + 1], sizeof view.m);
  std::memcpy(projection.m, matrices_[slot * 3 + 0], sizeof projection.m);
  renderer->SetViewMatrix(view);
  renderer->SetProjectionMatrix(projection);
}

void CLevelRender::RestoreLiveCamera() {
  if (!camera_from_history_) return;
  camera_from_history_ = false;
  PutCameraFromSlot(live_slot_);
}

// ---- The frustum pass -----------------------------------------------------------

void CLevelRender::UpdateRecordFrustum() {
  CRenderer* renderer = GetRenderer();
  VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (camera == nullptr) return;
  const Matrix44& view = camera->world;
  const float* forward = view.Row(0);
  const float eye[3] = {view.m[12], view.m[13], view.m[14]};
  // The side planes' inward normals, from camera space into the world.
  float sides[2][3];
  for (int s = 0; s < 2; ++s) {
    const Plane& plane = camera->frustum[s];
    for (int k = 0; k < 3; ++k) sides[s][k] = plane.x * view.m[k] + plane.y * view.m[4 + k] + plane.z * view.m[8 + k];
  }
  const float limit = kPerNodeDistanceScale * camera->zoom;
  const float limit_squared = limit * limit;
  Record* r = records_head_;
  while (r != nullptr) {
    Record* next = r->next;
    // 1. A removed record goes, with its partner's link and its node.
    if (r->IsRemoved()) {
      UnlinkRecord(r);
      if (r->partner != nullptr) r->partner->partner = nullptr;
      if (r->node != nullptr) r->node->Release();
      r->~Record();
      MemFree(r);
      r = next;
      continue;
    }
    // 2. Outside until shown otherwise.
    const uint32_t previous_run = RunOf(r->flags);
    r->flags = (r->flags & kKeptOnFrustum) | Record::kLeftOut;
    VornObject* bounds = BoundsNode(*r);
    // Bounds the scene has not worked out yet are worked out now: a level
    // object read from the package gets its bounds on first use.
    if (bounds != nullptr && (bounds->flags & VornObject::kFlagBoundsStale) != 0) bounds->UpdateBounds(true, false);
    // 3. A hidden node stays outside.
    if (bounds == nullptr || (bounds->flags & VornObject::kFlagHidden)) {
      r = next;
      continue;
    }
    const RecordBox box = BoxOf(*r, *bounds);
    if (box.radius == 0.0f) {
      // Nothing under the node has a size, so there is no box to test: the
      // node is shown untested. Culling it would hide more than its own
      // meshes, for what others draw from it (a tree's foliage) follows its
      // culled bit.
      r->flags = (r->flags & ~Record::kLeftOut) | Record::kAlwaysVisible;
      r = next;
      continue;
    }
    // 4.
    const Vector4 c = WorldCentre(*bounds, box.centre);
    const float radius = box.radius;
    const float d[3] = {c.x - eye[0], c.y - eye[1], c.z - eye[2]};
    if (r->IsPerNode()) {
      // 5. Near per-node records of drawn nodes are shown without a test.
      if (Dot3(d, d) > limit_squared) {
        r = next;
        continue;
      }
      const bool node_culled = r->node != nullptr && (r->node->flags & (VornObject::kFlagExcluded |
                                                                         VornObject::kFlagExcludedOther)) != 0;
      if (!(node_culled && radius <= kPerNodeTestRadius)) r->flags |= Record::kAlwaysVisible;
    } else {
      // 6. Behind or beside the camera.
      if (Dot3(d, forward) < -radius || Dot3(d, sides[0]) < -radius || Dot3(d, sides[1]) < -radius) {
        r = next;
        continue;
      }
    }
    // 7. Inside: a record on a visible run may skip its test.
    if ((r->flags & Record::kVisibleRunHold) && previous_run >= 1 && previous_run <= kMaxSkippedRun) {
      r->flags = WithRun(r->flags, previous_run) | Record::kAlwaysVisible;
    }
    r->flags &= ~Record::kLeftOut;
    r = next;
  }
}

// ---- The tests ----------------------------------------------------------------

void CLevelRender::IssueVisibilityTests() {
  CRenderer* renderer = GetRenderer();
  visibility_stats.tests_issued = 0;
  if (renderer == nullptr) return;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  bool written = false;
  for (Record* r = records_head_; r != nullptr; r = r->next) {
    if (r->flags & (Record::kLeftOut | Record::kRemoved | Record::kAlwaysVisible)) continue;
    VornObject* bounds = BoundsNode(*r);
    if (bounds == nullptr) continue;
    if (!written) {
      // The boxes go into this frame's geometry memory before the first test.
      WriteVisibilityBoxes();
      written = true;
    }
    const bool per_node = r->IsPerNode();
    CRenderPrimitive* box = per_node ? test_box_normals_ : test_box_;
    CMaterial* material = test_materials_[per_node ? 1 : 0];
    // 1. The node's world rotation, each row scaled by the half extent on
    // its axis, at the bounds centre.
    Matrix44 m = bounds->world;
    const RecordBox test_box = BoxOf(*r, *bounds);
    const float half[3] = {test_box.half.x, test_box.half.y, test_box.half.z};
    for (int row = 0; row < 3; ++row)
      for (int k = 0; k < 3; ++k) m.m[row * 4 + k] *= half[row];
    const Vector4 c = WorldCentre(*bounds, test_box.centre);
    m.m[12] = c.x;
    m.m[13] = c.y;
    m.m[14] = c.z;
    m.m[15] = 1.0f;
    // 2.-4.
    device.BeginVisibilityTest();
    renderer->PushMatrixConstants(&m, 1);
    if (box != nullptr && material != nullptr) renderer->DrawPrimitive(*box, material);
    device.EndVisibilityTest(r->test_index);
    ++visibility_stats.tests_issued;
  }
}
