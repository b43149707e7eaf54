// The mission script's hand on props, gates, navigation edges, strikes and
// ammunition: the cell-edge key and its applied list (the last behaviour of
// an edge kept, false activations applied, a destroyed behaviour or a level
// reset leaving nothing behind, the saved bit); the ammunition kind's keys,
// its add and multiply rules with their clamps; strikes granted and set;
// and, on the sample level "outpost", the fan played from the start, the
// alarm's gate, crate and music, hiding and damaging its props, and the
// console's strike called by Alpha.
#include "script/actions/prop_behaviours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "audio/interactive_music.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/actions/airstrike_behaviours.h"
#include "script/actions/music_behaviours.h"
#include "script/manual_trigger.h"
#include "script/script_test_support.h"
#include "world/anim_prop.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

// These tests work in two layers. The first builds single records from key lines, calls Activate
// by hand and reads the result straight back, with no frame played; two tables of plain cases
// beside them check the pure arithmetic of the edge key and the ammunition rule. The second enters
// the sample level, sets manual triggers from the console or activates records loaded on the spot,
// and judges by world objects and log lines. The applied-edge list and the airstrike object are
// shared by the whole process, so tests that count on them start from an empty or reset state.
class PropBehavioursTest : public ScriptCoreTest {
 protected:
  static CActivateCellEdge* Edge(const char* name, std::vector<std::string> params) {
    return LoadBehaviourRecord<CActivateCellEdge>("[CActivateCellEdgeDescriptor]", name, params);
  }
  static CSetAmmoLevel* Ammo(std::vector<std::string> params) {
    return LoadBehaviourRecord<CSetAmmoLevel>("[CSetAmmoLevelDescriptor]", "ammo", params);
  }
};

// The key needs only the hash of the cell's name, not its text: hashing goes on from that value
// over the underscore and the decimal edge number. So the hash of "Cell01" with edge 3 must equal
// the hash of "Cell01_3" taken in one go. A negative edge keeps its minus sign, as in "Hut_-1".
TEST(CellEdgeKeyTest, TheKeyIsTheHashOfTheCellsNameAnUnderscoreAndTheEdge) {
  struct Case {
    const char* cell;
    int32_t edge;
    const char* whole;
  } cases[] = {{"Cell01", 3, "Cell01_3"}, {"YardNorth", 0, "YardNorth_0"}, {"Hut", 12, "Hut_12"},
               {"Hut", -1, "Hut_-1"}};
  for (const Case& c : cases)
    EXPECT_EQ(CActivateCellEdge::EdgeKey(CrcString(0, c.cell), c.edge), CrcString(0, c.whole)) << c.whole;
  // The table above takes both sides from CrcString, so a change to the hash itself would pass
  // there. This fixed pair pins the actual values.
  EXPECT_EQ(CActivateCellEdge::EdgeKey(0x2611902Cu, 3), 0xD72055FBu);
}

TEST_F(PropBehavioursTest, NoneInAnyCaseIsNoGroup) {
  // With or without the angle brackets, the word gives group hash 0 instead of the hash of its own
  // text.
  for (const char* none : {"<None>", "<NONE>", "none", "NONE"}) {
    const CActivateCellEdge* edge = Edge("edge", {"Cell = Hut", "Edge = 1", std::string("Group = ") + none});
    ASSERT_NE(edge, nullptr);
    EXPECT_NE(edge->DescribeState().find("group 0x00000000"), std::string::npos) << none << ": "
                                                                                 << edge->DescribeState();
  }
  // A real name must still come through as its hash, which shows that the zero above is not simply
  // what every record reports.
  const CActivateCellEdge* named = Edge("named", {"Cell = Hut", "Edge = 1", "Group = Alpha"});
  char expected[32];
  std::snprintf(expected, sizeof expected, "group 0x%08X", CrcString(0, "Alpha"));
  EXPECT_NE(named->DescribeState().find(expected), std::string::npos) << named->DescribeState();
}

