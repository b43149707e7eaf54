// The HUD control path's own rules: the busy indicator's blink, role and
// team keys, the roster's slot table, team records, the text box layout,
// the spectator banner's point, the side tints and the HUD's snapshot
// record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/core_registry.h"
#include "core/containers/list.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_services.h"
#include "hud/hud_team_records.h"
#include "hud/hud_text_box.h"
#include "hud/hud_tint.h"
#include "hud/unit_roles.h"
#include "hud/unit_roster.h"
#include "input/order_cursors.h"
#include "net/net_session.h"
#include "world/core.h"

namespace {

TEST(HUDControllerTest, TheBusyIndicatorBlinksInATriangleWaveAndWrapsAfter511) {
  constexpr float kFrame = 1.0f / 30.0f;
  // 455 + 34 + 1.01 truncates to 490; the next step passes 511 and wraps.
  EXPECT_EQ(CHUDController::NextBlinkCounter(455, true, kFrame), 490);
  EXPECT_EQ(CHUDController::NextBlinkCounter(490, true, kFrame), 0);
  // Idle at 0 stays; a counter above 0 blinks on until it wraps.
  EXPECT_EQ(CHUDController::NextBlinkCounter(0, false, kFrame), 0);
  EXPECT_EQ(CHUDController::NextBlinkCounter(100, false, kFrame), 135);
  struct Case {
    int32_t counter;
    uint8_t alpha;
  };
  const Case cases[] = {{0, 0}, {100, 100}, {255, 255}, {256, 255}, {300, 211}, {490, 21}, {511, 0}};
  for (const Case& c : cases) EXPECT_EQ(CHUDController::BlinkAlpha(c.counter), c.alpha) << c.counter;
}

TEST(HUDUnitRolesTest, RoleAndTeamKeysAreTheHashesOfTheirFormattedNames) {
  EXPECT_EQ(RoleShortTextKey(4), CrcStringConst("code.role.team_leader.short"));
  EXPECT_EQ(RoleLongTextKey(1), CrcStringConst("code.role.rifleman.long"));
  EXPECT_EQ(RoleShortTextKey(0), CrcStringConst("code.role.None.short"));
  // A role outside 0 to 5 has no key.
  for (int32_t role : {-1, 6, 100}) {
    EXPECT_EQ(RoleShortTextKey(role), 0u) << role;
    EXPECT_EQ(RoleLongTextKey(role), 0u) << role;
  }
  EXPECT_EQ(GetRoleShortTextKey(nullptr), CrcStringConst("code.role.None.short"));
  // Without a soldier the index counts; index 4 (no fire team) has no long
  // key and the short key of team 5.
  EXPECT_EQ(GetFireTeamLongTextKey(nullptr, 0), CrcStringConst("faction.default.Team_1.long"));
  EXPECT_EQ(GetFireTeamShortTextKey(nullptr, 1), CrcStringConst("faction.default.Team_2.short"));
  EXPECT_EQ(GetFireTeamLongTextKey(nullptr, 4), 0u);
  EXPECT_EQ(GetFireTeamShortTextKey(nullptr, 4), CrcStringConst("faction.default.Team_5.short"));
  EXPECT_EQ(CrcString(0, "No Team"), 0x006D3A6Fu);
  EXPECT_EQ(FindTeamMemberByRole(nullptr, 4), nullptr);
}

// Registered cores named unit_0, unit_1, ... for the roster.
class HUDRosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUnitRoster::Get().Reset();
    for (int i = 0; i < 6; ++i) {
      cores_.push_back(std::make_unique<CCore>(CrcStringConst("roster_unit") + static_cast<uint32_t>(i), nullptr));
    }
  }
  void TearDown() override {
    CUnitRoster::Get().Reset();
    cores_.clear();
  }
  CCore* Unit(int i) { return cores_[static_cast<size_t>(i)].get(); }
  std::vector<std::unique_ptr<CCore>> cores_;
};

