/*
 * Drives the effect lists with a fake effect that writes every update, draw and destruction into a
 * shared string log, so comparing the log checks both what happened and in which order. The lists
 * own the effects handed to them and delete them, and the fake logs from its destructor, so a log
 * has to outlive the list holding its effects. Two tests use a local list; the others use the
 * impact manager's singleton, whose lists outlast a test, so they must empty both before their
 * local log goes out of scope.
 */
#include "effects/environment_effect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/effects_services.h"

namespace {

// An effect that lives for a number of updates, logging what happens to it.
class CountdownEffect : public CEnvironmentEffect {
 public:
  CountdownEffect(std::string name, int updates, std::vector<std::string>* log,
                  CEnvironmentEffectList* spawnInto = nullptr)
      : name_(std::move(name)), left_(updates), log_(log), spawnInto_(spawnInto) {}
  ~CountdownEffect() override { log_->push_back("destroy " + name_); }
  bool Update(float) override {
    log_->push_back("update " + name_);
    if (spawnInto_ != nullptr) {
      // The child is given no list, so it cannot spawn in turn, and clearing the pointer
      // afterwards limits the parent to one child; otherwise each later update would append
      // another.
      spawnInto_->PushBack(new CountdownEffect(name_ + "+", 1, log_));
      spawnInto_ = nullptr;
    }
    // With 2 updates the first call leaves 1 and answers true, the second leaves 0 and answers
    // false.
    return --left_ > 0;
  }
  void Draw(const VornCamera*) override { log_->push_back("draw " + name_); }

 private:
  std::string name_;
  int left_;
  std::vector<std::string>* log_;
  CEnvironmentEffectList* spawnInto_;
};

TEST(EnvironmentEffectListTest, AnEffectWhoseUpdateAnswersFalseIsDestroyedInThatPass) {
  std::vector<std::string> log;
  CEnvironmentEffectList list;
  list.PushBack(new CountdownEffect("a", 1, &log));
  list.PushBack(new CountdownEffect("b", 2, &log));
  // A null is dropped rather than stored, so the count stays at 2.
  list.PushBack(nullptr);
  EXPECT_EQ(list.Count(), 2);
  list.UpdateAll(0.033f);
  EXPECT_EQ(log, (std::vector<std::string>{"update a", "destroy a", "update b"}));
  EXPECT_EQ(list.Count(), 1);
  log.clear();
  list.DrawAll(nullptr);
  list.UpdateAll(0.033f);
  EXPECT_EQ(log, (std::vector<std::string>{"draw b", "update b", "destroy b"}));
  EXPECT_EQ(list.Count(), 0);
}

TEST(EnvironmentEffectListTest, AnEffectAppendedDuringThePassIsUpdatedInIt) {
  std::vector<std::string> log;
  CEnvironmentEffectList list;
  // Five updates keep the parent alive through the pass, so the only destruction logged there is
  // the child's.
  list.PushBack(new CountdownEffect("a", 5, &log, &list));
  list.UpdateAll(0.033f);
  EXPECT_EQ(log, (std::vector<std::string>{"update a", "update a+", "destroy a+"}));
  log.clear();
  list.DeleteAll();
  EXPECT_EQ(log, (std::vector<std::string>{"destroy a"}));
  EXPECT_EQ(list.Count(), 0);
}

TEST(EnvironmentEffectListTest, TheImpactManagerOwnsItsTwoListsUntilTeardown) {
  std::vector<std::string> log;
  CImpactManager& impacts = CImpactManager::Get();
  impacts.AddEnvironmentEffect(new CountdownEffect("first", 10, &log));
  impacts.second_effects.PushBack(new CountdownEffect("second", 10, &log));
  impacts.UpdateEnvironment(0.033f);
  impacts.Draw(nullptr);
  impacts.DrawLevelEffects(nullptr);
  impacts.Teardown();
  // Updating and teardown take the first list before the second, drawing the reverse. The log
  // doesn't show which of the two draw calls reached which list.
  EXPECT_EQ(log, (std::vector<std::string>{"update first", "update second", "draw second", "draw first",
                                           "destroy first", "destroy second"}));
  EXPECT_EQ(impacts.first_effects.Count(), 0);
  EXPECT_EQ(impacts.second_effects.Count(), 0);
}

// The change of state lets go of every effect still on the impact manager's
// lists (they live in the engine heap the change resets), and finds nothing
// to do when the level's exit emptied them.
TEST(EnvironmentEffectListTest, TheChangeOfStateReleasesTheEffectsLeftOnBothLists) {
  std::vector<std::string> log;
  CImpactManager& impacts = CImpactManager::Get();
  impacts.AddEnvironmentEffect(new CountdownEffect("late", 10, &log));
  impacts.second_effects.PushBack(new CountdownEffect("debris", 10, &log));
  ReleaseEffectInstances();
  EXPECT_EQ(log, (std::vector<std::string>{"destroy late", "destroy debris"}));
  EXPECT_EQ(impacts.first_effects.Count(), 0);
  EXPECT_EQ(impacts.second_effects.Count(), 0);
  log.clear();
  ReleaseEffectInstances();
  EXPECT_TRUE(log.empty());
}

}  // namespace
