#include "effects/impacts/decal_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/impacts/decal_atlas.h"
#include "effects/impacts/decal_weld.h"
#include "render/scene_node.h"

namespace {

// A unit quad at x in the wall plane z = 0.
struct Quad {
  Vector3 v[4];
  uint16_t i[6] = {0, 1, 2, 0, 2, 3};
  explicit Quad(float x) : v{{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}} {}
};

DecalPlacement PlacementAt(float x) {
  DecalPlacement p;
  p.normal = Vector3{0, 0, 1};
  p.centre = Vector3{x + 0.5f, 0.5f, 0};
  p.tangent = Vector3{1, 0, 0};
  p.bitangent = Vector3{0, 1, 0};
  p.halfWidth = 0.5f;
  // A rectangle of one point: every vertex maps to the middle of the atlas.
  p.rect = DecalRect{0.5f, 0.5f, 0.5f, 0.5f};
  return p;
}

int32_t AddQuad(CDecalBuffer& buffer, float x) {
  Quad q(x);
  return buffer.AddDecal(q.v, 4, q.i, 6, PlacementAt(x));
}

TEST(DecalVertexTest, CoordinatesPackWithTheFadeLevelInU) {
  struct Case {
    float u, v;
    int16_t packedU, packedV;
  } cases[] = {
      {0.5f, 0.5f, 31743, 1023},
      {0.001f, 0.001f, 30721, 1},
      {0.999f, 0.999f, 32765, 2045},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackDecalU(c.u), c.packedU) << c.u;
    EXPECT_EQ(PackDecalV(c.v), c.packedV) << c.v;
    EXPECT_EQ(DecalFadeLevel(PackDecalU(c.u)), kDecalFadeLevelNew);
  }
}

TEST(DecalBufferTest, TheRingOverwritesItsOldestDecalAndIdsCountOn) {
  CDecalBuffer buffer(768, 4096, 5500, 0.015f, 30);
  ASSERT_TRUE(buffer.Valid());
  for (int32_t i = 0; i < 768; ++i) ASSERT_EQ(AddQuad(buffer, 0.0f), i);
  EXPECT_EQ(buffer.LiveDecals(), 768);
  // The 769th takes id 768 and slot 0.
  EXPECT_EQ(AddQuad(buffer, 2.0f), 768);
  EXPECT_EQ(buffer.LiveDecals(), 768);
  EXPECT_EQ(buffer.Record(0).id, 768);
  EXPECT_EQ(buffer.UsedVertices(), 768 * 4);
}

TEST(DecalBufferTest, LargeDecalsEvictSeveralOldOnes) {
  CDecalBuffer buffer(20, 204, 240, 0.014f, 2);
  Vector3 v[100];
  uint16_t idx[150];
  for (int i = 0; i < 100; ++i) v[i] = Vector3{static_cast<float>(i), 0, 0};
  for (int i = 0; i < 150; ++i) idx[i] = static_cast<uint16_t>(i % 100);
  for (int k = 0; k < 4; ++k) ASSERT_GE(buffer.AddDecal(v, 100, idx, 150, PlacementAt(0)), 0);
  // Two of 100 vertices fit in 240: each new one pushes out an old one.
  EXPECT_EQ(buffer.LiveDecals(), 2);
  EXPECT_LE(buffer.UsedVertices(), 240);
  EXPECT_LE(buffer.UsedIndices(), 612);
  // Too big for the ring at all.
  Vector3 many[240];
  EXPECT_EQ(buffer.AddDecal(many, 240, idx, 3, PlacementAt(0)), -1);
}

