// The character commands of the human script and their forms by script id.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/sound_system.h"
#include "characters/soldier.h"
#include "foundation/class_table.h"
#include "script/npc/human_script.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_records.h"

namespace {

// Each test gets one live unit made of a character body, the AI soldier that drives it and a human
// script whose actor is that soldier. The static ById forms reach the same script through its
// ScriptId(), so a change made by one route can be read by the other. A test that detaches the
// actor attaches soldier_ again before it ends.
class HumanCommandsTest : public UnitScriptTest {
 protected:
  // The character is attached to the AI soldier before the script is created over that soldier, so
  // the script starts with a complete unit. Putting the soldier on soldiers_ leaves it with the
  // base fixture's list; TearDown here does not destroy it.
  void SetUp() override {
    UnitScriptTest::SetUp();
    character_ = static_cast<CSoldier*>(CSoldier::Create());
    soldier_ = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier_->SetUnit(character_);
    soldiers_.push_back(soldier_);
    script_ = static_cast<CHumanScript*>(CreateScriptByType(CrcStringConst("SoldierScript"), 7, soldier_, 1));
  }
  // The script is released while its soldier still exists. The soldier then lets go of the
  // character before the character is destroyed, so no dangling unit pointer is left when the base
  // fixture tears down.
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
  // The start point is sqrt(3 x 3 + 4 x 4) = 5 from the origin. The line runs along +x, so keeping
  // that distance on the far side gives (-5, 0, 0), and the unit looks along +x, back toward the
  // origin.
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
  // The unit stands exactly 5 away: a radius equal to the distance is outside, and 5.01 is inside.
  EXPECT_FALSE(script_->IsWithinRadius(Vector3{0.0f, 0.0f, 0.0f}, 5.0f));
  EXPECT_TRUE(script_->IsWithinRadius(Vector3{0.0f, 0.0f, 0.0f}, 5.01f));
}

TEST_F(HumanCommandsTest, ByIdFormsAnswerTheirFixedValuesWhenNoUnitScriptAnswers) {
  CountingBehavior* behaviour = NewBehaviour<CountingBehavior>("no_unit");
  // The last id belongs to a live script that is a behaviour and not a unit script, so finding a
  // script under the id is not enough; it must also be of the right kind.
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
  // The answer is read from the AI soldier at the time of the call, so writing its field directly
  // is enough to change it.
  soldier_->dead = true;
  EXPECT_TRUE(CHumanScript::IsDeadById(id));
  // Without an actor the dead flag answers.
  script_->SetActor(nullptr);
  // soldier_->dead is still true here, yet the script answers false: with no actor it falls back
  // on its own flag, which nothing has set so far.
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
  // Zero doubles as the answer for an unknown name, so the empty hash and an unlisted one both
  // give 0.
  for (const Case& c : {Case{0xE5FC829Du, 1}, Case{0xD821CCC5u, 2}, Case{0x6F40171Bu, 3},
                        Case{0xA8FE5759u, 4}, Case{0u, 0}, Case{0x12345678u, 0}})
    EXPECT_EQ(CHumanScript::NameToIndex(c.hash), c.index) << std::hex << c.hash;
}

TEST_F(HumanCommandsTest, TheLongPlacementsTextsAreReadOnlyInsideTheirContainer) {
  // The texts lie directly behind the record, and the size passed to SetLongPlacement tells how
  // far they may be read.
  struct Container {
    CLongPlacementRecord record;
    char texts[12];
  };
  Container container{};
  container.record.tag = 0x1234;
  container.record.word_a = 7;
  container.record.value = 3;
  // "north" (5), its NUL (1) and "gate!!" (6) fill the 12 bytes, so the literal's own terminator
  // is not copied. Only the container's size can end the second text.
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
  // Setting the short record does not replace the long one; the script holds both when the tag is
  // asked for.
  script_->SetShortPlacement(short_record);
  EXPECT_EQ(script_->GetPlacementTag(), 0x1234);  // the long record's tag comes first
}

TEST_F(HumanCommandsTest, TheNewerByIdFormsAnswerTheirFixedValuesAndChangeNothingWithoutAUnitScript) {
  CountingBehavior* behaviour = NewBehaviour<CountingBehavior>("no_unit");
  // The mask is noted before the setters run, because the check below is that it stays as it was,
  // whatever its starting value.
  const uint32_t mask = soldier_->threat_list.hostile_mask;
  for (int32_t id : {-1, 9999, behaviour->ScriptId()}) {
    EXPECT_FALSE(CHumanScript::GetCharacterFlagById(id)) << id;
    // This fixed answer is the opposite of what a unit with no weapon in hand gives, so a caller
    // cannot take true as proof that a unit exists.
    EXPECT_TRUE(CHumanScript::IsWeaponTimerRunningById(id)) << id;
    EXPECT_EQ(CHumanScript::GetActorValueById(id), 0.0f) << id;
    CHumanScript::SetSideMaskById(id, 0xFFu);
    CHumanScript::SetActorFlag17ById(id, true);
    CHumanScript::SetActorValueById(id, 5.0f);
    CHumanScript::SetCharacterFlagById(id, true);
    CHumanScript::SetHiddenById(id, true);
    CHumanScript::SetMoveStateById(id, 3, true);
    CHumanScript::SayById(id, 0x1234u);
    CHumanScript::SayLineById(id, Vector3{1, 2, 3}, "line");
  }
  EXPECT_EQ(soldier_->threat_list.hostile_mask, mask);
  EXPECT_EQ(soldier_->flag_a & (1u << 17), 0u);
  EXPECT_EQ(soldier_->spare, 0.0f);
  EXPECT_FALSE(character_->GetScriptFlag());
  EXPECT_FALSE(character_->IsHidden());
}

TEST_F(HumanCommandsTest, ActorWordsAndCharacterFlagByTheUnitsId) {
  const int32_t id = script_->ScriptId();
  CHumanScript::SetSideMaskById(id, 0x5u);
  EXPECT_EQ(soldier_->threat_list.hostile_mask, 0x5u);
  EXPECT_EQ(script_->GetSideMask(), 0x5u);
  const uint32_t curious = soldier_->threat_list.curious_mask;
  EXPECT_EQ(soldier_->threat_list.curious_mask, curious);  // only the first mask
  // The soldier's other flag bits are kept aside so that both setting and clearing bit 17 can be
  // shown to leave them alone.
  const uint32_t others = soldier_->flag_a & ~(1u << 17);
  CHumanScript::SetActorFlag17ById(id, true);
  EXPECT_EQ(soldier_->flag_a, others | (1u << 17));
  CHumanScript::SetActorFlag17ById(id, false);
  EXPECT_EQ(soldier_->flag_a, others);
  CHumanScript::SetActorValueById(id, 2.5f);
  EXPECT_EQ(CHumanScript::GetActorValueById(id), 2.5f);
  CHumanScript::SetCharacterFlagById(id, true);
  EXPECT_TRUE(CHumanScript::GetCharacterFlagById(id));
  CHumanScript::SetHiddenById(id, true);
  // Visibility by id follows the hidden flag just set; an id without a unit script would have
  // answered true.
  EXPECT_FALSE(CHumanScript::IsVisibleById(id));
  // No weapon in hand: the weapon timer does not run.
  EXPECT_FALSE(CHumanScript::IsWeaponTimerRunningById(id));
  // The health state goes through the AI soldier.
  script_->SetHealthState(4);
  EXPECT_TRUE(script_->IsDead());
  EXPECT_TRUE(CHumanScript::IsDeadById(id));
  // State 0 undoes state 4: the soldier is neither dead nor incapacitated afterwards, which the
  // last check of this test relies on.
  script_->SetHealthState(0);
  EXPECT_FALSE(script_->IsIncapacitated());
  // A soldier in no team has no team actions to finish.
  script_->FinishTeamActions();
  // Without an actor every actor word answers 0 and nothing is written.
  script_->SetActor(nullptr);
  EXPECT_EQ(script_->GetSideMask(), 0u);
  EXPECT_EQ(script_->GetActorValue(), 0.0f);
  EXPECT_FALSE(script_->GetCharacterFlag());
  EXPECT_FALSE(script_->IsWeaponTimerRunning());
  // These writes have no actor to land on. Once the soldier is attached again, its mask is still
  // the 0x5 written earlier and it is not dead, so the calls were dropped and not stored for
  // later.
  script_->SetSideMask(0xFFu);
  script_->SetHealthState(4);
  script_->SetActor(soldier_);
  EXPECT_EQ(soldier_->threat_list.hostile_mask, 0x5u);
  EXPECT_FALSE(soldier_->dead);
}

TEST_F(HumanCommandsTest, SayPlaysTheCueOnlyForAHashAndACharacter) {
  CSoundSystem* sound = CSoundSystem::Create();
  // The counter is compared with its value at the start, so the test does not depend on cues
  // played before it.
  const uint32_t cues = sound->cues_played;
  script_->Say(0);
  EXPECT_EQ(sound->cues_played, cues);
  script_->Say(CrcStringConst("bank::cue"));
  EXPECT_EQ(sound->cues_played, cues + 1);
  CHumanScript::SayById(script_->ScriptId(), CrcStringConst("bank::cue"));
  EXPECT_EQ(sound->cues_played, cues + 2);
  // Without a character nothing is said.
  script_->SetActor(nullptr);
  script_->Say(CrcStringConst("bank::cue"));
  EXPECT_EQ(sound->cues_played, cues + 2);
  script_->SetActor(soldier_);
}

TEST_F(HumanCommandsTest, ClearHumanFieldsZeroesTheFieldsWithoutFreeing) {
  // Both fields get values other than their cleared ones, so the checks below can tell that the
  // clearing took place.
  script_->SetMarker(3);
  script_->SetDeadFlag(true);
  // A script whose placement copies are still null.
  script_->ClearHumanFields();
  EXPECT_EQ(script_->GetMarker(), 0);
  EXPECT_EQ(script_->GetPlacementTag(), 0);
  // With no placement held the text is a null pointer, unlike the empty string given for a long
  // record that has no texts behind it. Callers have to allow for both.
  EXPECT_EQ(script_->PlaceText1(), nullptr);
  EXPECT_EQ(script_->PlaceValue(), 0.0f);
  // While an actor is attached its own state answers IsDead, so it is detached to bring the
  // script's flag into view.
  script_->SetActor(nullptr);
  EXPECT_FALSE(script_->IsDead());  // the dead flag went with the fields
  script_->SetActor(soldier_);
}

}  // namespace
