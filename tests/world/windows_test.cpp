// Breakable windows and the glass of their broken panes: the pane boxes, the
// strict hit test, the threshold that breaks every pane, the saved whole
// panes; the shards' cut, texture coordinates, flight, bounce, rest and
// fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/float_to_int.h"
#include "effects/impacts/impact_manager.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"
#include "world/glass_shatter.h"
#include "world/placed_object_kinds.h"
#include "world/render_services.h"

namespace {

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    CGameRandom::Get().Generator(CGameRandom::kParticles).SetState(149);
  }
  void TearDown() override {
    CImpactManager::Get().Teardown();
    for (VornObject* o : objects_) o->Release();
    objects_.clear();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }

  // A flat pane of w x h about its node in the node's x-y plane: a
  // triangle list of two triangles, or a strip with the given indices.
  static CRenderPrimitive* MakePane(float w, float h, const std::vector<uint16_t>& stripIndices = {}) {
    auto* p = new CRenderPrimitive;
    p->formatWord = 0x4u;  // position and normal
    const bool strip = !stripIndices.empty();
    p->type = strip ? CRenderPrimitive::kTriangleStrip : CRenderPrimitive::kTriangleList;
    p->SetVertexCount(4);
    const std::vector<uint16_t> list = {0, 1, 2, 0, 2, 3};
    const std::vector<uint16_t>& indices = strip ? stripIndices : list;
    p->indexCount = static_cast<uint32_t>(indices.size());
    RenderItem item;
    EXPECT_TRUE(p->Lock(0, &item));
    const float x = w / 2.0f, y = h / 2.0f;
    const float corners[4][3] = {{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}};
    const VertexCursor& pos = item.cursors[RenderItem::kPosition];
    for (uint32_t v = 0; v < 4; ++v) std::memcpy(pos.address + pos.stride * v, corners[v], 12);
    if (item.indexBlock != nullptr) std::memcpy(item.indexBlock, indices.data(), indices.size() * 2);
    p->Unlock();
    return p;
  }
  VornObject* MakePaneNode(VornBaseNode* parent, uint32_t name, float x, float w, float h) {
    auto* node = new VornObject(name);
    auto* mesh = new VornMesh;
    CRenderPrimitive* primitive = MakePane(w, h);
    mesh->AddSubset(primitive, nullptr);
    primitive->Release();
    node->SetRenderable(mesh);
    mesh->Release();
    node->Local().m[12] = x;
    node->AttachTo(parent);
    node->Release();  // the parent holds it
    return node;
  }
  // A window at (0, 2, 0) under a frame node, with panes at the given x
  // positions (each 1 wide and 1 high), and a ground locator at height
  // 0.5 beside it.
  CWindows* MakeWindow(const std::vector<float>& paneX, bool locator = true) {
    auto* frame = new VornObject(CrcStringConst("frame"));
    objects_.push_back(frame);
    auto* window = new CWindows;
    window->SetNameHash(CrcStringConst("window"));
    window->Local().m[13] = 2.0f;
    window->AttachTo(frame);
    window->Release();
    for (size_t i = 0; i < paneX.size(); ++i) MakePaneNode(window, 0x1000u + static_cast<uint32_t>(i), paneX[i], 1.0f, 1.0f);
    if (locator) {
      auto* ground = new VornObject(CrcStringConst("p_ground_locator"));
      ground->Local().m[13] = 0.5f;
      ground->AttachTo(frame);
      ground->Release();
    }
    frame->UpdateWorldMatrix(true);
    window->SetHitPoints(50, 100, 1);
    return window;
  }
  static int WholePanes(const CWindows& window) { return static_cast<int>(window.Panes().size()); }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  std::vector<VornObject*> objects_;
};

