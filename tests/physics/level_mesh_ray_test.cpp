// Rays against the sample level's own collision ("outpost"), built the way
// the level collision builds it: the triangle section used in place, one BV
// tree per mesh from the tree codes of "level.mopp", fixed bodies on layers
// 1, 16 and 17 under the game's layer table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "physics/collision_layers.h"
#include "content/level_collision_source.h"
#include "platform/physics/kit.h"
#include "game_test_paths.h"

namespace {

using kit::Vec3;

// Reads the whole file with its line breaks kept. A file that does not open gives an empty string
// here, so the failure has to show up later, in SetUp.
std::string ReadSource() {
  std::ifstream in(std::string(GAME_TEST_SOURCE_DIR) + "/data/levels/outpost/collision.mesh");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps the nearest accepted hit by lowering earlyOutHitFraction to it, so each later hit has to
// beat the one before. The record describes one cast: reusing a collector would carry its old
// limit into the next ray.
class ClosestCollector : public kit::RayHitCollector {
 public:
  void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
    ++calls;
    // The limit itself is excluded, so of two hits at the same fraction the first reported stays.
    // Reports of 0.5, 0.3 and 0.4 would leave 0.3, with calls at 3, since rejected hits are
    // counted too.
    if (hit.hitFraction >= earlyOutHitFraction) return;
    earlyOutHitFraction = hit.hitFraction;
    fraction = hit.hitFraction;
    normal = hit.normal;
    key = hit.shapeKey;
    body = leaf.body;
    leafType = leaf.type;
    // For a level mesh the leaf is a single triangle, and its parent carries the BV tree it was
    // reached through. A leaf without a parent leaves this null.
    tree = leaf.parent != nullptr ? leaf.parent->shape : nullptr;
  }
  // The body is set only when a hit is accepted, so a cast whose hits all lie past the limit
  // counts as a miss.
  bool Hit() const { return body != nullptr; }
  int calls = 0;
  float fraction = 1.0f;
  Vec3 normal;
  uint32_t key = kit::kInvalidShapeKey;
  kit::RigidBody* body = nullptr;
  kit::ShapeType leafType{};
  const kit::Shape* tree = nullptr;
};

// Takes whichever hit is reported first and then sets the limit to 0 to end the cast. That hit
// need not be the closest, so this answers whether something is in the way, not where.
class FirstCollector : public kit::RayHitCollector {
 public:
  void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
    ++calls;
    body = leaf.body;
    fraction = hit.hitFraction;
    earlyOutHitFraction = 0.0f;
  }
  int calls = 0;
  float fraction = 1.0f;
  kit::RigidBody* body = nullptr;
};