TEST(DecalBufferTest, RemovalIgnoresStaleIdsAndNeverFreesASlotTwice) {
  CDecalBuffer buffer(4, 180, 180, 0.015f, 1);
  for (int i = 0; i < 5; ++i) AddQuad(buffer, static_cast<float>(i));
  // Id 0 was overwritten by id 4: removing it changes nothing.
  buffer.RemoveDecal(0);
  buffer.RemoveDecal(-1);
  EXPECT_EQ(buffer.LiveDecals(), 4);
  // Id 1 sits in the write slot: it is freed at once.
  buffer.RemoveDecal(1);
  EXPECT_EQ(buffer.LiveDecals(), 3);
  EXPECT_EQ(buffer.UsedVertices(), 12);
  // The next decal frees that slot again: the counts must not go twice.
  EXPECT_EQ(AddQuad(buffer, 9.0f), 5);
  EXPECT_EQ(buffer.LiveDecals(), 4);
  EXPECT_EQ(buffer.UsedVertices(), 16);
  // Id 3 is not in the write slot: it is moved out of sight and stays.
  buffer.RemoveDecal(3);
  EXPECT_EQ(buffer.LiveDecals(), 4);
  const DecalRecord& r = buffer.Record(3);
  EXPECT_EQ(buffer.WorldVertex(r.firstVertex & 0x7FFF).x, kDecalOutOfSight);
}

TEST(DecalBufferTest, OverlapIsTestedAgainstGrownBoxes) {
  CDecalBuffer buffer(10, 100, 100, 0.0f, 1);
  AddQuad(buffer, 0.0f);
  struct Case {
    Vector3 p;
    bool free;
  } cases[] = {{{0.5f, 0.5f, 0}, false},
               {{1.05f, 0.5f, 0.05f}, false},
               {{1.2f, 0.5f, 0}, true},
               {{0.5f, 0.5f, 0.2f}, true}};
  for (const Case& c : cases) EXPECT_EQ(buffer.IsPointFree(c.p), c.free) << c.p.x << " " << c.p.z;
}

TEST(DecalBufferTest, OldestDecalsFadeWhileTheRingIsNinetyPercentFull) {
  CDecalBuffer buffer(10, 100, 100, 0.0f, 2);
  for (int i = 0; i < 9; ++i) AddQuad(buffer, 0.0f);
  buffer.Update(0.05f);
  EXPECT_EQ(DecalFadeLevel(buffer.WorldVertex(0).u), 15) << "90 % is not over";
  AddQuad(buffer, 0.0f);
  buffer.Update(0.05f);
  // One step per update: the two oldest (from the write slot on) fade.
  EXPECT_EQ(buffer.WorldVertex(0).u, 29695);
  EXPECT_EQ(buffer.WorldVertex(0).v, 1023);
  EXPECT_EQ(DecalFadeLevel(buffer.WorldVertex(4).u), 14);
  EXPECT_EQ(DecalFadeLevel(buffer.LocalVertex(4).u), 14);
  EXPECT_EQ(DecalFadeLevel(buffer.WorldVertex(8).u), 15);
  for (int i = 0; i < 40; ++i) buffer.Update(0.04f);
  EXPECT_EQ(DecalFadeLevel(buffer.WorldVertex(0).u), -16);
}

int32_t AddOwnedQuad(CDecalBuffer& buffer, float x, VornObject* owner) {
  Quad q(x);
  DecalPlacement p = PlacementAt(x);
  p.owner = owner;
  p.ownerMatrix = &owner->world;
  return buffer.AddDecal(q.v, 4, q.i, 6, p);
}

