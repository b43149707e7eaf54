/*
 * Checks the path of a controls text from its lines to the bindings the game looks up.
 * ParseControlsFile turns each [InputMap] section into a map with digital and analog bindings,
 * resolving control and tag names through fixed tables and linking maps by their NextMap names.
 * CInputMapTable loads such text, packs it into one block that the caller supplies, and can attach
 * a block packed earlier. Remapping works on the loaded text and so comes before Build, while map
 * lookups by name follow Build or Attach. The table is a single shared object, so each test that
 * uses it has to leave it reset.
 */
#include "input/controls_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/input_map_table.h"
#include "input/input_tag_tables.h"

namespace {

// Names are stored and compared as hashes, so the expectations hash the same spelling that the
// text uses.
constexpr uint32_t Crc(const char* text) { return CrcStringConst(text); }

TEST(ControlsFile, ButtonsAndTagsResolveThroughTheTables) {
  const ControllerButtonRow* stick = FindControllerButton(Crc("LSTICK_X"));
  ASSERT_NE(stick, nullptr);
  EXPECT_EQ(stick->control_id, 8);
  EXPECT_EQ(stick->port, 10);
  EXPECT_EQ(stick->is_analog, 1);
  const struct {
    const char* tag;
    int32_t id;
  } tags[] = {{"MOVE_ORDER", 71}, {"CAMERA", 0}, {"DEBUG_A", 8}, {"NO_SUCH_TAG", -1}};
  // Id 0 is a real tag (CAMERA), so a miss has to be -1, and callers cannot test for zero.
  for (const auto& t : tags) {
    bool debug = false;
    EXPECT_EQ(FindInputTagId(Crc(t.tag), &debug), t.id) << t.tag;
  }
}

// After the control name a line holds groups of four words: gate, kind, tag and parameter. Each
// complete and valid group gives one binding, and a RemapTag pair in front of a group is not
// counted as part of the four.
TEST(ControlsFile, BindingLinesGiveOneBindingAGroup) {
  const struct {
    const char* line;
    size_t digital, analog;
  } cases[] = {
      {"ACTION TeamAction DOWN MOVE_ORDER tight", 1, 0},
      {"LSTICK_X CursorAction ANALOG MOVE_CURSOR_AXIS X_AXIS", 0, 1},
      {"LSTICK_X CursorAction DOWN MOVE_ORDER tight", 1, 0},  // the kind decides, not the name
      {"ACTION TeamAction DOWN MOVE_ORDER tight UnitAction UP FIRE_ORDER team", 2, 0},
      {"ACTION TeamAction DOWN MOVE_ORDER tight UnitAction UP", 1, 0},  // a partial group is dropped
      {"ACTION RemapTag fire TeamAction DOWN MOVE_ORDER tight", 1, 0},
      {"action=TeamAction,down,(MOVE_ORDER),\"tight\"", 1, 0},
      {"ACTION TeamAction DOWN NO_SUCH_TAG tight", 0, 0},
      {"ACTION TeamAction PRESS MOVE_ORDER tight", 0, 0},
      {"NOBUTTON TeamAction DOWN MOVE_ORDER tight", 0, 0},
      {"ACTION TeamAction ANALOG MOVE_ORDER tight", 0, 0},  // a digital tag bound as an axis
  };
  for (const auto& c : cases) {
    ControlsFileMaps maps;
    // The header and key are in other letter case here than in the tests below, and both spellings
    // must parse.
    const std::string text = std::string("[inputmap]\nNAME M\n") + c.line + "\n";
    // The result is 1 even for lines that bind nothing, so it does not count bindings.
    ASSERT_EQ(ParseControlsFile(text, "c.ini", &maps, nullptr), 1u) << c.line;
    EXPECT_EQ(maps.DigitalCount(), c.digital) << c.line;
    EXPECT_EQ(maps.AnalogCount(), c.analog) << c.line;
  }
  ControlsFileMaps maps;
  ParseControlsFile("[InputMap]\nName M\nACTION RemapTag fire TeamAction DOWN MOVE_ORDER tight\n", "c.ini", &maps,
                    nullptr);
  // The cases above check only counts; this checks where each word ends up. The tag becomes its
  // table id, 71, while the gate, parameter and remap names stay as hashes, and DOWN becomes event
  // bit 0x1.
  const DigitalBinding& b = maps.maps.front().digital.front();
  EXPECT_EQ(b.device_slot, 10);
  EXPECT_EQ(b.button_index, 8);
  EXPECT_EQ(b.event_mask, 0x1u);
  EXPECT_EQ(b.gate_hash, Crc("TeamAction"));
  EXPECT_EQ(b.tag_id, 71);
  EXPECT_EQ(b.parameter_hash, Crc("tight"));
  EXPECT_EQ(b.remap_hash, Crc("fire"));
}

TEST(ControlsFile, BadLinesAreReportedWithFileAndLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"Name A\n", "c.ini:1: a line before the first [InputMap]"},
      {"[InputMap]\nName A\nACTION TeamAction SOMETIMES MOVE_ORDER tight\n", "c.ini:3: unknown kind 'SOMETIMES'"},
      {"[InputMap]\nName A\nBOGUS TeamAction DOWN MOVE_ORDER tight\n", "c.ini:3: unknown control 'BOGUS'"},
      {"[InputMap]\nName A\nACTION TeamAction DOWN BOGUS tight\n", "c.ini:3: unknown tag 'BOGUS'"},
  };
  for (const auto& c : cases) {
    ControlsFileMaps maps;
    std::vector<std::string> messages;
    ParseControlsFile(c.text, "c.ini", &maps, &messages);
    // A bad line gives exactly one message, with the file name and a line number counted from 1,
    // and leaves no binding behind.
    ASSERT_EQ(messages.size(), 1u) << c.text;
    EXPECT_EQ(messages.front(), c.message);
    EXPECT_EQ(maps.DigitalCount(), 0u);
  }
  // A line of 256 bytes or more is skipped whole; the next one is read.
  ControlsFileMaps maps;
  std::vector<std::string> messages;
  // The words before the filler take 34 bytes, so this line is 274 bytes long. If only its first
  // 255 bytes were dropped, the tail would be read as a line of its own and add a second message.
  const std::string text = "[InputMap]\nName A\nACTION TeamAction DOWN MOVE_ORDER " + std::string(240, 'x') +
                           "\nX TeamAction DOWN FIRE_ORDER team\n";
  ParseControlsFile(text, "c.ini", &maps, &messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front(), "c.ini:3: a line longer than 255 bytes");
  EXPECT_EQ(maps.DigitalCount(), 1u);
}

