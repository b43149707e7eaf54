// Gnat and fly swarms about the camera: spawning stops at 100 live insects
// of a kind and beyond 49 m of the camera, insects die beyond 50 m, a gnat's
// neighbours hold its nearest once, a lone gnat does no flocking, a gnat
// outside its rectangle drains its age, and a corpse's fly source ends after
// its 150 seconds of ready time and lets its flies go.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ambient_animals_test_support.h"
#include "effects/ambient/insects.h"

namespace {

bool InList(const CList<CInsectSource*>& list, const CInsectSource* source) {
  for (const CInsectSource* s : list)
    if (s == source) return true;
  return false;
}

class InsectSwarmTest : public AmbientAnimalsTest {
 protected:
  static Matrix44 At(const Vector3& p) { return Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1}}; }
  // A gnat source with interval 0, made ready (a source waits one frame).
  static CInsectSource* ReadyGnatSource(const Vector3& at, float half, int32_t maximum) {
    CGnat::CreateSource(At(at), Vector3{half, 1.0f, half}, maximum, 0.0f);
    CInsectSource* source = CGnat::Kind().cooling.Tail()->value;
    CGnat::UpdateSources(0.016f);
    CGnat::UpdateSources(0.016f);
    EXPECT_TRUE(InList(CGnat::Kind().ready, source));
    return source;
  }
  static CGnat* Gnat(CInsectSource* source, const Vector3& at) {
    auto* gnat = new CGnat(source, at);
    CImpactManager::Get().AddEnvironmentEffect(gnat);
    return gnat;
  }
};

