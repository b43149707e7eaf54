// The command cursor's special-action targets without a level: point and
// area targets matched for a unit and a reference point, the best by
// priority, removal by object, the activation of an applied order (at once
// or queued) and the move menu's text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ai/ai_actor.h"
#include "core/text/crc_string.h"
#include "input/order_cursors.h"
#include "world/core.h"

namespace {

class PlacedActor final : public CAIActor {
 public:
  PlacedActor() : CAIActor(0u) {}
  bool IsReady(uint32_t) const override { return true; }
  Vector3 GetPosition() const override { return at; }
  Vector3 at{0.0f, 0.0f, 0.0f};
};

// A target object that counts its activations and applies to the units of
// one faction.
class CountingTarget final : public CCursorTargetOwner {
 public:
  CountingTarget(int32_t id, int32_t priority, uint32_t faction = 0)
      : id_(id), priority_(priority), faction_(faction) {}
  bool TargetAppliesTo(const CCore* owner) const override {
    return owner != nullptr && (faction_ == 0 || owner->GetFaction() == faction_);
  }
  int32_t TargetId() const override { return id_; }
  int32_t TargetPriority() const override { return priority_; }
  uint32_t TargetKind() const override { return kind; }
  uint32_t TargetText(const CCore*) const override { return CrcStringConst("code.radial.move.signal"); }
  void ActivateTarget(CCore* owner) override {
    ++activations;
    activated_for = owner;
  }
  uint32_t kind = 0;
  int activations = 0;
  CCore* activated_for = nullptr;

 private:
  int32_t id_;
  int32_t priority_;
  uint32_t faction_;
};

class CommandCursorTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Cursor().ResetLevelState();
    core_ = std::make_unique<CCore>(7u, &actor_);
    actor_.core = core_.get();
    core_->SetFaction(0x11u);
  }
  void TearDown() override {
    Cursor().ResetLevelState();
    actor_.core = nullptr;
    core_.reset();
  }
  static CCommandCursor& Cursor() { return CCommandCursor::Get(); }
  static CursorArea Box(float x0, float z0, float x1, float z1, float floor) {
    CursorArea area;
    area.min = Vector3{x0, floor, z0};
    area.max = Vector3{x1, floor + 3.0f, z1};
    return area;
  }
  PlacedActor actor_;
  std::unique_ptr<CCore> core_;
};