TEST_F(HUDRosterTest, SlotsFillFromTheLowestFreeIndexAndKeepTheirLettersAndFlags) {
  CUnitRoster& roster = CUnitRoster::Get();
  roster.AddUnit(Unit(0));
  roster.AddUnit(Unit(0));
  EXPECT_EQ(roster.FindSlot(Unit(0)), 0);
  EXPECT_EQ(roster.slots[1].in_use, 0);
  for (int i = 1; i < 5; ++i) roster.AddUnit(Unit(i));
  // A fifth unit is refused and never labelled.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(roster.FindSlot(Unit(i)), i);
    EXPECT_EQ(roster.slots[i].label, CUnitRoster::kFirstLabel + i);
  }
  EXPECT_EQ(roster.FindSlot(Unit(4)), CUnitRoster::kSlots);
  // Selecting with adding on and a full table leaves the selection.
  roster.selected_slot = 2;
  roster.SelectUnit(Unit(4), true);
  EXPECT_EQ(roster.selected_slot, 2);
  roster.SelectUnit(Unit(3), false);
  EXPECT_EQ(roster.selected_slot, 3);

  // Removing slot 1 clears its unit and flags; the letter stays to fade.
  roster.ToggleInGroup(Unit(1));
  roster.SetPosseFollow(Unit(1), true);
  EXPECT_FALSE(roster.IsInGroup(Unit(1)));
  roster.RemoveUnit(Unit(1));
  EXPECT_EQ(roster.FindSlot(Unit(1)), CUnitRoster::kSlots);
  EXPECT_EQ(roster.slots[1].label, CUnitRoster::kFirstLabel + 1);
  roster.AddUnit(Unit(5));
  EXPECT_EQ(roster.FindSlot(Unit(5)), 1);
  EXPECT_EQ(roster.slots[1].in_group, 1);
  EXPECT_EQ(roster.slots[1].posse_follows, 0);

  // Every listed unit is grouped after a reset of the flags.
  CList<CCore*> grouped;
  roster.CollectGroupedUnits(grouped);
  EXPECT_EQ(grouped.Count(), 4);
  grouped.Clear();
  // An unlisted unit is not in group and changes nothing.
  EXPECT_FALSE(roster.IsInGroup(Unit(4)));
  roster.ToggleInGroup(Unit(4));
  roster.SetPosseFollow(Unit(4), true);
  for (const CUnitRoster::Slot& slot : roster.slots) EXPECT_EQ(slot.posse_follows, 0);
}

TEST_F(HUDRosterTest, ThePosseToggleOfAnUnlistedUnitChangesAndSendsNothing) {
  CNetSession& session = CNetSession::Get();
  session.outgoing.Init(0);
  TogglePosseOrder(Unit(0));
  EXPECT_EQ(session.outgoing.length, 0u);
  for (const CUnitRoster::Slot& slot : CUnitRoster::Get().slots) EXPECT_EQ(slot.posse_follows, 0);
  TogglePosseOrder(nullptr);
  EXPECT_EQ(session.outgoing.length, 0u);
}

TEST(HUDRosterArmsTest, FireTeamSlotsMapToDPadArmsAndBack) {
  struct Case {
    int32_t team_slot, arm;
  };
  const Case cases[] = {{4, 0}, {3, 1}, {1, 2}, {2, 3}, {0, 0}, {5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(MemberSlotToDPadArm(c.team_slot), c.arm) << c.team_slot;
    CUnitRoster::Get().SetSelectedMember(c.team_slot);
    EXPECT_EQ(CUnitRoster::Get().selected_member_arm, c.arm);
  }
  const int32_t back[] = {4, 3, 1, 2};
  for (int32_t arm = 0; arm < 4; ++arm) EXPECT_EQ(DPadArmToMemberSlot(arm), back[arm]);
  EXPECT_EQ(DPadArmToMemberSlot(7), 4);
}

TEST(HUDTeamRecordTest, ANewOrderStaysMarkedForThreeSecondsOfWaiting) {
  CHUDTeamRecord record;
  record.MarkNewOrder();
  record.Update(true, false, 1.0f);
  EXPECT_EQ(record.order_flags, kTeamRecordBusy | kTeamRecordNewOrder);
  record.Update(false, false, 1.0f);
  EXPECT_EQ(record.order_flags, kTeamRecordNewOrder);
  record.Update(false, false, 0.999f);
  EXPECT_NE(record.order_flags & kTeamRecordNewOrder, 0u);
  record.Update(false, false, 0.01f);
  EXPECT_EQ(record.order_flags, 0u);
  // With an order the mark turns into "order shown", and goes with the order.
  record.MarkNewOrder();
  record.Update(false, true, 5.0f);
  EXPECT_EQ(record.order_flags, kTeamRecordNewOrder | kTeamRecordOrderShown);
  record.Update(false, false, 0.1f);
  EXPECT_EQ(record.order_flags, 0u);
  record.Update(false, true, 0.1f);
  EXPECT_EQ(record.order_flags, kTeamRecordOrderShown);
}

TEST(HUDTextBoxTest, TheLayoutPlacesTheRectangleByTheAlignmentBits) {
  struct Case {
    uint32_t alignment;
    int32_t rect[4];
  };
  const Case cases[] = {
      {0x140, {270, 400, 371, 417}},  // centred both ways on (320, 408)
      {0x20, {219, 408, 320, 425}},   // right edge on the anchor
      {0x60, {270, 408, 371, 425}},   // centred across wins over the right edge
      {0x80, {320, 391, 421, 408}},   // bottom edge on the anchor
      {0x180, {320, 400, 421, 417}},  // centred down wins over the bottom
  };
  for (const Case& c : cases) {
    CHUDTextBox box;
    box.anchor_x = 320;
    box.anchor_y = 408;
    box.width = 101;
    box.height = 17;
    box.alignment = c.alignment;
    box.Layout();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box.rect[i], c.rect[i]) << std::hex << c.alignment << " " << i;
  }
  // Without a font nothing is set or drawn.
  CHUDTextBox box;
  box.SetText(u"text");
  EXPECT_EQ(box.text[0], 0);
  box.Draw(0xFFFFFFFFu);
  EXPECT_EQ(box.draws, 0u);
}

