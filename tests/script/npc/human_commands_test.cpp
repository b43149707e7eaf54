// The character commands of the human script and their forms by script id.
#include <gtest/gtest.h>

#include <cstring>

#include "app/class_table.h"
#include "characters/soldier.h"
#include "script/npc/human_script.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_records.h"

namespace {

class HumanCommandsTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    character_ = static_cast<CSoldier*>(CSoldier::Create());
    soldier_ = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier_->SetUnit(character_);
    soldiers_.push_back(soldier_);
    script_ = static_cast<CHumanScript*>(CreateScriptByType(CrcStringConst("SoldierScript"), 7, soldier_, 1));
  }
  void TearDown() override {
    script_->ReleaseByOwner();
    soldier_->SetUnit(nullptr);
    DestroyClassTableObject(character_);
    UnitScriptTest::TearDown();
  }
  CSoldier* character_ = nullptr;
  CAISoldier* soldier_ = nullptr;
  CHumanScript* script_ = nullptr;
};

TEST_F(HumanCommandsTest, PlaceOnLineKeepsTheDistanceOnTheFarSideAndFacesAlongTheLine) {
  character_->SetPositionAndHeading(Vector3{3.0f, 0.0f, 4.0f});
  EXPECT_TRUE(script_->PlaceOnLine(Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(character_->Position().x, -5.0f);
  EXPECT_EQ(character_->Position().y, 0.0f);
  EXPECT_EQ(character_->Position().z, 0.0f);
  const Vector3 look = script_->GetLookDirection();
  EXPECT_FLOAT_EQ(look.x, 1.0f);
  EXPECT_NEAR(look.z, 0.0f, 1e-6f);
}

TEST_F(HumanCommandsTest, IsWithinRadiusIsStrict) {
  character_->SetPositionAndHeading(Vector3{3.0f, 0.0f, 4.0f});
  EXPECT_FALSE(script_->IsWithinRadius(Vector3{0.0f, 0.0f, 0.0f}, 5.0f));
  EXPECT_TRUE(script_->IsWithinRadius(Vector3{0.0f, 0.0f, 0.0f}, 5.01f));
}

TEST_F(HumanCommandsTest, ByIdFormsAnswerTheirFixedValuesWhenNoUnitScriptAnswers) {
  CountingBehavior* behaviour = NewBehaviour<CountingBehavior>("no_unit");
  for (int32_t id : {-1, 9999, behaviour->ScriptId()}) {
    EXPECT_TRUE(CHumanScript::IsDeadById(id)) << id;
    EXPECT_TRUE(CHumanScript::IsIncapacitatedById(id)) << id;
    EXPECT_FALSE(CHumanScript::IsIdleById(id)) << id;
    EXPECT_TRUE(CHumanScript::IsVisibleById(id)) << id;
    const Vector3 p = CHumanScript::GetPositionById(id);
    const Vector3 look = CHumanScript::GetLookDirectionById(id);
    EXPECT_EQ(p.x + p.y + p.z + look.x + look.y + look.z, 0.0f) << id;
  }
  // The unit's own answers.
  const int32_t id = script_->ScriptId();
  EXPECT_FALSE(CHumanScript::IsDeadById(id));
  EXPECT_TRUE(CHumanScript::IsIdleById(id));
  soldier_->dead = true;
  EXPECT_TRUE(CHumanScript::IsDeadById(id));
  // Without an actor the dead flag answers.
  script_->SetActor(nullptr);
  EXPECT_FALSE(script_->IsDead());
  script_->SetDeadFlag(true);
  EXPECT_TRUE(script_->IsIncapacitated());
  script_->SetActor(soldier_);
}

TEST_F(HumanCommandsTest, NameToIndexKnowsFourHashes) {
  struct Case {
    uint32_t hash;
    int32_t index;
  };
  for (const Case& c : {Case{0xE5FC829Du, 1}, Case{0xD821CCC5u, 2}, Case{0x6F40171Bu, 3},
                        Case{0xA8FE5759u, 4}, Case{0u, 0}, Case{0x12345678u, 0}})
    EXPECT_EQ(CHumanScript::NameToIndex(c.hash), c.index) << std::hex << c.hash;
}

TEST_F(HumanCommandsTest, TheLongPlacementsTextsAreReadOnlyInsideTheirContainer) {
  struct Container {
    CLongPlacementRecord record;
    char texts[12];
  };
  Container container{};
  container.record.tag = 0x1234;
  container.record.word_a = 7;
  container.record.value = 3;
  std::memcpy(container.texts, "north\0gate!!", 12);  // the second text has no NUL inside
  script_->SetLongPlacement(container.record, sizeof container);
  EXPECT_STREQ(script_->PlaceText1(), "north");
  EXPECT_STREQ(script_->PlaceText2(), "gate!!");
  EXPECT_EQ(script_->GetPlacementTag(), 0x1234);
  EXPECT_EQ(script_->PlaceWordA(), 7u);
  EXPECT_EQ(script_->PlaceValue(), 3.0f);
  // A container that ends with the record: two empty texts.
  script_->SetLongPlacement(container.record, sizeof container.record);
  EXPECT_STREQ(script_->PlaceText1(), "");
  EXPECT_STREQ(script_->PlaceText2(), "");
  CShortPlacementRecord short_record{};
  short_record.tag = 9;
  script_->SetShortPlacement(short_record);
  EXPECT_EQ(script_->GetPlacementTag(), 0x1234);  // the long record's tag comes first
}

}  // namespace
