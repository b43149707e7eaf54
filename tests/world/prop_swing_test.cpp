// A prop's swinging parts without a level: the door's frames at rate 2 and
// angle 1.5, closing every part or one, and the saved records read back
// into a prop that already has one (replaced, not doubled) or lacks the
// node (read past).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kDoor = CrcStringConst("door");
constexpr uint32_t kHatch = CrcStringConst("hatch");
const Vector3 kUp{0.0f, 1.0f, 0.0f};

class PropSwingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (CProp* prop : props_) prop->Release();
    CWorldRegistry::Get().Clear();
    CLODObject::ResetLists();
  }
  // A prop with a door and a hatch.
  CProp* MakeProp(bool withParts = true) {
    auto* prop = new CProp;
    props_.push_back(prop);
    if (withParts) {
      for (uint32_t name : {kDoor, kHatch}) {
        auto* node = new VornObject(name);
        node->AttachTo(prop);
        node->Release();
      }
    }
    prop->UpdateWorldMatrix(true);
    return prop;
  }
  // The door's turn about y so far, from its local matrix.
  static float DoorAngle(CProp* prop) {
    const VornObject* door = prop->FindInSubtree(kDoor);
    return std::atan2(-door->Local().m[2], door->Local().m[0]);
  }
  CSerializableIdsOff ids_off_;
  std::vector<CProp*> props_;
};

TEST_F(PropSwingTest, ADoorAtRateTwoAndAngleOneAndAHalfTurnsSevenFifthsThenATenthThenFinishes) {
  CProp* prop = MakeProp();
  ASSERT_TRUE(prop->OpenPart(2.0f, 1.5f, kDoor, kUp));
  ASSERT_EQ(prop->Swings().Count(), 1);
  CPartSwing& record = prop->Swings().Head()->value;
  EXPECT_FLOAT_EQ(record.time_left, 0.75f);
  struct Step {
    float turn;
    bool finished;
  };
  std::vector<Step> steps(7, Step{0.2f, false});
  steps.push_back(Step{0.1f, false});
  steps.push_back(Step{0.0f, true});
  for (size_t i = 0; i < steps.size(); ++i) {
    const float before = DoorAngle(prop);
    prop->UpdatePartSwings(0.1f);
    ASSERT_EQ(prop->Swings().Count(), 1) << "frame " << i + 1;
    EXPECT_NEAR(DoorAngle(prop) - before, steps[i].turn, 1e-4f) << "frame " << i + 1;
    EXPECT_EQ(prop->Swings().Head()->value.finished != 0, steps[i].finished) << "frame " << i + 1;
  }
  EXPECT_NEAR(DoorAngle(prop), 1.5f, 1e-4f);
  // An open part stays listed; opening it again is refused.
  EXPECT_FALSE(prop->OpenPart(2.0f, 1.5f, kDoor, kUp));
  // Closing with rate 0 swings back at -2 and then the record goes.
  EXPECT_TRUE(prop->ClosePart(kDoor, 0.0f));
  EXPECT_EQ(prop->Swings().Head()->value.rate, -2.0f);
  EXPECT_FALSE(prop->ClosePart(kDoor, 0.0f));  // already closing
  for (int i = 0; i < 9; ++i) prop->UpdatePartSwings(0.1f);
  EXPECT_EQ(prop->Swings().Count(), 0);
  EXPECT_NEAR(DoorAngle(prop), 0.0f, 1e-4f);
}

TEST_F(PropSwingTest, ClosingWithNoNodeClosesEveryPartAndAMissingNodeNone) {
  CProp* prop = MakeProp();
  ASSERT_TRUE(prop->OpenPart(1.0f, 0.5f, kDoor, kUp));
  ASSERT_TRUE(prop->OpenPart(-1.0f, 0.5f, kHatch, kUp));
  EXPECT_FALSE(prop->OpenPart(1.0f, 0.5f, CrcStringConst("lid"), kUp));
  EXPECT_FALSE(prop->ClosePart(CrcStringConst("lid"), 0.0f));
  EXPECT_TRUE(prop->ClosePart(0, 3.0f));
  for (const CPartSwing& record : prop->Swings()) {
    EXPECT_EQ(record.closing, 1);
    EXPECT_EQ(record.rate, 3.0f);
    EXPECT_FLOAT_EQ(record.time_left, 0.5f / 3.0f);
  }
  EXPECT_FALSE(prop->ClosePart(0, 3.0f));
  // A step of no time turns nothing.
  const float before = DoorAngle(prop);
  prop->UpdatePartSwings(0.0f);
  EXPECT_EQ(DoorAngle(prop), before);
}

