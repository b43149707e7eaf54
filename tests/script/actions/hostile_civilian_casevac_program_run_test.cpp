// The program's own run of "outpost" with "gate.txt": Alpha walks east along
// the yard. Begun from the console, the villager turned hostile throws rocks
// at the first squad once he sees one of them, and the squad's approach gets
// a casualty-evacuation drop with the ammunition crate as its supply, listed
// by the console until its unregister trigger takes it off the map again.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string RunHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(HostileCivilianCasevacProgramRunTest, TheVillagerThrowsAtTheSquadAndTheDropComesAndGoes) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/gate.txt";
  setup.frames = 900;
  setup.launch_command = "outpost";
  setup.consoles = {"20:Casevac.Drops",          "30:Trigger.Set civ_rocks", "40:Trigger.Set casevac_on",
                    "60:Casevac.Drops",          "800:Civ.Behaviours",       "820:Trigger.Set casevac_off",
                    "840:Casevac.Drops"};
  const ProgramRun run = RunGame("hostile_civilian_casevac", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string rocks = "rock throwers 0x" + RunHex(CrcString(0, "village_rocks"));
  const std::string joined = rocks + ": civilian 0x" + RunHex(CrcString(0, "villager")) + " throws at group 0x" +
                             RunHex(CrcString(0, "Squad1"));
  const std::string throws = rocks + ": civilian 0x" + RunHex(CrcString(0, "villager")) + " throws at 0x";
  const std::string drop = "casevac drop 0x" + RunHex(CrcString(0, "approach_casevac")) + ": drop 0 of faction " +
                           RunHex(CrcString(0, "Allies"));
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "0 casualty-evacuation drops",
                                  joined.c_str(),
                                  drop.c_str(),
                                  "1 casualty-evacuation drops",
                                  "casevac drop 0: faction",
                                  "ammo 0:120 4:99",
                                  throws.c_str(),
                                  "casualty-evacuation drop 0 released",
                                  "0 casualty-evacuation drops",
                              });
}

}  // namespace
