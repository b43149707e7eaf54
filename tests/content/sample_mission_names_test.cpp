// The data tool's name checks of a mission source: each checked key of a
// kind must name a unit, point, path, group, faction, script, trigger or box
// the level has; a miss is refused naming the file, line, record and key.
// Both sample levels' missions pass against their own object sources.
#include "content/sample_mission_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "game_test_paths.h"

namespace {

constexpr const char* kObjects =
    "chunk SLDR place 1,0,1 hash gunner pad 0x70\n"
    "chunk SPWN at 0x40 hash lookout at 0x44 u32 0 pad 0x48\n"
    "chunk MPAT hash lane u32 2 u32 1\n"
    "chunk FACT hash Allies hash faction.allies hash Alpha\n";

std::string Record(const std::string& header, const std::string& key, const std::string& value) {
  return "trigger Manual ready initial 0\n"
         "script [CActivateBehaviorsDescriptor] other 1\n"
         "end\n"
         "script " +
         header + " probe 1\n  " + key + " = " + value + "\nend\n";
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SampleMissionNamesTest, TriggerListsOfEveryKindNameOnlyTheLevelsTriggersAndBoxes) {
  const std::string box = "box GPS yard centre 0 0 0 half 2 2\n";
  struct Case {
    const char* key;
    const char* value;
    bool accepted;
  };
  const Case cases[] = {
      {"TriggerList", "ready 0", true},  {"Trigger", "ready 0", true},     {"triggerlist", "yard 4", true},
      {"TriggerList", "0xFFFFFFFF 2", false},
      {"TriggerList", "raedy 0", false},  // misspelt: it would never be true
      {"Trigger", "gunner 0", false},     // a unit, not a trigger
      {"TriggerList", "other 0", false},  // a script, not a trigger
  };
  for (const Case& c : cases) {
    std::string error;
    const std::string mission = box + Record("[CAlarmDescriptor]", c.key, c.value);
    EXPECT_EQ(CheckMissionNames(mission, kObjects, "m.txt", &error), c.accepted) << c.key << " " << c.value;
    if (!c.accepted) {
      EXPECT_NE(error.find("m.txt:"), std::string::npos) << error;
      EXPECT_NE(error.find("no trigger or box of the level"), std::string::npos) << error;
    }
  }
}

TEST(SampleMissionNamesTest, CheckedKeysMustNameWhatTheLevelHas) {
  struct Case {
    const char* header;
    const char* key;
    const char* known;  // a name of the level of the kind the key wants
  };
  const Case cases[] = {
      {"[CStaticDescriptor]", "Unit", "gunner"},
      {"[CStaticDescriptor]", "Target", "lookout"},
      {"[CStaticDescriptor]", "OutOfAmmo", "other"},
      {"[CMoveAlongPathDescriptor]", "Path", "lane"},
      {"[CMoveAlongPathDescriptor]", "FinishedScript", "other"},
      {"[CMoveAndFireDescriptor]", "Locator", "lookout"},
      {"[CMoveToPointDescriptor]", "PointName", "lookout"},
      {"[CTeleportDescriptor]", "PointName", "lookout"},
      {"[CActivateObjectiveDescriptor]", "Objective", "gunner"},
      {"[CActivateObjectiveDescriptor]", "GenericString", "other"},
      {"[CAddObjectivePointsDescriptor]", "ObjectiveName", "other"},
      {"[CAddObjectivePointsDescriptor]", "Faction", "Allies"},
      {"[CWinBehaviorDescriptor]", "Watch", "Alpha"},
      {"[CSetParDescriptor]", "Faction", "Allies"},
      {"[CSetLevelGlobalsDescriptor]", "SinglePlayerFaction", "Allies"},
      {"[CActivateGroupAIDescriptor]", "Unit", "gunner"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(CheckMissionNames(Record(c.header, c.key, c.known), kObjects, "m.txt", &error))
        << c.header << " " << c.key << ": " << error;
    // Nothing on purpose, in either spelling.
    EXPECT_TRUE(CheckMissionNames(Record(c.header, c.key, "<None>"), kObjects, "m.txt", &error)) << error;
    EXPECT_TRUE(CheckMissionNames(Record(c.header, c.key, "none"), kObjects, "m.txt", &error)) << error;
    // The header and key in any case, the name missing: refused at line 5.
    error.clear();
    std::string lower_key = c.key;
    for (char& ch : lower_key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_FALSE(CheckMissionNames(Record(c.header, lower_key, "nowhere"), kObjects, "m.txt", &error))
        << c.header << " " << c.key;
    EXPECT_NE(error.find("m.txt:5: record 'probe' "), std::string::npos) << error;
    EXPECT_NE(error.find("names 'nowhere', which the level does not have"), std::string::npos) << error;
  }
  // A key no kind checks, such as a text key, may hold any word.
  std::string error;
  EXPECT_TRUE(CheckMissionNames(Record("[CLoseBehaviorDescriptor]", "Text", "mission.lost"), kObjects,
                                "m.txt", &error))
      << error;
}

TEST(SampleMissionNamesTest, TheSampleMissionsNameOnlyWhatTheirLevelsHave) {
  for (const char* level : {"outpost", "range"}) {
    const std::string folder = std::string(GAME_TEST_SOURCE_DIR) + "/data/levels/" + level;
    const std::string mission = ReadFile(folder + "/mission.txt");
    ASSERT_FALSE(mission.empty()) << level;
    std::string error;
    EXPECT_TRUE(CheckMissionNames(mission, ReadFile(folder + "/objects.txt"), level, &error)) << error;
  }
}

}  // namespace