TEST_F(PropSwingTest, ReadBackRecordsReplaceTheirNodesRecordAndOnesWithoutANodeAreReadPast) {
  CProp* writer = MakeProp();
  ASSERT_TRUE(writer->OpenPart(2.0f, 1.5f, kDoor, kUp));
  ASSERT_TRUE(writer->OpenPart(1.0f, 1.0f, kHatch, kUp));
  writer->UpdatePartSwings(0.25f);
  writer->StartDamageEffect(false);  // no effect point: nothing starts
  CBitBuffer stream(8192);
  writer->Serialize(stream, 4);
  stream.WriteBits(0xA5u, 8);  // what follows the prop's share
  const uint32_t end = stream.GetPosition();

  // A live prop with a record of its own for the door: replaced, not doubled.
  CProp* reader = MakeProp();
  ASSERT_TRUE(reader->OpenPart(5.0f, 0.5f, kDoor, kUp));
  ASSERT_TRUE(stream.SetPosition(0));
  reader->Serialize(stream, 5);
  EXPECT_EQ(stream.ReadBits(8), 0xA5u);
  EXPECT_EQ(stream.GetPosition(), end);
  ASSERT_EQ(reader->Swings().Count(), 2);
  for (const CPartSwing& record : reader->Swings()) {
    const bool door = record.node->NameHash() == kDoor;
    EXPECT_EQ(record.rate, door ? 2.0f : 1.0f);
    EXPECT_FLOAT_EQ(record.time_left, door ? 0.5f : 0.75f);
  }
  EXPECT_NEAR(DoorAngle(reader), 0.5f, 1e-5f);

  // A prop without the nodes reads past both records to the same place.
  CProp* bare = MakeProp(false);
  ASSERT_TRUE(stream.SetPosition(0));
  bare->Serialize(stream, 5);
  EXPECT_EQ(bare->Swings().Count(), 0);
  EXPECT_EQ(stream.ReadBits(8), 0xA5u);
  EXPECT_EQ(stream.GetPosition(), end);
}

TEST_F(PropSwingTest, ThePropItselfAndHashZeroAreNoParts) {
  // A record saved for a part named as the reading prop itself: a prop
  // without parts finds no part for it and stays where it is.
  constexpr uint32_t kCrate = CrcStringConst("crate");
  CProp* writer = MakeProp(false);
  auto* part = new VornObject(kCrate);
  part->AttachTo(writer);
  part->Release();
  ASSERT_TRUE(writer->OpenPart(1.0f, 0.5f, kCrate, kUp));
  part->Local().m[12] = 100.0f;
  CBitBuffer stream(8192);
  writer->Serialize(stream, 4);
  const uint32_t end = stream.GetPosition();

  CProp* reader = MakeProp(false);
  reader->SetNameHash(kCrate);
  EXPECT_FALSE(reader->OpenPart(1.0f, 0.5f, kCrate, kUp));
  EXPECT_FALSE(reader->ClosePart(kCrate, 1.0f));
  ASSERT_TRUE(stream.SetPosition(0));
  reader->Serialize(stream, 5);
  EXPECT_EQ(stream.GetPosition(), end);
  EXPECT_EQ(reader->Swings().Count(), 0);
  EXPECT_EQ(reader->Local().m[12], 0.0f);
  // Hash 0 (every part, for ClosePart) names no part.
  CProp* prop = MakeProp();
  EXPECT_NE(prop->FindPart(kDoor), nullptr);
  EXPECT_EQ(prop->FindPart(0), nullptr);
  EXPECT_FALSE(prop->OpenPart(1.0f, 0.5f, 0, kUp));
}

TEST_F(PropSwingTest, ARecordCountPastTheBitsLeftReadsOnlyWhatFits) {
  CProp* writer = MakeProp();
  ASSERT_TRUE(writer->OpenPart(2.0f, 1.5f, kDoor, kUp));
  CBitBuffer stream(8192);
  writer->Serialize(stream, 4);
  std::vector<uint8_t> bytes(stream.Data(), stream.Data() + (stream.GetPosition() + 7) / 8);
  // Cut the share inside the record: the count says 1, no whole record fits.
  bytes.resize(bytes.size() / 2);
  CBitBuffer cut(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
  CProp* reader = MakeProp();
  reader->Serialize(cut, 5);
  EXPECT_EQ(reader->Swings().Count(), 0);
  EXPECT_EQ(DoorAngle(reader), 0.0f);
}

}  // namespace