TEST(ControlsFile, ANextMapChainStopsAtItsFirstRepeat) {
  ControlsFileMaps maps;
  ParseControlsFile(
      "[InputMap]\nName A\nNextMap B\n[InputMap]\nName B\nNextMap C\n[InputMap]\nName C\nNextMap A\n"
      "[InputMap]\nName D\nNextMap D\n",
      "c.ini", &maps, nullptr);
  InputMap* a = maps.Find(Crc("A"));
  ASSERT_NE(a, nullptr);
  int length = 0;
  // The walk has no limit of its own, so it ends only because the parser drops the link from C
  // back to A, the one that would close the loop. The same rule leaves D, which names itself,
  // without a next map.
  for (InputMap* m = a; m != nullptr; m = m->next_map) ++length;
  EXPECT_EQ(length, 3);
  EXPECT_EQ(maps.Find(Crc("D"))->next_map, nullptr);
}

class InputMapTableTest : public ::testing::Test {
 protected:
  void TearDown() override { CInputMapTable::Get().Reset(); }
  // Resetting first keeps maps of an earlier load out of this one. The text is only loaded here; a
  // test that needs the packed form calls Build itself.
  static void Load(const char* text) {
    CInputMapTable::Get().Reset();
    LoadControlsText(text, "c.ini");
  }
  static constexpr const char* kTwoMaps =
      "[InputMap]\nName GAMEPLAY_COMMON\nACTION TeamAction DOWN MOVE_ORDER tight\n"
      "LSTICK_X CursorAction ANALOG MOVE_CURSOR_AXIS X_AXIS\n"
      "[InputMap]\nName HUDStateTeamInactive\nNextMap GAMEPLAY_COMMON\n"
      "X TeamAction DOWN FIRE_ORDER team\nY TeamAction DOWN TAKE_COVER none\n";
};

