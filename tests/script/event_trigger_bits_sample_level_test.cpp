// The save format of each event, interface and presentation trigger class,
// made on the sample level "outpost": the bits each class writes in the
// snapshot's passes 0, 2 and 4 are pinned (one case a class, the fields
// named beside it), and the class's load factory reads them back into a
// trigger that writes the same bits again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/event_trigger_waits.h"
#include "script/move_done_triggers.h"
#include "script/script_registries.h"

namespace {

// The bits a pass writes, as "COUNT:HEX" (the last byte padded with zeros).
std::string PassBits(CExpression& expression, int pass) {
  CBitBuffer buffer(1024);
  expression.Serialize(buffer, pass);
  const uint32_t bits = buffer.GetPosition();
  std::string text = std::to_string(bits) + ":";
  char hex[3];
  for (uint32_t i = 0; i < (bits + 7) / 8; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", buffer.Data()[i]);
    text += hex;
  }
  return text;
}

// Passes 0, 2 and 4, separated by spaces.
std::string SavedBits(CExpression& expression) {
  return PassBits(expression, 0) + " " + PassBits(expression, 2) + " " + PassBits(expression, 4);
}

// A fresh trigger of the class, made by its load factory and given the
// saved passes 0, 2 and 4 through the reading passes 1, 3 and 5.
CExpression* Reload(CExpression& expression) {
  CBitBuffer buffer(4096);
  for (int pass : {0, 2, 4}) expression.Serialize(buffer, pass);
  const uint32_t end = buffer.GetPosition();
  buffer.SetPosition(0);
  const ExpressionFactory factory = FindExpressionFactory(expression.GetType());
  if (factory == nullptr) return nullptr;
  CExpression* copy = factory(buffer);
  if (copy == nullptr) return nullptr;
  for (int pass : {1, 3, 5}) copy->Serialize(buffer, pass);
  if (buffer.GetPosition() != end) {
    ADD_FAILURE() << expression.GetClassName() << " read " << buffer.GetPosition() << " of " << end << " bits";
  }
  return copy;
}

class EventTriggerBitsSampleLevelTest : public SampleLevelLogTest {
 protected:
  EventTriggerBitsSampleLevelTest() : SampleLevelLogTest(LogLevel::Warning) {}
};

TEST_F(EventTriggerBitsSampleLevelTest, EachClassWritesItsPinnedBitsAndReadsThemBack) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 3; ++frame) Frame(33);
  std::vector<CTrigger> triggers = event_trigger_waits::EachClass();
  triggers.push_back(CAIMoveActionDoneTrigger::Create(CrcString(0, "soldier_a"), Vector3{1.0f, 0.0f, 2.0f},
                                                      Vector3{0.0f, 0.0f, 1.0f}, 1.5f, 0.5f, 3));
  triggers.push_back(CAIMoveFormationDoneTrigger::Create(Vector3{-4.0f, 0.0f, -7.5f}, CrcString(0, "Alpha"), 4.0f));

  // The golden bits, in the order above.
  const std::vector<std::string> kGolden = {
      // Each pass as bits:hex. Pass 4 starts with the state's four bits
      // (value, active, evaluated, latched: 0100 for a fresh trigger).
      // explosion at (1.5, 0, -2): pass 4 the centre, r² 16.0 and kind 9 in 4 bits
      "0: 4:00 136:43fc0000000000000c0000000418000009",
      // explosion on soldier_a from soldier_b (pass 2: both as unit ids)
      "0: 68:800000164000000b40 40:4421000000",
      // explosion on Alpha's group from garrison_1
      "0: 68:4000000e2b3ab31f80 136:400000000000000000000000041c80000d",
      "0: 0: 37:48000001b0",  // spawning done: enemy_2
      "0: 0: 37:4800000170",  // spawning done: soldier_c
      "0: 0: 36:459d598fc0",  // current team: Alpha's hash 0x59D598FC
      "0: 9:8080 4:40",       // camera focus
      "0: 0: 45:407000000008",  // issue command: lock 7, team 0, refused
      "0: 0: 36:44cf16b960",    // grenade destination: the box's hash
      "0: 33:8000001600 36:444ee79830",  // equipped: soldier_a, the M4's hash
      "0: 34:8000001680 5:40",  // casualty evacuation: soldier_b, none received; the received bit
      "0: 0: 36:4000000030",    // pick-up: script id 3 in 32 bits (not a name hash)
      "0: 33:8000006a80 5:48",  // boarding (enter): soldier_d, mode true
      "0: 33:8000006c00 4:40",  // boarding (exit): soldier_e
      "0: 0: 20:423450",        // cinematic loaded: 0x12345 kept as 0x2345
      "0: 0: 4:40",  // borders active
      "0: 0: 4:40",  // fading
      "0: 0: 4:40",  // event camera moving
      "0: 0: 4:40",  // fire-sector cursor
      "0: 0: 4:40",  // M203 cursor
      "0: 0: 4:40",  // grenade cursor
      "0: 0: 4:40",  // movement cursor active
      "0: 0: 4:40",  // GPS
      "0: 0: 4:40",  // soldier mode
      "0: 0: 4:40",  // unsafe grenade
      "0: 0: 4:40",  // training exit
      // cursor locator on yard_centre: the member scripts, the held slots,
      // the places, the cadence's accumulator, the region kind
      "0: 200:8000006bc000003520000019d000000d180000070400000374 521:412c525ef40100000408000000000000040000000405516e1000000003f413c443fc13c44000000004055d23e40304f1100000000402ae91f0000000000000003780",
      "0: 33:8000001600 132:400000000000000003f8000003f0000000",  // facing direction: soldier_a, (0, 0, 1), 0.5
      "0: 0: 132:40000000000000000412000003f0000000",  // camera direction: (0, 0, 10), 0.5
      "0: 0: 132:440a000000000000040a000003f6666660",  // fire-sector target: (5, 0, 5), 0.9
      // grenade thrown: nothing received, the normal (0, 0, 1), kind 2 in 8 bits, offset -1
      "0: 0: 141:400000000000000001fc00000015fc000000",
      "0: 0: 36:4000000000",  // evacuation point free: point 0 in 32 bits
      "0: 0: 36:4000000000",  // evacuation point wounded: point 0
      "0: 0: 36:422a125e60",  // animation: the fan's name hash
      "0: 0: 20:423450",      // cinematic: 0x12345 kept as 0x2345
      "0: 0: 20:400070",      // cinematic killed: 7
      "0: 0: 20:4ffff0",      // cinematic paused: 0xFFFF
      "0: 0: 20:400020",      // ongoing dialogue: 2
      "0: 0: 4:40",           // special asset
      "0: 0: 68:4ffffffff000000000",  // action: the empty handle
      // move done: soldier_a's name, target, facing, radius, min-cos, kind 3
      "0: 0: 302:46f1e90e41fc0000000000000200000000180000000000000001fc000001f8000001fe000000",
      // formation done: Alpha to (-4, 0, -7.5) within r² 4, its member scripts
      "0: 0: 677:42ceacc7e604000000000000060780000204000000000002a0000002980000028800000296040000000000000607800006020000000000000607800006060000000000000607800006050000000000000607800000",
  };
  std::string report;
  for (size_t i = 0; i < triggers.size(); ++i) {
    CExpression& trigger = *triggers[i].Get();
    const std::string bits = SavedBits(trigger);
    report += std::string("      \"") + bits + "\",  // " + trigger.GetClassName() + "\n";
    if (i < kGolden.size()) {
      EXPECT_EQ(bits, kGolden[i]) << trigger.GetClassName();
    }
    CTrigger copy(Reload(trigger));
    ASSERT_FALSE(copy.IsEmpty()) << trigger.GetClassName();
    EXPECT_STREQ(copy.Get()->GetClassName(), trigger.GetClassName());
    EXPECT_EQ(SavedBits(*copy.Get()), bits) << trigger.GetClassName();
    EXPECT_EQ(copy.Get()->GetChecksum(), trigger.GetChecksum()) << trigger.GetClassName();
  }
  EXPECT_EQ(kGolden.size(), triggers.size()) << report;
  // The triggers go before the level does.
  triggers.clear();
  Quit();
}

}  // namespace