TEST_F(PropBehavioursTest, TheLastBehaviourAppliedToAnEdgeIsTheOneTheListKeeps) {
  // "close" and "open" share the key of "Hut_1", while "other" has "Hut_2". HumansOnly and Ghost
  // are no part of the key, so records that differ only in these compete for the same edge.
  CActivateCellEdge* close = Edge("close", {"Cell = Hut", "Edge = 1", "HumansOnly = 1"});
  CActivateCellEdge* open = Edge("open", {"Cell = Hut", "Edge = 1"});
  CActivateCellEdge* other = Edge("other", {"Cell = Hut", "Edge = 2", "Ghost = 1"});
  ASSERT_NE(close, nullptr);
  close->Activate(true);
  other->Activate(true);
  EXPECT_TRUE(close->Applied());
  // A false activation applies as well, and takes the edge over.
  open->Activate(false);
  // Applied() tells whether the list holds this very record for its edge, not whether it was ever
  // activated.
  EXPECT_FALSE(close->Applied());
  EXPECT_TRUE(open->Applied());
  EXPECT_TRUE(other->Applied());
  // Three activations leave two entries, because "open" replaced "close" under their common key
  // instead of joining it.
  EXPECT_EQ(CActivateCellEdge::AppliedList().size(), 2u);
  EXPECT_EQ(open->Key(), CrcString(0, "Hut_1"));

  // The saved bit: applied or not.
  CBitBuffer saved(64);
  // Mode 4 writes and mode 5, used below, reads. Each record takes a single bit, so the position
  // after both is 2, and the order of the calls fixes the bits: 1 for "open", then 0 for "close".
  open->Serialize(saved, 4);
  close->Serialize(saved, 4);
  EXPECT_EQ(saved.GetPosition(), 2u);
  CBitBuffer read(saved.Data(), 64, false);
  EXPECT_EQ(read.ReadBits(1), 1u);
  EXPECT_EQ(read.ReadBits(1), 0u);
  // A loaded set bit applies again.
  CBitBuffer load(saved.Data(), 64, false);
  // This buffer starts again at the first bit, the 1 that "open" wrote. Read into "close", it
  // makes "close" take the edge back, so loading follows the same replacing rule as activating.
  close->Serialize(load, 5);
  EXPECT_TRUE(close->Applied());
  EXPECT_FALSE(open->Applied());

  // The level's reset empties the list.
  CScriptManager::Get().ResetLevelData();
  EXPECT_TRUE(CActivateCellEdge::AppliedList().empty());
}

TEST_F(PropBehavioursTest, ADestroyedCellEdgeBehaviourLeavesTheList) {
  // Made with plain new instead of the loader, so that the test owns the record and may delete it.
  // The destructor has to take it off the list, or the entry would outlive its record.
  auto* edge = new CActivateCellEdge();
  edge->ReadParam("Cell", "Hut");
  edge->Activate(true);
  ASSERT_EQ(CActivateCellEdge::AppliedList().size(), 1u);
  delete edge;
  EXPECT_TRUE(CActivateCellEdge::AppliedList().empty());
}