TEST_F(InputMapTableTest, PackedSizeAndBuild) {
  Load(kTwoMaps);
  CInputMapTable& table = CInputMapTable::Get();
  // An 8-byte header and two 36-byte entries take 80 bytes, which leaves 108 for three digital
  // bindings and one analog binding.
  ASSERT_EQ(table.GetPackedSize(), 188u);
  std::vector<uint8_t> block(188);
  // One byte too few must fail outright and leave the table with no maps, not with a part of them.
  EXPECT_FALSE(table.Build(block.data(), 187));
  EXPECT_EQ(table.Count(), 0u);
  // Loading again means the next Build does not depend on what the failed one left behind.
  Load(kTwoMaps);
  ASSERT_TRUE(table.Build(block.data(), block.size()));
  EXPECT_FALSE(table.Build(block.data(), block.size()));  // already holds one
  // The magic is stored low byte first. The last byte is widened before the shift because a value
  // of 0x80 or more shifted by 24 would overflow a signed int.
  const uint32_t magic = block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24;
  EXPECT_EQ(magic, CInputMapTable::kMagic);
  InputMap* inactive = CInputMapTable::Find(Crc("HUDStateTeamInactive"));
  InputMap* common = CInputMapTable::Find(Crc("GAMEPLAY_COMMON"));
  ASSERT_NE(inactive, nullptr);
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(inactive->next_map, common);
  ASSERT_EQ(inactive->digital_count, 2u);
  // Bindings keep the order of the text, so index 1 is the Y line with TAKE_COVER.
  EXPECT_EQ(inactive->digital[1].tag_id, 68);
  ASSERT_EQ(common->analog_count, 1u);
  EXPECT_EQ(common->analog[0].axis_index, 8);
  // The first map's bindings start right after the entries, at 8 + 2 x 36 = 80. The pointer leads
  // into the caller's block, so that memory must stay alive and in place while the table uses it.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(common->digital), block.data() + 8 + 2 * 36);
  // After a reset the records contexts hold keep no bindings.
  table.Reset();
  EXPECT_EQ(inactive->digital, nullptr);
  EXPECT_EQ(inactive->next_map, nullptr);
  EXPECT_EQ(CInputMapTable::Find(Crc("HUDStateTeamInactive")), nullptr);
  // "MENU_COMMON" falls back to the built-in map.
  ASSERT_NE(CInputMapTable::Find(Crc("MENU_COMMON")), nullptr);
  EXPECT_GT(CInputMapTable::Find(Crc("MENU_COMMON"))->digital_count, 0u);
}

TEST_F(InputMapTableTest, AttachChecksTheBlockBeforeUsingIt) {
  Load(kTwoMaps);
  CInputMapTable& table = CInputMapTable::Get();
  // Kept as the template: each case copies it and changes one word or the size. The copy lies at
  // another address and still attaches, so the block cannot depend on where it was built.
  std::vector<uint8_t> packed(188);
  ASSERT_TRUE(table.Build(packed.data(), packed.size()));
  table.Reset();
  // Writes a word low byte first, the order in which the block stores its magic.
  auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    size_t size;
    bool attaches;
  } cases[] = {
      {"as packed", 0, CInputMapTable::kMagic, 188, true},
      {"wrong magic", 0, 0x12345678u, 188, false},
      {"count past the end", 4, 6, 188, false},
      {"huge count", 4, 0xFFFFFFFFu, 188, false},
      {"digital array past the end", 8 + 12, 0x40000000u, 188, false},
      {"digital array inside the entries", 8 + 8, 8, 188, false},
      {"analog array past the end", 8 + 20, 185, 188, false},
      {"short block", 0, CInputMapTable::kMagic, 7, false},
  };
  // The word at 4 is the map count: 6 maps would need 8 + 6 x 36 = 224 bytes, more than the 188
  // given. An array offset of 8 would overlap the entries, which fill bytes 8 to 79, and 7 bytes
  // cannot even hold the header.
  for (const auto& c : cases) {
    std::vector<uint8_t> block = packed;
    put(block, c.at, c.value);
    EXPECT_EQ(table.Attach(block.data(), c.size), c.attaches) << c.what;
    // A refused block must leave the table empty, so a caller never sees maps from a block that
    // failed its checks.
    EXPECT_EQ(table.Count(), c.attaches ? 2u : 0u) << c.what;
    if (c.attaches) {
      InputMap* inactive = CInputMapTable::Find(Crc("HUDStateTeamInactive"));
      ASSERT_NE(inactive, nullptr);
      EXPECT_EQ(inactive->next_map, CInputMapTable::Find(Crc("GAMEPLAY_COMMON")));
    }
    // Each case starts from an empty table, so its count cannot come from the case before it.
    table.Reset();
  }
}