TEST(DecalBufferTest, HiddenOwnersLoseTheirDecalsWhereverTheySitInTheRing) {
  // Owned decals behind runs of free and level slots, freed by the ring and
  // by removal: the hidden owner's decals go out of sight and let it go,
  // the others keep theirs.
  struct Case {
    const char* name;
    int32_t levelBefore;  // level decals added before the owned ones
    int32_t shownOwned, hiddenOwned;
    int32_t overwrite;  // level decals added after (the ring holds 6)
    int32_t ownedAfter;
  } cases[] = {
      {"level decals only", 4, 0, 0, 0, 0},
      {"owned at the ring's end", 4, 1, 1, 0, 1},
      {"owned first", 0, 2, 2, 0, 2},
      {"one shown overwritten", 0, 2, 1, 4, 1},
      {"everything overwritten", 2, 1, 1, 6, 0},
  };
  for (const Case& c : cases) {
    auto* shown = new VornObject;
    auto* hidden = new VornObject;
    {
      CDecalBuffer buffer(6, 60, 60, 0.0f, 1);
      for (int32_t i = 0; i < c.levelBefore; ++i) AddQuad(buffer, 0.0f);
      std::vector<int32_t> hiddenIds;
      for (int32_t i = 0; i < c.shownOwned; ++i) AddOwnedQuad(buffer, 1.0f, shown);
      for (int32_t i = 0; i < c.hiddenOwned; ++i) hiddenIds.push_back(AddOwnedQuad(buffer, 2.0f, hidden));
      for (int32_t i = 0; i < c.overwrite; ++i) AddQuad(buffer, 3.0f);
      hidden->flags |= VornObject::kFlagHidden;
      buffer.HideDecalsOfHiddenOwners();
      EXPECT_EQ(buffer.OwnedDecals(), c.ownedAfter) << c.name;
      EXPECT_EQ(shown->RefCount(), 1 + c.ownedAfter) << c.name;
      EXPECT_EQ(hidden->RefCount(), 1) << c.name;
      for (int32_t slot = 0; slot < buffer.DecalCapacity(); ++slot) {
        const DecalRecord& r = buffer.Record(slot);
        if (r.indexCount == 0) continue;
        const bool wasHidden = std::find(hiddenIds.begin(), hiddenIds.end(), r.id) != hiddenIds.end();
        EXPECT_EQ(buffer.WorldVertex(r.firstVertex & 0x7FFF).x == kDecalOutOfSight, wasHidden)
            << c.name << " slot " << slot;
        if (wasHidden) {
          EXPECT_EQ(r.owner, nullptr) << c.name;
        }
      }
      // Nothing is left to hide: a second pass changes nothing.
      buffer.HideDecalsOfHiddenOwners();
      EXPECT_EQ(buffer.OwnedDecals(), c.ownedAfter) << c.name;
      buffer.Clear();
      EXPECT_EQ(buffer.OwnedDecals(), 0) << c.name;
      EXPECT_EQ(shown->RefCount(), 1) << c.name;
    }
    shown->Release();
    hidden->Release();
  }
}

TEST(DecalAtlasTest, KindsByBufferAndSurfaceAndRectanglesInTurn) {
  DecalAtlas atlas;
  struct Case {
    int32_t buffer, surface, kind;
  } cases[] = {{3, 1, 5},  {3, 3, 8},   {4, 3, -1},  {3, 4, 6},  {3, 8, 7},  {4, 10, 10},
               {3, 0, -1}, {3, 11, -1}, {3, 16, -1}, {1, 4, -1}, {5, 4, -1}, {3, -1, -1}};
  for (const Case& c : cases) EXPECT_EQ(atlas.KindForSurface(c.buffer, c.surface), c.kind);
  DecalRect r;
  // The first blood decal takes the kind's second rectangle.
  ASSERT_TRUE(atlas.NextRect(3, &r));
  EXPECT_FLOAT_EQ(r.uMin, 0.375f);
  EXPECT_FLOAT_EQ(r.vMin, 0.25f);
  ASSERT_TRUE(atlas.NextRect(0, &r));
  EXPECT_FLOAT_EQ(r.uMax, 0.999f);
  EXPECT_FLOAT_EQ(r.uMin, 0.5f);
  EXPECT_FALSE(atlas.NextRect(11, &r));
  EXPECT_FALSE(atlas.NextRect(-1, &r));
  // Restarted, every kind hands out its second rectangle first again.
  ASSERT_TRUE(atlas.NextRect(3, &r));
  EXPECT_FLOAT_EQ(r.uMin, 0.25f);
  EXPECT_FLOAT_EQ(r.vMin, 0.375f);
  atlas.RestartTurns();
  EXPECT_EQ(atlas.Kind(3).last, 0);
  ASSERT_TRUE(atlas.NextRect(3, &r));
  EXPECT_FLOAT_EQ(r.uMin, 0.375f);
  EXPECT_FLOAT_EQ(r.vMin, 0.25f);
  EXPECT_EQ(atlas.Kind(3).count, 4) << "the rectangles themselves stay";
}