// Builds the three level meshes from the text source down to fixed bodies in a world. Index i
// means the same mesh in the blocks, shapes, trees, bodies and layers, and Describe relies on that
// to get from a hit body back to its object names.
class LevelMeshRayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ParseLevelCollisionSource(ReadSource(), "collision.mesh", &source_, &error)) << error;
    // The view reads these bytes in place, so they are kept in a member that lives as long as the
    // meshes and is not changed after this.
    section_ = LevelCollisionSection(source_);
    const std::vector<uint8_t> mopp = LevelCollisionMoppFile(source_);
    const char* reason = nullptr;
    ASSERT_TRUE(ReadLevelTriangleSection(section_.data(), section_.size(), &view_, &reason)) << reason;

    world_ = new kit::World(kit::WorldCinfo{});
    filter_ = new kit::GroupFilter();
    ApplyCollisionLayerTable(*filter_);
    world_->SetCollisionFilter(filter_);

    // One reader runs through the file in order: four bytes of magic, three flag bytes, then the
    // tree codes from byte 7 on. The loop below must therefore take the codes in mesh order.
    kit::BinaryReader reader(mopp.data(), mopp.size());
    uint32_t magic = 0;
    ASSERT_TRUE(reader.ReadU32(&magic));
    ASSERT_EQ(magic, kLevelMoppMagicThreeMeshes);
    uint8_t flags[3];
    for (uint8_t& f : flags) ASSERT_TRUE(reader.ReadU8(&f));
    const uint32_t layers[3] = {1, 16, 17};
    // One value per whole mesh. Mesh 1 mixes several materials and gets 0; its materials are found
    // through each triangle's own word instead.
    const uint32_t materials[3] = {0, 11, 14};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(flags[i], 1) << i;
      kit::TreeCode* code = kit::ReadTreeCode(reader, &reason);
      ASSERT_NE(code, nullptr) << reason;
      ASSERT_EQ(CheckLevelMeshBlock(view_.blocks[i]), nullptr);
      const kit::MeshSubpart part = view_.blocks[i].Subpart();
      meshes_[i] = kit::MeshShape::Create(&part, 1, 0.01f, kit::kDefaultSubpartBits, &reason);
      ASSERT_NE(meshes_[i], nullptr) << reason;
      meshes_[i]->SetUserData(materials[i]);
      trees_[i] = kit::BvTreeShape::Create(meshes_[i], code, &reason);
      ASSERT_NE(trees_[i], nullptr) << reason;
      // Gives up the reference that came from ReadTreeCode; from here the fixture reaches the code
      // only through the tree.
      code->RemoveReference();
      kit::RigidBodyCinfo info;
      info.shape = trees_[i];
      info.motionType = kit::MotionType::Fixed;
      info.friction = 0.8f;
      info.collisionFilterInfo = layers[i];
      bodies_[i] = new kit::RigidBody(info);
      ASSERT_TRUE(world_->AddEntity(bodies_[i]));
    }
  }
  // Runs even when an ASSERT has cut SetUp short, so each pointer may still be null. The fixture
  // drops its own references from the outside in: world, bodies, trees, meshes, then the filter.
  void TearDown() override {
    if (world_ != nullptr) world_->RemoveReference();
    for (int i = 0; i < 3; ++i) {
      if (bodies_[i]) bodies_[i]->RemoveReference();
      if (trees_[i]) trees_[i]->RemoveReference();
      if (meshes_[i]) meshes_[i]->RemoveReference();
    }
    if (filter_) filter_->RemoveReference();
  }

  // The layer number serves as the whole filter word, just as it does for the bodies, so the layer
  // table decides which meshes the ray can meet.
  static kit::WorldRayCastInput Ray(Vec3 from, Vec3 to, int layer) {
    kit::WorldRayCastInput ray;
    ray.from = from;
    ray.to = to;
    ray.filterInfo = static_cast<uint32_t>(layer);
    ray.enableShapeCollectionFilter = true;
    return ray;
  }
  ClosestCollector Cast(Vec3 from, Vec3 to, int layer) {
    ClosestCollector closest;
    world_->CastRay(Ray(from, to, layer), closest);
    return closest;
  }
  // Material and object name hash of a hit on a level mesh.
  void Describe(const ClosestCollector& hit, uint32_t* material, uint32_t* objectHash) const {
    // Matches the body by pointer, then turns the shape key into the triangle's word, which holds
    // the material and an index into that block's object names. A failed check returns early and
    // leaves both outputs as the caller set them.
    for (int i = 0; i < 3; ++i) {
      if (hit.body != bodies_[i]) continue;
      Vec3 v[3];
      uint16_t word = 0;
      ASSERT_TRUE(meshes_[i]->GetTriangle(hit.key, v, &word));
      *material = LevelTriangleMaterial(word);
      *objectHash = view_.blocks[i].ObjectHash(LevelTriangleObject(word));
      return;
    }
    // A collector without a hit ends here too, as its null body matches none of the three.
    FAIL() << "not a level mesh";
  }

  LevelCollisionSource source_;
  std::vector<uint8_t> section_;
  LevelTriangleSectionView view_;
  kit::World* world_ = nullptr;
  kit::GroupFilter* filter_ = nullptr;
  kit::MeshShape* meshes_[3] = {};
  kit::BvTreeShape* trees_[3] = {};
  kit::RigidBody* bodies_[3] = {};
};

// Ray against one triangle in double precision: the fraction along the ray
// and the smallest barycentric coordinate (negative outside).
struct TriangleHit {
  // The defaults stand for no hit: a fraction of -1 fails the caller's test for 0 to 1.
  double t = -1.0;
  double inside = -1.0;
  double normal[3] = {0, 0, 0};
};