TEST(HUDSharedDrawingTest, TheBannerIsCentredOn320By50AndTintsFadeByTheirDecay) {
  const HUDBannerPoint point = SpectatorBannerPoint(640, 480, 200);
  EXPECT_EQ(point.x, 220);
  EXPECT_EQ(point.y, 50);
  const HUDBannerPoint wide = SpectatorBannerPoint(1280, 720, 201);
  EXPECT_EQ(wide.x, 540);
  EXPECT_EQ(wide.y, 75);

  CHUDTint& tint = CHUDTint::Get();
  tint.alpha[0] = 1.0f;
  tint.alpha[1] = 0.00005f;
  tint.Fade(0.375f, 0.75f);
  EXPECT_FLOAT_EQ(tint.alpha[0], 0.5f);
  EXPECT_EQ(tint.alpha[1], 0.0f);
  tint.Fade(10.0f, 0.0f);  // no decay time: no fade
  EXPECT_FLOAT_EQ(tint.alpha[0], 0.5f);
  tint.alpha[0] = 0.0f;

  // Hiding twice does the work once; forcing does it again.
  SetHUDElementsHidden(true, false);
  EXPECT_EQ(CUnitRoster::Get().hidden, 1);
  CUnitRoster::Get().hidden = 0;
  SetHUDElementsHidden(true, false);
  EXPECT_EQ(CUnitRoster::Get().hidden, 0);
  SetHUDElementsHidden(true, true);
  EXPECT_EQ(CUnitRoster::Get().hidden, 1);
  SetHUDElementsHidden(false, false);
  EXPECT_EQ(CUnitRoster::Get().hidden, 0);
}

class HUDSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_ = std::make_unique<CCore>(CrcStringConst("snapshot_unit"), nullptr);
  }
  void TearDown() override {
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
    CHUDController::Get().inactive = 1;
    HUDTeardownLevel();
    core_.reset();
  }
  std::unique_ptr<CCore> core_;
};

TEST_F(HUDSnapshotTest, TheRecordIsAPresenceBitTheUnitsIdAndTheCursorWord) {
  CHUDController::Get().SetControlledUnit(core_.get(), 0, false, false, true);
  CBitBuffer stream(64);
  ASSERT_TRUE(HUDSerializeState(stream, 0));
  EXPECT_EQ(stream.GetPosition(), 0u);  // pass 0 writes nothing
  ASSERT_TRUE(HUDSerializeState(stream, 2));
  EXPECT_EQ(stream.GetPosition(), 1u + 32u + 32u);
  const uint32_t written = stream.GetPosition();

  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  stream.SetPosition(0);
  ASSERT_TRUE(HUDSerializeState(stream, 3));
  EXPECT_EQ(stream.GetPosition(), written);
  EXPECT_TRUE(HUDSnapshotRestored());
  HUDRestoreControlledUnit();
  EXPECT_EQ(CHUDController::Get().ControlledUnit(), core_.get());
  EXPECT_FALSE(HUDSnapshotRestored());
}