// The fraction is dropped towards zero: 5 x 0.5 = 2.5 gives 2, and 3 x -0.5 = -1.5 gives -1, where
// rounding down would give -2. Adding does not stop at zero, so 0 + -1 is -1. Results beyond the
// int range are held at its ends, since converting such a float is undefined in C++, and a NaN
// factor leaves the count as it was.
TEST(SetAmmoLevelRuleTest, AddOrMultiplyTruncatedTowardsZeroWithinTheIntRange) {
  struct Case {
    int32_t count;
    float factor;
    bool multiply;
    int32_t expected;
  } cases[] = {
      {5, 0.5f, true, 2},   {3, -1.0f, false, 2},   {0, -1.0f, false, -1}, {7, 1.5f, false, 8},
      {3, -0.5f, true, -1}, {10, 2.0f, true, 20},   {4, 0.0f, true, 0},
      {1000, 1e30f, true, std::numeric_limits<int32_t>::max()},
      {1000, -1e30f, true, std::numeric_limits<int32_t>::min()},
      {6, std::numeric_limits<float>::quiet_NaN(), true, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CSetAmmoLevel::Changed(c.count, c.factor, c.multiply), c.expected)
        << c.count << (c.multiply ? " x " : " + ") << c.factor;
}

TEST_F(PropBehavioursTest, TheAmmunitionKeysMatchAsPartsOfTheKeyInTableOrder) {
  // A key counts when it contains a table word, so "bChangeSecondary" and "xxChangeSmokeyy" both
  // match. "ChangePrimary" also contains "Primary", which is why the order matters: were the
  // factor tried first, the line would be read as a factor and Changes(0) would stay false. The
  // indices 0 to 3 are primary, secondary, frag and smoke.
  const CSetAmmoLevel* ammo = Ammo({"Group = Alpha", "Multiply = multiply", "ChangePrimary = 1", "Primary = 0.5",
                                    "bChangeSecondary = 1", "fSecondaryFactor = 3", "ChangeFrag = 2",
                                    "Frag = -1", "xxChangeSmokeyy = 1", "SmokeAmount = 0.25"});
  ASSERT_NE(ammo, nullptr);
  EXPECT_TRUE(ammo->Multiplies());
  EXPECT_TRUE(ammo->Changes(0));
  EXPECT_TRUE(ammo->Changes(1));
  EXPECT_FALSE(ammo->Changes(2)) << "only exactly 1 is on";
  EXPECT_TRUE(ammo->Changes(3));
  EXPECT_FLOAT_EQ(ammo->Factor(0), 0.5f);
  EXPECT_FLOAT_EQ(ammo->Factor(1), 3.0f);
  // The factor is kept even though the change flag for this kind is off; the two are read
  // independently.
  EXPECT_FLOAT_EQ(ammo->Factor(2), -1.0f);
  EXPECT_FLOAT_EQ(ammo->Factor(3), 0.25f);
  // "Multiply" goes by the value's hash only.
  for (const char* value : {"1", "yes", "MULTIPLIED"})
    EXPECT_FALSE(Ammo({std::string("Multiply = ") + value})->Multiplies()) << value;
  // The hash ignores case, so capitals switch it on just as the small letters above did.
  EXPECT_TRUE(Ammo({"Multiply = MULTIPLY"})->Multiplies());
  // A group the level does not have changes nobody (and does not fail).
  Ammo({"Group = nobody", "ChangeFrag = 1", "Frag = -1"})->Activate(true);
}

TEST_F(PropBehavioursTest, StrikesGivenAndSetReportReadyWhenACountLeavesZero) {
  CAirstrike& airstrike = CAirstrike::Get();
  airstrike.Reset();
  const uint32_t allies = CrcString(0, "Allies");
  auto* grant = LoadBehaviourRecord<CAddAirstrikes>("[CAddAirstrikesDescriptor]", "grant",
                                                    {"Faction = Allies", "Airstrikes = 2"});
  auto* empty = LoadBehaviourRecord<CAddAirstrikes>("[CAddAirstrikesDescriptor]", "empty",
                                                    {"Faction = Allies", "Airstrikes = 0", "SetValue = 1"});
  auto* one = LoadBehaviourRecord<CAddAirstrikes>("[CAddAirstrikesDescriptor]", "one",
                                                  {"Faction = Allies", "Airstrikes = 1"});
  ASSERT_NE(grant, nullptr);
  // A false activation grants as well: the allowance goes from 0 to 2.
  grant->Activate(false);
  EXPECT_EQ(airstrike.GetAllowance(allies), 2);
  // SetValue = 1 replaces the count; adding 0 would have left it at 2. This also brings the count
  // to zero, which the next step needs.
  empty->Activate(true);
  EXPECT_EQ(airstrike.GetAllowance(allies), 0);
  // Read only now, so that the one report counted below belongs to the step from 0 to 1.
  const uint32_t reports = airstrike.reports;
  one->Activate(true);
  EXPECT_EQ(airstrike.GetAllowance(allies), 1);
  EXPECT_EQ(airstrike.reports, reports + 1);
  EXPECT_EQ(airstrike.last_report, CAirstrike::kStrikeReadyReport);
  // A caller that names nothing calls nothing.
  auto* call = LoadBehaviourRecord<CCallAirstrike>("[CCallAirstrikeDescriptor]", "call",
                                                   {"Caller = nobody", "Locator = nowhere"});
  // With neither caller nor locator to be found the call is refused, and the allowance of 1 is not
  // spent.
  call->Activate(true);
  EXPECT_FALSE(call->Accepted());
  EXPECT_EQ(airstrike.GetAllowance(allies), 1);
  EXPECT_EQ(CCallAirstrike::FindCaller(CCallAirstrike::kCharlie), nullptr) << "no Charlie team here";
  airstrike.Reset();
}

// --- on the sample level -----------------------------------------------------------------

class PropBehavioursSampleLevelTest : public SampleLevelLogTest {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Null both for an unknown name and for an object of another class, so callers check before
  // using it.
  static CAnimProp* AnimProp(const char* name) {
    return dynamic_cast<CAnimProp*>(CWorldRegistry::Get().FindAnimProp(CrcString(0, name)));
  }
  static CGameObject* Crate() {
    return dynamic_cast<CGameObject*>(FindPlacedObject(CrcString(0, "ammo_crate"), {0, 1}));
  }
};

TEST_F(PropBehavioursSampleLevelTest, TheOutpostsFanPlaysAndTheAlarmOpensTheGateWakesTheCrateAndRaisesTheMusic) {
  StartUp();
  EnterGame("outpost");
  // The script acts only as frames pass, so a few go by before its effects are looked at.
  Frames(3);
  CAnimProp* fan = AnimProp("fan");
  ASSERT_NE(fan, nullptr);
  EXPECT_NE(fan->AnimFlags() & CAnimProp::kPlaying, 0u);
  EXPECT_TRUE(Logged("anim prop behaviour 0x")) << LogText();
  bool fan_done = false;
  // The call's result says whether the trigger exists and the argument receives its value, so both
  // are checked.
  EXPECT_TRUE(CManualTrigger::GetValueByName(CrcString(0, "fan"), fan_done));
  EXPECT_TRUE(fan_done);
  auto* gate = dynamic_cast<CAnimGate*>(AnimProp("yard_gate"));
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->GetState(), CAnimGate::kShut);
  // No music state is in force yet, so the one found on top after the alarm must have come from
  // it.
  EXPECT_EQ(CSetMusicState::Top(), nullptr);

  Console("Trigger.Set outpost_alarm");
  Frames(5);
  // Five frames need not be enough for the gate to finish moving, so either state will do.
  EXPECT_TRUE(gate->GetState() == CAnimGate::kOpening || gate->GetState() == CAnimGate::kOpen) << gate->GetState();
  EXPECT_TRUE(Logged("gate behaviour 0x")) << LogText();
  EXPECT_TRUE(Logged("physics behaviour 0x")) << LogText();
  const CSetMusicState* top = CSetMusicState::Top();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->NameHash(), CrcString(0, "music_alarm"));
  EXPECT_EQ(top->EffectiveMaximum(), 100);
  EXPECT_EQ(top->EffectiveMinimum(), 60);
  EXPECT_EQ(CInteractiveMusic::Get().CurrentCue(), CrcString(0, "outpost_act"));
}