// Intersects the ray with the triangle's plane, then measures how far inside the triangle that
// point lies. It does not reject points outside the triangle or beyond the ray's ends; the caller
// does that from t and inside.
TriangleHit BruteForce(const LevelMeshBlockData& block, uint32_t triangle, Vec3 from, Vec3 to) {
  // Each triangle takes four 16-bit values, the first three being vertex indices, so triangle 2
  // starts at value 8.
  const uint16_t* tri = &block.triangles[4 * static_cast<size_t>(triangle)];
  double p[3][3];
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c)
      p[k][c] = block.vertices[3 * static_cast<size_t>(tri[k]) + static_cast<size_t>(c)];
  const double o[3] = {from.x, from.y, from.z};
  const double d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
  double e1[3], e2[3], n[3];
  for (int c = 0; c < 3; ++c) {
    e1[c] = p[1][c] - p[0][c];
    e2[c] = p[2][c] - p[0][c];
  }
  n[0] = e1[1] * e2[2] - e1[2] * e2[1];
  n[1] = e1[2] * e2[0] - e1[0] * e2[2];
  n[2] = e1[0] * e2[1] - e1[1] * e2[0];
  const double nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
  TriangleHit hit;
  // Covers a ray parallel to the plane and also a triangle without area, whose normal is zero.
  // Both would otherwise divide by zero.
  if (nd == 0.0) return hit;
  // The length of n cancels out, so it need not be normalised. For the plane y = 0 and a ray from
  // y = 15 to y = -2 this gives 15 / 17, about 0.88.
  const double t = (n[0] * (p[0][0] - o[0]) + n[1] * (p[0][1] - o[1]) + n[2] * (p[0][2] - o[2])) / nd;
  double q[3];
  for (int c = 0; c < 3; ++c) q[c] = o[c] + t * d[c];
  // Barycentric coordinates through areas.
  auto area = [&](const double* a, const double* b, const double* c) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // Projecting on n keeps the sign, so a point beyond an edge gets a negative area for that
    // edge.
    return w[0] * n[0] + w[1] * n[1] + w[2] * n[2];
  };
  const double whole = area(p[0], p[1], p[2]);
  const double b0 = area(q, p[1], p[2]) / whole, b1 = area(p[0], q, p[2]) / whole,
               b2 = area(p[0], p[1], q) / whole;
  hit.t = t;
  // The three coordinates add up to 1, so the smallest is 1/3 at the centroid, 0 on an edge and
  // below 0 outside.
  hit.inside = std::min(b0, std::min(b1, b2));
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double facing = nd > 0.0 ? -1.0 : 1.0;  // towards the ray's start
  for (int c = 0; c < 3; ++c) hit.normal[c] = facing * n[c] / len;
  return hit;
}

TEST_F(LevelMeshRayTest, SeededRaysAgreeWithABruteForceTestOfTheMeshSource) {
  const LevelMeshBlockData& block = source_.blocks[0];
  // The fixed seed repeats the same generator sequence, but the standard leaves the distributions'
  // arithmetic to the library, so the rays can differ between toolchains. The totals at the end
  // are therefore loose bounds.
  std::mt19937 random(20240519);
  std::uniform_real_distribution<float> across(-40.0f, 40.0f), height(0.05f, 6.0f), spread(-6.0f, 6.0f);
  int hits = 0, misses = 0, checked = 0;
  for (int r = 0; r < 3000; ++r) {
    Vec3 from, to;
    if (r % 3 == 0) {  // down onto the ground, the ramp and the bunker
      from = {across(random), 15.0f, across(random)};
      to = {from.x + spread(random), -2.0f, from.z + spread(random)};
    } else if (r % 3 == 1) {  // along x through the netting, the doorway and the screen
      from = {-40.0f, height(random), spread(random)};
      to = {40.0f, height(random), spread(random)};
    } else {  // anywhere to anywhere
      from = {across(random), height(random) * 3.0f, across(random)};
      to = {across(random), height(random) - 1.0f, across(random)};
    }
    const ClosestCollector hit = Cast(from, to, collision_layer::kSightRay);
    // The closest triangle of mesh 1 by brute force.
    double best = 2.0;
    double bestInside = 0.0;
    for (uint32_t t = 0; t < block.TriangleCount(); ++t) {
      const TriangleHit h = BruteForce(block, t, from, to);
      // The small negative tolerance keeps a ray that runs down a shared edge from slipping
      // between both triangles through rounding.
      if (h.t >= 0.0 && h.t <= 1.0 && h.inside >= -1e-4 && h.t < best) {
        best = h.t;
        bestInside = h.inside;
      }
    }
    // A best of 2.0 means no triangle was struck. With best 0.4 and bestInside 0.2 a miss by the
    // world is an error; with bestInside 0.00005 it is accepted, because rounding may decide
    // either way.
    const bool clear = best > 1.0 || bestInside > 1e-4;  // not on a triangle's edge
    if (!hit.Hit()) {
      if (clear) {
        EXPECT_GT(best, 1.0) << "ray " << r << " missed a triangle";
      }
      ++misses;
      continue;
    }
    ++hits;
    ASSERT_EQ(hit.body, bodies_[0]) << "ray " << r << ": only mesh 1 meets a sight ray";
    EXPECT_EQ(hit.leafType, kit::ShapeType::Triangle);
    EXPECT_EQ(hit.tree, trees_[0]);
    const uint32_t triangle = meshes_[0]->TriangleOfKey(hit.key);
    ASSERT_LT(triangle, block.TriangleCount());
    // Recomputes the triangle the world named, not the brute-force winner, since on a shared edge
    // the two may differ and have different normals.
    const TriangleHit mine = BruteForce(block, triangle, from, to);
    // The same triangle, or one at the same fraction (a shared edge).
    EXPECT_NEAR(mine.t, best, 1e-5) << "ray " << r;
    EXPECT_NEAR(hit.fraction, mine.t, 1e-5) << "ray " << r;
    EXPECT_NEAR(hit.normal.x, mine.normal[0], 1e-5) << "ray " << r;
    EXPECT_NEAR(hit.normal.y, mine.normal[1], 1e-5) << "ray " << r;
    EXPECT_NEAR(hit.normal.z, mine.normal[2], 1e-5) << "ray " << r;
    ++checked;
  }
  // Without these minimums the test could pass with hardly any ray compared.
  EXPECT_GT(hits, 1500);
  EXPECT_GT(misses, 100);
  EXPECT_EQ(checked, hits);
}