TEST_F(HUDSnapshotTest, AReferenceToNoUnitOrAShortShareRefusesAndKeepsTheEarlierRead) {
  // A good record first.
  CHUDController::Get().SetControlledUnit(core_.get(), 0, false, false, true);
  CBitBuffer good(64);
  ASSERT_TRUE(HUDSerializeState(good, 2));
  good.SetPosition(0);
  ASSERT_TRUE(HUDSerializeState(good, 3));

  // An id no object holds.
  CBitBuffer unknown(64);
  unknown.WriteBits(1, 1);
  unknown.WriteBits(0x7FFFFFF0u, 32);
  unknown.WriteBits(0, 32);
  unknown.SetPosition(0);
  EXPECT_FALSE(HUDSerializeState(unknown, 3));
  // Runs short before the cursor word, or before the id.
  for (uint32_t bits : {0u, 1u, 20u, 40u}) {
    CBitBuffer whole(64);
    whole.WriteBits(1, 1);
    whole.WriteBits(CSerializable::GetId(core_.get()), 32);
    whole.WriteBits(5, 32);
    CBitBuffer cut(static_cast<size_t>((bits + 7) / 8));
    whole.SetPosition(0);
    for (uint32_t i = 0; i < bits; ++i) cut.WriteBits(whole.ReadBits(1), 1);
    cut.SetPosition(0);
    EXPECT_FALSE(HUDSerializeState(cut, 3)) << bits;
  }
  // The good read still stands.
  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  HUDRestoreControlledUnit();
  EXPECT_EQ(CHUDController::Get().ControlledUnit(), core_.get());
}

TEST(HUDTeardownTest, ATeardownWithoutALevelDoesNothingAndASecondDoesNothing) {
  CHUDController& hud = CHUDController::Get();
  hud.inactive = 1;
  hud.flag_word = CHUDController::kWeaponUnusable;
  HUDTeardownLevel();
  EXPECT_EQ(hud.inactive, 0);
  EXPECT_EQ(hud.flag_word, 0u);
  hud.flag_word = CHUDController::kWeaponUnusable;
  HUDTeardownLevel();  // no level: returns at once
  EXPECT_EQ(hud.flag_word, CHUDController::kWeaponUnusable);
  hud.flag_word = 0;
}

TEST(HUDHideTest, HidingTwiceChangesNothingTheSecondTime) {
  CHUDController& hud = CHUDController::Get();
  hud.flag_word = 0;
  HideHUDForCinematic(true);
  EXPECT_EQ(hud.flag_word, CHUDController::kCinematicLayout | CHUDController::kHUDHidden);
  hud.flag_word |= CHUDController::kWeaponUnusable;
  HideHUDForCinematic(true);
  EXPECT_NE(hud.flag_word & CHUDController::kWeaponUnusable, 0u);
  HideHUDForCinematic(false);
  EXPECT_EQ(hud.flag_word, CHUDController::kWeaponUnusable);
  hud.flag_word = 0;
}

// The side elements' switch: the same value twice does the work once, with
// force it is done again; the target cursor rebuilds its display at each
// change and draws no trail while hidden.
TEST(HUDSharedDrawingTest, HidingTheSideElementsTwiceDoesTheWorkOnce) {
  CTargetCursor& cursor = CTargetCursor::Get();
  cursor.Reset();
  ResetHUDElementsHidden();
  SetHUDElementsHidden(true, false);
  EXPECT_TRUE(HUDElementsHidden());
  EXPECT_EQ(CUnitRoster::Get().hidden, 1);
  EXPECT_EQ(CUnitStatusPanel::Get().focus, 1);
  EXPECT_EQ(CCursorInfo::Get().visible, 0);
  EXPECT_EQ(cursor.hidden, 1);
  EXPECT_EQ(cursor.rebuild_display, 1);
  cursor.DrawTrail();
  EXPECT_EQ(cursor.rebuild_display, 0);
  EXPECT_EQ(cursor.trail.first_append, 1);
  // Again without force: nothing is touched.
  CUnitRoster::Get().hidden = 0;
  SetHUDElementsHidden(true, false);
  EXPECT_EQ(CUnitRoster::Get().hidden, 0);
  // With force the work is done again; the cursor's flag did not change, so
  // its display is not rebuilt.
  SetHUDElementsHidden(true, true);
  EXPECT_EQ(CUnitRoster::Get().hidden, 1);
  EXPECT_EQ(cursor.rebuild_display, 0);
  SetHUDElementsHidden(false, false);
  EXPECT_EQ(CUnitRoster::Get().hidden, 0);
  EXPECT_EQ(CUnitStatusPanel::Get().focus, 0);
  EXPECT_EQ(CCursorInfo::Get().visible, 1);
  EXPECT_EQ(cursor.hidden, 0);
  EXPECT_EQ(cursor.rebuild_display, 1);
  cursor.Reset();
  ResetHUDElementsHidden();
  CUnitRoster::Get().Reset();
}

}  // namespace
