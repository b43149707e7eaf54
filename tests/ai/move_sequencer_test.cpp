// The move sequence of a fire team on the sample level "outpost": Delta's
// soldiers stand in the south yard at chosen distances from a target point;
// the sequence orders them nearest first, each waiting for those before
// him, and lets each go by the rules of its predecessors' progress. Then
// its saved form, whole, damaged and cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/actions/ai_action.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/ai_move_sequencer.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "world/core.h"

namespace {

constexpr Vector3 kTarget{-6.0f, 0.0f, -2.0f};

class MoveSequencerTest : public SampleDeltaTeamTest {
 protected:
  // Delta in the yard with its first three members at the distances from
  // the target (x east of it); every other member's slot is left out. The
  // destinations lie 4 south of the target, away from where they stand.
  CAITeam* PlaceThree(const float (&distances)[3]) {
    CAITeam* team = EnterOutpostWithTeamInYard();
    if (team == nullptr) return nullptr;
    QuietenSenses(team);
    formation = CAIFormation{};
    formation.anchor = kTarget;
    int index = 0;
    team->ForEachMemberSoldier([&](CAIActor* member) {
      auto* soldier = static_cast<CAISoldier*>(member);
      if (index < 3) {
        PlaceSampleSoldier(soldier, Vector3{kTarget.x + distances[index], 0.0f, kTarget.z});
        formation.active[soldier->order_word] = 1;
        formation.offsets[soldier->order_word] = Vector3{0.0f, 0.0f, -4.0f};
        soldiers[index] = soldier;
      } else {
        PlaceSampleSoldier(soldier, Vector3{-15.0f - static_cast<float>(index), 0.0f, -6.0f});
      }
      ++index;
    });
    // The soldiers' own update looks their navigation cell up again.
    Frame(33);
    for (CAISoldier* soldier : soldiers) soldier->flag_a &= ~(1u << 12);
    return team;
  }
  static uint32_t CoreId(const CAISoldier* soldier) { return CSerializable::GetId(soldier->core); }