TEST_F(LevelMeshRayTest, ChosenRaysNameTheirTrianglesMaterialAndObject) {
  struct Case {
    const char* what;
    Vec3 from, to;
    uint32_t material;
    const char* object;
    float x;  // where it strikes
  };
  const Case cases[] = {
      {"the open ground", {-50, 5, 50}, {-50, -5, 50}, 12, "ground", -50.0f},
      {"the farmhouse's east wall", {15, 2, 8}, {0, 2, 8}, 10, "bunker", 8.2f},
      {"through the rooms' opening to the west wall", {5, 1, 8}, {-15, 1, 8}, 10, "bunker", -7.8f},
      {"the stairs' ramp", {22, 10, -16}, {22, -1, -16}, 1, "ramp", 22.0f},
      {"the tower's top", {27, 10, -16}, {27, -1, -16}, 10, "tower", 27.0f},
  };
  for (const Case& c : cases) {
    const ClosestCollector hit = Cast(c.from, c.to, collision_layer::kWeaponRay);
    ASSERT_TRUE(hit.Hit()) << c.what;
    // No case expects material 99, so a Describe that gives up early also fails the comparison
    // below.
    uint32_t material = 99, object = 0;
    Describe(hit, &material, &object);
    EXPECT_EQ(material, c.material) << c.what;
    EXPECT_EQ(object, CrcString(0, c.object)) << c.what;
    // The fraction runs along the whole ray: from x = 15 to x = 0, a strike at 8.2 is a fraction
    // of about 0.453.
    const Vec3 at = c.from + (c.to - c.from) * hit.fraction;
    EXPECT_NEAR(at.x, c.x, 1e-3f) << c.what;
  }
}

TEST_F(LevelMeshRayTest, LayersDecideWhichMeshesARayMeets) {
  // Along x over the yard wall, past the netting hung on it at x = -20.
  const Vec3 a{-30.0f, 2.5f, 0.0f}, b{-10.0f, 2.5f, 0.0f};
  EXPECT_FALSE(Cast(a, b, collision_layer::kSightRay).Hit());
  EXPECT_FALSE(Cast(a, b, collision_layer::kWeaponRay).Hit());
  const ClosestCollector bodyRay = Cast(a, b, collision_layer::kMovingBody);
  ASSERT_TRUE(bodyRay.Hit());
  EXPECT_EQ(bodyRay.body, bodies_[1]);
  uint32_t material = 0, object = 0;
  Describe(bodyRay, &material, &object);
  EXPECT_EQ(material, 11u);
  EXPECT_EQ(bodies_[1]->GetShape()->GetType(), kit::ShapeType::BvTree);
  EXPECT_EQ(trees_[1]->GetMeshShape()->GetUserData(), 11u);
  // The camera screen at x = 30 stops camera rays only.
  const Vec3 c{40.0f, 2.0f, 0.0f}, d{25.0f, 2.0f, 0.0f};
  EXPECT_FALSE(Cast(c, d, collision_layer::kSightRay).Hit());
  const ClosestCollector camera = Cast(c, d, collision_layer::kCameraRay);
  ASSERT_TRUE(camera.Hit());
  EXPECT_EQ(camera.body, bodies_[2]);
  Describe(camera, &material, &object);
  EXPECT_EQ(material, 14u);
  EXPECT_EQ(object, CrcString(0, "camera_screen"));
  // A ground probe meets the ground and nothing standing above it.
  EXPECT_FALSE(Cast({-20, 2.5f, -5}, {-20, 2.5f, 5}, collision_layer::kGroundProbe).Hit());
}