TEST_F(CommandCursorTargetsTest, PointTargetsNeedTheUnitAndThePointEachWithinTheirReach) {
  CCommandCursor& c = Cursor();
  CountingTarget flag(4, 0);
  ASSERT_TRUE(c.AddTargetAt(&flag, Vector3{10.0f, 0.0f, 0.0f}, 2.0f, 5.0f, false));
  struct Case {
    const char* what;
    Vector3 unit;
    Vector3 point;
    bool matches;
  };
  const Case cases[] = {
      {"both in reach", {6.0f, 0.0f, 0.0f}, {11.0f, 0.0f, 0.0f}, true},
      {"unit exactly at unit reach", {5.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, true},
      {"unit too far", {4.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, false},
      {"point too far", {8.0f, 0.0f, 0.0f}, {12.5f, 0.0f, 0.0f}, false},
      // Straight-line distances: height counts.
      {"point above the reach", {8.0f, 0.0f, 0.0f}, {10.0f, 2.5f, 0.0f}, false},
  };
  for (const Case& k : cases) {
    actor_.at = k.unit;
    EXPECT_EQ(c.IsUnitAtAnyTarget(&actor_, k.point), k.matches) << k.what;
    EXPECT_EQ(c.FindBestTarget(k.point, &actor_), k.matches ? 4 : -1) << k.what;
  }
  // No unit, or a unit the object refuses, matches nothing.
  actor_.at = Vector3{9.0f, 0.0f, 0.0f};
  EXPECT_EQ(c.FindBestTarget(Vector3{10.0f, 0.0f, 0.0f}, nullptr), -1);
  CountingTarget other_side(5, 9, 0x22u);
  c.AddTargetAt(&other_side, Vector3{10.0f, 0.0f, 0.0f}, 2.0f, 5.0f, false);
  EXPECT_EQ(c.FindBestTarget(Vector3{10.0f, 0.0f, 0.0f}, &actor_), 4);
  // Non-finite places are refused.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(c.AddTargetAt(&flag, Vector3{nan, 0.0f, 0.0f}, 1.0f, 1.0f, false));
  EXPECT_FALSE(c.AddTargetAt(&flag, Vector3{0.0f, 0.0f, 0.0f}, nan, 1.0f, false));
  EXPECT_FALSE(c.AddTargetAt(nullptr, Vector3{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, false));
  EXPECT_EQ(c.targets.size(), 2u);
}

TEST_F(CommandCursorTargetsTest, AreaTargetsTestTheFloorAndTheUnitArea) {
  CCommandCursor& c = Cursor();
  CountingTarget door(1, 0);
  const CursorArea target = Box(0.0f, 0.0f, 4.0f, 4.0f, 0.0f);
  const CursorArea unit_area = Box(-4.0f, 0.0f, 0.0f, 4.0f, 0.0f);
  ASSERT_TRUE(c.AddTarget(&door, &target, &unit_area, false));
  EXPECT_FALSE(c.AddTarget(&door, nullptr, nullptr, false));
  struct Case {
    const char* what;
    Vector3 unit;
    Vector3 point;
    bool matches;
  };
  const Case cases[] = {
      {"in the area, unit in its area", {-2.0f, 0.0f, 2.0f}, {2.0f, 1.0f, 2.0f}, true},
      {"unit outside its area", {6.0f, 0.0f, 2.0f}, {2.0f, 1.0f, 2.0f}, false},
      {"point outside the area", {-2.0f, 0.0f, 2.0f}, {5.0f, 1.0f, 2.0f}, false},
      // The box holds the point, but the floor is more than 2 below it.
      {"point above the floor", {-2.0f, 0.0f, 2.0f}, {2.0f, 2.5f, 2.0f}, false},
  };
  for (const Case& k : cases) {
    actor_.at = k.unit;
    EXPECT_EQ(c.IsUnitAtAnyTarget(&actor_, k.point), k.matches) << k.what;
  }
  // Without a unit area the unit may stand anywhere.
  CountingTarget window(2, 0);
  c.AddTarget(&window, &target, nullptr, false);
  actor_.at = Vector3{50.0f, 0.0f, 50.0f};
  std::vector<const CursorTargetEntry*> found;
  c.CollectTargets(Vector3{1.0f, 0.0f, 1.0f}, &actor_, &found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->object, &window);
}

TEST_F(CommandCursorTargetsTest, TheBestTargetHasTheGreatestPriorityAndTiesKeepTheFirst) {
  CCommandCursor& c = Cursor();
  CountingTarget a(10, 1), b(11, 5), d(12, 5);
  const Vector3 at{0.0f, 0.0f, 0.0f};
  c.AddTargetAt(&a, at, 1.0f, 1.0f, false);
  c.AddTargetAt(&b, at, 1.0f, 1.0f, false);
  c.AddTargetAt(&d, at, 1.0f, 1.0f, false);
  EXPECT_EQ(c.FindBestTarget(at, &actor_), 11);
  c.RemoveTargetsWithKey(&b);
  EXPECT_EQ(c.FindBestTarget(at, &actor_), 12);
  EXPECT_EQ(c.FindTargetObject(12), &d);
  EXPECT_EQ(c.FindTargetObject(-1), nullptr);
  // The level reset empties the list.
  c.ResetLevelState();
  EXPECT_TRUE(c.targets.empty());
  EXPECT_EQ(c.FindBestTarget(at, &actor_), -1);
}

TEST_F(CommandCursorTargetsTest, TriggeringActivatesEveryMatchingEntryOfTheIdAtOnceOrQueued) {
  CCommandCursor& c = Cursor();
  CountingTarget now(3, 0), queued(6, 0), far(3, 0);
  const Vector3 at{0.0f, 0.0f, 0.0f};
  c.AddTargetAt(&now, at, 1.0f, 1.0f, false);
  c.AddTargetAt(&queued, at, 1.0f, 1.0f, true);
  c.AddTargetAt(&far, Vector3{30.0f, 0.0f, 0.0f}, 1.0f, 1.0f, false);
  EXPECT_TRUE(c.TriggerTarget(&actor_, 3, at));
  EXPECT_EQ(now.activations, 1);
  EXPECT_EQ(now.activated_for, core_.get());
  EXPECT_EQ(far.activations, 0);
  EXPECT_EQ(queued.activations, 0);
  // A queued target: the unit's actions are cancelled and the special action
  // queued, which activates the target for the unit.
  EXPECT_TRUE(c.TriggerTarget(&actor_, 6, at));
  EXPECT_EQ(queued.activations, 1);
  // An id no entry carries, or a point out of reach, activates nothing.
  EXPECT_FALSE(c.TriggerTarget(&actor_, 99, at));
  EXPECT_FALSE(c.TriggerTarget(&actor_, 3, Vector3{5.0f, 0.0f, 0.0f}));
  EXPECT_EQ(now.activations, 1);
}

}  // namespace