  CAIFormation formation;
  CAISoldier* soldiers[3] = {};
};

TEST_F(MoveSequencerTest, SoldiersGoNearestFirstAndEachWaitsForEveryoneBefore) {
  CAITeam* team = PlaceThree({4.0f, 9.0f, 2.0f});
  ASSERT_NE(team, nullptr);
  CAIMoveSequencer sequencer;
  sequencer.Build(CActorHandle::FromActor(team), kTarget, formation, nullptr, false, false);
  ASSERT_EQ(sequencer.built, 1);
  ASSERT_EQ(sequencer.records.size(), 3u) << LogText();
  // Distances 2, 4, 9: scores 998, 996, 991.
  const struct {
    int soldier;
    float score;
    size_t waits_for;
  } order[] = {{2, 998.0f, 0}, {0, 996.0f, 1}, {1, 991.0f, 2}};
  for (size_t i = 0; i < 3; ++i) {
    const CAIMoveRecord& record = sequencer.records[i];
    EXPECT_EQ(record.core_id, CoreId(soldiers[order[i].soldier])) << "record " << i;
    EXPECT_NEAR(record.score, order[i].score, 0.05f) << "record " << i;
    ASSERT_EQ(record.predecessors.size(), order[i].waits_for) << "record " << i;
    for (size_t k = 0; k < record.predecessors.size(); ++k) {
      EXPECT_EQ(record.predecessors[k].record, static_cast<int32_t>(k));
      EXPECT_EQ(record.predecessors[k].core_id, sequencer.records[k].core_id);
    }
    EXPECT_EQ(record.flags, CAIMoveRecord::kMade);
    EXPECT_EQ(record.start_time, 0.0f);
  }
  int index = -1;
  EXPECT_EQ(sequencer.FindRecord(CoreId(soldiers[1]), &index), &sequencer.records[2]);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(sequencer.FindRecord(0), nullptr);
  // The GetStackIndex of a member of a running sequence only: none runs.
  EXPECT_EQ(team->GetActionMoveSequencer(nullptr), nullptr);
  Quit();
}

// The team action whose sequence it is: each soldier's own action, as a
// team action finds it among its children (here one plain action apiece).
class OwningTeamAction : public CAIAction {
 public:
  CAIAction* GetMemberAction(CAIActor* actor) override {
    for (int i = 0; i < 3; ++i)
      if (members[i] == actor) return &own[i];
    return nullptr;
  }
  const CAIActor* members[3] = {};
  CAIAction own[3];
};

// With an owning action and the hand-over asked for, each soldier's own
// action is told where each soldier before him is going, facing the other
// way from his slot, with the weight 0.7; without either, nothing is told.
TEST_F(MoveSequencerTest, TheHandOverTellsEachSoldiersOwnActionWhereThoseBeforeHimAreGoing) {
  CAITeam* team = PlaceThree({4.0f, 9.0f, 2.0f});
  ASSERT_NE(team, nullptr);
  for (int i = 0; i < 3; ++i) formation.facings[soldiers[i]->order_word] = Vector3{0.0f, 0.0f, 1.0f};
  OwningTeamAction owner;
  for (int i = 0; i < 3; ++i) owner.members[i] = soldiers[i];
  CAIMoveSequencer plain;
  plain.Build(CActorHandle::FromActor(team), kTarget, formation, &owner, false, false);
  plain.Build(CActorHandle::FromActor(team), kTarget, formation, nullptr, true, false);
  for (const CAIAction& own : owner.own) EXPECT_EQ(own.watch_list.Count(), 0);
  CAIMoveSequencer sequencer;
  sequencer.Build(CActorHandle::FromActor(team), kTarget, formation, &owner, true, false);
  ASSERT_EQ(sequencer.records.size(), 3u);
  // Nearest first: soldier 2, then 0, then 1; each watches those before him.
  const int order[3] = {2, 0, 1};
  for (int k = 0; k < 3; ++k) {
    const CAIAction& own = owner.own[order[k]];
    ASSERT_EQ(own.watch_list.Count(), k) << "soldier " << order[k];
    int before = 0;
    for (const CAIAction::WatchEntry& entry : const_cast<CAIAction&>(own).watch_list) {
      const CAIMoveRecord& ahead = sequencer.records[static_cast<size_t>(before)];
      EXPECT_EQ(entry.word, 0u);
      EXPECT_EQ(entry.position.x, ahead.destination.x);
      EXPECT_EQ(entry.position.z, ahead.destination.z);
      EXPECT_EQ(entry.direction.z, -1.0f);
      EXPECT_EQ(entry.weight, 0.7f);
      EXPECT_EQ(entry.values[0], 0.0f);
      ++before;
    }
  }
  // A soldier down gets nothing handed over.
  for (CAIAction& own : owner.own) own.watch_list.Clear();
  soldiers[1]->down = true;
  CAIMoveSequencer again;
  again.Build(CActorHandle::FromActor(team), kTarget, formation, &owner, true, false);
  EXPECT_EQ(owner.own[1].watch_list.Count(), 0);
  soldiers[1]->down = false;
  // The entries live in the level's memory, as the actions do: they go
  // before it.
  for (CAIAction& own : owner.own) own.watch_list.Clear();
  Quit();
}

TEST_F(MoveSequencerTest, MayProceedFollowsThePredecessorsProgress) {
  CAITeam* team = PlaceThree({4.0f, 9.0f, 2.0f});
  ASSERT_NE(team, nullptr);
  CAIMoveSequencer sequencer;
  sequencer.Build(CActorHandle::FromActor(team), kTarget, formation, nullptr, false, false);
  ASSERT_EQ(sequencer.records.size(), 3u);
  CAISoldier* nearest = soldiers[2];
  CAISoldier* middle = soldiers[0];
  CAISoldier* far = soldiers[1];
  // The first may always go; the one within 5.0 of the target too, though
  // his predecessor has not started; the far one waits for the first.
  int blocking = -2;
  EXPECT_TRUE(sequencer.MayProceed(nearest));
  EXPECT_TRUE(sequencer.MayProceed(middle));
  EXPECT_FALSE(sequencer.MayProceed(far, &blocking));
  EXPECT_EQ(blocking, 0);
  // Both started and ahead of him on his way: he goes.
  for (CAIMovePredecessor& predecessor : sequencer.records[2].predecessors) predecessor.started = 1;
  EXPECT_TRUE(sequencer.MayProceed(far));
  // A started predecessor beside him (his place along the way within 0.5 of
  // the soldier) blocks; 0.8 along it no longer does.
  const Vector3 at = far->GetPosition();
  const struct {
    float along;
    bool may;
  } beside[] = {{0.3f, false}, {0.8f, true}};
  for (const auto& c : beside) {
    PlaceSampleSoldier(middle, Vector3{at.x - c.along, at.y, at.z + 0.3f});
    EXPECT_EQ(sequencer.MayProceed(far, &blocking), c.may) << c.along << " along";
    if (!c.may) {
      EXPECT_EQ(blocking, 1);
    }
  }
  // A predecessor behind him (not ahead on his way) blocks until it has
  // arrived within 2.0 of its own destination, started or not.
  PlaceSampleSoldier(middle, Vector3{at.x + 1.0f, at.y, at.z});
  EXPECT_FALSE(sequencer.MayProceed(far));
  sequencer.records[2].predecessors[1].started = 0;
  const Vector3 destination = sequencer.records[1].destination;
  PlaceSampleSoldier(middle, Vector3{destination.x + 1.5f, destination.y, destination.z});
  EXPECT_TRUE(sequencer.MayProceed(far));
  // A predecessor out of action holds nobody back.
  PlaceSampleSoldier(nearest, Vector3{at.x + 1.0f, at.y, at.z});
  sequencer.records[2].predecessors[0].started = 0;
  EXPECT_FALSE(sequencer.MayProceed(far));
  ASSERT_TRUE(DownSampleSoldier(nearest, [this] { Frame(33); }));
  EXPECT_TRUE(sequencer.MayProceed(far));
  Quit();
}

TEST_F(MoveSequencerTest, ALoneSoldierWaitsOnlyForHisStartTimeAndASlotPastFiveGetsNoRecord) {
  CAITeam* team = PlaceThree({4.0f, 9.0f, 2.0f});
  ASSERT_NE(team, nullptr);
  CAIFormation one = formation;
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) one.active[slot] = 0;
  one.active[soldiers[1]->order_word] = 1;
  CAIMoveSequencer sequencer;
  sequencer.Build(CActorHandle::FromActor(team), kTarget, one, nullptr, false, false);
  ASSERT_EQ(sequencer.records.size(), 1u);
  EXPECT_TRUE(sequencer.records[0].predecessors.empty());
  sequencer.records[0].start_time = 1.0f;
  EXPECT_FALSE(sequencer.MayProceed(soldiers[1]));
  sequencer.AdvanceTime(1.0f);
  EXPECT_TRUE(sequencer.MayProceed(soldiers[1]));
  // A formation-slot index of five or more reads no slot of the placement.
  const uint16_t slot = soldiers[1]->order_word;
  soldiers[1]->order_word = CAIFormation::kSlots;
  sequencer.Build(CActorHandle::FromActor(team), kTarget, formation, nullptr, false, false);
  EXPECT_EQ(sequencer.records.size(), 2u);
  EXPECT_EQ(sequencer.FindRecord(CoreId(soldiers[1])), nullptr);
  EXPECT_TRUE(sequencer.MayProceed(soldiers[1]));
  soldiers[1]->order_word = slot;
  Quit();
}

