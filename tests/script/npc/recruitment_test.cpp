// The recruitment behaviour on an empty level: its keys and defaults, the
// records built from the recruiters group, the posse questions the HUD and
// the orders ask, and the saved form, whose record count must match the
// recruiters the level has.
#include <gtest/gtest.h>

#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/recruitment.h"
#include "script/npc/unit_script_test_support.h"

namespace {

class RecruitmentTest : public UnitScriptTest {
 protected:
  CRecruitment* Make(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> params = {"Recruiters = leaders", "Posse = crowd"};
    params.insert(params.end(), extra.begin(), extra.end());
    return LoadBehaviourRecord<CRecruitment>("[CRecruitmentDescriptor]", "posse", params);
  }
  // A saved share: the records' count, then per record one recruit and no
  // destination.
  void WriteShare(CBitBuffer& buffer, uint32_t records, const CCore* recruit) {
    // The behaviour's own fields come first.
    CRecruitment* source = Make();
    source->CBehavior::Serialize(buffer, 4);
    buffer.WriteBits(records, 32);
    for (uint32_t i = 0; i < records; ++i) {
      buffer.WriteBits(1, 32);
      WriteObjectRef(buffer, recruit);
      buffer.WriteBool(false);
    }
    buffer.SetPosition(0);
  }
};

TEST_F(RecruitmentTest, KeysAndDefaults) {
  CRecruitment* plain = Make();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->MaxSize(), 4);
  EXPECT_FLOAT_EQ(plain->RecruitRadius(), 4.0f);
  EXPECT_FLOAT_EQ(plain->MinRadius(), 2.0f);
  CRecruitment* set = Make({"HumanShield = 2", "RecruitCinematic = none", "ShieldCinematic = NONE",
                            "MaxSize = 2"});
  EXPECT_FALSE(set->HumanShield()) << "only 1 counts";
  EXPECT_EQ(set->RecruitCinematic(), 0u);
  EXPECT_EQ(set->ShieldCinematic(), 0u);
  EXPECT_EQ(set->MaxSize(), 2);
  // Without its groups nothing is built.
  EXPECT_FALSE(set->OnActivate());
  EXPECT_TRUE(set->Records().empty());
}

TEST_F(RecruitmentTest, APosseWithMembersCountsAsRecruitedAndTheSavedCountMustMatch) {
  CCore* leader = AddUnit("leader");
  CCore* villager = AddUnit("villager", "CCivilianScript", 1);
  CGroupManager::Get().GetOrCreateGroup(CrcString(0, "crowd")).AddUnit(villager);
  CGroupManager::Get().GetOrCreateGroup(CrcString(0, "leaders")).AddUnit(leader);
  CRecruitment* posse = Make();
  ASSERT_TRUE(posse->OnActivate());
  ASSERT_EQ(posse->Records().size(), 1u);
  EXPECT_FALSE(CRecruitment::IsUnitRecruited(leader)) << "a recruiter with an empty posse";
  EXPECT_FALSE(CRecruitment::IsUnitRecruited(static_cast<const CCore*>(nullptr)));

  CRecruitment* loaded = Make();
  CBitBuffer good(64);
  WriteShare(good, 1, villager);
  loaded->Serialize(good, 5);
  EXPECT_FALSE(TakeScriptLoadFault());
  ASSERT_EQ(loaded->Records().size(), 1u);
  EXPECT_EQ(loaded->Records()[0].recruiter, leader);
  EXPECT_TRUE(CRecruitment::IsUnitRecruited(leader));
  EXPECT_TRUE(CRecruitment::IsUnitRecruited(villager));
  const Vector3 there{3.0f, 0.0f, 4.0f};
  CRecruitment::SetPosseDestination(leader, &there);
  EXPECT_EQ(loaded->Records()[0].has_destination, 1);
  EXPECT_FLOAT_EQ(loaded->Records()[0].destination.z, 4.0f);

  // Two saved records against one recruiter: refused, nothing read in.
  CRecruitment* refused = Make();
  CBitBuffer bad(64);
  WriteShare(bad, 2, villager);
  refused->Serialize(bad, 5);
  EXPECT_TRUE(TakeScriptLoadFault());
  EXPECT_TRUE(refused->Records().empty());
}

}  // namespace
