// A divergence's two dumps read back: host and joiner play "range" as two
// game programs; the joiner's console alone walks soldier_b, so the first
// confirmed turn after it shows different checksums and each console dumps
// its world. The host ends with its own dump "syncsave.local.bin" and the
// joiner's "syncsave.bin". Each is then read through the world snapshot's
// reader into a freshly loaded "range" in this process: both read, and the
// one soldier who stands apart between them is the walked one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/level/sample_level_driver.h"
#include "app/world_snapshot.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "console_runs.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "world/console_name_hash.h"
#include "world/world_services.h"

namespace {

class SyncDumpReadBackTest : public SampleLevelDriverTest {
 protected:
  // Reads the dump into a fresh "range" and returns each soldier's
  // position by name hash; empty when the reader refuses it.
  std::map<uint32_t, Vector3> SoldiersOfDump(const std::filesystem::path& file) {
    std::map<uint32_t, Vector3> soldiers;
    std::string bytes = ReadFile(file);
    EnterGame("range");
    CBitBuffer stream(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), false);
    const bool read = LoadWorldSnapshot(stream, CClassTable::Get());
    EXPECT_TRUE(read) << file;
    if (read) {
      for (CHuman* human : CWorldRegistry::Get().characters)
        if (human->IsType(kTypeCSoldier)) soldiers[human->NameHash()] = human->Position();
    }
    ReturnToShell();
    return soldiers;
  }
};

float DumpDistance(const Vector3& a, const Vector3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

TEST_F(SyncDumpReadBackTest, BothDumpsOfADivergenceReadBackAndDifferAtTheWalkedSoldier) {
  const RunFolder home;
  const std::string host_address = Address(71);
  const std::vector<ConsoleRun> runs = RunConsolesIn(
      home.path(), {
                       {"host", "1 0 insert\n", 900, "--net-address " + host_address + " --net-host"},
                       {"join", "1 0 insert\n", 900,
                        "--net-address " + Address(72) + " --net-join " + host_address +
                            " --console '300:Char.Walk soldier_b 3 0'"},
                   });
  ASSERT_EQ(runs[0].status, 0) << runs[0].log;
  ASSERT_EQ(runs[1].status, 0) << runs[1].log;
  ASSERT_NE(runs[1].log.find("Char.Walk: 1 of"), std::string::npos) << runs[1].log;
  const std::filesystem::path saves = home.path() / "host" / "data" / "squad-tactics" / "save";
  ASSERT_TRUE(std::filesystem::exists(saves / "syncsave.local.bin")) << runs[0].log;
  ASSERT_TRUE(std::filesystem::exists(saves / "syncsave.bin")) << runs[0].log;

  StartUp();
  const std::map<uint32_t, Vector3> own = SoldiersOfDump(saves / "syncsave.local.bin");
  const std::map<uint32_t, Vector3> joiners = SoldiersOfDump(saves / "syncsave.bin");
  ASSERT_FALSE(own.empty());
  ASSERT_EQ(own.size(), joiners.size());
  const uint32_t walked = ConsoleNameHash("soldier_b");
  ASSERT_EQ(own.count(walked), 1u);
  // The walked soldier had set off on the joiner alone (the dump comes at
  // the first confirmed turn after, so he has gone a few centimetres or
  // more); every other soldier stands at exactly the same place in both.
  EXPECT_GT(DumpDistance(own.at(walked), joiners.at(walked)), 0.001f);
  for (const auto& [name, place] : own) {
    ASSERT_EQ(joiners.count(name), 1u);
    if (name == walked) continue;
    const Vector3& other = joiners.at(name);
    EXPECT_TRUE(place.x == other.x && place.y == other.y && place.z == other.z) << std::hex << name;
  }
  Quit();
}

}  // namespace
