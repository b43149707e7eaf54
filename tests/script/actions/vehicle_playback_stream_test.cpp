// The recorded-drive behaviour's keys: the stream name kept inside the data
// root and within its field, ".stream" appended only when missing, the
// flags on only for 1; and the end of a recording setting its trigger.
#include <gtest/gtest.h>

#include <string>

#include "core/text/crc_string.h"
#include "script/actions/vehicle_playback_stream.h"
#include "script/manual_trigger.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_manager.h"

namespace {

// Exercises CVehPlaybackStream from two sides: AcceptStreamName is called with raw text, and whole
// records are loaded and read back through the accessors. The two meet in the refused name, which
// leaves the stored name untouched, so such a record still reports "none". The last part calls
// OnFinish by hand, without a vehicle or a running recording.
class VehiclePlaybackStreamTest : public UnitScriptTest {};

TEST_F(VehiclePlaybackStreamTest, StreamNamesStayInsideTheDataRootAndInTheirField) {
  struct Case {
    std::string text;
    bool accepted;
    std::string name;
  };
  // The ".stream" check looks anywhere in the text, so "medic.stream.old" gets no second suffix.
  // The long rows mark the limit: 140 letters plus the 7 of ".stream" make 147 characters and fit,
  // while 141 plus 7 make 148 and are refused.
  const Case cases[] = {
      {"medic_drive", true, "medic_drive.stream"},
      {"drives/medic.stream", true, "drives/medic.stream"},
      {"medic.stream.old", true, "medic.stream.old"},
      {"../outside", false, ""},
      {"drives/../../outside.stream", false, ""},
      {"/etc/drive", false, ""},
      {"\\drive", false, ""},
      {"C:drive", false, ""},
      {"", false, ""},
      {std::string(140, 'a'), true, std::string(140, 'a') + ".stream"},
      {std::string(141, 'a'), false, ""},
      {std::string(147, 'a') + ".stream", false, ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a refusal can be seen to write nothing.
    char name[CVehPlaybackStream::kStreamNameCapacity] = "none";
    EXPECT_EQ(CVehPlaybackStream::AcceptStreamName(c.text.c_str(), name), c.accepted) << c.text;
    EXPECT_EQ(std::string(name), c.accepted ? c.name : std::string("none")) << c.text;
  }
}

TEST_F(VehiclePlaybackStreamTest, FlagsCountOnlyOneAndARefusedNameLeavesNone) {
  auto* drive = LoadBehaviourRecord<CVehPlaybackStream>(
      "[CVehPlaybackStreamDescriptor]", "drive",
      {"Unit = truck", "PlaybackStream = ../../secret", "ChangeAtEnd = 2", "EngineSound = 2", "Invincible = 1"});
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(std::string(drive->StreamName()), "none");
  EXPECT_FALSE(drive->ChangeAtEnd());
  // EngineSound is on by default, so this shows that a 2 actively turns it off and is not simply
  // ignored.
  EXPECT_FALSE(drive->EngineSound());
  EXPECT_TRUE(drive->Invincible());
  auto* plain = LoadBehaviourRecord<CVehPlaybackStream>("[CVehPlaybackStreamDescriptor]", "drive2",
                                                        {"PlaybackStream = medic_run", "Manual = drive_done"});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::string(plain->StreamName()), "medic_run.stream");
  EXPECT_TRUE(plain->EngineSound()) << "on by default";

  // Without a vehicle nothing plays; the end still sets the trigger.
  AddManualRecord(CrcString(0, "drive_done"));
  // Confirms that the name resolves first, so a failure below points at OnFinish and not at the
  // record.
  ASSERT_FALSE(CScriptManager::Get().GetTrigger(CrcString(0, "drive_done")).IsEmpty());
  EXPECT_FALSE(plain->OnFinish());
  bool done = false;
  // The return value tells whether the trigger was found; its state comes back through done, which
  // starts false.
  ASSERT_TRUE(CManualTrigger::GetValueByName(CrcString(0, "drive_done"), done));
  EXPECT_TRUE(done);
}

}  // namespace