TEST_F(WindowsTest, PaneBoxesAreWidenedByATenthAndOnlyAHitStrictlyInsideBreaksThePane) {
  CWindows* window = MakeWindow({-0.5f, 0.5f});
  ASSERT_EQ(WholePanes(*window), 2);
  const CWindows::WindowPane& pane = window->Panes()[0];
  EXPECT_FLOAT_EQ(pane.box_min.x, -0.6f);
  EXPECT_FLOAT_EQ(pane.box_max.y, 0.6f);
  EXPECT_FLOAT_EQ(pane.box_min.z, -0.1f);
  EXPECT_FLOAT_EQ(pane.box_max.z, 0.1f);
  EXPECT_EQ(window->GroundLocator()->NameHash(), CrcStringConst("p_ground_locator"));
  EXPECT_TRUE(window->GroundLocator()->flags & VornObject::kFlagHidden);
  EXPECT_FLOAT_EQ(window->GroundHeight(), 0.5f);
  struct Case {
    Vector3 point;
    int whole_after;  // panes left
    const char* what;
  } const cases[] = {
      {{-1.1f, 2.0f, 0.0f}, 2, "on the widened box's face: not inside"},
      {{-0.5f, 2.0f, 0.15f}, 2, "in front of the glass, outside the box"},
      {{-0.5f, 2.0f, 0.05f}, 1, "on the glass surface's margin"},
      // Both boxes hold x = 0; the first in list order is gone, so the
      // second breaks now.
      {{0.0f, 2.0f, 0.0f}, 0, "where the second pane's box begins"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(window->DamageAt(1, 10, c.point, 0, nullptr)) << c.what;
    EXPECT_EQ(WholePanes(*window), c.whole_after) << c.what;
  }
  // A broken pane is hidden; a window with no panes ignores every hit.
  EXPECT_TRUE(window->FirstChild()->IsType(kTypeVornObject));
  EXPECT_EQ(CGlassShatter::LiveCount(), 2);
  EXPECT_TRUE(window->DamageAt(1, 1000, Vector3{0, 2, 0}, 0, nullptr));
  EXPECT_EQ(CGlassShatter::LiveCount(), 2);
  EXPECT_EQ(window->HitPoints(), 50);
}

TEST_F(WindowsTest, OnlyTwoOverlappingPanesFirstInListOrderBreaks) {
  CWindows* window = MakeWindow({0.0f, 0.2f});
  EXPECT_TRUE(window->DamageAt(1, 10, Vector3{0.1f, 2.0f, 0.0f}, 0, nullptr));
  ASSERT_EQ(WholePanes(*window), 1);
  EXPECT_EQ(window->Panes()[0].pane->NameHash(), 0x1001u);
}

TEST_F(WindowsTest, AHitOfTheEffectiveHitPointsBreaksEveryPaneAndTheProbeOfZeroBreaksThePaneHit) {
  struct Case {
    int32_t hit_points, maximum, amount;
    Vector3 point;
    int whole_after;
    const char* what;
  } const cases[] = {
      {50, 100, 50, {5, 5, 5}, 0, "equal to the hit points: every pane, wherever"},
      {50, 100, 49, {-1, 2, 0}, 2, "one less: only the pane hit"},
      {-1, 100, 100, {5, 5, 5}, 0, "never given hit points: the maximum counts"},
      {-1, 100, 99, {5, 5, 5}, 3, "below the maximum and in no pane: nothing"},
      // The world registry's acceptance probe (amount 0) breaks the pane that
      // holds the point, and is accepted.
      {50, 100, 0, {1, 2, 0}, 2, "the probe of amount 0"},
  };
  for (const Case& c : cases) {
    CWindows* window = MakeWindow({-1.0f, 0.0f, 1.0f});
    window->hit_points = static_cast<int16_t>(c.hit_points);
    window->max_hit_points = static_cast<int16_t>(c.maximum);
    EXPECT_TRUE(window->DamageAt(1, c.amount, c.point, 0, nullptr)) << c.what;
    EXPECT_EQ(WholePanes(*window), c.whole_after) << c.what;
    // The hit points never change.
    EXPECT_EQ(window->HitPoints(), c.hit_points) << c.what;
    for (VornBaseNode* n = window->FirstChild(); n != nullptr; n = n->NextSibling()) {
      const bool whole = std::any_of(window->Panes().begin(), window->Panes().end(),
                                     [n](const CWindows::WindowPane& p) { return p.pane == n; });
      EXPECT_EQ((static_cast<VornObject*>(n)->flags & VornObject::kFlagHidden) != 0, !whole) << c.what;
    }
  }
}

TEST_F(WindowsTest, AWindowWithoutAParentHasNoGroundLocatorAndItsShardsFallToZero) {
  auto* window = new CWindows;
  objects_.push_back(window);
  MakePaneNode(window, 0x2000u, 0.0f, 1.0f, 1.0f);
  window->UpdateWorldMatrix(true);
  window->SetHitPoints(50, 100, 1);
  EXPECT_EQ(window->GroundLocator(), nullptr);
  EXPECT_EQ(window->GroundHeight(), 0.0f);
  // The slot appends: a second call lists the panes again.
  window->SetHitPoints(50, 100, 1);
  EXPECT_EQ(WholePanes(*window), 2);
}

TEST_F(WindowsTest, ALoadRemovesThePanesBrokenInTheSaveAndACutShareChangesNothing) {
  CWindows* saved = MakeWindow({-1.0f, 0.0f, 1.0f});
  EXPECT_TRUE(saved->DamageAt(1, 1, Vector3{0, 2, 0}, 0, nullptr));
  EXPECT_TRUE(saved->DamageAt(1, 1, Vector3{1, 2, 0}, 0, nullptr));
  ASSERT_EQ(WholePanes(*saved), 1);
  std::vector<uint8_t> buffer(64, 0);
  CBitBuffer out(buffer.data(), buffer.size(), false);
  saved->Serialize(out, 4);
  EXPECT_EQ(out.GetPosition(), 16u + 32u);
  const int live = CGlassShatter::LiveCount();

  CWindows* loaded = MakeWindow({-1.0f, 0.0f, 1.0f});
  CBitBuffer in(buffer.data(), (out.GetPosition() + 7) / 8, false);
  loaded->Serialize(in, 5);
  ASSERT_EQ(WholePanes(*loaded), 1);
  EXPECT_EQ(loaded->Panes()[0].pane->NameHash(), 0x1000u);
  int hidden = 0;
  for (VornBaseNode* n = loaded->FirstChild(); n != nullptr; n = n->NextSibling())
    hidden += (static_cast<VornObject*>(n)->flags & VornObject::kFlagHidden) != 0;
  EXPECT_EQ(hidden, 2);
  // A load makes no glass and plays no cue.
  EXPECT_EQ(CGlassShatter::LiveCount(), live);

  // A share that claims more hashes than its bits hold is refused whole.
  CWindows* untouched = MakeWindow({-1.0f, 0.0f, 1.0f});
  std::vector<uint8_t> cut(4, 0);
  cut[0] = 0x00;
  cut[1] = 0x05;  // five panes, in 16 bits left
  CBitBuffer short_in(cut.data(), cut.size(), false);
  untouched->Serialize(short_in, 5);
  EXPECT_EQ(WholePanes(*untouched), 3);
}

TEST(GlassShatterCutTest, TextureCoordinatesAreStoredAsValueTimes2048) {
  struct Case {
    float value;
    int16_t stored;
  } const cases[] = {{0.0f, 0}, {0.5f, 1023}, {1.0f, 2047}};
  for (const Case& c : cases) EXPECT_EQ(PackTextureCoordinate16(c.value), c.stored) << c.value;
}

TEST(GlassShatterCutTest, TrianglesAreCutUntilNoEdgePassesFourTenthsWithOneDrawAShardAndASplit) {
  struct Case {
    Vector3 p0, p1, p2;
    size_t shards_at_least;
  } const cases[] = {
      {{0, 0, 0}, {0.4f, 0, 0}, {0, 0.4f, 0}, 1},  // every edge at most 0.4 (the long one 0.566 is cut)
      {{0, 0, 0}, {0.3f, 0, 0}, {0, 0.3f, 0}, 1},
      {{0, 0, 0}, {1.0f, 0, 0}, {1.0f, 1.0f, 0}, 8},
  };
  for (const Case& c : cases) {
    CRandom random(7);
    CRandom counter(7);
    std::vector<ShardVertex> out;
    ASSERT_TRUE(CutShardTriangle(c.p0, c.p1, c.p2, random, &out, CGlassShatter::kMaxVertices));
    ASSERT_EQ(out.size() % 3, 0u);
    const size_t shards = out.size() / 3;
    EXPECT_GE(shards, c.shards_at_least);
    float area = 0.0f;
    for (size_t s = 0; s < shards; ++s) {
      const Vector3& a = out[3 * s].position;
      const Vector3& b = out[3 * s + 1].position;
      const Vector3& d = out[3 * s + 2].position;
      for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, d}, std::pair{d, a}}) {
        const float edge = std::sqrt((u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y));
        EXPECT_LE(edge, CGlassShatter::kMaxShardEdge + 1e-6f);
      }
      area += std::fabs((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) / 2.0f;
      // Each shard's corners take one of the eight quarter triangles.
      EXPECT_TRUE(out[3 * s].u == 0 || out[3 * s].u == 1023) << s;
    }
    const float whole = std::fabs((c.p1.x - c.p0.x) * (c.p2.y - c.p0.y) - (c.p1.y - c.p0.y) * (c.p2.x - c.p0.x)) / 2.0f;
    EXPECT_NEAR(area, whole, 1e-4f);
    // One draw a shard (its coordinates) and one a split (its fraction):
    // shards - 1 splits.
    for (size_t i = 0; i < 2 * shards - 1; ++i) counter.NextU32();
    EXPECT_EQ(random.GetState(), counter.GetState());
  }
  // More vertices than allowed: refused.
  CRandom random(7);
  std::vector<ShardVertex> out;
  EXPECT_FALSE(CutShardTriangle(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 0}, random, &out, 9));
}