TEST(DecalWeldTest, SharesCornersAndDropsTrianglesAlongTheProjection) {
  const Vector3 n{0, 0, 1};
  const Vector3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0},
                             {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}};  // the last lies along n
  DecalMesh mesh;
  WeldDecalTriangles(corners, 9, n, &mesh);
  EXPECT_EQ(mesh.vertexCount, 4);
  EXPECT_EQ(mesh.indexCount, 6);
  // A long strip stops short of the vertex limit.
  std::vector<Vector3> strip;
  for (int i = 0; i < 200; ++i) {
    const float x = static_cast<float>(i) * 2.0f;
    strip.insert(strip.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
  }
  WeldDecalTriangles(strip.data(), static_cast<int32_t>(strip.size()), n, &mesh);
  EXPECT_LE(mesh.vertexCount, kDecalWeldVertices);
  EXPECT_GE(mesh.vertexCount, kDecalWeldVertices - 2);
  EXPECT_EQ(mesh.indexCount, mesh.vertexCount);
}

}  // namespace

namespace {

// The ring of a buffer holding a few quads, read back index by index.
std::vector<uint16_t> Ring(const CDecalBuffer& buffer) {
  std::vector<uint16_t> ring;
  for (int32_t i = 0; i < buffer.IndexCapacity(); ++i) ring.push_back(buffer.RingIndex(i));
  return ring;
}

TEST(DecalCopyIndicesTest, CopiesExactlyCountIndicesRebasedAndStopsAtTheRingsEnd) {
  CDecalBuffer buffer(8, 8, 64, 0.0f, 1);  // a ring of 24 indices
  for (int k = 0; k < 4; ++k) ASSERT_GE(AddQuad(buffer, static_cast<float>(k) * 2.0f), 0);
  const std::vector<uint16_t> ring = Ring(buffer);
  for (int32_t count = 0; count <= 7; ++count) {
    std::vector<uint16_t> out(10, 0xAAAA);
    buffer.CopyIndices(3, count, 100, out.data());
    for (int32_t i = 0; i < 10; ++i)
      EXPECT_EQ(out[static_cast<size_t>(i)], i < count ? static_cast<uint16_t>(ring[static_cast<size_t>(3 + i)] + 100)
                                                       : 0xAAAA)
          << count << " " << i;
  }
  // A run ending exactly at the capacity is one call; one crossing it is
  // two calls that give the unwrapped run.
  std::vector<uint16_t> whole(6, 0xAAAA), wrapped(6, 0xAAAA);
  buffer.CopyIndices(18, 6, 7, whole.data());
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(whole[static_cast<size_t>(i)], ring[static_cast<size_t>(18 + i)] + 7);
  buffer.CopyIndices(21, 3, 7, wrapped.data());
  buffer.CopyIndices(0, 3, 7, wrapped.data() + 3);
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_EQ(wrapped[static_cast<size_t>(i)], ring[static_cast<size_t>((21 + i) % 24)] + 7) << i;
  // The copy never reads past the ring: a count beyond it is cut.
  std::vector<uint16_t> cut(8, 0xAAAA);
  buffer.CopyIndices(22, 8, 0, cut.data());
  EXPECT_EQ(cut[1], ring[23]);
  EXPECT_EQ(cut[2], 0xAAAA);
}

TEST(DecalCopyIndicesTest, ANewBufferStartsWithEveryRecordEmpty) {
  CDecalBuffer buffer(5, 8, 16, 0.0f, 1);
  for (int32_t slot = 0; slot < buffer.DecalCapacity(); ++slot) EXPECT_EQ(buffer.Record(slot).indexCount, 0);
  const CDecalRecord fresh;
  EXPECT_EQ(fresh.indexCount, 0);
}

}  // namespace