TEST_F(InsectSwarmTest, SpawningStopsAtTheKindsLimitAndBeyondFortyNineMetres) {
  struct Case {
    const char* what;
    float distance;
    int32_t live_before;
    int32_t limit;
    bool spawns;
  };
  const Case cases[] = {
      {"near, room left", 10.0f, 0, 100, true},
      {"48.9 m", 48.9f, 0, 100, true},
      {"49.1 m", 49.1f, 0, 100, false},
      {"99 alive", 10.0f, 99, 100, true},
      {"100 alive", 10.0f, 100, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CImpactManager::Get().Teardown();
    // The camera looks along +x from the origin; the source lies ahead.
    CInsectSource* source = ReadyGnatSource(Vector3{c.distance, 0.0f, 0.0f}, 3.0f, kMaxInsects);
    // Its own gnats fill the kind's live list (its maximum is the kind's).
    for (int32_t i = 0; i < c.live_before; ++i) Gnat(source, Vector3{c.distance, 1.0f, 0.01f * static_cast<float>(i)});
    CGnat::SpawnOne(c.limit);
    EXPECT_EQ(source->live, c.live_before + (c.spawns ? 1 : 0));
    EXPECT_EQ(CGnat::Kind().live.Count(), c.live_before + (c.spawns ? 1 : 0));
  }
}

TEST_F(InsectSwarmTest, InsectsDieBeyondFiftyMetresOfTheCamera) {
  CInsectSource* gnats = ReadyGnatSource(Vector3{50.0f, 0.0f, 0.0f}, 5.0f, 10);
  CFly::CreateSource(At(Vector3{50.0f, 0.0f, 0.0f}), Vector3{5.0f, 5.0f, 5.0f}, 10, 0.0f, 0.0f);
  CInsectSource* flies = CFly::Kind().cooling.Tail()->value;
  struct Case {
    float x;
    bool lives;
  };
  for (const Case& c : {Case{49.9f, true}, Case{50.1f, false}}) {
    SCOPED_TRACE(c.x);
    CGnat gnat(gnats, Vector3{c.x, 0.0f, 0.0f});
    gnat.age = 1.0f;
    EXPECT_EQ(gnat.Update(0.0f), c.lives);
    CFly fly(flies, Vector3{c.x, 0.0f, 0.0f});
    EXPECT_EQ(fly.Update(0.0f), c.lives);
  }
}

TEST_F(InsectSwarmTest, TheNeighbourListHoldsTheNearestOnceThenTheOthersWithinFourMetres) {
  CInsectSource* source = ReadyGnatSource(Vector3{10.0f, 0.0f, 0.0f}, 10.0f, kMaxInsects);
  CGnat* me = Gnat(source, Vector3{10.0f, 1.0f, 0.0f});
  const CGnat* found[CGnat::kMaxNeighbours];
  // A lone gnat has none, and its flocking leaves its heading to the
  // random turns and the height rule alone.
  EXPECT_EQ(me->CollectNeighbours(found), 0);
  // Its only other gnat 6 m away: still its nearest, and pulled by it.
  CGnat* far = Gnat(source, Vector3{16.0f, 1.0f, 0.0f});
  ASSERT_EQ(me->CollectNeighbours(found), 1);
  EXPECT_EQ(found[0], far);
  // Gnats at 3 m, 1 m and 2 m (in that list order): the nearest first and
  // once, then the rest within 4 m in list order; the one at 6 m stays out.
  CGnat* at3 = Gnat(source, Vector3{13.0f, 1.0f, 0.0f});
  CGnat* at1 = Gnat(source, Vector3{11.0f, 1.0f, 0.0f});
  CGnat* at2 = Gnat(source, Vector3{10.0f, 1.0f, 2.0f});
  ASSERT_EQ(me->CollectNeighbours(found), 3);
  EXPECT_EQ(found[0], at1);
  EXPECT_EQ(found[1], at3);
  EXPECT_EQ(found[2], at2);
  // At most the nearest and 160 more.
  for (int i = 0; i < 200; ++i) new CGnat(source, Vector3{10.0f + 0.01f * static_cast<float>(i % 50), 2.0f, 0.5f});
  EXPECT_EQ(me->CollectNeighbours(found), CGnat::kMaxNeighbours);
  std::vector<CGnat*> extra;
  for (CGnat* g : CGnat::Kind().live)
    if (g != me && g != far && g != at1 && g != at2 && g != at3) extra.push_back(g);
  for (CGnat* g : extra) delete g;
}

TEST_F(InsectSwarmTest, AGnatOutsideItsRectangleLivesAtMostFiveThirdsOfASecond) {
  struct Case {
    float age;
    int frames_alive;  // of 0.1 s
  };
  // From an age above 5 the age starts at 5 and drains 0.3 a frame: 16
  // frames (1.6 s) and out on the 17th; from 1.0, three frames.
  for (const Case& c : {Case{30.0f, 16}, Case{1.0f, 3}}) {
    SCOPED_TRACE(c.age);
    CImpactManager::Get().Teardown();
    CInsectSource* source = ReadyGnatSource(Vector3{10.0f, 0.0f, 0.0f}, 2.0f, 10);
    CGnat gnat(source, Vector3{10.0f, 1.0f, 6.0f});
    gnat.age = c.age;
    int alive = 0;
    // Kept outside: the step moves it, so put it back each frame.
    while (alive < 100) {
      gnat.position = Vector3{10.0f, 1.0f, 6.0f};
      if (!gnat.Update(0.1f)) break;
      ++alive;
    }
    EXPECT_EQ(alive, c.frames_alive);
    EXPECT_LE(0.1f * static_cast<float>(alive), 5.0f / 3.0f);
  }
  // Inside its rectangle the age grows.
  CInsectSource* source = ReadyGnatSource(Vector3{10.0f, 0.0f, 0.0f}, 2.0f, 10);
  CGnat inside(source, Vector3{10.5f, 1.0f, 0.5f});
  ASSERT_TRUE(inside.Update(0.1f));
  EXPECT_NEAR(inside.age, 0.1f, 1e-6f);
}

TEST_F(InsectSwarmTest, ACorpsesFlySourceEndsAfterItsReadyTimeAndItsFliesFadeOut) {
  // The corpse's source: five flies, one a second, 150 seconds.
  CFly::CreateSourceAt(Vector3{10.0f, 0.0f, 0.0f}, 5, 1.0f, 150.0f);
  CInsectSource* source = CFly::Kind().cooling.Head()->value;
  EXPECT_EQ(source->half_extents.x, 4.0f);
  EXPECT_EQ(source->half_extents.y, 4.0f);
  EXPECT_EQ(source->half_extents.z, 4.0f);
  float ready_time = 0.0f;
  const float dt = 0.1f;
  int frames = 0;
  bool ended = false;
  while (frames < 4000) {
    CFly::UpdateSources(dt);
    ++frames;
    if (CFly::Kind().ready.IsEmpty() && CFly::Kind().cooling.IsEmpty()) {
      // Its last ready frame used up the lifetime.
      ready_time += dt;
      ended = true;
      break;
    }
    if (InList(CFly::Kind().ready, source)) ready_time += dt;
    CFly::SpawnOne(kMaxInsects);
    CImpactManager::Get().first_effects.UpdateAll(dt);
  }
  ASSERT_TRUE(ended);
  // Only the source's ready time counts (it cools between spawns).
  EXPECT_NEAR(ready_time, 150.0f, 0.11f);
  EXPECT_GT(static_cast<float>(frames) * dt, 150.0f);
  // Its flies lost their source, count their age down from 5 and go.
  ASSERT_FALSE(CFly::Kind().live.IsEmpty());
  for (const CFly* fly : CFly::Kind().live) {
    EXPECT_EQ(fly->source, nullptr);
    EXPECT_LE(fly->age, 5.0f);
  }
  for (int i = 0; i < 60 && !CFly::Kind().live.IsEmpty(); ++i) CImpactManager::Get().first_effects.UpdateAll(0.1f);
  EXPECT_TRUE(CFly::Kind().live.IsEmpty());
  // No source left to spawn from.
  CFly::SpawnOne(kMaxInsects);
  EXPECT_TRUE(CFly::Kind().live.IsEmpty());
}

}  // namespace