TEST_F(LevelMeshRayTest, ClosestAndFirstCollectorsWorkAsTheGameUsesThem) {
  // Along z through the sandbags and both long walls of the farmhouse.
  const Vec3 a{-6.0f, 0.5f, -15.0f}, b{-6.0f, 0.5f, 25.0f};
  ClosestCollector closest;
  world_->CastRay(Ray(a, b, collision_layer::kWeaponRay), closest);
  ASSERT_TRUE(closest.Hit());
  // The ray crosses several surfaces and the tree may report them in any order, so the collector
  // has to sort out the nearest.
  EXPECT_GT(closest.calls, 1);
  // From z = -15 over a length of 40, this is a fraction of 0.16875.
  EXPECT_NEAR((a + (b - a) * closest.fraction).z, -8.25f, 1e-3f);  // the sandbags
  FirstCollector first;
  world_->CastRay(Ray(a, b, collision_layer::kWeaponRay), first);
  EXPECT_EQ(first.calls, 1);  // the early-out of 0 ends the query
  EXPECT_EQ(first.body, bodies_[0]);
  // An early-out below every hit lets nothing through.
  ClosestCollector limited;
  // A tenth of the ray ends at z = -11, short of the sandbags at -8.25.
  limited.earlyOutHitFraction = 0.1f;
  world_->CastRay(Ray(a, b, collision_layer::kWeaponRay), limited);
  EXPECT_FALSE(limited.Hit());
}

TEST(LevelCollisionLayers, TheProgrammeGivesThePrintedTable) {
  kit::GroupFilter filter;
  ApplyCollisionLayerTable(filter);
  // Bit n of a mask stands for layer n. This helper starts from all layers and clears the listed
  // ones.
  auto all = [](std::initializer_list<int> except) {
    uint32_t mask = 0xFFFFFFFFu;
    for (int layer : except) mask &= ~(1u << layer);
    return mask;
  };
  // Starts from none and sets the listed layers; high adds layers 20 to 31 as a group, so only({0,
  // 1}) is 0x3.
  auto only = [](std::initializer_list<int> layers, bool high = false) {
    uint32_t mask = high ? 0xFFF00000u : 0u;
    for (int layer : layers) mask |= 1u << layer;
    return mask;
  };
  // The index is the layer. The table is symmetric: row 4 lists 19 and row 19 lists 4, so a change
  // to one row needs its counterpart. Row 12 holds only 0 and 1, so a ray on that layer meets mesh
  // 1 on layer 1 and passes the meshes on 16 and 17.
  const uint32_t expected[20] = {
      0xFFFFFFFFu,
      all({4, 5, 6, 13, 16, 17, 18}),
      all({4, 5, 6, 10, 12, 13, 17, 19}),
      all({4, 10, 11, 12, 13, 16, 17, 19}),
      only({0, 9, 14, 19}),
      only({0, 3, 10, 19}),
      only({0, 3, 9, 13, 14}, true),
      all({4, 5, 6, 10, 12, 13, 16, 17, 19}),
      all({4, 5, 6, 10, 11, 12, 15, 17, 19}),
      all({5, 11, 12, 13, 15, 16, 17, 18, 19}),
      all({2, 3, 4, 6, 7, 8, 11, 12, 13, 15, 17, 19}),
      only({0, 1, 2, 7, 11, 14, 15}, true),
      only({0, 1}),
      only({0, 6, 8}),
      all({5, 12, 13, 16, 17, 18, 19}),
      all({4, 5, 6, 8, 9, 10, 12, 13, 16, 18, 19}),
      only({0, 2, 8, 10, 16, 17}, true),
      only({0, 15, 16, 17, 19}, true),
      only({0, 2, 3, 7, 8, 10}),
      only({0, 1, 4, 5, 17}),
  };
  for (int layer = 0; layer < 20; ++layer)
    EXPECT_EQ(filter.GetLayerMask(layer), expected[layer]) << "layer " << layer;
  // Layers 20 to 31 share one row. The six it leaves out are those whose own rows above lack the
  // high group.
  for (int layer = 20; layer < 32; ++layer)
    EXPECT_EQ(filter.GetLayerMask(layer), all({4, 5, 12, 13, 18, 19})) << "layer " << layer;
  EXPECT_FALSE(filter.IsCollisionEnabled(6, 6));
}

}  // namespace