TEST_F(WindowsTest, AStripMakesNoShardOfADegenerateTriangleButMovesOn) {
  auto* pane = new VornObject(0x3000u);
  objects_.push_back(pane);
  auto* mesh = new VornMesh;
  CRenderPrimitive* strip = MakePane(1.0f, 1.0f, {0, 1, 1, 2, 3});
  mesh->AddSubset(strip, nullptr);
  strip->Release();
  pane->SetRenderable(mesh);
  mesh->Release();
  std::vector<Vector3> corners;
  CollectPaneTriangles(pane, &corners);
  // (0, 1, 1) and (1, 1, 2) are degenerate; (1, 2, 3) is kept.
  ASSERT_EQ(corners.size(), 3u);
  EXPECT_FLOAT_EQ(corners[0].x, 0.5f);
  EXPECT_FLOAT_EQ(corners[2].x, -0.5f);
}

TEST_F(WindowsTest, ShardsFallBounceOnTheGroundComeToRestAndTheEffectFadesASecondAfter) {
  auto* pane = new VornObject(0x4000u);
  objects_.push_back(pane);
  auto* mesh = new VornMesh;
  CRenderPrimitive* primitive = MakePane(0.8f, 0.8f);
  mesh->AddSubset(primitive, nullptr);
  primitive->Release();
  pane->SetRenderable(mesh);
  mesh->Release();
  pane->Local().m[13] = 1.5f;
  pane->UpdateWorldMatrix(true);
  const Vector3 hit{0.0f, 1.5f, -0.5f};
  CGlassShatter* effect = CGlassShatter::Create(pane, 0.25f, &hit);
  ASSERT_NE(effect, nullptr);
  CShardSimulation* simulation = effect->Simulation();
  ASSERT_GT(simulation->BodyCount(), 0);
  EXPECT_EQ(static_cast<size_t>(simulation->BodyCount()) * 3, effect->Vertices().size());
  ASSERT_EQ(CWorldQuery::Get().deferred.simulations.back(), simulation);
  // Every shard leaves away from the hit point.
  for (CDebrisBody* body = simulation->bodies; body != nullptr; body = body->next) EXPECT_GE(body->momentum.z, 0.0f);
  bool bounced = false;
  float t = 0.0f;
  bool alive = true;
  float rest_time = -1.0f;
  while (alive && t < 12.0f) {
    simulation->Step(1.0f / 30.0f);
    for (CDebrisBody* body = simulation->bodies; body != nullptr; body = body->next) {
      EXPECT_GE(body->position.y, 0.25f - 0.05f);
      bounced = bounced || (body->landed != 0 && body->momentum.y > 0.0f);
    }
    if (simulation->all_resting && rest_time < 0.0f) rest_time = t;
    alive = effect->Update(1.0f / 30.0f);
    t += 1.0f / 30.0f;
  }
  EXPECT_TRUE(bounced);
  ASSERT_GE(rest_time, 0.0f) << "the shards never came to rest";
  // Life is cut to 1 s once every shard rests: the fade starts a second
  // later and lasts a second.
  EXPECT_FALSE(alive);
  EXPECT_NEAR(t, rest_time + 2.0f, 0.1f);
  // The impact manager destroys it (and its simulation leaves the list).
  CImpactManager::Get().UpdateEnvironment(0.0f);
  EXPECT_EQ(CGlassShatter::LiveCount(), 0);
  EXPECT_TRUE(CWorldQuery::Get().deferred.simulations.empty() ||
              CWorldQuery::Get().deferred.simulations.back() != simulation);
}

TEST_F(WindowsTest, APaneWithoutTrianglesMakesNoEffect) {
  auto* pane = new VornObject(0x5000u);
  objects_.push_back(pane);
  auto* mesh = new VornMesh;
  pane->SetRenderable(mesh);
  mesh->Release();
  const int32_t before = CImpactManager::Get().first_effects.Count();
  EXPECT_EQ(CGlassShatter::Create(pane, 0.0f, nullptr), nullptr);
  EXPECT_EQ(CImpactManager::Get().first_effects.Count(), before);
  EXPECT_EQ(CGlassShatter::LiveCount(), 0);
}

}  // namespace