TEST_F(PropBehavioursSampleLevelTest, HidingAndDamagingTheOutpostsPropsByName) {
  StartUp();
  EnterGame("outpost");
  Frame();
  // Looked up in the object map, the first map that both the hiding and the damage kind try, so
  // the behaviours below act on this same crate.
  CProp* crate = CWorldRegistry::Get().FindObject(CrcString(0, "prop_crate"));
  ASSERT_NE(crate, nullptr);
  auto* hide = LoadTestBehaviourRecord<CHideProp>("[CHidePropDescriptor]", "hide_crate",
                                                  {"Prop = prop_crate", "Hide = 1"});
  ASSERT_NE(hide, nullptr);
  hide->Activate(true);
  EXPECT_NE(crate->flags & VornObject::kFlagHidden, 0u);
  // The undo of a re-arm shows it again.
  hide->Activate(false);
  EXPECT_EQ(crate->flags & VornObject::kFlagHidden, 0u);

  const int16_t before = crate->HitPoints();
  auto* damage = LoadTestBehaviourRecord<CDamageProp>("[CDamagePropDescriptor]", "hurt_crate",
                                                      {"Prop = prop_crate", "Damage = 5"});
  ASSERT_NE(damage, nullptr);
  damage->Activate(true);
  EXPECT_TRUE(Logged("damage behaviour 0x")) << LogText();
  EXPECT_TRUE(Logged("5 to object 0x"));
  // Only a rise in hit points would fail here; the amount of 5 is checked through the log line,
  // not through the points lost.
  EXPECT_LE(crate->HitPoints(), before);
  // Names of nothing are skipped with a warning.
  auto* gate = LoadTestBehaviourRecord<CGateBehavior>("[CGateBehaviorDescriptor]", "no_gate", {"Gate = crate"});
  gate->Activate(true);
  EXPECT_TRUE(Logged("\"Gate\" 0x"));
}

TEST_F(PropBehavioursSampleLevelTest, TheConsolesStrikeIsCalledByAlphasFirstSoldierOnTheYard) {
  StartUp();
  EnterGame("outpost");
  Frames(3);
  // Setting the trigger only arms the script; the call itself is made in the frames that follow.
  Console("Trigger.Set outpost_strike");
  Frames(3);
  EXPECT_TRUE(Logged("airstrike call 0x")) << LogText();
  EXPECT_TRUE(Logged("target registered")) << LogText();
  // Any state but idle will do, so the check does not depend on how far the strike has got after
  // three frames.
  EXPECT_NE(CAirstrike::Get().state, CAirstrike::kIdle);
}

}  // namespace