TEST_F(InputMapTableTest, FindBindingByTagFollowsTheChain) {
  Load(kTwoMaps);
  std::vector<uint8_t> block(188);
  ASSERT_TRUE(CInputMapTable::Get().Build(block.data(), block.size()));
  InputMap* inactive = CInputMapTable::Find(Crc("HUDStateTeamInactive"));
  InputMap* common = CInputMapTable::Find(Crc("GAMEPLAY_COMMON"));
  // An unknown name would give -1, which the cast turns into 65535, so only names known to the tag
  // table are useful here.
  const auto tag = [](const char* name) {
    bool debug = false;
    return static_cast<uint16_t>(FindInputTagId(Crc(name), &debug));
  };
  // The result is the address of the binding inside its map, not a copy, and the map's own
  // bindings are searched before those of its next map.
  EXPECT_EQ(FindBindingByTag(inactive, tag("FIRE_ORDER")), &inactive->digital[0]);
  // Not in the map itself: its next map's binding.
  EXPECT_EQ(FindBindingByTag(inactive, tag("MOVE_ORDER")), &common->digital[0]);
  // The chain runs one way: a shared map does not see the bindings of the maps that lead to it.
  EXPECT_EQ(FindBindingByTag(common, tag("FIRE_ORDER")), nullptr);
  EXPECT_EQ(FindBindingByTag(nullptr, tag("MOVE_ORDER")), nullptr);
}

TEST_F(InputMapTableTest, RemapTagsMoveTheirBindingsToAnotherButton) {
  Load("[InputMap]\nName A\nACTION RemapTag FIRE TeamAction DOWN FIRE_ORDER team\n"
       "X RemapTag FIRE TeamAction DOWN MOVE_ORDER tight TeamAction DOWN FACE_DIRECTION none\n"
       "LSTICK_X RemapTag LOOK CursorAction ANALOG MOVE_CURSOR_AXIS X_AXIS\n");
  DigitalBinding* first = FindDigitalBindingByRemapTag(Crc("FIRE"), kActiveControllerDeviceSlot);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->button_index, kButtonAction);
  EXPECT_EQ(FindDigitalBindingByRemapTag(Crc("FIRE"), 0), nullptr);
  // Hash 0 stands for no remap tag, so looking for 0 must find nothing even though the
  // FACE_DIRECTION binding has no tag.
  EXPECT_EQ(FindDigitalBindingByRemapTag(0, kActiveControllerDeviceSlot), nullptr);
  ASSERT_NE(FindAnalogBindingByRemapTag(Crc("LOOK")), nullptr);
  EXPECT_EQ(FindAnalogBindingByRemapTag(Crc("LOOK"))->axis_index, 8);
  EXPECT_EQ(FindAnalogBindingByRemapTag(Crc("FIRE")), nullptr);
  EXPECT_EQ(FindAnalogBindingByRemapTag(0), nullptr);

  const struct {
    uint32_t remap;
    uint8_t slot;
    uint16_t button;
    bool changed;
  } remaps[] = {
      {Crc("FIRE"), kActiveControllerDeviceSlot, kButtonY, true},
      {Crc("FIRE"), kActiveControllerDeviceSlot, kButtonY, false},  // already there
      {Crc("FIRE"), 0, kButtonAction, false},                      // another slot
      {0, kActiveControllerDeviceSlot, kButtonAction, false},       // untagged bindings stay
  };
  // The cases build on each other: the first moves both FIRE bindings to Y, so the second finds
  // nothing left to change and returns false.
  for (const auto& r : remaps)
    EXPECT_EQ(RemapDigitalBindings(r.remap, r.slot, r.button), r.changed) << r.remap << " " << int{r.slot};
  // The tagged group of the X line moved; its untagged second group did not.
  std::vector<uint8_t> block(static_cast<size_t>(CInputMapTable::Get().GetPackedSize()));
  // Building after the remaps shows that the new buttons reach the packed bindings and not just
  // the loaded text.
  ASSERT_TRUE(CInputMapTable::Get().Build(block.data(), block.size()));
  InputMap* map = CInputMapTable::Find(Crc("A"));
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->digital_count, 3u);
  EXPECT_EQ(map->digital[0].button_index, kButtonY);
  EXPECT_EQ(map->digital[1].button_index, kButtonY);
  EXPECT_EQ(map->digital[2].button_index, kButtonX);
}

TEST(ControllerInput, TriggersRescaleToTheStickRange) {
  const struct {
    int32_t raw, scaled;
  } cases[] = {{255, 32767}, {128, 16447}, {48, 6167}, {1, 128}, {0, 0}};
  // The raw 0..255 is multiplied by 32767 and divided by 255 with the fraction dropped: 128 gives
  // 16447.7, so 16447, and 1 gives 128.
  for (const auto& c : cases) EXPECT_EQ(RescaleTriggerAxis(c.raw), c.scaled) << c.raw;
  EXPECT_FLOAT_EQ(AnalogInputValue(32767, 10), 1.0f);
  EXPECT_FLOAT_EQ(AnalogInputValue(100, 9), 0.8f);
}

}  // namespace