// The reference pass, then the value pass, into one stream.
std::vector<uint8_t> Save(CAIMoveSequencer& sequencer, uint32_t* bits) {
  std::vector<uint8_t> bytes(4096);
  CBitBuffer out(bytes.data(), bytes.size(), false);
  EXPECT_TRUE(sequencer.Serialize(out, 2));
  EXPECT_TRUE(sequencer.Serialize(out, 4));
  *bits = out.GetPosition();
  return bytes;
}

// Reads back from the stream's first bytes that hold `bits`.
bool Load(CAIMoveSequencer& sequencer, std::vector<uint8_t>& bytes, uint32_t bits) {
  CBitBuffer in(bytes.data(), (bits + 7) / 8, false);
  return sequencer.Serialize(in, 3) && sequencer.Serialize(in, 5);
}

TEST_F(MoveSequencerTest, TheSavedSequenceComesBackWithEachPredecessorOnItsRecord) {
  CAITeam* team = PlaceThree({4.0f, 9.0f, 2.0f});
  ASSERT_NE(team, nullptr);
  CAIMoveSequencer sequencer;
  sequencer.Build(CActorHandle::FromActor(team), kTarget, formation, nullptr, false, true);
  sequencer.AdvanceTime(0.75f);
  sequencer.records[2].predecessors[1].started = 1;
  uint32_t bits = 0;
  std::vector<uint8_t> bytes = Save(sequencer, &bits);
  CAIMoveSequencer read;
  ASSERT_TRUE(Load(read, bytes, bits)) << LogText();
  EXPECT_EQ(read.team, sequencer.team);
  EXPECT_EQ(read.built, 1);
  EXPECT_EQ(read.near_only, 1);
  EXPECT_EQ(read.elapsed, 0.75f);
  EXPECT_EQ(std::memcmp(&read.placement, &sequencer.placement, sizeof read.placement), 0);
  ASSERT_EQ(read.records.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const CAIMoveRecord& a = sequencer.records[i];
    const CAIMoveRecord& b = read.records[i];
    EXPECT_EQ(b.core_id, a.core_id);
    EXPECT_EQ(b.score, a.score);
    EXPECT_EQ(b.destination.z, a.destination.z);
    EXPECT_EQ(b.start_position.x, a.start_position.x);
    ASSERT_EQ(b.predecessors.size(), a.predecessors.size());
    for (size_t k = 0; k < a.predecessors.size(); ++k) {
      EXPECT_EQ(b.predecessors[k].record, static_cast<int32_t>(k));
      EXPECT_EQ(b.predecessors[k].core_id, a.predecessors[k].core_id);
      EXPECT_EQ(b.predecessors[k].started, a.predecessors[k].started);
    }
  }
  // Damaged forms are refused, named, and leave the sequence empty: a count
  // of six records, and the whole stream cut short at several places.
  std::vector<uint8_t> damaged(64);
  CBitBuffer out(damaged.data(), damaged.size(), false);
  CAIFormation blank;
  blank.Serialize(out, 2);
  out.WriteBits(6, 16);
  for (int i = 0; i < 20; ++i) out.WriteBits(0, 16);
  CAIMoveSequencer refused;
  refused.records.resize(2);
  EXPECT_FALSE(Load(refused, damaged, out.GetPosition()));
  EXPECT_TRUE(refused.records.empty());
  EXPECT_TRUE(Logged("saved move sequence refused")) << LogText();
  for (const uint32_t cut : {bits / 4, bits / 2, bits - 8}) {
    CAIMoveSequencer short_read;
    EXPECT_FALSE(Load(short_read, bytes, cut)) << "cut at " << cut << " of " << bits;
    EXPECT_TRUE(short_read.records.empty()) << "cut at " << cut;
  }
  Quit();
}

}  // namespace
